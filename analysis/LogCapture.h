#ifndef GAMUTRY_LOGCAPTURE_H
#define GAMUTRY_LOGCAPTURE_H

// Runs engine work with the diagnostic log set aside, to learn what that work
// logs without leaving a trace: construction saves the log's entries and
// empties it, take() hands back (and drops) what was recorded since, and
// destruction puts the saved entries back, so the log then holds exactly what
// it held before. Single-threaded, like the log; captures do not nest.
//
// An engine call that records more than the log can hold (thousands of
// entries) overflows it as always: the log is dumped to standard error and
// take() sees only the entries recorded after that.

#include <string>
#include <vector>

#include "csICCLog.h"

struct LogEntry {
  int level = LOG_DEBUG;
  std::string title;
  std::string text;
};

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Entries at or above `minLevel` recorded since construction or the last
  // take(), oldest first; the log is emptied either way.
  std::vector<LogEntry> take(int minLevel = LOG_WARNING);

 private:
  std::vector<LogEntry> saved_;
};

// "title: text" of each entry, joined by newlines.
std::string joinEntries(const std::vector<LogEntry>& entries);

#endif
