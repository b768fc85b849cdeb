// SpinLineEdit: a one-line number field that steps with the Up/Down arrow keys
// or from code, optionally wrapping round at its bounds. The value is the
// field's text, parsed whenever it is needed; it is not stored separately.
#ifndef GAMUTRY_VIEWS_SPINLINEEDIT_H
#define GAMUTRY_VIEWS_SPINLINEEDIT_H

#include <QLineEdit>

class SpinLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit SpinLineEdit(QWidget* parent = nullptr);

  // Adds delta to the value, keeps it in [minimum, maximum] (wrapping to the
  // other bound when wrapping is on), writes it back with `decimals` digits
  // and emits valueChanged(). A text that is not a finite number is left as
  // it is and nothing is emitted.
  void stepBy(double delta);

  double minimum = 0.0;
  double maximum = 100.0;
  double singleStep = 1.0;
  int decimals = 1;
  bool wrapping = false;

 signals:
  void valueChanged();

 protected:
  // Up/Down step; Return is swallowed (no returnPressed()/editingFinished()).
  // Every other key, the keypad's Enter included, is a normal line-edit key.
  void keyPressEvent(QKeyEvent* event) override;
};

#endif
