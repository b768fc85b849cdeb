// SpinLineEdit: a one-line number field. Its text is taken as its value on
// Return, on the keypad's Enter and when focus leaves it (apply), and it steps
// with the Up/Down arrow keys or from code, optionally wrapping round at its
// bounds.
//
// Typing is limited to what a number of the field can hold: digits, one
// decimal separator ('.', ',' or the locale's: the fields never need a
// thousands separator) and, where the range reaches below 0
// or the field wraps, a leading minus. Applying brings the value into range
// (wrapping fields take it modulo one turn, maximum - minimum + singleStep:
// the hue field's 400 becomes 40.0; other fields clamp), shows it in the
// field's format and emits valueChanged() when the value changed. A text that holds no usable
// number (empty, a lone separator, text set from code) reverts to the last applied value: a typo
// never becomes 0.
#ifndef GAMUTRY_VIEWS_SPINLINEEDIT_H
#define GAMUTRY_VIEWS_SPINLINEEDIT_H

#include <QLineEdit>

class SpinLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit SpinLineEdit(QWidget* parent = nullptr);

  // Adds delta to the value of the text (for a wrapping field first taken
  // into its turn, so that a typed 400 steps to 41), keeps it in [minimum, maximum]
  // (wrapping to the other bound when wrapping is on), shows it in the field's
  // format and emits valueChanged(). A text that is not a finite number is
  // left as it is and nothing is emitted.
  void stepBy(double delta);

  // Takes the text as the field's value (see above); true when it held a
  // usable number.
  bool apply();

  // Shows v (brought into range) as the applied value; emits nothing.
  void setValue(double v);

  // The text's number brought into range when the text holds one, else the
  // last applied value. What the tabs compute with.
  double value() const;

  // A number as the field shows it: `decimals` digits at most, trailing zeros
  // dropped down to one ("2" -> "2.0", "1.25" stays "1.25").
  QString format(double v) const;

  // The number a typed text holds: '.', ',' or the locale's decimal separator,
  // blanks around it ignored; false for anything else (NaN and infinities
  // included).
  static bool parse(const QString& text, double* value);

  double minimum = 0.0;
  double maximum = 100.0;
  double singleStep = 1.0;
  int decimals = 1;
  bool wrapping = false;

 signals:
  void valueChanged();

 protected:
  // Up/Down step; Return and the keypad's Enter apply (and are not passed on,
  // so the line edit's returnPressed() is never emitted). Every other key is a
  // normal line-edit key.
  void keyPressEvent(QKeyEvent* event) override;
  // Leaving the field applies its text.
  void focusOutEvent(QFocusEvent* event) override;

 private:
  double inRange(double v) const;

  double applied_ = 0.0;
};

#endif
