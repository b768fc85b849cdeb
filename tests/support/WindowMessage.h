#pragma once
// A warning the window would have shown, as its message hook receives it:
// the title, and the text whose first paragraph is the message itself and
// whose rest (after the first blank line) is the detail a refusal adds (the
// file, the reason, what the program opens).

#include <QString>

namespace testsupport {

struct WindowMessage {
  QString title;
  QString text;
  QString detail;
};

inline WindowMessage windowMessage(const QString& title, const QString& text) {
  const QString blankLine = QStringLiteral("\n\n");
  return {title, text.section(blankLine, 0, 0), text.section(blankLine, 1)};
}

}  // namespace testsupport
