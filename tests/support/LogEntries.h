#ifndef GAMUTRY_TESTS_LOGENTRIES_H
#define GAMUTRY_TESTS_LOGENTRIES_H

// Snapshot of the engine's diagnostic log for assertions on what an operation
// recorded.

#include <string>
#include <vector>

#include "csICCLog.h"

namespace testsupport {

struct LogEntry {
  int level;
  std::string title;
  std::string text;
};

inline std::vector<LogEntry> logEntries() {
  std::vector<LogEntry> entries;
  for (unsigned i = 0; i < logCount(); ++i) entries.push_back({logLevel(i), logTitle(i), logText(i)});
  return entries;
}

// Number of entries with this title (and level, when level >= 0).
inline int countLogged(const std::string& title, int level = -1) {
  int n = 0;
  for (const LogEntry& e : logEntries())
    if (e.title == title && (level < 0 || e.level == level)) ++n;
  return n;
}

inline bool anyLogAtOrAbove(int level) {
  for (const LogEntry& e : logEntries())
    if (e.level >= level) return true;
  return false;
}

}  // namespace testsupport

#endif
