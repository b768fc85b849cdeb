#pragma once
// Program entry: the command line and the start-up order.

#include <QByteArray>
#include <QString>

#include <memory>

class ProfileInfoForm;

// Outcome of scanning the command line.
struct ArgumentScan {
  QString path;           // profile named by -i; null when none (or -i without a path)
  int usageRequests = 0;  // how many times the usage text is to be written
};

// Scans arguments 1..argc-1 of an argument vector:
//   ?...         requests the usage text; the argument is otherwise ignored
//   -i<path>     the profile path
//   -i <path>    the same, the path being the next argument (none: null path)
//   -?           requests the usage text
//   other -x, -  stops the scan; later arguments are ignored
//   anything else is ignored (a bare file name loads nothing)
// A later -i replaces the path of an earlier one. Paths are decoded from the
// local 8-bit encoding, so that they name the same file when encoded again.
ArgumentScan scanArguments(int argc, const char* const* argv);

// The usage text, exactly as written to standard error.
QByteArray usageText();

// Writes the usage text to standard error in one unformatted write.
void writeUsage();

// Start-up inside a running QApplication, up to the event loop: the splash panel
// (only without arguments), the first window shown, then either the last
// profile used (without arguments; no dialog) or the profile named by -i, whose
// refusal message appears over the window. The caller owns the window.
std::unique_ptr<ProfileInfoForm> startUp(int argc, char** argv);

// The whole program: application object, the settings store's names
// (AppSettings::useStore), optional splash panel, first window,
// profile from -i or the last one used, event loop. Returns the loop's result.
int runGamutry(int& argc, char** argv);
