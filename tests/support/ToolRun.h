// Runs one of our command-line tools as a child process, as a user runs it,
// and collects its exit status, standard output and standard error.
#pragma once

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

struct ToolRun {
  int status;  // exit status; -1 when the tool did not exit normally
  std::string out, err;
};

inline std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// `command` is a shell command line without redirections; `input` goes to
// its standard input. CTest runs test cases in parallel processes, so the
// files that carry the streams are private to this process and call, and are
// removed afterwards.
inline ToolRun runTool(const std::string& command, const std::string& input = {}) {
  static int serial = 0;
  const std::string base = std::string(GAMUTRY_TEST_DATA_DIR) + "/run-" +
                           std::to_string(::getpid()) + "-" + std::to_string(serial++);
  const std::string in = base + ".in", out = base + ".out", err = base + ".err";
  std::ofstream(in) << input;
  const std::string cmd = command + " < " + in + " > " + out + " 2> " + err;
  const int raw = std::system(cmd.c_str());
  ToolRun result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
  std::remove(in.c_str());
  std::remove(out.c_str());
  std::remove(err.c_str());
  return result;
}

}  // namespace testsupport
