// SpinLineEdit: stepping with bounds and wrap-around, key handling, and the
// valueChanged() signal.
#include "SpinLineEdit.h"
#include "ViewsTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include <string>

using namespace views_test;

namespace {

enum class How { StepByUp, StepByDown, KeyUp, KeyDown, KeyReturn };

struct SpinCase {
  const char* name;
  bool hueField;  // the hue field's set-up: maximum 359, wrapping on
  const char* text;
  How how;
  const char* expected;
  int emitted;
};

void key(QWidget& w, int k) {
  QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &press);
  QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &release);
}

class SpinLineEditSteps : public ::testing::TestWithParam<SpinCase> {};

TEST_P(SpinLineEditSteps, Table) {
  const SpinCase& c = GetParam();
  SpinLineEdit e;
  if (c.hueField) {
    e.maximum = 359;
    e.wrapping = true;
  }
  e.setText(QString::fromUtf8(c.text));
  int changed = 0;
  int returns = 0;
  QObject::connect(&e, &SpinLineEdit::valueChanged, [&] { ++changed; });
  QObject::connect(&e, &QLineEdit::returnPressed, [&] { ++returns; });
  QObject::connect(&e, &QLineEdit::editingFinished, [&] { ++returns; });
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
  }
  EXPECT_EQ(e.text().toStdString(), std::string(c.expected));
  EXPECT_EQ(changed, c.emitted);
  EXPECT_EQ(returns, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpinLineEditSteps,
    ::testing::Values(SpinCase{"wrap_up_at_max", true, "359.0", How::StepByUp, "0.0", 1},
                      SpinCase{"wrap_down_at_min", true, "0.0", How::StepByDown, "359.0", 1},
                      SpinCase{"wrap_up_past_max", true, "358.5", How::StepByUp, "0.0", 1},
                      SpinCase{"wrap_key_up", true, "359.0", How::KeyUp, "0.0", 1},
                      SpinCase{"wrap_key_down", true, "0", How::KeyDown, "359.0", 1},
                      SpinCase{"hue_plain_step", true, "358", How::KeyUp, "359.0", 1},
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
                      SpinCase{"return_changes_nothing", true, "12", How::KeyReturn, "12", 0}),
    [](const ::testing::TestParamInfo<SpinCase>& info) { return std::string(info.param.name); });

TEST(SpinLineEdit, ConstructionValues) {
  SpinLineEdit e(nullptr);
  EXPECT_EQ(e.minimum, 0);
  EXPECT_EQ(e.maximum, 100);
  EXPECT_EQ(e.singleStep, 1);
  EXPECT_EQ(e.decimals, 1);
  EXPECT_FALSE(e.wrapping);
}

TEST(SpinLineEdit, SpinRunsThroughTheWrap) {
  SpinLineEdit e;
  e.maximum = 359;
  e.wrapping = true;
  e.setText("358.0");
  QStringList seen;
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
  QKeyEvent five(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5");
  QCoreApplication::sendEvent(&e, &five);
  EXPECT_EQ(e.text(), "125");
  // The keypad's Enter is not swallowed.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
  QCoreApplication::sendEvent(&e, &enter);
  EXPECT_EQ(returns, 1);
  EXPECT_EQ(changed, 0);
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  QCoreApplication::sendEvent(&e, &up);
  EXPECT_TRUE(up.isAccepted());
  EXPECT_EQ(e.text(), "100.0");
  e.resize(80, 24);
  savePng(e.grab().toImage(), "spinlineedit.png");
}

}  // namespace
