#include "SpinLineEdit.h"

#include <QKeyEvent>
#include <QLocale>
#include <QValidator>

#include <cmath>

namespace {

// Lets through what can still become a number of the field: digits, one
// decimal separator ('.', ',' or the locale's), a leading minus where the field
// takes negative numbers. Whether it is a usable number is decided on apply.
class NumberValidator : public QValidator {
 public:
  explicit NumberValidator(SpinLineEdit* field) : QValidator(field), field_(field) {}

  State validate(QString& input, int&) const override {
    const QChar localePoint = QLocale().decimalPoint().at(0);
    const bool minus = field_->minimum < 0 || field_->wrapping;
    bool separator = false;
    bool digit = false;
    for (int i = 0; i < input.size(); ++i) {
      const QChar c = input.at(i);
      if (c.isDigit() && c.unicode() < 128) {
        digit = true;
      } else if (c == QLatin1Char('.') || c == QLatin1Char(',') || c == localePoint) {
        if (separator) return Invalid;
        separator = true;
      } else if (c == QLatin1Char('-') && i == 0 && minus) {
      } else {
        return Invalid;
      }
    }
    if (input.size() > 12) return Invalid;
    return digit ? Acceptable : Intermediate;
  }

 private:
  const SpinLineEdit* field_;
};

}  // namespace

SpinLineEdit::SpinLineEdit(QWidget* parent) : QLineEdit(parent) {
  setValidator(new NumberValidator(this));
}

bool SpinLineEdit::parse(const QString& text, double* value) {
  QString t = text.trimmed();
  const QString localePoint = QLocale().decimalPoint();
  if (localePoint != QLatin1String(".")) t.replace(localePoint, QLatin1String("."));
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  if (t.isEmpty()) return false;
  for (const QChar c : t)
    if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-'))
      return false;
  bool ok = false;
  const double v = QLocale::c().toDouble(t, &ok);
  if (!ok || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

double SpinLineEdit::inRange(double v) const {
  if (wrapping) {
    const double turn = maximum - minimum + singleStep;
    if (turn > 0 && (v < minimum || v >= minimum + turn)) {
      v = minimum + std::fmod(v - minimum, turn);
      if (v < minimum) v += turn;
    }
    return v;
  }
  return v < minimum ? minimum : v > maximum ? maximum : v;
}

QString SpinLineEdit::format(double v) const {
  QString t = QString::number(v, 'f', decimals);
  const int point = t.indexOf(QLatin1Char('.'));
  if (point >= 0)
    while (t.size() > point + 2 && t.endsWith(QLatin1Char('0'))) t.chop(1);
  return t;
}

double SpinLineEdit::value() const {
  double v = 0.0;
  return parse(text(), &v) ? inRange(v) : applied_;
}

void SpinLineEdit::setValue(double v) {
  applied_ = inRange(v);
  setText(format(applied_));
}

bool SpinLineEdit::apply() {
  double v = 0.0;
  const bool usable = parse(text(), &v);
  const double next = usable ? inRange(v) : applied_;
  // A wrapped value may round up to the turn itself ("359.96" -> "360.0").
  const QString shown = format(inRange(format(next).toDouble()));
  const bool changed = format(applied_) != shown;
  applied_ = shown.toDouble();
  if (shown != text()) setText(shown);
  if (changed) emit valueChanged();
  return usable;
}

void SpinLineEdit::stepBy(double delta) {
  double value = 0.0;
  // "nan" and "inf" parse, but stepping them would write "nan" or a bound
  // out of nowhere; they count as text that is not a number.
  if (!parse(text(), &value)) return;
  // A typed hue of 400 steps on from 40.
  if (wrapping) value = inRange(value);

  double v = value + delta;
  if (v > maximum)
    v = wrapping ? minimum : maximum;
  else if (v < minimum)
    v = wrapping ? maximum : minimum;
  setText(format(v));
  applied_ = text().toDouble();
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
    case Qt::Key_Enter:
      apply();
      event->accept();
      return;
    default:
      QLineEdit::keyPressEvent(event);
  }
}

void SpinLineEdit::focusOutEvent(QFocusEvent* event) {
  apply();
  QLineEdit::focusOutEvent(event);
}
