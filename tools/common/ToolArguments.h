#ifndef GAMUTRY_TOOLS_TOOLARGUMENTS_H
#define GAMUTRY_TOOLS_TOOLARGUMENTS_H

// The command line of the tools that take options and profiles
// (gamutry-report, gamutry-charts): options one by one, each with its value
// where it takes one, and the profiles: every argument that does not start
// with '-' (a lone "-" included), and all after "--". Usage errors are
// printed as "TOOL: what arg" with a hint at --help; their exit status is 2.

#include <QStringList>

class ToolArguments {
 public:
  ToolArguments(const char* tool, int argc, char** argv);

  // Steps to the next option, collecting the profiles on the way; false
  // when no option is left.
  bool nextOption();
  bool is(const char* name) const;
  bool isHelp() const { return is("--help") || is("-h"); }
  const char* option() const { return option_; }

  // The current option's value; null, with the usage error printed, when
  // the command line ends before it.
  const char* value();
  // The value as a finite number, or as an intent 0..2; false (usage error
  // printed, with `what` the complaint) when it is missing or not one.
  bool number(const char* what, double* out);
  bool intent(int* out);

  // Prints the usage error and returns 2.
  int usageError(const char* what, const char* arg = nullptr) const;
  int unknownOption() const { return usageError("unknown option", option_); }

  const QStringList& files() const { return files_; }

  // A finite number in `text` (blanks around it allowed).
  static bool parseNumber(const QString& text, double* out);

 private:
  const char* tool_;
  int argc_;
  char** argv_;
  int i_ = 0;
  const char* option_ = nullptr;
  QStringList files_;
};

#endif
