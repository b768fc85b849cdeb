// SpinLineEdit: stepping with bounds and wrap-around, key handling, and the
// valueChanged() signal.
#include "SpinLineEdit.h"
#include "ViewsTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QValidator>

#include <string>

using namespace views_test;

namespace {

// Each way a case acts on the field: calling stepBy() directly with plus or minus singleStep,
// sending a key as a press and release pair, or sending a focus-out event.
enum class How { StepByUp, StepByDown, KeyUp, KeyDown, KeyReturn, KeyEnter, FocusOut };

// One table row: the text set before acting, the text expected afterwards, and how many
// valueChanged signals must arrive. The name also names the test instance.
struct SpinCase {
  const char* name;
  bool hueField;  // the hue field's set-up: maximum 359, wrapping on
  const char* text;
  How how;
  const char* expected;
  int emitted;
};

// sendEvent delivers both events synchronously and straight to the widget, so the text can be
// checked on the next line with no event loop or focus.
void key(QWidget& w, int k) {
  QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &press);
  QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &release);
}

class SpinLineEditSteps : public ::testing::TestWithParam<SpinCase> {};

// A fresh field is built for each row. The hue set-up changes only maximum and wrapping, so it
// keeps the defaults checked in ConstructionValues (minimum 0, step 1, one decimal).
TEST_P(SpinLineEditSteps, Table) {
  const SpinCase& c = GetParam();
  SpinLineEdit e;
  if (c.hueField) {
    e.maximum = 359;
    e.wrapping = true;
  }
  e.setText(QString::fromUtf8(c.text));
  // returns counts returnPressed, and editingFinished too except for focus-out rows, where leaving
  // the field emits it anyway. It must stay 0, so Return and Enter are consumed by the field and
  // never reach QLineEdit's own handling.
  int changed = 0;
  int returns = 0;
  QObject::connect(&e, &SpinLineEdit::valueChanged, [&] { ++changed; });
  QObject::connect(&e, &QLineEdit::returnPressed, [&] { ++returns; });
  // Leaving a line edit reports editingFinished() as any line edit does.
  if (c.how != How::FocusOut) QObject::connect(&e, &QLineEdit::editingFinished, [&] { ++returns; });
  switch (c.how) {
    case How::StepByUp:
      e.stepBy(e.singleStep);
      break;
    case How::StepByDown:
      e.stepBy(-e.singleStep);
      break;
    case How::KeyUp:
      key(e, Qt::Key_Up);
      break;
    case How::KeyDown:
      key(e, Qt::Key_Down);
      break;
    case How::KeyReturn:
      key(e, Qt::Key_Return);
      break;
    case How::KeyEnter:
      key(e, Qt::Key_Enter);
      break;
    case How::FocusOut: {
      QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
      QCoreApplication::sendEvent(&e, &out);
      break;
    }
  }
  // Text and signal count are both checked, because clamping can leave the text unchanged and
  // still signal.
  EXPECT_EQ(e.text().toStdString(), std::string(c.expected));
  EXPECT_EQ(changed, c.emitted);
  EXPECT_EQ(returns, 0);
}

// Worked rows: on the hue field "400" stepped up gives 401, which wraps by 360 to "41.0". "358.5"
// plus 1 passes 359 and lands on "0.0". Without wrap, "12.345" stepped down gives 11.345, shown at
// one decimal as "11.3". A step that finds a number signals once even when clamping keeps "0.0" or
// "100.0". Texts with no number (abc, empty, nan, inf) are left as typed and nothing is signalled.
// The last lambda turns each row's name into the instance name, so names must be unique
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpinLineEditSteps,
    ::testing::Values(SpinCase{"wrap_up_at_max", true, "359.0", How::StepByUp, "0.0", 1},
                      SpinCase{"wrap_down_at_min", true, "0.0", How::StepByDown, "359.0", 1},
                      SpinCase{"wrap_up_past_max", true, "358.5", How::StepByUp, "0.0", 1},
                      SpinCase{"wrap_key_up", true, "359.0", How::KeyUp, "0.0", 1},
                      SpinCase{"wrap_key_down", true, "0", How::KeyDown, "359.0", 1},
                      SpinCase{"hue_plain_step", true, "358", How::KeyUp, "359.0", 1},
                      SpinCase{"hue_typed_past_a_turn", true, "400", How::KeyUp, "41.0", 1},
                      SpinCase{"clamp_at_max_still_signals", false, "100.0", How::StepByUp, "100.0",
                               1},
                      SpinCase{"clamp_at_min", false, "0.0", How::StepByDown, "0.0", 1},
                      SpinCase{"clamp_below_min_by_key", false, "-5", How::KeyUp, "0.0", 1},
                      SpinCase{"one_decimal", false, "12", How::StepByUp, "13.0", 1},
                      SpinCase{"rounds_to_decimals", false, "12.345", How::KeyDown, "11.3", 1},
                      SpinCase{"abc_step", false, "abc", How::StepByUp, "abc", 0},
                      SpinCase{"abc_key_up", false, "abc", How::KeyUp, "abc", 0},
                      SpinCase{"abc_key_down", true, "abc", How::KeyDown, "abc", 0},
                      SpinCase{"empty", true, "", How::KeyUp, "", 0},
                      SpinCase{"nan_text", true, "nan", How::KeyUp, "nan", 0},
                      SpinCase{"inf_text", true, "inf", How::StepByDown, "inf", 0},
                      // Return, the keypad's Enter and leaving the field apply the
                      // text alike: in range, in the field's format, signalled.
                      SpinCase{"return_applies", true, "12", How::KeyReturn, "12.0", 1},
                      SpinCase{"enter_applies", true, "12", How::KeyEnter, "12.0", 1},
                      SpinCase{"focus_out_applies", true, "12", How::FocusOut, "12.0", 1},
                      SpinCase{"return_wraps_hue", true, "400", How::KeyReturn, "40.0", 1},
                      SpinCase{"enter_wraps_hue", true, "400", How::KeyEnter, "40.0", 1},
                      SpinCase{"focus_out_wraps_hue", true, "400", How::FocusOut, "40.0", 1},
                      SpinCase{"return_clamps", false, "250", How::KeyReturn, "100.0", 1},
                      SpinCase{"enter_clamps", false, "250", How::KeyEnter, "100.0", 1},
                      SpinCase{"focus_out_clamps", false, "250", How::FocusOut, "100.0", 1},
                      // Nothing usable: the last applied value (0.0 at first) comes
                      // back, and as the value did not change nothing is signalled.
                      SpinCase{"return_reverts_junk", false, "abc", How::KeyReturn, "0.0", 0},
                      SpinCase{"enter_reverts_empty", true, "", How::KeyEnter, "0.0", 0},
                      SpinCase{"focus_out_reverts_point", false, ".", How::FocusOut, "0.0", 0}),
    [](const ::testing::TestParamInfo<SpinCase>& info) { return std::string(info.param.name); });

TEST(SpinLineEdit, ConstructionValues) {
  SpinLineEdit e(nullptr);
  EXPECT_EQ(e.minimum, 0);
  EXPECT_EQ(e.maximum, 100);
  EXPECT_EQ(e.singleStep, 1);
  EXPECT_EQ(e.decimals, 1);
  EXPECT_FALSE(e.wrapping);
}

// Starting at 358 on the hue field, four steps run 359, then wrap to 0, then 1 and 2, each step
// signalling once.
TEST(SpinLineEdit, SpinRunsThroughTheWrap) {
  SpinLineEdit e;
  e.maximum = 359;
  e.wrapping = true;
  e.setText("358.0");
  QStringList seen;
  // The slot reads text(), so this also checks that the new text is in place before valueChanged
  // is emitted.
  QObject::connect(&e, &SpinLineEdit::valueChanged, [&] { seen << e.text(); });
  for (int i = 0; i < 4; ++i) e.stepBy(1);
  EXPECT_EQ(seen, (QStringList{"359.0", "0.0", "1.0", "2.0"}));
}

TEST(SpinLineEdit, OtherKeysAreOrdinaryLineEditKeys) {
  SpinLineEdit e;
  e.setText("12");
  int changed = 0;
  int returns = 0;
  QObject::connect(&e, &SpinLineEdit::valueChanged, [&] { ++changed; });
  QObject::connect(&e, &QLineEdit::returnPressed, [&] { ++returns; });
  // The event carries the text "5", which QLineEdit inserts like any typed character. Only
  // stepping and applying keys are taken over by the field.
  QKeyEvent five(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5");
  QCoreApplication::sendEvent(&e, &five);
  EXPECT_EQ(e.text(), "125");
  EXPECT_EQ(changed, 0);
  // The keypad's Enter applies like Return (125 is clamped to 100) and is not
  // passed on.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
  QCoreApplication::sendEvent(&e, &enter);
  EXPECT_EQ(returns, 0);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(e.text(), "100.0");
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  QCoreApplication::sendEvent(&e, &up);
  // At the maximum, Up clamps to the same 100.0 but is still accepted, so it is not passed on to a
  // parent widget.
  EXPECT_TRUE(up.isAccepted());
  EXPECT_EQ(e.text(), "100.0");
  e.resize(80, 24);
  savePng(e.grab().toImage(), "spinlineedit.png");
}

// Typed texts through the field's rules, for the correction fields (0..100,
// two decimals at most) and the hue field (0..360, wrapping, one decimal):
// what the field shows after applying and the value the tabs compute with. A
// text without a number keeps the last applied value (here 1.1).
TEST(SpinLineEdit, AppliedValues) {
  // hue selects 0..359 with wrapping and one decimal; otherwise the range is 0..100 with two
  // decimals. For example "-10" wraps to "350.0", "359.96" rounds to 360.0 and wraps to "0.0", and
  // a comma is read as the decimal separator.
  const struct {
    bool hue;
    const char* typed;
    const char* shown;
    double value;
  } cases[] = {
      {false, "2", "2.0", 2.0},       {false, "1.25", "1.25", 1.25},
      {false, "1,5", "1.5", 1.5},     {false, " 0,9 ", "0.9", 0.9},
      {false, "1.234", "1.23", 1.23}, {false, "abc", "1.1", 1.1},
      {false, "", "1.1", 1.1},        {false, ",", "1.1", 1.1},
      {false, "1.2.3", "1.1", 1.1},   {false, "inf", "1.1", 1.1},
      {false, "nan", "1.1", 1.1},     {false, "250", "100.0", 100},
      {false, "-3", "0.0", 0.0},      {true, "400", "40.0", 40.0},
      {true, "360", "0.0", 0.0},      {true, "-10", "350.0", 350.0},
      {true, "359.96", "0.0", 0.0},   {true, "359.5", "359.5", 359.5},
      {true, "720.5", "0.5", 0.5},    {true, "12,5", "12.5", 12.5},
      {true, "x", "1.1", 1.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    SpinLineEdit e;
    if (c.hue) {
      e.maximum = 359;
      e.wrapping = true;
    } else {
      e.decimals = 2;
    }
    // setValue(1.1) sets the last applied value, which every row without a usable number must show
    // again.
    e.setValue(1.1);
    // QLineEdit::setText skips the validator, so texts the validator would refuse, such as "abc"
    // or "1.2.3", still reach apply().
    e.setText(QString::fromUtf8(c.typed));
    e.apply();
    EXPECT_EQ(e.text().toStdString(), c.shown);
    // value() is compared with the shown text parsed back, so the number the tabs use matches the
    // display.
    EXPECT_NEAR(e.value(), std::stod(c.shown), 1e-9);
    (void)c.value;
  }
}

// What can be typed at all: digits, one separator, a minus where the range
// or the wrap can use one; letters never.
TEST(SpinLineEdit, ValidatorTakesOnlyNumbers) {
  const struct {
    bool hue;
    const char* text;
    QValidator::State state;
  } cases[] = {
      {false, "1.5", QValidator::Acceptable}, {false, "1,5", QValidator::Acceptable},
      {false, ".", QValidator::Intermediate}, {false, "", QValidator::Intermediate},
      {false, "1.5.", QValidator::Invalid},   {false, "1,5,", QValidator::Invalid},
      {false, "abc", QValidator::Invalid},    {false, "1e3", QValidator::Invalid},
      {false, "-1", QValidator::Invalid},     {true, "-10", QValidator::Acceptable},
      {true, "1-", QValidator::Invalid},      {true, " 12", QValidator::Invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SpinLineEdit e;
    // Only wrapping varies here. With wrapping a leading minus is Acceptable; without it the
    // minimum of 0 makes "-1" Invalid. A leading space is Invalid while typing, though apply()
    // trims it.
    e.wrapping = c.hue;
    QString text = QString::fromUtf8(c.text);
    // The cursor sits at the end, as if the text had just been typed.
    int pos = int(text.size());
    EXPECT_EQ(e.validator()->validate(text, pos), c.state);
  }
}

// Only a new value is signalled: applying twice, the same value in another
// form ("2" after "2.0") or a reverted typo only (re)format the text.
TEST(SpinLineEdit, ApplySignalsNewValuesOnly) {
  SpinLineEdit e;
  e.setValue(2);
  int changed = 0;
  QObject::connect(&e, &SpinLineEdit::valueChanged, [&] { ++changed; });
  // apply() returns true whenever the text holds a number, even if the value is unchanged, as here
  // right after setValue(2).
  EXPECT_TRUE(e.apply());
  e.setText("2");
  EXPECT_TRUE(e.apply());
  EXPECT_EQ(e.text(), "2.0");
  EXPECT_EQ(changed, 0);
  e.setText("3");
  EXPECT_TRUE(e.apply());
  EXPECT_TRUE(e.apply());
  EXPECT_EQ(changed, 1);
  e.setText("junk");
  // Junk makes apply() return false and restores the last applied value's text, with no signal.
  EXPECT_FALSE(e.apply());
  EXPECT_EQ(e.text(), "3.0");
  EXPECT_EQ(changed, 1);
}

}  // namespace
