#include "SpinLineEdit.h"

#include <QKeyEvent>

#include <cmath>

SpinLineEdit::SpinLineEdit(QWidget* parent) : QLineEdit(parent) {}

void SpinLineEdit::stepBy(double delta) {
  bool ok = false;
  const double value = text().toDouble(&ok);
  // "nan" and "inf" parse, but stepping them would write "nan" or a bound
  // out of nowhere; they count as text that is not a number.
  if (!ok || !std::isfinite(value)) return;

  double v = value + delta;
  if (v > maximum)
    v = wrapping ? minimum : maximum;
  else if (v < minimum)
    v = wrapping ? maximum : minimum;
  setText(QString::number(v, 'f', decimals));
  emit valueChanged();
}

void SpinLineEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
      stepBy(singleStep);
      event->accept();
      return;
    case Qt::Key_Down:
      stepBy(-singleStep);
      event->accept();
      return;
    case Qt::Key_Return:
      event->accept();
      return;
    default:
      QLineEdit::keyPressEvent(event);
  }
}
