/*
 * Walks argv with one cursor, i_, that nextOption and value share. nextOption stops at each
 * argument that starts with '-' and has at least one more character, and collects every other
 * argument as a profile. value consumes the argument after the current option, so it must be
 * called before the next nextOption. number and intent both read through parseNumber, and every
 * complaint goes out through usageError.
 */
#include "ToolArguments.h"

#include <cmath>
#include <cstdio>
#include <cstring>

ToolArguments::ToolArguments(const char* tool, int argc, char** argv)
    : tool_(tool), argc_(argc), argv_(argv) {}

bool ToolArguments::nextOption() {
  option_ = nullptr;
  // i_ starts at 0, so the first step skips the program name.
  while (++i_ < argc_) {
    const char* a = argv_[i_];
    if (!std::strcmp(a, "--")) {
      for (++i_; i_ < argc_; ++i_) files_ << QString::fromLocal8Bit(argv_[i_]);
      return false;
    }
    // A lone "-" fails the second test and is kept as a profile.
    if (a[0] == '-' && a[1] != 0) {
      option_ = a;
      return true;
    }
    files_ << QString::fromLocal8Bit(a);
  }
  return false;
}

bool ToolArguments::is(const char* name) const { return option_ && !std::strcmp(option_, name); }

const char* ToolArguments::value() {
  if (i_ + 1 >= argc_) {
    usageError("missing value after", option_);
    return nullptr;
  }
  return argv_[++i_];
}

bool ToolArguments::parseNumber(const QString& text, double* out) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool ToolArguments::number(const char* what, double* out) {
  const char* v = value();
  if (!v) return false;
  if (parseNumber(QString::fromLocal8Bit(v), out)) return true;
  usageError(what, v);
  return false;
}

bool ToolArguments::intent(int* out) {
  const char* v = value();
  if (!v) return false;
  double d = 0;
  // '1.0' is accepted as intent 1. '1.5' fails the floor test, and '3' fails the range test.
  if (!parseNumber(QString::fromLocal8Bit(v), &d) || d != std::floor(d) || d < 0 || d > 2) {
    usageError("intent must be 0, 1 or 2:", v);
    return false;
  }
  *out = int(d);
  return true;
}

int ToolArguments::usageError(const char* what, const char* arg) const {
  std::fprintf(stderr, "%s: %s%s%s\nTry '%s --help'.\n", tool_, what, arg ? " " : "",
               arg ? arg : "", tool_);
  return 2;
}
