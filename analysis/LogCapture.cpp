/*
 * Saves the log at every level and clears it on construction, so take() sees only new entries. The
 * destructor clears again and re-logs the saved entries in order, each through "%s" so that their
 * text is never read as a format.
 */
#include "LogCapture.h"

namespace {

std::vector<LogEntry> entries(int minLevel) {
  std::vector<LogEntry> all;
  for (unsigned i = 0; i < logCount(); ++i)
    if (logLevel(i) >= minLevel) all.push_back({logLevel(i), logTitle(i), logText(i)});
  return all;
}

}  // namespace

LogCapture::LogCapture() : saved_(entries(LOG_DEBUG)) { clearLog(); }

LogCapture::~LogCapture() {
  clearLog();
  for (const LogEntry& e : saved_) logMessage(e.level, e.title.c_str(), "%s", e.text.c_str());
}

std::vector<LogEntry> LogCapture::take(int minLevel) {
  std::vector<LogEntry> recorded = entries(minLevel);
  clearLog();
  return recorded;
}

std::string joinEntries(const std::vector<LogEntry>& entries) {
  std::string s;
  for (const LogEntry& e : entries) {
    if (!s.empty()) s += '\n';
    s += e.title + ": " + e.text;
  }
  return s;
}
