// The Tags tab in the window, offscreen: placed after General, listed when
// shown, every tag of a profile in its row, the detail of each kind of tag
// (text, records, XYZ numbers, a drawn curve, a lookup table's header and
// curves, bytes), a refused tag's reason, the selection kept across
// profiles, and pictures of the tab under build/screenshots/.

#include "Diagram.h"
#include "ProfileInfoForm.h"
#include "TagSamples.h"
#include "TagTexts.h"
#include "TagsTab.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

template <class T>
T* child(QWidget* window, const char* name) {
  // Looks up the object name anywhere below the window; a missing name is warned about and gives a
  // null pointer.
  T* found = window->findChild<T*>(QLatin1String(name));
  if (!found) qWarning("no widget %s", name);
  return found;
}

bool save(QWidget& w, const QString& file) {
  // Lets pending layout and paint events run before grab renders the widget.
  QCoreApplication::processEvents();
  return w.grab().save(file);
}

void showTags(ProfileInfoForm& w) {
  // Showing the Tags tab is what makes it list the held profile.
  child<QTabWidget>(&w, "tabWidget")->setCurrentWidget(child<QWidget>(&w, "tabTags"));
}

int rowOf(ProfileInfoForm& w, const QString& sig) {
  auto* table = child<QTableWidget>(&w, "tableWidgetTags");
  // A linear search over column 0, the signature; the first match wins and -1 means absent.
  for (int r = 0; r < table->rowCount(); ++r)
    if (table->item(r, 0)->text() == sig) return r;
  return -1;
}

// Clicks the tag's row as a person would.
void pick(ProfileInfoForm& w, const QString& sig) {
  auto* table = child<QTableWidget>(&w, "tableWidgetTags");
  const int row = rowOf(w, sig);
  QVERIFY2(row >= 0, qPrintable(sig));
  // Scrolls first so the cell lies inside the viewport, whose coordinates visualItemRect returns
  // and mouseClick on the viewport expects.
  table->scrollToItem(table->item(row, 0));
  const QRect cell = table->visualItemRect(table->item(row, 1));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  // The click on the type column must select that same row.
  QCOMPARE(w.tagsTab().selectedRow(), row);
}

QString cell(QTableWidget* t, int row, int column) {
  QTableWidgetItem* it = t->item(row, column);
  return it ? it->text() : QString();
}

}  // namespace

class TagsTabTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void placedAfterGeneral();
  void listedWhenShownRowByRow();
  void detailOfEachKind();
  void refusedTagShowsItsReason();
  void selectionKeptAcrossProfiles();
  void hostileFileIsCapped();
  void screenshots();

 private:
  // Writes the bytes under dir_ and returns the path, or an empty string when the file cannot be
  // opened.
  QString write(const QString& name, const testsupport::Bytes& bytes);

  QTemporaryDir settingsDir_, dir_;
  QString sample_, damaged_;
};

QString TagsTabTest::write(const QString& name, const testsupport::Bytes& bytes) {
  const QString path = dir_.filePath(name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return QString();
  f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
  return path;
}

void TagsTabTest::initTestCase() {
  QVERIFY(settingsDir_.isValid());
  QVERIFY(dir_.isValid());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
  // Both native and INI user-scope settings go to the temporary directory.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
  sample_ = write("display.icc", testsupport::everyKindProfile());
  // The true argument builds the damaged variant, whose kTRC the refused-tag test expects to be
  // refused.
  damaged_ = write("display-damaged.icc", testsupport::everyKindProfile(true));
  QVERIFY(!sample_.isEmpty() && !damaged_.isEmpty());
}

void TagsTabTest::init() {
  // Any message box during a test fails it, showing title and text; cleanup removes the hook after
  // each test function.
  ProfileInfoForm::messageHook = [](const QString& title, const QString& text) {
    QFAIL(qPrintable(title + ": " + text));
  };
}

void TagsTabTest::cleanup() { ProfileInfoForm::messageHook = nullptr; }

void TagsTabTest::placedAfterGeneral() {
  ProfileInfoForm w;
  auto* tabs = child<QTabWidget>(&w, "tabWidget");
  const int general = tabs->indexOf(child<QWidget>(&w, "tabGeneral"));
  QCOMPARE(tabs->indexOf(w.tagsTab().page()), general + 1);
  QCOMPARE(tabs->tabText(general + 1), QStringLiteral("Tags"));
  // Adding the tab leaves General as the current one.
  QCOMPARE(tabs->currentIndex(), general);
}

void TagsTabTest::listedWhenShownRowByRow() {
  ProfileInfoForm w;
  w.resize(900, 700);
  w.show();
  w.setProfile(sample_);
  QVERIFY(w.heldProfile());
  // Loaded while General is current, the tab is only marked stale and holds no entries until it is
  // shown.
  QVERIFY(w.tagsTab().isStale());
  QVERIFY(w.tagsTab().inventory().entries().empty());
  showTags(w);
  QVERIFY(!w.tagsTab().isStale());

  // A separate reading of the same file is the reference for every cell.
  TagInventory expected;
  QVERIFY(expected.readFile(sample_.toStdString()));
  auto* table = child<QTableWidget>(&w, "tableWidgetTags");
  QCOMPARE(size_t(table->rowCount()), expected.entries().size());
  QCOMPARE(table->columnCount(), 6);
  for (int r = 0; r < table->rowCount(); ++r) {
    const TagEntry& e = expected.entries()[size_t(r)];
    QCOMPARE(cell(table, r, 0), tagtexts::signature(e.signature));
    QCOMPARE(cell(table, r, 1), tagtexts::signature(e.type));
    QCOMPARE(cell(table, r, 2), QString::number(e.offset));
    QCOMPARE(cell(table, r, 3), QString::number(e.size));
    QCOMPARE(cell(table, r, 4), tagtexts::sharedWith(expected, e));
    // Undecoded entries show a fixed text instead of the summary.
    QCOMPARE(cell(table, r, 5), e.kind == TagEntry::Kind::Undecoded
                                    ? QStringLiteral("not decoded (bytes only)")
                                    : tagtexts::summary(e));
  }
  const QString summary = child<QLabel>(&w, "textLabelTagsSummary")->text();
  // Only the start of the summary, the row count, is checked.
  QVERIFY2(summary.startsWith(QStringLiteral("%1 tags in the directory").arg(table->rowCount())),
           qPrintable(summary));
  // The first tag is shown at once.
  QCOMPARE(w.tagsTab().selectedRow(), 0);
  // Title: signature, em dash, type name with its signature, then size and offset of row 0.
  QCOMPARE(child<QLabel>(&w, "textLabelTagTitle")->text(),
           QStringLiteral("desc \u2014 textDescriptionType ('desc'), %1 bytes at offset %2")
               .arg(expected.entries()[0].size)
               .arg(expected.entries()[0].offset));
}

void TagsTabTest::detailOfEachKind() {
  ProfileInfoForm w;
  w.resize(900, 700);
  w.show();
  showTags(w);
  // Here the tab is shown before the profile is set, the other order from the listing test.
  w.setProfile(sample_);
  const TagsTab& tab = w.tagsTab();
  auto* values = child<QTableWidget>(&w, "tableWidgetTagValues");
  auto* properties = child<QTableWidget>(&w, "tableWidgetTagProperties");
  auto* chart = child<Diagram>(&w, "diagramTagCurve");
  auto* curves = child<QComboBox>(&w, "comboBoxTagCurves");
  auto property = [&](const QString& name) {
    for (int r = 0; r < properties->rowCount(); ++r)
      if (cell(properties, r, 0) == name) return cell(properties, r, 1);
    return QStringLiteral("<none>");
  };

  pick(w, "Dnot");
  QCOMPARE(tab.detail(), TagsTab::Detail::Text);
  QCOMPARE(child<QPlainTextEdit>(&w, "plainTextEditTagText")->toPlainText(),
           QStringLiteral("Made for the tag list tests"));

  pick(w, "desc");
  QCOMPARE(tab.detail(), TagsTab::Detail::Values);
  QCOMPARE(values->rowCount(), 3);
  QCOMPARE(cell(values, 0, 2), QStringLiteral("Sample display"));
  QCOMPARE(cell(values, 1, 2), QStringLiteral("Sample \u2713"));
  QCOMPARE(cell(values, 2, 2), QStringLiteral("Sample"));

  pick(w, "cprt");
  QCOMPARE(values->rowCount(), 4);
  QCOMPARE(values->horizontalHeaderItem(1)->text(), QStringLiteral("Country"));
  // Record 1 holds language and country in columns 0 and 1.
  QCOMPARE(cell(values, 1, 0), QStringLiteral("de"));
  QCOMPARE(cell(values, 1, 1), QStringLiteral("DE"));
  QCOMPARE(cell(values, 3, 2).left(5), QStringLiteral("\u03A7\u03C9\u03C1\u03AF\u03C2"));

  pick(w, "wtpt");
  QCOMPARE(values->rowCount(), 1);
  QCOMPARE(cell(values, 0, 0), QStringLiteral("0.9642"));
  QCOMPARE(cell(values, 0, 3), QStringLiteral("0.3457"));
  QCOMPARE(cell(values, 0, 4), QStringLiteral("0.3585"));

  // Curves are drawn: the diagonal, then the curve over the whole range.
  pick(w, "rTRC");
  QCOMPARE(tab.detail(), TagsTab::Detail::Chart);
  QVERIFY(!curves->isVisible());
  // Two lists: the diagonal and the curve itself.
  QCOMPARE(chart->numLists(), 2u);
  QCOMPARE(chart->points(1).size(), size_t(256));
  QCOMPARE(chart->points(1).front().x, 0.0);
  QCOMPARE(chart->points(1).back().x, 100.0);
  QVERIFY(qAbs(chart->points(1).back().y - 100.0) < 1e-9);
  // Point 128 sits at x ≈ 50.2; ((128/255 + 0.055) / 1.055)^2.4 ≈ 0.2159, so y must be about
  // 21.59, within 0.05.
  QVERIFY(qAbs(chart->points(1)[128].y - 100 * std::pow((128 / 255.0 + 0.055) / 1.055, 2.4)) <
          0.05);
  QCOMPARE(property("Function type"), QStringLiteral("3"));
  // 2.4 × 65536 = 157286.4 is stored as 157286, which reads back as 2.3999939 and prints as
  // 2.399994.
  QCOMPARE(property("g"), QStringLiteral("2.399994"));  // 2.4 as s15Fixed16
  pick(w, "gTRC");
  // 2.2 × 256 = 563.2 is stored as 563; 563 / 256 = 2.19921875 shows as 2.1992.
  QCOMPARE(property("Gamma"), QStringLiteral("2.1992"));  // 2.2 as u8Fixed8
  pick(w, "bTRC");
  QCOMPARE(property("Entries"), QStringLiteral("16"));
  // A sampled curve is drawn with one point per entry.
  QCOMPARE(chart->points(1).size(), size_t(16));

  // Tables: the header, and each set of curves on the chart.
  pick(w, "A2B0");
  QCOMPARE(tab.detail(), TagsTab::Detail::Chart);
  QCOMPARE(property("Table"), QStringLiteral("lut16"));
  QCOMPARE(property("Input channels"), QStringLiteral("3 (RGB)"));
  QCOMPARE(property("Output channels"), QStringLiteral("3 (Lab)"));
  QCOMPARE(property("Grid points"), QStringLiteral("9 \u00D7 9 \u00D7 9"));
  // 9 × 9 × 9 = 729 grid points times 3 outputs gives 2187.
  QCOMPARE(property("CLUT values"), QStringLiteral("2187"));
  QCOMPARE(property("Input table entries"), QStringLiteral("256"));
  QCOMPARE(property("Matrix"), QStringLiteral("1.0000  0.0000  0.0000\n0.0000  1.0000  0.0000\n"
                                              "0.0000  0.0000  1.0000"));
  QVERIFY(curves->isVisible());
  QCOMPARE(curves->count(), 2);
  QCOMPARE(curves->itemText(1), QStringLiteral("Output tables"));
  QCOMPARE(chart->numLists(), 4u);
  QCOMPARE(chart->list(1).color, QColor(210, 40, 40));  // R
  curves->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, which only user choices emit, so it is emitted by
  // hand to switch the chart to the output tables.
  emit curves->activated(1);
  QCOMPARE(chart->list(1).color, QColor(70, 70, 70));  // L*
  pick(w, "B2A1");
  QCOMPARE(property("Table"), QStringLiteral("lutBtoA"));
  QCOMPARE(property("Elements"), QStringLiteral("B \u2192 CLUT \u2192 A"));
  QCOMPARE(property("CLUT precision"), QStringLiteral("16-bit"));
  QCOMPARE(property("B curves"), QStringLiteral("3 \u00D7 256 entries"));
  QCOMPARE(curves->itemText(0), QStringLiteral("B curves"));

  pick(w, "pseq");
  QCOMPARE(tab.detail(), TagsTab::Detail::Values);
  QCOMPARE(values->rowCount(), 2);
  QCOMPARE(cell(values, 0, 1), QStringLiteral("QVRN"));
  QCOMPARE(cell(values, 0, 5), QStringLiteral("Quorvane"));
  QCOMPARE(cell(values, 1, 6), QStringLiteral("Press two"));
  pick(w, "psid");
  QCOMPARE(values->rowCount(), 2);
  QCOMPARE(cell(values, 0, 2), QStringLiteral("First profile"));

  // A type the engine keeps as bytes: the hex view.
  pick(w, "chad");
  QCOMPARE(tab.detail(), TagsTab::Detail::Bytes);
  const QString hex = child<QPlainTextEdit>(&w, "plainTextEditTagBytes")->toPlainText();
  // Each row starts with the offset, then the bytes in hex; the first four bytes are the type,
  // found again in the text column after '|'.
  QVERIFY2(hex.startsWith(QStringLiteral("00000000  73 66 33 32 00 00 00 00  00 01 0c 43")),
           qPrintable(hex.left(80)));
  QVERIFY(hex.contains(QStringLiteral("|sf32")));
}

void TagsTabTest::refusedTagShowsItsReason() {
  ProfileInfoForm w;
  w.resize(900, 700);
  w.show();
  showTags(w);
  w.setProfile(damaged_);
  QVERIFY(w.heldProfile());
  const int row = rowOf(w, "kTRC");
  const TagEntry& e = w.tagsTab().inventory().entries()[size_t(row)];
  // A refused tag is still listed, with its own entry.
  QVERIFY(e.refused);
  auto* table = child<QTableWidget>(&w, "tableWidgetTags");
  QVERIFY(!table->item(row, 0)->icon().isNull());
  QVERIFY(cell(table, row, 5).startsWith(QStringLiteral("refused: ")));
  QVERIFY(!table->item(rowOf(w, "bTRC"), 0)->icon().isNull() == false);
  QVERIFY(child<QLabel>(&w, "textLabelTagsSummary")->text().contains(QStringLiteral("1 refused")));

  pick(w, "kTRC");
  auto* reason = child<QLabel>(&w, "textLabelTagReason");
  QVERIFY(reason->isVisible());
  // The label may hold words before the reason; only its end is compared.
  QVERIFY2(reason->text().endsWith(QString::fromStdString(e.reason)), qPrintable(reason->text()));
  QVERIFY(!e.reason.empty());
  // A refused tag shows its bytes.
  QCOMPARE(w.tagsTab().detail(), TagsTab::Detail::Bytes);
  // Any other tag hides the reason again.
  pick(w, "bTRC");
  QVERIFY(!reason->isVisible());
}

void TagsTabTest::selectionKeptAcrossProfiles() {
  ProfileInfoForm w;
  w.show();
  showTags(w);
  w.setProfile(sample_);
  pick(w, "A2B1");
  const QString press = QStringLiteral(GAMUTRY_SAMPLES_DIR "/press-cmyk.icc");
  w.setProfile(press);
  QCOMPARE(w.windowTitle(), QStringLiteral("press-cmyk.icc \u2014 Gamutry"));
  // The selection follows the signature: the row A2B1 has in the press profile, not the old index.
  QCOMPARE(w.tagsTab().selectedRow(), rowOf(w, "A2B1"));
  QCOMPARE(child<QLabel>(&w, "textLabelTagTitle")->text().left(4), QStringLiteral("A2B1"));
  // A profile without it starts at the first tag.
  w.setProfile(sample_);
  pick(w, "pseq");
  // press-cmyk.icc has no pseq tag, so the selection goes back to row 0.
  w.setProfile(press);
  QCOMPARE(w.tagsTab().selectedRow(), 0);
}

// A profile the window accepts with 3000 tags and an mluc tag claiming two
// billion records: the list stops at the inventory's cap and says so.
void TagsTabTest::hostileFileIsCapped() {
  std::vector<testsupport::TagSpec> tags = testsupport::everyKindOfTag();
  testsupport::Bytes mluc = testsupport::mlucBlock({{"en", "US", u"x"}});
  // Byte 8 of an mluc block is its record count; 0x7FFFFFFF is the 2147483647 the note must name.
  testsupport::putU32(mluc, 8, 0x7FFFFFFF);
  // Inserted third, so that it is the row 2 selected below.
  tags.insert(tags.begin() + 2, {"dmdd", mluc});
  // The 3000 filler tags push the directory past MAX_TAGS.
  for (int i = 0; i < 3000; ++i) tags.push_back({"zzzz", testsupport::block("text", 10)});
  const QString path = write("many.icc", testsupport::makeProfile(tags, "mntr", "RGB ", "Lab "));
  ProfileInfoForm w;
  w.show();
  showTags(w);
  w.setProfile(path);
  QVERIFY(w.heldProfile());
  auto* table = child<QTableWidget>(&w, "tableWidgetTags");
  QCOMPARE(size_t(table->rowCount()), TagInventory::MAX_TAGS);
  QVERIFY(child<QLabel>(&w, "textLabelTagsSummary")
              ->text()
              .contains(QStringLiteral("; the first %1 are listed").arg(TagInventory::MAX_TAGS)));
  // Selects by setCurrentCell rather than a click.
  table->setCurrentCell(2, 0);
  QCOMPARE(w.tagsTab().selectedRow(), 2);
  QCOMPARE(child<QTableWidget>(&w, "tableWidgetTagValues")->rowCount(),
           int(TagInventory::MAX_RECORDS));
  QVERIFY(child<QLabel>(&w, "textLabelTagNote")->text().contains(QStringLiteral("2147483647")));
}

// Pictures for a person to look at: a press profile's tables, a display
// profile's parametric curve, texts, a refused tag and the hex view.
void TagsTabTest::screenshots() {
  // mkpath also creates missing parents and succeeds when the directory exists.
  QVERIFY(QDir().mkpath(QStringLiteral(GAMUTRY_SCREENSHOT_DIR)));
  const QString dir = QStringLiteral(GAMUTRY_SCREENSHOT_DIR "/");
  // Ghostscript's CMYK profile when installed, otherwise the bundled sample, so pictures can
  // differ between machines.
  QString press = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
  if (!QFileInfo::exists(press)) press = QStringLiteral(GAMUTRY_SAMPLES_DIR "/press-cmyk.icc");

  ProfileInfoForm w;
  w.resize(900, 700);
  w.show();
  showTags(w);
  w.setProfile(press);
  pick(w, "A2B0");
  QVERIFY(save(w, dir + "tags-press-lut16.png"));
  pick(w, "B2A0");
  auto* curves = child<QComboBox>(&w, "comboBoxTagCurves");
  curves->setCurrentIndex(1);
  emit curves->activated(1);
  QVERIFY(save(w, dir + "tags-press-lut8-output.png"));

  ProfileInfoForm display;
  display.resize(900, 700);
  display.show();
  showTags(display);
  // The damaged profile, so that the refused kTRC appears among the pictures.
  display.setProfile(damaged_);
  pick(display, "rTRC");
  QVERIFY(save(display, dir + "tags-display-para.png"));
  pick(display, "cprt");
  QVERIFY(save(display, dir + "tags-display-mluc.png"));
  pick(display, "desc");
  QVERIFY(save(display, dir + "tags-display-desc.png"));
  pick(display, "kTRC");
  QVERIFY(save(display, dir + "tags-display-refused.png"));
  pick(display, "chad");
  QVERIFY(save(display, dir + "tags-display-hex.png"));
  pick(display, "B2A1");
  QVERIFY(save(display, dir + "tags-display-mBA.png"));
  pick(display, "pseq");
  QVERIFY(save(display, dir + "tags-display-pseq.png"));

  // The window at its first size, and without a profile.
  ProfileInfoForm small;
  small.show();
  showTags(small);
  small.setProfile(press);
  pick(small, "A2B0");
  QVERIFY(save(small, dir + "tags-press-small.png"));
  // Never given a profile, so the tab shows its empty state.
  ProfileInfoForm empty;
  empty.show();
  showTags(empty);
  QVERIFY(save(empty, dir + "tags-no-profile.png"));
}

QTEST_MAIN(TagsTabTest)
#include "test_tagstab.moc"
