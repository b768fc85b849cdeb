// The three analysis tabs in the window, offscreen: the hue spin across
// windows, and the slots without a profile.

#include "ProfileInfoForm.h"
#include "SpinLineEdit.h"

#include <QCheckBox>
#include <QLabel>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

template <class T>
T *child(QWidget *window, const char *name)
{
    return window->findChild<T *>(QLatin1String(name));
}

QTimer *spinTimer(QWidget *window)
{
    return window->findChild<QTimer *>(QStringLiteral("spinTimer"));
}

} // namespace

class AnalysisTabsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void spinStepsEveryWindowAndWraps();
    void leavingTheTabStopsEveryTimer();
    void slotsWithoutProfileChangeNothing();

private:
    QTemporaryDir settingsDir_;
};

void AnalysisTabsTest::initTestCase()
{
    QVERIFY(settingsDir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
}

void AnalysisTabsTest::cleanup()
{
    const QList<ProfileInfoForm *> windows = ProfileInfoForm::windowList();
    qDeleteAll(windows);
    QVERIFY(ProfileInfoForm::windowList().isEmpty());
}

// Checking Spin in one window checks it in every window, gives them its hue
// and starts one timer; each tick steps every window's hue by one degree,
// 359.0 on to 0.0.
void AnalysisTabsTest::spinStepsEveryWindowAndWraps()
{
    auto *a = new ProfileInfoForm;
    auto *b = new ProfileInfoForm;
    auto *c = new ProfileInfoForm;
    for (ProfileInfoForm *w : {a, b, c})
        child<QTabWidget>(w, "tabWidget")->setCurrentWidget(child<QWidget>(w, "tabMapping"));
    child<SpinLineEdit>(b, "lineEditMapHue")->setText(QStringLiteral("12"));
    child<SpinLineEdit>(a, "lineEditMapHue")->setText(QStringLiteral("358"));

    child<QCheckBox>(a, "checkBoxMapSpin")->setChecked(true);
    for (ProfileInfoForm *w : {a, b, c}) {
        QVERIFY(child<QCheckBox>(w, "checkBoxMapSpin")->isChecked());
        QCOMPARE(child<SpinLineEdit>(w, "lineEditMapHue")->text(), QStringLiteral("358"));
    }
    QVERIFY(spinTimer(a)->isActive());
    QCOMPARE(spinTimer(a)->interval(), 100);
    QVERIFY(!spinTimer(b)->isActive());
    QVERIFY(!spinTimer(c)->isActive());

    const char *expected[] = {"359.0", "0.0", "1.0"};
    for (const char *text : expected) {
        QVERIFY(QMetaObject::invokeMethod(spinTimer(a), "timeout"));
        for (ProfileInfoForm *w : {a, b, c})
            QCOMPARE(child<SpinLineEdit>(w, "lineEditMapHue")->text(), QLatin1String(text));
    }

    // A second window joining the spin does not start a second timer.
    child<QCheckBox>(b, "checkBoxMapSpin")->setChecked(false);
    child<QCheckBox>(b, "checkBoxMapSpin")->setChecked(true);
    QVERIFY(spinTimer(b)->isActive());
    QVERIFY(!spinTimer(a)->isActive());

    // A hue text that is not a number is left alone by the ticks.
    child<SpinLineEdit>(c, "lineEditMapHue")->setText(QStringLiteral("abc"));
    QVERIFY(QMetaObject::invokeMethod(spinTimer(b), "timeout"));
    QCOMPARE(child<SpinLineEdit>(c, "lineEditMapHue")->text(), QStringLiteral("abc"));
    QCOMPARE(child<SpinLineEdit>(a, "lineEditMapHue")->text(), QStringLiteral("2.0"));
}

// Leaving the mapping tab in any window unchecks Spin everywhere and stops
// the timer, also when another window started it.
void AnalysisTabsTest::leavingTheTabStopsEveryTimer()
{
    auto *a = new ProfileInfoForm;
    auto *b = new ProfileInfoForm;
    for (ProfileInfoForm *w : {a, b}) {
        w->show();
        child<QTabWidget>(w, "tabWidget")->setCurrentWidget(child<QWidget>(w, "tabMapping"));
    }
    child<QCheckBox>(a, "checkBoxMapSpin")->setChecked(true);
    QVERIFY(spinTimer(a)->isActive());

    child<QTabWidget>(b, "tabWidget")->setCurrentWidget(child<QWidget>(b, "tabGeneral"));
    for (ProfileInfoForm *w : {a, b}) {
        QVERIFY(!child<QCheckBox>(w, "checkBoxMapSpin")->isChecked());
        QVERIFY(!spinTimer(w)->isActive());
    }
    // Checking again starts afresh.
    child<QCheckBox>(a, "checkBoxMapSpin")->setChecked(true);
    QVERIFY(spinTimer(a)->isActive());
    child<QCheckBox>(a, "checkBoxMapSpin")->setChecked(false);
    QVERIFY(!spinTimer(a)->isActive());
}

void AnalysisTabsTest::slotsWithoutProfileChangeNothing()
{
    ProfileInfoForm w;
    auto *tac = child<QLabel>(&w, "textLabelTAC");
    const QString before = tac->text();
    w.updateTVI();
    w.grayIntentChange();
    w.updateTotalInkBlackMax();
    w.updateGray();
    w.mapIntentChange();
    w.updateMap();
    QCOMPARE(tac->text(), before);
    QCOMPARE(child<Diagram>(&w, "diagramTVI")->points(0).size(), size_t(0));
    QCOMPARE(child<Diagram>(&w, "diagramMap")->points(0).size(), size_t(0));
    QVERIFY(!QSettings().contains(QStringLiteral("/Quorvane/Gamutry/lastGrayIntent")));
}

QTEST_MAIN(AnalysisTabsTest)
#include "test_analysistabs.moc"
