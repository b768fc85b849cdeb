// The command line: the argument scan as a table of cases, and the usage text as
// the program writes it to standard error.

#include "Entry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

// Tests scanArguments through a data table in which each row gives the arguments after the program
// name, whether the path is null, the expected path, and the number of usage requests. Other slots
// check that a UTF-8 path comes back unchanged, that usageText equals a fixed byte string, and
// that the built program, started offscreen under a temporary home, writes that text to standard
// error once per request. This registration lets std::vector<QByteArray> serve as a QTest column
// type.
Q_DECLARE_METATYPE(std::vector<QByteArray>)

namespace {

// Compared byte for byte, including the leading newline, the space and tab ending the first line
// and the absence of a final newline, so repeated copies run straight together.
const QByteArray expectedUsage =
    "\nGamutry, ICC output and display profile inspector, version 1.0.1 \t\n"
    "Gamutry -i pathtoICCprofile";

// Copies each C string into a QByteArray so that the table rows own their bytes; scan later points
// argv into them.
std::vector<QByteArray> args(std::initializer_list<const char*> list) {
  std::vector<QByteArray> out;
  for (const char* a : list) out.emplace_back(a);
  return out;
}

}  // namespace

class EntryTest : public QObject {
  Q_OBJECT

 private slots:
  void scan_data();
  void scan();
  void nonAsciiPathNamesTheSameFile();
  void usageTextIsExact();
  void programWritesUsageOncePerRequest_data();
  void programWritesUsageOncePerRequest();
};

void EntryTest::scan_data() {
  QTest::addColumn<std::vector<QByteArray>>("arguments");
  QTest::addColumn<bool>("pathIsNull");
  QTest::addColumn<QString>("path");
  QTest::addColumn<int>("usage");

  // A default QString is null, unlike an empty one; the pathIsNull column tells the two cases
  // apart.
  const QString none;
  QTest::newRow("no arguments") << args({}) << true << none << 0;
  QTest::newRow("-i and path") << args({"-i", "/p/x.icc"}) << false << "/p/x.icc" << 0;
  QTest::newRow("-i joined to path") << args({"-i/p/x.icc"}) << false << "/p/x.icc" << 0;
  QTest::newRow("-i alone") << args({"-i"}) << true << none << 0;
  QTest::newRow("bare file name") << args({"/p/x.icc"}) << true << none << 0;
  // An unknown option, a lone dash or a capital -I ends the scan, so a later -i is never read.
  QTest::newRow("unknown option stops") << args({"-x", "-i", "/p/x.icc"}) << true << none << 0;
  QTest::newRow("dash alone stops") << args({"-", "-i", "/p/x.icc"}) << true << none << 0;
  QTest::newRow("capital I stops") << args({"-I", "/p/x.icc"}) << true << none << 0;
  // A later -i replaces the path, and a final -i with nothing after it resets the path to null.
  QTest::newRow("second -i wins") << args({"-i", "/a.icc", "-i/b.icc"}) << false << "/b.icc" << 0;
  QTest::newRow("trailing -i clears") << args({"-i", "/a.icc", "-i"}) << true << none << 0;
  QTest::newRow("path after stop kept")
      << args({"-i", "/a.icc", "-x", "-i", "/b.icc"}) << false << "/a.icc" << 0;
  QTest::newRow("extra name ignored") << args({"-i", "/a.icc", "/b.icc"}) << false << "/a.icc" << 0;
  QTest::newRow("next argument taken as is") << args({"-i", "-x"}) << false << "-x" << 0;
  QTest::newRow("empty path is not null") << args({"-i", ""}) << false << "" << 0;
  QTest::newRow("empty argument ignored") << args({"", "-i", "/a.icc"}) << false << "/a.icc" << 0;
  // An argument starting with ?, and the -? option, each count as one usage request without ending
  // the scan; the row with three requests includes ?help.
  QTest::newRow("question mark argument") << args({"?", "-i", "/a.icc"}) << false << "/a.icc" << 1;
  QTest::newRow("-? option") << args({"-?", "-i/a.icc"}) << false << "/a.icc" << 1;
  QTest::newRow("each request counts")
      << args({"?help", "-?", "?", "-i", "/a.icc"}) << false << "/a.icc" << 3;
  // Requests after a stop are not counted, so only the first -? gives the count of 1.
  QTest::newRow("requests after a stop ignored")
      << args({"-?", "-x", "-?", "?"}) << true << none << 1;
  // Text joined to -i, or the argument after a lone -i, is taken as the path even when it begins
  // with ?.
  QTest::newRow("-i? is a path") << args({"-i?"}) << false << "?" << 0;
  QTest::newRow("consumed ? is a path") << args({"-i", "?x"}) << false << "?x" << 0;
}

void EntryTest::scan() {
  QFETCH(std::vector<QByteArray>, arguments);
  QFETCH(bool, pathIsNull);
  QFETCH(QString, path);
  QFETCH(int, usage);

  // argv[0] is the program name; the pointers stay valid as long as arguments lives.
  std::vector<const char*> argv{"gamutry"};
  for (const QByteArray& a : arguments) argv.push_back(a.constData());
  const ArgumentScan scan = scanArguments(static_cast<int>(argv.size()), argv.data());
  QCOMPARE(scan.path.isNull(), pathIsNull);
  if (!pathIsNull) QCOMPARE(scan.path, path);
  QCOMPARE(scan.usageRequests, usage);
}

// A UTF-8 file name from the command line must open the same file again.
void EntryTest::nonAsciiPathNamesTheSameFile() {
  // The literal is UTF-8 source text, and the path must decode from it and encode back to the same
  // bytes, both through QFile's file-name encoding and through plain UTF-8.
  const QByteArray raw = "/tmp/Prüfdruck Öl.icc";
  const char* argv[] = {"gamutry", "-i", raw.constData()};
  const ArgumentScan scan = scanArguments(3, argv);
  QCOMPARE(scan.path, QString::fromUtf8(raw));
  QCOMPARE(QFile::encodeName(scan.path), raw);
  QCOMPARE(scan.path.toUtf8(), raw);
}

void EntryTest::usageTextIsExact() { QCOMPARE(usageText(), expectedUsage); }

void EntryTest::programWritesUsageOncePerRequest_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("count");
  QTest::newRow("-?") << QStringList{QStringLiteral("-?")} << 1;
  QTest::newRow("? then -? then stop") << QStringList{QStringLiteral("?"), QStringLiteral("-?"),
                                                      QStringLiteral("-x"), QStringLiteral("-?")}
                                       << 2;
}

// The program keeps running after writing the usage (it opens its window), so
// the test reads standard error until the expected length has arrived, then
// ends the program and checks that nothing else was written.
void EntryTest::programWritesUsageOncePerRequest() {
  QFETCH(QStringList, arguments);
  QFETCH(int, count);

  QTemporaryDir home;
  QVERIFY(home.isValid());
  QDir(home.path()).mkdir(QStringLiteral("runtime"));
  // Qt expects XDG_RUNTIME_DIR to be accessible only by its owner, so the directory gets
  // owner-only permissions.
  QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
  // Home and config point into the temporary directory, so the program's settings stay out of the
  // user's own.
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
  env.insert(QStringLiteral("HOME"), home.path());
  // Qt's own log lines (the offscreen platform's notes) would mix into the
  // stream; the usage text is written directly and stays.
  env.insert(QStringLiteral("QT_LOGGING_RULES"),
             QStringLiteral("*.debug=false;*.info=false;*.warning=false"));

  QProcess program;
  program.setProcessEnvironment(env);
  // Makes waitForReadyRead wait for standard error rather than standard output.
  program.setReadChannel(QProcess::StandardError);
  program.start(QStringLiteral(GAMUTRY_PROGRAM), arguments);
  QVERIFY(program.waitForStarted());
  // For a count of 2, the expected bytes are the usage text twice, back to back.
  const QByteArray expected = expectedUsage.repeated(count);
  QByteArray err;
  while (err.size() < expected.size() && program.state() == QProcess::Running) {
    // Gives up after 60 seconds without new output; the comparison then reports whatever arrived.
    if (!program.waitForReadyRead(60000)) break;
    err += program.readAllStandardError();
  }
  // The program would otherwise keep running with its window open. After it ends, any output left
  // is read once more, so extra bytes make the comparison fail.
  program.kill();
  program.waitForFinished();
  err += program.readAllStandardError();
  QCOMPARE(err, expected);
}

QTEST_MAIN(EntryTest)
#include "test_entry.moc"
