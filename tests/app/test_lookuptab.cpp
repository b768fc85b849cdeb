// The Lookup tab in the window, offscreen: colours typed into its fields
// give what gamutry-lookup gives for the same colour, table, intent and
// direction (the tool run as a user runs it); a point clicked on a chart
// loads its colour; and pictures of it for a person to look at
// (build/screenshots/).

#include "ColourLookup.h"
#include "Diagram.h"
#include "GamutView.h"
#include "LookupTab.h"
#include "ProfileInfoForm.h"
#include "ToolRun.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <sstream>

namespace {

template <class T>
T* child(QWidget* window, const QString& name) {
  return window->findChild<T*>(name);
}

const QString SAMPLES = QStringLiteral(GAMUTRY_SAMPLES_DIR "/");

// Types a value into a spin field as a user does: select all, type, Return.
void type(QDoubleSpinBox* field, double value) {
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, QString::number(value, 'f', field->decimals()));
  QTest::keyClick(field, Qt::Key_Return);
}

// One colour through gamutry-lookup in float format: its numbers.
std::vector<double> tool(const QString& profile, bool a2b, int intent, bool absolute,
                         const std::vector<double>& in) {
  std::ostringstream line;
  line.precision(17);
  for (double v : in) line << v << ' ';
  line << '\n';
  const std::string cmd = std::string(GAMUTRY_LOOKUP) + (a2b ? " -d a2b" : " -d b2a") + " -i " +
                          std::to_string(intent) + " -w " + (absolute ? "1" : "0") + " -f float " +
                          profile.toStdString();
  const testsupport::ToolRun run = testsupport::runTool(cmd, line.str());
  std::vector<double> out;
  if (run.status != 0) return out;
  std::istringstream s(run.out);
  for (double v; s >> v;) out.push_back(v);
  return out;
}

int intentOf(const QTableWidget* table, int row) {
  const QString t = table->item(row, 0)->text();
  return t.startsWith(QLatin1String("A2B")) || t.startsWith(QLatin1String("B2A"))
             ? t.at(3).digitValue()
             : 1;
}

}  // namespace

class LookupTabTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanup();

  void lastTab();
  void valuesAreTheLookupTools_data();
  void valuesAreTheLookupTools();
  void chartPointsLoadTheirColour();
  void gamutPointsLoadTheirColour();
  void screenshots();

 private:
  QTemporaryDir settingsDir_;
};

void LookupTabTest::initTestCase() {
  QVERIFY(settingsDir_.isValid());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
}

void LookupTabTest::cleanup() {
  const QList<ProfileInfoForm*> windows = ProfileInfoForm::windowList();
  qDeleteAll(windows);
}

void LookupTabTest::lastTab() {
  ProfileInfoForm w;
  auto* tabs = child<QTabWidget>(&w, QStringLiteral("tabWidget"));
  QCOMPARE(tabs->widget(tabs->count() - 1), w.lookupTab().page());
  QCOMPARE(tabs->tabText(tabs->count() - 1), QStringLiteral("Lookup"));
  // Without a profile: nothing looked up, and it says so.
  QCOMPARE(child<QLabel>(&w, QStringLiteral("lookupGamut"))->text(), QStringLiteral("No profile"));
}

void LookupTabTest::valuesAreTheLookupTools_data() {
  QTest::addColumn<QString>("profile");
  QTest::addColumn<QVector<double>>("device");
  QTest::addColumn<QVector<double>>("lab");
  QTest::newRow("cmyk") << QStringLiteral("press-cmyk") << QVector<double>{20, 40, 60, 10}
                        << QVector<double>{55, 20, -30};
  QTest::newRow("rgb-display") << QStringLiteral("display-rgb") << QVector<double>{90, 30, 60}
                               << QVector<double>{60, -20, 25};
  QTest::newRow("gray") << QStringLiteral("press-gray") << QVector<double>{35}
                        << QVector<double>{70, 0, 0};
  QTest::newRow("gray-v4") << QStringLiteral("press-gray-v4") << QVector<double>{35}
                           << QVector<double>{40, 0, 0};
}

// The tool speaks the converter's scales: device 0..65535, Lab as 16-bit
// codes; the samples have a Lab connection space, so its numbers are the
// panel's.
void LookupTabTest::valuesAreTheLookupTools() {
  QFETCH(QString, profile);
  QFETCH(QVector<double>, device);
  QFETCH(QVector<double>, lab);
  const QString path = SAMPLES + profile + QStringLiteral(".icc");
  ProfileInfoForm w;
  w.show();
  w.setProfile(path);
  auto* tabs = child<QTabWidget>(&w, QStringLiteral("tabWidget"));
  tabs->setCurrentWidget(w.lookupTab().page());
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  const LookupTab& tab = w.lookupTab();

  for (int k = 0; k < device.size(); ++k)
    type(child<QDoubleSpinBox>(&w, QStringLiteral("lookupDevice%1").arg(k + 1)), device[k]);
  QVERIFY(tab.fromDevice());
  auto* toLab = child<QTableWidget>(&w, QStringLiteral("tableLookupToLab"));
  QCOMPARE(toLab->rowCount(), int(tab.result().toLab.size()));
  QVERIFY(toLab->rowCount() >= 2);
  for (int row = 0; row < toLab->rowCount(); ++row) {
    const bool absolute = toLab->item(row, 1)->text() == QLatin1String("Absolute colorimetric");
    std::vector<double> in;
    for (double v : device) in.push_back(v * 655.35);
    const std::vector<double> out = tool(path, true, intentOf(toLab, row), absolute, in);
    QCOMPARE(out.size(), size_t(3));
    const double expected[3] = {out[0] * 100.0 / 65535.0, out[1] / 257.0 - 128.0,
                                out[2] / 257.0 - 128.0};
    const LookupRow& r = tab.result().toLab[size_t(row)];
    QCOMPARE(r.absolute, absolute);
    for (int i = 0; i < 3; ++i)
      QVERIFY2(std::fabs(r.lab[i] - expected[i]) < 1e-3, qPrintable(toLab->item(row, 0)->text()));
    // What the table shows is that, to two decimals.
    const QStringList shown = toLab->item(row, 3)->text().split(QLatin1Char(' '));
    QCOMPARE(shown.size(), 3);
    for (int i = 0; i < 3; ++i) QVERIFY(std::fabs(shown[i].toDouble() - expected[i]) <= 0.005);
  }

  for (int i = 0; i < 3; ++i)
    type(child<QDoubleSpinBox>(&w, QStringLiteral("lookupLab%1").arg(i + 1)), lab[i]);
  QVERIFY(!tab.fromDevice());
  auto* toDevice = child<QTableWidget>(&w, QStringLiteral("tableLookupToDevice"));
  QVERIFY(toDevice->rowCount() >= 1);
  for (int row = 0; row < toDevice->rowCount(); ++row) {
    const std::vector<double> in = {lab[0] * 65535.0 / 100.0, (lab[1] + 128.0) * 257.0,
                                    (lab[2] + 128.0) * 257.0};
    const std::vector<double> out = tool(path, false, intentOf(toDevice, row), false, in);
    QCOMPARE(out.size(), size_t(device.size()));
    const LookupRow& r = tab.result().toDevice[size_t(row)];
    QStringList shown;
    for (size_t k = 0; k < out.size(); ++k) {
      QVERIFY(std::fabs(r.device[k] - out[k] / 655.35) < 1e-3);
      shown << QString::number(out[k] / 655.35, 'f', 1);
    }
    QCOMPARE(toDevice->item(row, 2)->text(), shown.join(QLatin1Char(' ')));
  }
  // The device fields show the relative colorimetric separation.
  QCOMPARE(child<QDoubleSpinBox>(&w, QStringLiteral("lookupDevice1"))->value(),
           std::round(tab.result().device[0] * 10) / 10);
}

// A point on the Tone value increase chart is that channel alone; one on
// the Gamut mapping slice its L* and C* at the slice's hue.
void LookupTabTest::chartPointsLoadTheirColour() {
  ProfileInfoForm w;
  w.resize(900, 700);
  w.show();
  w.setProfile(SAMPLES + QStringLiteral("press-cmyk.icc"));
  auto* tabs = child<QTabWidget>(&w, QStringLiteral("tabWidget"));
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  const LookupTab& tab = w.lookupTab();

  tabs->setCurrentWidget(child<QWidget>(&w, QStringLiteral("tabTVI")));
  auto* tvi = child<Diagram>(&w, QStringLiteral("diagramTVI"));
  tvi->repaint();
  const DiagramPoint p = tvi->points(1)[5];
  QTest::mouseClick(tvi, Qt::LeftButton, {}, QPoint(tvi->px(p.x), tvi->py(p.y)));
  QVERIFY(tab.fromDevice());
  QCOMPARE(tab.result().device[1], std::round(p.x * 10) / 10);
  QCOMPARE(tab.result().device[0], 0.0);
  QCOMPARE(tab.result().device[3], 0.0);
  QVERIFY(
      child<QLabel>(&w, QStringLiteral("lookupOrigin"))->text().contains(QLatin1String("Magenta")));

  tabs->setCurrentWidget(child<QWidget>(&w, QStringLiteral("tabMapping")));
  auto* map = child<Diagram>(&w, QStringLiteral("diagramMap"));
  map->repaint();
  const DiagramPoint q = map->points(3)[4];
  QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(map->px(q.x), map->py(q.y)));
  QVERIFY(!tab.fromDevice());
  QVERIFY(std::fabs(tab.result().lab[0] - q.y) < 0.006);
  QVERIFY(std::fabs(std::hypot(tab.result().lab[1], tab.result().lab[2]) - q.x) < 0.01);
}

// A click on the gamut solid loads the colour of its surface there: the
// colour that the view places under the mouse.
void LookupTabTest::gamutPointsLoadTheirColour() {
  ProfileInfoForm w;
  w.resize(900, 700);
  w.show();
  w.setProfile(SAMPLES + QStringLiteral("press-cmyk.icc"));
  auto* tabs = child<QTabWidget>(&w, QStringLiteral("tabWidget"));
  tabs->setCurrentWidget(child<QWidget>(&w, QStringLiteral("tabGamut")));
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  auto* view = child<GamutView>(&w, QStringLiteral("gamutView"));
  QVERIFY(view->hasSolid());
  const double neutral[3] = {50, 0, 0};
  const QPoint at = view->positionOf(neutral).toPoint();
  double lab[3];
  QVERIFY(view->labAt(at, lab));
  const QPointF back = view->positionOf(lab);
  QVERIFY(std::fabs(back.x() - (at.x() + 0.5)) < 1e-3 &&
          std::fabs(back.y() - (at.y() + 0.5)) < 1e-3);
  // The face towards the viewer: lighter than the neutral point behind it
  // as the view looks down on the solid.
  QVERIFY(lab[0] > 50);

  QTest::mouseClick(view, Qt::LeftButton, {}, at);
  const LookupTab& tab = w.lookupTab();
  QVERIFY(!tab.fromDevice());
  for (int i = 0; i < 3; ++i) QVERIFY(std::fabs(tab.result().lab[i] - lab[i]) <= 0.005);
  // Beside the solid there is nothing to load.
  QVERIFY(!view->labAt(QPoint(2, 2), lab));
}

void LookupTabTest::screenshots() {
  QVERIFY(QDir().mkpath(QStringLiteral(GAMUTRY_SCREENSHOT_DIR)));
  const QString dir = QStringLiteral(GAMUTRY_SCREENSHOT_DIR "/");
  const struct {
    const char* sample;
    QSize size;
  } shots[] = {{"press-cmyk", QSize(900, 700)},
               {"press-cmyk", QSize()},
               {"display-rgb", QSize(900, 700)},
               {"press-gray", QSize(900, 700)}};
  for (const auto& s : shots) {
    ProfileInfoForm w;
    if (s.size.isValid()) w.resize(s.size);
    w.show();
    w.setProfile(SAMPLES + QLatin1String(s.sample) + QStringLiteral(".icc"));
    auto* tabs = child<QTabWidget>(&w, QStringLiteral("tabWidget"));
    tabs->setCurrentWidget(w.lookupTab().page());
    const double lab[3] = {62, 35, -40};
    w.lookupTab().setLab(lab);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.grab().save(dir + QStringLiteral("lookup-") + QLatin1String(s.sample) +
                          (s.size.isValid() ? QString() : QStringLiteral("-small")) +
                          QStringLiteral(".png")));
  }
}

QTEST_MAIN(LookupTabTest)
#include "test_lookuptab.moc"
