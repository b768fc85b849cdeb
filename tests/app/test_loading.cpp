// Opening profiles in the window, offscreen: every message of loading through
// the window's message hook, the window keeping what it showed after each
// refusal (converter preparation included), and the General tab's texts.

#include "AppSettings.h"
#include "ProfileFixtures.h"
#include "ProfileInfoForm.h"
#include "WindowMessage.h"

#include "csICCLog.h"
#include "csICCProfile.h"
#include "csICCProfileConverter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>
#include <cstdio>

using namespace fixtures;

namespace {

// A message as the window shows it: its text, and below it the detail (file
// name, reason, what the program opens) after a blank line.
using Message = testsupport::WindowMessage;

// What the process writes to its standard error stream while one of these is
// alive (the engine's log dump goes there).
class StderrCapture {
 public:
  // Flushes stderr before redirecting, so text already buffered by stdio goes to the real stream
  // and not into the capture. The original descriptor is kept in saved_ by dup, then descriptor 2
  // is pointed at an anonymous temporary file. If tmpfile fails, stderr is left as it was and
  // text() returns an empty string; saved_ still holds the duplicate, which restore() closes.
  StderrCapture() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = dup(fileno(stderr));
    if (file_) dup2(fileno(file_), fileno(stderr));
  }
  // Restoring here means a test that fails before calling text() does not leave stderr going into
  // the temporary file for the tests that follow.
  ~StderrCapture() { restore(); }
  // Restores first, so that later writes stop reaching the file and what stdio still buffers is
  // flushed into it. Then it rewinds and reads the whole file in 4096-byte chunks, decoding it
  // with the local 8-bit encoding. A second call finds the stream already restored and simply
  // reads the file again from the start.
  QString text() {
    restore();
    if (!file_) return QString();
    QByteArray bytes;
    std::rewind(file_);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) bytes.append(buf, qsizetype(n));
    return QString::fromLocal8Bit(bytes);
  }

 private:
  // A negative saved_ marks the stream as already restored, so text() followed by the destructor
  // restores only once. The flush before dup2 sends anything still in stdio's buffer to the
  // capture file rather than to the terminal.
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, fileno(stderr));
    close(saved_);
    saved_ = -1;
  }
  // Null when tmpfile failed; text() then has nothing to read.
  FILE* file_ = nullptr;
  // The duplicate of the original stderr descriptor while capturing, or -1 once restored (or never
  // redirected).
  int saved_ = -1;
};

// Unlike a bare findChild, this stops the run with the missing object name, so a renamed widget is
// reported by name instead of crashing on a null pointer later.
template <class T>
T* child(QWidget* window, const char* name) {
  T* w = window->findChild<T*>(QLatin1String(name));
  if (!w) qFatal("no widget %s", name);
  return w;
}

QString labelText(QWidget* window, const char* name) { return child<QLabel>(window, name)->text(); }

// The twelve table labels by grid row (rows 3..5, then 7..9) as "name|size".
QStringList tableRows(ProfileInfoForm& window) {
  // Order is colorimetric, perceptual, saturation for A2B, then the same for B2A, so element 0 of
  // the result is the A2B1 row. A row with both labels empty comes out as "|".
  const char* const names[6][2] = {
      {"textLabelHasA2B1", "textLabelSizeA2B1"}, {"textLabelHasA2B0", "textLabelSizeA2B0"},
      {"textLabelHasA2B2", "textLabelSizeA2B2"}, {"textLabelHasB2A1", "textLabelSizeB2A1"},
      {"textLabelHasB2A0", "textLabelSizeB2A0"}, {"textLabelHasB2A2", "textLabelSizeB2A2"}};
  QStringList rows;
  for (const auto& n : names)
    rows << labelText(&window, n[0]) + QLatin1Char('|') + labelText(&window, n[1]);
  return rows;
}

// Everything of the General tab and the title, to tell whether a window still
// shows what it showed.
QStringList shownState(ProfileInfoForm& window) {
  // The title comes first, then every label of the General tab and every check box in the window,
  // each with its text and a " hidden" mark. isHidden is used rather than isVisible, so the
  // snapshot means the same whether or not the window has been shown.
  QStringList s{window.windowTitle()};
  for (QLabel* label :
       window.findChild<QWidget*>(QStringLiteral("tabGeneral"))->findChildren<QLabel*>())
    s << label->objectName() + QLatin1Char('=') + label->text() +
             (label->isHidden() ? QStringLiteral(" hidden") : QString());
  for (QCheckBox* box : window.findChildren<QCheckBox*>())
    s << box->objectName() + QLatin1Char('=') + box->text() +
             (box->isHidden() ? QStringLiteral(" hidden") : QString());
  return s;
}

// The default class makes an RGB printer; "mntr" gives a display. The array reference accepts only
// a literal of exactly four characters plus its NUL.
QByteArray rgbImage(const char (&cls)[5] = "prtr") {
  return profileImage(
      {{"desc", descBlock("Fixture RGB")}, {"A2B0", a2bBlock(3)}, {"B2A0", b2aBlock(3)}}, cls,
      "RGB ");
}

}  // namespace

// Each test builds its own window and its own profile files in dir_. Messages reach messages_
// through the hook installed in init(), so no message box blocks the run.
class LoadingTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void acceptedProfile();
  void refusalsKeepThePreviousProfile_data();
  void refusalsKeepThePreviousProfile();
  void failedPreparationInAnEmptyWindow();
  void secondProfileReplacesTheFirst();
  void displayAndA2B1OnlyProfilesAreAccepted();
  void tableList_data();
  void tableList();
  void internalName_data();
  void internalName();
  void privateTagRows();
  void deviceSpaceCaptions();
  void longSessionOfLoads();
  void hostileTextsShowAsPlainText();
  void messageBoxShowsPlainText();
  void generatedProfiles_data();
  void generatedProfiles();
  void packagedProfile();
  void packagedProfilesRefused_data();
  void packagedProfilesRefused();
  void screenshot();

 private:
  // An empty image means a fixture builder failed. Writing it would test an empty-file refusal
  // instead of the intended case, so the run stops.
  QString write(const QString& name, const QByteArray& bytes) {
    if (bytes.isEmpty()) qFatal("fixture %s was not built", qPrintable(name));
    return writeFile(QDir(dir_.path()), name, bytes);
  }

  // QSettings are pointed here in initTestCase, so the lastProfilePath checks never read or write
  // the user's real settings.
  QTemporaryDir settingsDir_;
  QTemporaryDir dir_;
  QList<Message> messages_;
};

void LoadingTest::initTestCase() {
  QVERIFY(settingsDir_.isValid());
  QVERIFY(dir_.isValid());
  // Both formats are redirected, because the window may use either one depending on how
  // AppSettings opens its store.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
}

void LoadingTest::init() {
  // Clearing settings keeps a lastProfilePath left by an earlier test from passing the checks of a
  // later one. The log is emptied so the counts in each test start from zero.
  QSettings().clear();
  messages_.clear();
  clearLog();
  ProfileInfoForm::messageHook = [this](const QString& title, const QString& text) {
    messages_.append(testsupport::windowMessage(title, text));
  };
}

// Resetting the hook keeps a captured this pointer from outliving its test; clearing the log keeps
// one test's entries out of the next test's dump checks.
void LoadingTest::cleanup() {
  ProfileInfoForm::messageHook = nullptr;
  clearLog();
}

// A fully accepted CMYK printer profile: no message, all three converters built, the title and
// settings updated, and the General tab filled.
void LoadingTest::acceptedProfile() {
  ProfileInfoForm window;
  const QString path =
      write(QStringLiteral("Press CMYK.icc"), profileImage(cmykTags("Press CMYK")));
  window.setProfile(path);
  QVERIFY2(messages_.isEmpty(), qPrintable(messages_.value(0).text));
  QVERIFY(window.heldProfile());
  QVERIFY(window.grayConverter() && window.mapConverter() && window.tviConverter());
  QCOMPARE(window.windowTitle(), QStringLiteral("Press CMYK.icc \u2014 Gamutry"));
  QCOMPARE(QSettings().value(AppSettings::key("lastProfilePath")).toString(), path);
  QCOMPARE(labelText(&window, "textLabelInternalName"), QStringLiteral("Press CMYK"));
  QCOMPARE(labelText(&window, "textLabelDeviceSpace"), QStringLiteral("CMYK"));

  // The converters are those of the profile held, set as the window's intents say.
  const auto* gray = window.grayConverter();
  // The gray converter runs from the connection space to the device. The TVI converter runs device
  // to Lab with intent 1, and its table is the profile's own A2B1 tag object: the pointer
  // comparison shows that the tag is used in place.
  QCOMPARE(gray->direction(), int(csICCProfileConverter::B2A));
  QCOMPARE(window.tviConverter()->direction(), int(csICCProfileConverter::A2B));
  QCOMPARE(window.tviConverter()->intent(), 1);
  QCOMPARE(static_cast<const void*>(window.tviConverter()->table()),
           static_cast<const void*>(window.heldProfile()->tagTable().findTag(makeSig("A2B1"))));
}

// dumped is true when the engine itself logs an error besides the window's "refused profile"
// entry; this is checked by counting "E '" entries in the captured stderr.
void LoadingTest::refusalsKeepThePreviousProfile_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("dumped");

  // A valid image, here used only to derive the truncated file, so that file starts with a correct
  // header.
  const QByteArray good = profileImage(cmykTags());
  auto row = [](const char* name, const QString& path, const char* title, const QString& text,
                bool dumped) {
    QTest::newRow(name) << path << QString::fromLatin1(title) << text << dumped;
  };
  const QString missing = dir_.filePath(QStringLiteral("missing/none.icc"));
  row("missing path", missing, "Failed to open file",
      QStringLiteral("Failed to open profile ") + missing, false);
  // Half of a valid profile: the header is readable but the tag data runs past the end of the
  // file, so the read fails inside the engine, which logs why.
  const QString truncated = write(QStringLiteral("truncated.icc"), good.left(good.size() / 2));
  row("truncated file", truncated, "Failed to read profile",
      QStringLiteral("Failed to read profile ") + truncated, true);
  // Named "empty", but it holds one byte, so the file opens and the read then fails.
  const QString empty = write(QStringLiteral("empty.icc"), QByteArray(1, 'x'));
  row("one-byte file", empty, "Failed to read profile",
      QStringLiteral("Failed to read profile ") + empty, true);
  row("input class", write(QStringLiteral("scanner.icc"), profileImage(cmykTags(), "scnr")),
      "Not an output profile", QStringLiteral("Profile is not an output profile, but 'scnr'"),
      false);
  row("Lab display",
      write(QStringLiteral("labdisplay.icc"), profileImage(cmykTags(), "mntr", "Lab ")),
      "Unsupported device space",
      QStringLiteral("Profile is not a CMYK, CMY, or RGB output profile, but 'Lab '"), false);
  row("CMYK printer with RGB as connection space",
      write(QStringLiteral("rgbpcs.icc"), profileImage(cmykTags(), "prtr", "CMYK", "RGB ")),
      "Unsupported profile connection space",
      QStringLiteral("Profile does not have Lab as profile connection space, but 'RGB '"), false);
  // With no kTRC and only a B2A0, a gray display has nothing that maps the device to the
  // connection space.
  row("gray display without curve",
      write(QStringLiteral("graynocurve.icc"),
            profileImage({{"B2A0", b2aBlock(1)}}, "mntr", "GRAY")),
      "No A2B tables found", QStringLiteral("Profile does not have A2B tables"), false);
  // The header says GRAY while the tables are four-channel. It passes every header check and fails
  // only when the converter is prepared, hence "Internal error" and an engine dump.
  row("gray printer with CMYK tables",
      write(QStringLiteral("gray.icc"), profileImage(cmykTags(), "prtr", "GRAY")), "Internal error",
      QStringLiteral("Failed to prepare profile converter"), true);
  // The same B2A block is stored under all three tags, with no A2B tag at all.
  const Bytes b2a = b2aBlock(4);
  row("B2A tables only",
      write(QStringLiteral("b2a.icc"), profileImage({{"B2A0", b2a}, {"B2A1", b2a}, {"B2A2", b2a}})),
      "No A2B tables found", QStringLiteral("Profile does not have A2B tables"), false);
  // Both blocks are cut to 200 bytes; each tag is still listed, so the refusal comes only from
  // converter preparation, for the B2A side or the A2B side.
  Bytes cut = a2bBlock(4);
  cut.resize(200);
  Bytes cutB2A = b2aBlock(4);
  cutB2A.resize(200);
  row("damaged B2A table",
      write(QStringLiteral("cutB2A.icc"), profileImage({{"A2B0", a2bBlock(4)}, {"B2A0", cutB2A}})),
      "Internal error", QStringLiteral("Failed to prepare profile converter"), true);
  row("damaged A2B table",
      write(QStringLiteral("cutA2B.icc"), profileImage({{"A2B0", cut}, {"B2A0", b2aBlock(4)}})),
      "Internal error", QStringLiteral("Failed to prepare profile converter"), true);
}

// After every refusal the window still holds and shows the profile it had:
// the same profile and converter objects, the same General tab and title.
// Read and preparation failures write the engine's log to stderr and empty it.
void LoadingTest::refusalsKeepThePreviousProfile() {
  QFETCH(QString, path);
  QFETCH(QString, title);
  QFETCH(QString, text);
  QFETCH(bool, dumped);

  // A good profile is loaded first, and its objects and shown state are recorded, so every refusal
  // can be checked against them by identity.
  ProfileInfoForm window;
  const QString goodPath = write(QStringLiteral("good.icc"), profileImage(cmykTags("Good one")));
  window.setProfile(goodPath);
  QVERIFY(messages_.isEmpty());
  const csICCProfile* profile = window.heldProfile();
  const csICCProfileConverter *gray = window.grayConverter(), *map = window.mapConverter(),
                              *tvi = window.tviConverter();
  QVERIFY(profile && gray && map && tvi);
  const QStringList before = shownState(window);
  // Set by hand, so a refusal that wrote its own path to the settings would show up as a
  // difference.
  QSettings().setValue(AppSettings::key("lastProfilePath"), goodPath);

  // An entry left from earlier work (a tab's, a previous load's) is not part
  // of this load's dump.
  logInfo("earlier entry", "left before the refused load");
  // Capture starts after the earlier log entry is made and just before the refused load, so err
  // holds only the dump written during that load.
  StderrCapture capture;
  window.setProfile(path);
  const QString err = capture.text();

  QCOMPARE(messages_.size(), 1);
  QCOMPARE(messages_[0].title, title);
  QCOMPARE(messages_[0].text, text);
  QCOMPARE(window.heldProfile(), profile);
  QCOMPARE(window.grayConverter(), gray);
  QCOMPARE(window.mapConverter(), map);
  QCOMPARE(window.tviConverter(), tvi);
  QCOMPARE(shownState(window), before);
  QCOMPARE(window.windowTitle(), QStringLiteral("good.icc \u2014 Gamutry"));
  // Only an accepted profile is remembered by loading itself.
  QCOMPARE(QSettings().value(AppSettings::key("lastProfilePath")).toString(), goodPath);
  // Every refusal writes the load's log with its reason last, nothing of the
  // profile loaded before, and empties the log; the engine's own errors are
  // there where it decided (read and prepare failures).
  QVERIFY2(err.contains(QStringLiteral("E 'refused profile'\n") + path + QStringLiteral(": ") +
                        messages_[0]
                            .detail.section(QStringLiteral(".\n\n"), 0, 0)
                            .section(QStringLiteral(": "), 1)),
           qPrintable(err));
  // The dump covers only this load's entries, not the ones already in the log.
  QVERIFY2(!err.contains(QStringLiteral("earlier entry")), qPrintable(err));
  // More than one error entry means the engine logged its own error before the window's refusal,
  // which happens exactly for the rows marked dumped.
  QCOMPARE(err.count(QStringLiteral("E '")) > 1, dumped);
  // After the dump the log is empty, so repeated refusals do not pile up entries.
  QCOMPARE(logCount(), 0u);

  // The converters kept still work on the profile kept, and the tab slots
  // run on them.
  window.updateTVI();
  // The TVI update and both intent slots run on the kept converters; the gray pointer staying the
  // same shows that the intent slot reconfigures the existing converter rather than replacing it.
  window.grayIntentChange();
  window.mapIntentChange();
  QCOMPARE(window.grayConverter(), gray);
  // One pixel, four inputs and three outputs. Zero ink is bare paper, so the 16-bit L value must
  // be light, above 50000 of 65535; a return of 0 is success.
  uint16_t cmyk[4] = {0, 0, 0, 0}, lab[3] = {0, 0, 0};
  QCOMPARE(const_cast<csICCProfileConverter*>(tvi)->convert(cmyk, lab, 1, 4, 3), 0);
  QVERIFY(lab[0] > 50000);
}

// A preparation failure in a window that holds nothing leaves it empty.
void LoadingTest::failedPreparationInAnEmptyWindow() {
  // With nothing held before, a failed preparation must leave no profile and no converters, and
  // must keep the window's initial title.
  ProfileInfoForm window;
  const QString title = window.windowTitle();
  StderrCapture capture;
  Bytes cutB2A = b2aBlock(4);
  cutB2A.resize(200);
  window.setProfile(
      write(QStringLiteral("cutB2A.icc"), profileImage({{"A2B0", a2bBlock(4)}, {"B2A0", cutB2A}})));
  const QString err = capture.text();
  QCOMPARE(messages_.size(), 1);
  QCOMPARE(messages_[0].title, QStringLiteral("Internal error"));
  QVERIFY(!window.heldProfile());
  QVERIFY(!window.grayConverter() && !window.mapConverter() && !window.tviConverter());
  QCOMPARE(window.windowTitle(), title);
  QCOMPARE(labelText(&window, "textLabelInternalName"), QStringLiteral("-"));
  // The engine's dump names the damaged tag.
  QVERIFY2(err.contains(QStringLiteral("B2A0")), qPrintable(err));
}

// A CMYK profile is followed by an RGB one. The held profile is a new object, and the TVI
// converter now takes three input channels.
void LoadingTest::secondProfileReplacesTheFirst() {
  ProfileInfoForm window;
  window.setProfile(write(QStringLiteral("first.icc"), profileImage(cmykTags("First"))));
  const csICCProfile* first = window.heldProfile();
  window.setProfile(write(QStringLiteral("second.icc"), rgbImage()));
  QVERIFY(messages_.isEmpty());
  QVERIFY(window.heldProfile() && window.heldProfile() != first);
  QCOMPARE(window.windowTitle(), QStringLiteral("second.icc \u2014 Gamutry"));
  QCOMPARE(labelText(&window, "textLabelInternalName"), QStringLiteral("Fixture RGB"));
  QCOMPARE(window.tviConverter()->numInputChannels(), 3);
}

// A display class is accepted for RGB. The second file has no A2B0, so the TVI converter falls
// back to its A2B1 tag.
void LoadingTest::displayAndA2B1OnlyProfilesAreAccepted() {
  ProfileInfoForm window;
  window.setProfile(write(QStringLiteral("display.icc"), rgbImage("mntr")));
  QVERIFY2(messages_.isEmpty(), qPrintable(messages_.value(0).text));
  QCOMPARE(window.windowTitle(), QStringLiteral("display.icc \u2014 Gamutry"));

  window.setProfile(write(
      QStringLiteral("a2b1.icc"),
      profileImage({{"A2B1", a2bBlock(4)}, {"B2A1", b2aBlock(4)}, {"B2A0", b2aBlock(4, 3)}})));
  QVERIFY2(messages_.isEmpty(), qPrintable(messages_.value(0).text));
  QCOMPARE(static_cast<const void*>(window.tviConverter()->table()),
           static_cast<const void*>(window.heldProfile()->tagTable().findTag(makeSig("A2B1"))));
  QCOMPARE(labelText(&window, "textLabelHasA2B1"), QStringLiteral("Single table (A2B1)"));
}

// Tables that are byte-identical collapse into one row listing all their tags. Rows are
// colorimetric, perceptual and saturated, and a row with no table of its own stays empty.
void LoadingTest::tableList_data() {
  QTest::addColumn<QByteArray>("image");
  QTest::addColumn<QStringList>("rows");  // the twelve labels, rows 3..5 then 7..9, name|size

  const Bytes g3 = a2bBlock(4, 3), g5 = a2bBlock(4, 5), g7 = a2bBlock(4, 7);
  // Going by the expected texts, b5 shows as an 8-bit table and b3 as a 16-bit one; B2A grids have
  // three dimensions because they take Lab.
  const Bytes b3 = b2aBlock(4, 3), b5 = b2aBlock(4, 5, 0, false);
  const QString s3 = QStringLiteral("CLUT (3x3x3x3) 16 bit"),
                s5 = QStringLiteral("CLUT (5x5x5x5) 16 bit"),
                s7 = QStringLiteral("CLUT (7x7x7x7) 16 bit");
  const QString t3 = QStringLiteral("CLUT (3x3x3) 16 bit"),
                t5 = QStringLiteral("CLUT (5x5x5) 8 bit");
  auto row = [](const char* name, const QByteArray& image, const QStringList& rows) {
    QTest::newRow(name) << image << rows;
  };
  row("three identical A2B tables",
      profileImage(
          {{"A2B0", g5}, {"A2B1", g5}, {"A2B2", g5}, {"B2A0", b3}, {"B2A1", b3}, {"B2A2", b3}}),
      {"Single table (A2B0, A2B1, A2B2)|" + s5, "|", "|", "Single table (B2A0, B2A1, B2A2)|" + t3,
       "|", "|"});
  // A2B0 and A2B2 share one block, so one "Inverse perceptual" row lists both. With no B2A2 the
  // last row stays empty.
  row("A2B0 equals A2B2, A2B1 differs",
      profileImage({{"A2B0", g5}, {"A2B1", g3}, {"A2B2", g5}, {"B2A0", b3}, {"B2A1", b5}}),
      {"Colorimetric table (A2B1)|" + s3, "Inverse perceptual table (A2B0, A2B2)|" + s5, "|",
       "Colorimetric table (B2A1)|" + t5, "Perceptual table (B2A0)|" + t3, "|"});
  // Without an A2B1 the first row is empty, and each remaining table gets its own row.
  row("only A2B0 and A2B2, different",
      profileImage({{"A2B0", g3}, {"A2B2", g7}, {"B2A0", b3}, {"B2A2", b5}}),
      {"|", "Inverse perceptual table (A2B0)|" + s3, "Inverse saturated table (A2B2)|" + s7, "|",
       "Perceptual table (B2A0)|" + t3, "Saturated table (B2A2)|" + t5});
}

void LoadingTest::tableList() {
  QFETCH(QByteArray, image);
  QFETCH(QStringList, rows);
  ProfileInfoForm window;
  window.setProfile(write(QStringLiteral("tables.icc"), image));
  QVERIFY2(messages_.isEmpty(), qPrintable(messages_.value(0).text));
  QCOMPARE(tableRows(window), rows);
}

// The internal name by the description rules: Unicode first, then ASCII when
// it holds more than its NUL, then the ScriptCode part as Mac OS Roman.
void LoadingTest::internalName_data() {
  // Each row gives the raw desc block to be stored in place of the fixture's own.
  QTest::addColumn<QByteArray>("desc");
  QTest::addColumn<QString>("expected");

  auto row = [](const char* name, const Bytes& desc, const QString& expected) {
    QTest::newRow(name) << QByteArray(reinterpret_cast<const char*>(desc.data()),
                                      qsizetype(desc.size()))
                        << expected;
  };
  // The Unicode part contains a zero code unit in the middle. The expected text drops it and keeps
  // what follows, so a zero code unit is not treated as the end.
  row("Unicode",
      rawDescBlock(6, "ascii", {0x0050, 0x0072, 0x00FC, 0x0066, 0x0000, 0x0020, 0x2116}, 0, 0, {}),
      QString::fromUtf16(u"Prüf \u2116"));
  // An ASCII count of 2 is "x" plus its NUL, so the ASCII part wins over the ScriptCode part.
  row("ASCII count 2", rawDescBlock(2, "x", {}, 0, 3, {'s', 'c', 'r'}), QStringLiteral("x"));
  // A count of 1 is only the NUL, so the three ScriptCode bytes are shown.
  row("ASCII count 1 falls back to ScriptCode", rawDescBlock(1, "", {}, 0, 3, {'s', 'c', 'r'}),
      QStringLiteral("scr"));
  row("Mac OS Roman 0xDB and 0xF0", rawDescBlock(1, "", {}, 0, 5, {'5', ' ', 0xDB, ' ', 0xF0}),
      QString::fromUtf16(u"5 \u20AC \uF8FF"));
  // With all three parts empty, the name is an empty string, not "-".
  row("nothing", rawDescBlock(1, "", {}, 0, 0, {}), QString());
  // Version 4 profiles carry localized text under 'desc'.
  row("localized, en/US chosen", mlucBlock({{"de", "DE", u"Drucker"}, {"en", "US", u"Printer"}}),
      QStringLiteral("Printer"));
  row("localized, first record", mlucBlock({{"fr", "FR", u"Imprimante"}}),
      QStringLiteral("Imprimante"));
  // Under 'desc' a block of another type (here an XYZ number) shows nothing.
  row("not a text type", testsupport::xyzBlock(0.9642, 1.0, 0.8249), QString());
}

// This relies on the first tag of cmykTags() being the description, which this test replaces with
// the row's block.
void LoadingTest::internalName() {
  QFETCH(QByteArray, desc);
  QFETCH(QString, expected);
  std::vector<Tag> tags = cmykTags();
  tags[0].data = Bytes(desc.begin(), desc.end());
  ProfileInfoForm window;
  window.setProfile(write(QStringLiteral("named.icc"), profileImage(tags)));
  QVERIFY2(messages_.isEmpty(), qPrintable(messages_.value(0).text));
  QCOMPARE(labelText(&window, "textLabelInternalName"), expected);
}

// The five private rows: hidden when their tag is absent (old value kept),
// shown again by a later profile that has it; desc, text and (with the
// engine's localized tags) mluc blocks are each read by their own type.
void LoadingTest::privateTagRows() {
  // Captions and values are looked up by name at the same index, so the two arrays must stay in
  // the same order.
  const char* const captions[] = {"textDMDD", "textDMND", "textDMED", "textDINK", "textDNOT"};
  const char* const values[] = {"textLabelDMDD", "textLabelDMND", "textLabelDMED", "textLabelDINK",
                                "textLabelDNOT"};
  ProfileInfoForm window;
  window.show();
  // isVisible is meaningful here because the window is shown. A row counts as visible only when
  // its caption and its value both are, and a disagreement is also logged as a warning.
  auto visibleRows = [&]() {
    QList<bool> v;
    for (int i = 0; i < 5; ++i) {
      const bool caption = child<QLabel>(&window, captions[i])->isVisible();
      const bool value = child<QLabel>(&window, values[i])->isVisible();
      if (caption != value) qWarning("caption and value of row %d disagree", i);
      v << (caption && value);
    }
    return v;
  };
  // With no profile loaded, all five rows are visible.
  QCOMPARE(visibleRows(), (QList<bool>{true, true, true, true, true}));

  std::vector<Tag> all = cmykTags();
  all.push_back({"dmdd", descBlock("Model X")});
  all.push_back({"dmnd", descBlock("Maker Y")});
  all.push_back({"Dmed", textBlock("Coated paper")});
  all.push_back({"Dink", textBlock("ISO inks")});
  all.push_back({"Dnot", textBlock("Made for tests")});
  window.setProfile(write(QStringLiteral("all.icc"), profileImage(all)));
  QVERIFY(messages_.isEmpty());
  QCOMPARE(visibleRows(), (QList<bool>{true, true, true, true, true}));
  QCOMPARE(labelText(&window, "textLabelDMDD"), QStringLiteral("Model X"));
  QCOMPARE(labelText(&window, "textLabelDMND"), QStringLiteral("Maker Y"));
  QCOMPARE(labelText(&window, "textLabelDMED"), QStringLiteral("Coated paper"));
  QCOMPARE(labelText(&window, "textLabelDINK"), QStringLiteral("ISO inks"));
  QCOMPARE(labelText(&window, "textLabelDNOT"), QStringLiteral("Made for tests"));

  // Loading a profile without these tags hides the rows but leaves their last texts in place.
  window.setProfile(write(QStringLiteral("none.icc"), profileImage(cmykTags())));
  QCOMPARE(visibleRows(), (QList<bool>{false, false, false, false, false}));
  QCOMPARE(labelText(&window, "textLabelDNOT"),
           QStringLiteral("Made for tests"));  // hidden, not cleared

  std::vector<Tag> notes = cmykTags();
  notes.push_back({"Dnot", textBlock("Back again")});
  // A medium tag of another type than text: the row shows, read by its type.
  notes.push_back({"Dmed", descBlock("Medium as desc")});
  // Only the two tags present bring their rows back. A desc-type block under Dmed is read as desc.
  window.setProfile(write(QStringLiteral("notes.icc"), profileImage(notes)));
  QCOMPARE(visibleRows(), (QList<bool>{false, false, true, false, true}));
  QCOMPARE(labelText(&window, "textLabelDNOT"), QStringLiteral("Back again"));
  QCOMPARE(labelText(&window, "textLabelDMED"), QStringLiteral("Medium as desc"));

  // A model tag that holds no text (an XYZ block): shown, empty.
  std::vector<Tag> odd = cmykTags();
  // A non-text block under dmdd still shows the row, with empty text.
  odd.push_back({"dmdd", testsupport::xyzBlock(0.9, 1.0, 0.8)});
  window.setProfile(write(QStringLiteral("odd.icc"), profileImage(odd)));
  QCOMPARE(visibleRows(), (QList<bool>{true, false, false, false, false}));
  QCOMPARE(labelText(&window, "textLabelDMDD"), QString());
}

// The TVI rows follow the device space: one check box per channel, captioned with the channel's
// name, and rows beyond the channel count are hidden.
void LoadingTest::deviceSpaceCaptions() {
  ProfileInfoForm window;
  window.show();
  const char* const boxes[] = {"checkBoxTVIDev1", "checkBoxTVIDev2", "checkBoxTVIDev3",
                               "checkBoxTVIDev4"};
  const char* const fields[] = {"lineEditCorrTVIDev1", "lineEditCorrTVIDev2", "lineEditCorrTVIDev3",
                                "lineEditCorrTVIDev4"};
  // A row is shown or hidden whole (its tab page need not be current).
  auto rows = [&]() {
    QStringList s;
    for (int i = 0; i < 4; ++i) {
      auto* box = child<QCheckBox>(&window, boxes[i]);
      const bool boxShown = !box->isHidden();
      const bool fieldShown = !child<QLineEdit>(&window, fields[i])->isHidden();
      // "mixed" makes a row whose box and field disagree fail the comparison, instead of passing
      // as shown or hidden.
      s << (boxShown && fieldShown     ? box->text()
            : !boxShown && !fieldShown ? QStringLiteral("hidden")
                                       : QStringLiteral("mixed"));
    }
    return s;
  };

  window.setProfile(write(QStringLiteral("rgb.icc"), rgbImage()));
  QVERIFY(messages_.isEmpty());
  QCOMPARE(labelText(&window, "textLabelDeviceSpace"), QStringLiteral("RGB"));
  QCOMPARE(rows(), (QStringList{"Red", "Green", "Blue", "hidden"}));

  window.setProfile(write(QStringLiteral("cmyk.icc"), profileImage(cmykTags())));
  QCOMPARE(labelText(&window, "textLabelDeviceSpace"), QStringLiteral("CMYK"));
  QCOMPARE(rows(), (QStringList{"Cyan", "Magenta", "Yellow", "Black"}));

  window.setProfile(
      write(QStringLiteral("cmy.icc"),
            profileImage({{"A2B0", a2bBlock(3)}, {"B2A0", b2aBlock(3)}}, "prtr", "CMY ")));
  QCOMPARE(labelText(&window, "textLabelDeviceSpace"), QStringLiteral("CMY"));
  QCOMPARE(rows(), (QStringList{"Cyan", "Magenta", "Yellow", "hidden"}));
  QCOMPARE(labelText(&window, "textLabelConnectionSpace"), QStringLiteral("Lab"));

  // A gray display: one channel, its curve on an XYZ connection space.
  window.setProfile(
      write(QStringLiteral("gray.icc"),
            profileImage({{"kTRC", testsupport::curvBlock(2.2)}}, "mntr", "GRAY", "XYZ ")));
  QVERIFY(messages_.isEmpty());
  QCOMPARE(labelText(&window, "textLabelDeviceSpace"), QStringLiteral("Gray"));
  QCOMPARE(labelText(&window, "textLabelConnectionSpace"), QStringLiteral("XYZ"));
  QCOMPARE(rows(), (QStringList{"Gray", "hidden", "hidden", "hidden"}));
  // A gray TRC serves every intent, so the first rows describe the curve, and no total area
  // coverage is shown for one channel.
  QCOMPARE(labelText(&window, "textLabelHasA2B1"), QStringLiteral("All intents"));
  QCOMPARE(labelText(&window, "textLabelSizeA2B1"), QStringLiteral("Gray TRC"));
  QCOMPARE(labelText(&window, "textLabelSizeB2A1"), QStringLiteral("Gray TRC, inverted"));
  QCOMPARE(labelText(&window, "textLabelTAC"), QStringLiteral("-"));

  // Going back to CMYK after gray restores the fourth row and the Lab connection space.
  window.setProfile(write(QStringLiteral("cmyk.icc"), profileImage(cmykTags())));
  QCOMPARE(rows(), (QStringList{"Cyan", "Magenta", "Yellow", "Black"}));
  QCOMPARE(labelText(&window, "textLabelConnectionSpace"), QStringLiteral("Lab"));
}

// A load that succeeded leaves nothing in the engine's log: its notes (one
// per tag) would otherwise pile up over a session until the log's fixed
// store is full, which ends the process (after about 70 loads of this
// profile of some 70 tags).
void LoadingTest::longSessionOfLoads() {
  // 64 extra text tags are added to the fixture's own, enough to go well past where leftover log
  // entries would fill the store.
  std::vector<Tag> tags = cmykTags();
  for (int i = 0; i < 64; ++i) {
    const std::string sig = "t" + std::to_string(100 + i);
    tags.push_back({sig, textBlock("note")});
  }
  const QString path = write(QStringLiteral("again.icc"), profileImage(tags));
  ProfileInfoForm window;
  // 120 loads of the same file; the log is checked after each one, so the first load that leaves
  // an entry fails at that loop pass.
  for (int i = 0; i < 120; ++i) {
    window.setProfile(path);
    QCOMPARE(logCount(), 0u);
  }
  QVERIFY(messages_.isEmpty());
  QVERIFY(window.heldProfile());
}

// Texts from a profile are shown as they are, never as markup.
void LoadingTest::hostileTextsShowAsPlainText() {
  // The description and a private note carry markup; both labels must be plain text and show the
  // characters as stored.
  std::vector<Tag> tags = cmykTags("<b>bold</b><img src=\"/etc/passwd\">");
  tags.push_back({"Dnot", textBlock("<a href=\"x\">link</a>")});
  ProfileInfoForm window;
  window.setProfile(write(QStringLiteral("markup.icc"), profileImage(tags)));
  for (const char* name : {"textLabelInternalName", "textLabelDNOT"}) {
    auto* label = child<QLabel>(&window, name);
    QCOMPARE(label->textFormat(), Qt::PlainText);
  }
  QCOMPARE(labelText(&window, "textLabelInternalName"),
           QStringLiteral("<b>bold</b><img src=\"/etc/passwd\">"));
}

// Profiles written by gamutry-mkprofile (small grids, so they are quick to
// make): the General tab of each, or the message that refuses it.
void LoadingTest::generatedProfiles_data() {
  // Each row is one run of the generator with the grids set below: 5 for A2B, 9 for B2A.
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("message");  // title, empty when accepted
  QTest::addColumn<QString>("space");
  QTest::addColumn<QStringList>("tables");  // rows 3..5 then 7..9, name|size
  QTest::addColumn<QStringList>("texts");   // internal name, then the shown private rows

  // The sizes start with "|", so appending one to a row name gives the "name|size" form of
  // tableRows().
  const QString p5 = QStringLiteral("|CLUT (5x5x5x5) 16 bit"),
                s9 = QStringLiteral("|CLUT (9x9x9) 16 bit");
  QTest::newRow("press with every text")
      << QStringList{"--desc",   "Press",  "--model", "Sheetfed", "--manufacturer", "Maker",
                     "--medium", "Coated", "--ink",   "Process",  "--notes",        "Notes text"}
      << QString() << "CMYK"
      << QStringList{"Colorimetric table (A2B1)" + p5,
                     "Inverse perceptual table (A2B0, A2B2)" + p5,
                     "|",
                     "Colorimetric table (B2A1)" + s9,
                     "Perceptual table (B2A0)" + s9,
                     "Saturated table (B2A2)" + s9}
      << QStringList{"Press",       "dmdd=Sheetfed", "dmnd=Maker",
                     "Dmed=Coated", "Dink=Process",  "Dnot=Notes text"};
  // Going by the expected rows, the options make A2B1 and A2B2 copies of A2B0 and B2A0 and B2A2
  // copies of B2A1, so each block shows as a single table.
  QTest::newRow("copies of one table")
      << QStringList{"--desc", "Copies", "--a2b", "0,1=0,2=0", "--b2a", "1,0=1,2=1", "--notes", "n"}
      << QString() << "CMYK" << QStringList{"Single table (A2B0, A2B1, A2B2)" + p5, "|", "|",
                                            "Single table (B2A0, B2A1, B2A2)" + s9, "|", "|"}
      << QStringList{"Copies", "Dnot=n"};
  QTest::newRow("intents 0 and 2 only")
      << QStringList{"--desc", "Two", "--a2b", "0,2", "--b2a", "0,2"} << QString() << "CMYK"
      << QStringList{"Single table (A2B0, A2B2)" + p5,
                     "|",
                     "|",
                     "|",
                     "Perceptual table (B2A0)" + s9,
                     "Saturated table (B2A2)" + s9}
      << QStringList{"Two"};
  // Going by the expected sizes, "--lut 8" makes 8-bit tables, and each block's one table sits on
  // the first row.
  QTest::newRow("RGB printer, lut8, A2B1 only")
      << QStringList{"--desc", "RGB", "--space", "rgb", "--lut", "8", "--a2b", "1", "--b2a", "0"}
      << QString() << "RGB" << QStringList{"Single table (A2B1)|CLUT (5x5x5) 8 bit", "|", "|",
                                           "Single table (B2A0)|CLUT (9x9x9) 8 bit", "|", "|"}
      << QStringList{"RGB"};
  QTest::newRow("RGB display") << QStringList{"--desc",  "Display", "--space", "rgb",   "--class",
                                              "display", "--a2b",   "0",       "--b2a", "0"}
                               << QString() << "RGB"
                               << QStringList{"Single table (A2B0)|CLUT (5x5x5) 16 bit", "|", "|",
                                              "Single table (B2A0)|CLUT (9x9x9) 16 bit", "|", "|"}
                               << QStringList{"Display"};
  // Proofing-only: accepted, its separation rows empty.
  QTest::newRow("no separation table")
      << QStringList{"--a2b", "0", "--b2a", "none"} << QString() << "CMYK"
      << QStringList{"Single table (A2B0)" + p5, "|", "|", "|", "|", "|"}
      << QStringList{"Synthetic CMYK printer (gamutry-mkprofile)"};
}

// QProcess::start with a program and an argument list runs the tool without a shell; a non-zero
// exit fails the row before any window exists.
void LoadingTest::generatedProfiles() {
  QFETCH(QStringList, args);
  QFETCH(QString, message);
  QFETCH(QString, space);
  QFETCH(QStringList, tables);
  QFETCH(QStringList, texts);

  const QString path = dir_.filePath(QStringLiteral("generated.icc"));
  QProcess tool;
  tool.start(QStringLiteral(GAMUTRY_MKPROFILE),
             QStringList{"-o", path, "--a2b-grid", "5", "--b2a-grid", "9"} + args);
  QVERIFY(tool.waitForFinished(-1));
  QCOMPARE(tool.exitCode(), 0);

  ProfileInfoForm window;
  const QString before = window.windowTitle();
  window.setProfile(path);
  // A refusal must leave the window empty with its initial title; the rest of the checks then do
  // not apply.
  if (!message.isEmpty()) {
    QCOMPARE(messages_.size(), 1);
    QCOMPARE(messages_[0].title, message);
    QVERIFY(!window.heldProfile());
    QCOMPARE(window.windowTitle(), before);
    return;
  }
  QVERIFY2(messages_.isEmpty(), qPrintable(messages_.value(0).text));
  QCOMPARE(window.windowTitle(), QStringLiteral("generated.icc \u2014 Gamutry"));
  QCOMPARE(labelText(&window, "textLabelDeviceSpace"), space);

  QCOMPARE(tableRows(window), tables);

  // The internal name first, then "sig=text" for each private row that is not hidden, in a fixed
  // order, so hidden rows are left out of the list.
  QStringList shownTexts{labelText(&window, "textLabelInternalName")};
  const char* const rows[5][2] = {{"dmdd", "textLabelDMDD"},
                                  {"dmnd", "textLabelDMND"},
                                  {"Dmed", "textLabelDMED"},
                                  {"Dink", "textLabelDINK"},
                                  {"Dnot", "textLabelDNOT"}};
  for (const auto& r : rows)
    if (!child<QLabel>(&window, r[1])->isHidden())
      shownTexts << QString::fromLatin1(r[0]) + QLatin1Char('=') + labelText(&window, r[1]);
  QCOMPARE(shownTexts, texts);
}

// Without the hook the message is a real warning box; a device class made of
// markup characters shows as typed.
void LoadingTest::messageBoxShowsPlainText() {
  // Without the hook the window opens a real modal warning box, which would block setProfile until
  // it is closed.
  ProfileInfoForm::messageHook = nullptr;
  QString shownText, shownTitle;
  Qt::TextFormat format = Qt::AutoText;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // A zero timer fires inside the modal box's own event loop that setProfile starts. It records
  // what the box shows and accepts it so setProfile returns. If no modal box is up, nothing is
  // recorded and the comparisons below fail.
  QTimer::singleShot(0, [&]() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    shownTitle = box->windowTitle();
    shownText = box->text();
    format = box->textFormat();
    icon = box->icon();
    box->accept();
  });
  ProfileInfoForm window;
  // The device class is the four characters "<br>", which would be a line break if the box read
  // its text as rich text.
  window.setProfile(write(QStringLiteral("markup-class.icc"), profileImage(cmykTags(), "<br>")));
  QCOMPARE(shownTitle, QStringLiteral("Not an output profile"));
  QCOMPARE(shownText, QStringLiteral("Profile is not an output profile, but '<br>'"));
  QCOMPARE(format, Qt::PlainText);
  QCOMPARE(icon, QMessageBox::Warning);
}

namespace {

// The packaged profile read by hand, apart from the engine: the description's
// ASCII part and, per table tag, its offset, type and grid.
struct FileTable {
  // offset and size come from the tag directory; nIn and grid stay 0 for tag types other than lut8
  // and lut16.
  quint32 offset = 0, size = 0;
  QByteArray type;
  int nIn = 0, grid = 0;
};

// ICC numbers are big-endian; for example, bytes 00 00 01 2C give 300.
quint32 be32(const QByteArray& b, qsizetype at) {
  return (quint32(uchar(b[at])) << 24) | (quint32(uchar(b[at + 1])) << 16) |
         (quint32(uchar(b[at + 2])) << 8) | quint32(uchar(b[at + 3]));
}

}  // namespace

// Reads the installed press profile by hand and checks the General tab against what the file
// holds.
void LoadingTest::packagedProfile() {
  const QString path = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    QSKIP("the Ghostscript profiles (libgs-common) are not installed");
  const QByteArray bytes = f.readAll();
  // Bytes 12 to 19 of an ICC header are the device class and the colour space.
  QCOMPARE(bytes.mid(12, 8), QByteArray("prtrCMYK"));

  QMap<QByteArray, FileTable> tables;
  QString desc;
  QStringList privateTags;
  // The tag count sits at byte 128; each directory entry that follows is 12 bytes of signature,
  // offset and size, starting at byte 132.
  const quint32 count = be32(bytes, 128);
  for (quint32 i = 0; i < count; ++i) {
    const QByteArray sig = bytes.mid(132 + 12 * i, 4);
    FileTable t;
    t.offset = be32(bytes, 136 + 12 * i);
    t.size = be32(bytes, 140 + 12 * i);
    t.type = bytes.mid(t.offset, 4);
    // In lut8 and lut16 tags, byte 8 is the number of input channels and byte 10 the number of
    // grid points per dimension.
    if (t.type == "mft1" || t.type == "mft2") {
      t.nIn = uchar(bytes[t.offset + 8]);
      t.grid = uchar(bytes[t.offset + 10]);
    }
    // The ASCII count is at byte 8 and the ASCII text at byte 12. After it come the Unicode
    // language code and then the Unicode count, at 16 plus the ASCII count. fromLatin1 on
    // constData stops at the text's NUL.
    if (sig == "desc" && t.type == "desc") {
      const quint32 n = be32(bytes, t.offset + 8);
      QVERIFY(be32(bytes, t.offset + 16 + n) == 0);  // no Unicode part: the ASCII part is shown
      desc = QString::fromLatin1(bytes.mid(t.offset + 12, n).constData());
    }
    if (sig == "dmdd" || sig == "dmnd" || sig == "Dmed" || sig == "Dink" || sig == "Dnot")
      privateTags << QString::fromLatin1(sig);
    tables.insert(sig, t);
  }
  QVERIFY(!desc.isEmpty());

  ProfileInfoForm window;
  window.setProfile(path);
  QVERIFY2(messages_.isEmpty(), qPrintable(messages_.value(0).text));
  QCOMPARE(window.windowTitle(), QStringLiteral("default_cmyk.icc \u2014 Gamutry"));
  QCOMPARE(labelText(&window, "textLabelInternalName"), desc);
  QCOMPARE(labelText(&window, "textLabelDeviceSpace"), QStringLiteral("CMYK"));
  // The file has none of the private tags, so all five rows must be hidden.
  QVERIFY(privateTags.isEmpty());
  for (const char* name :
       {"textLabelDMDD", "textLabelDMND", "textLabelDMED", "textLabelDINK", "textLabelDNOT"})
    QVERIFY(child<QLabel>(&window, name)->isHidden());

  // Every intent of a block points at one table in this file: "Single table".
  auto sizeText = [](const FileTable& t) {
    QStringList grid;
    for (int d = 0; d < t.nIn; ++d) grid << QString::number(t.grid);
    return QStringLiteral("CLUT (%1) %2")
        .arg(grid.join(QLatin1Char('x')),
             t.type == "mft1" ? QStringLiteral("8 bit") : QStringLiteral("16 bit"));
  };
  // Equal offsets show that each block's three tags point at one table, which is what makes the
  // window show "Single table".
  QCOMPARE(tables["A2B0"].offset, tables["A2B1"].offset);
  QCOMPARE(tables["A2B0"].offset, tables["A2B2"].offset);
  QCOMPARE(tables["B2A0"].offset, tables["B2A1"].offset);
  QCOMPARE(tables["B2A0"].offset, tables["B2A2"].offset);
  QCOMPARE(labelText(&window, "textLabelHasA2B1"),
           QStringLiteral("Single table (A2B0, A2B1, A2B2)"));
  QCOMPARE(labelText(&window, "textLabelSizeA2B1"), sizeText(tables["A2B1"]));
  QCOMPARE(labelText(&window, "textLabelHasB2A1"),
           QStringLiteral("Single table (B2A0, B2A1, B2A2)"));
  QCOMPARE(labelText(&window, "textLabelSizeB2A1"), sizeText(tables["B2A1"]));
  // With a single table per block, all other table rows stay empty.
  for (const char* name :
       {"textLabelHasA2B0", "textLabelHasA2B2", "textLabelHasB2A0", "textLabelHasB2A2",
        "textLabelSizeA2B0", "textLabelSizeA2B2", "textLabelSizeB2A0", "textLabelSizeB2A2"})
    QCOMPARE(labelText(&window, name), QString());
  QCOMPARE(sizeText(tables["A2B1"]), QStringLiteral("CLUT (9x9x9x9) 16 bit"));
  QCOMPARE(sizeText(tables["B2A1"]), QStringLiteral("CLUT (33x33x33) 8 bit"));
}

void LoadingTest::packagedProfilesRefused_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("text");
  const QString dir = QStringLiteral("/usr/share/color/icc/");
  QTest::newRow("abstract") << dir + "CineLogCurve.icc" << QStringLiteral("Not an output profile")
                            << QStringLiteral("Profile is not an output profile, but 'abst'");
  QTest::newRow("named colours") << dir + "colord/Crayons.icc"
                                 << QStringLiteral("Not an output profile")
                                 << QStringLiteral("Profile is not an output profile, but 'nmcl'");
  QTest::newRow("Lab display")
      << dir + "LCMSLABI.ICM" << QStringLiteral("Unsupported device space")
      << QStringLiteral("Profile is not a CMYK, CMY, or RGB output profile, but 'Lab '");
}

// Profiles from Debian packages that this program does not analyse.
void LoadingTest::packagedProfilesRefused() {
  // Each row is skipped on a system without its package, so the test passes there without checking
  // anything.
  QFETCH(QString, path);
  QFETCH(QString, title);
  QFETCH(QString, text);
  if (!QFile::exists(path)) QSKIP("profile package not installed");
  ProfileInfoForm window;
  window.setProfile(path);
  QCOMPARE(messages_.size(), 1);
  QCOMPARE(messages_[0].title, title);
  QCOMPARE(messages_[0].text, text);
  QVERIFY(!window.heldProfile());
}

// Waiting for the window to be exposed lets the layout settle before grab. Index 0 is the General
// tab.
void LoadingTest::screenshot() {
  const QString path = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
  if (!QFile::exists(path)) QSKIP("the Ghostscript profiles (libgs-common) are not installed");
  ProfileInfoForm window;
  window.setProfile(path);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  child<QTabWidget>(&window, "tabWidget")->setCurrentIndex(0);
  QVERIFY(QDir().mkpath(QStringLiteral(GAMUTRY_SCREENSHOT_DIR)));
  const QString file = QStringLiteral(GAMUTRY_SCREENSHOT_DIR "/general-default_cmyk.png");
  QVERIFY(window.grab().save(file));

  // Every row in use: three different tables per block and the five private
  // rows, one with a long text that wraps.
  std::vector<Tag> tags = {
      {"desc", descBlock("Every row in use")},
      {"A2B0", a2bBlock(4, 9)},
      {"A2B1", a2bBlock(4, 17)},
      {"A2B2", a2bBlock(4, 5)},
      {"B2A0", b2aBlock(4, 9)},
      {"B2A1", b2aBlock(4, 17, 0, false)},
      {"B2A2", b2aBlock(4, 5)},
      {"dmdd", descBlock("Sheetfed offset press")},
      {"dmnd", descBlock("Example maker")},
      {"Dmed", textBlock("Coated paper")},
      {"Dink", textBlock("Process inks")},
      {"Dnot", textBlock("A long note that does not fit on one line of the General tab, "
                         "so that it has to wrap onto a second line below the first one.")}};
  ProfileInfoForm full;
  full.setProfile(write(QStringLiteral("every-row.icc"), profileImage(tags)));
  QVERIFY(messages_.isEmpty());
  full.show();
  QVERIFY(QTest::qWaitForWindowExposed(&full));
  QVERIFY(full.grab().save(QStringLiteral(GAMUTRY_SCREENSHOT_DIR "/general-every-row.png")));
}

QTEST_MAIN(LoadingTest)
#include "test_loading.moc"
