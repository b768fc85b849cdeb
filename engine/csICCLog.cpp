/*
 * Keeps a fixed-size in-process log: each entry's title and formatted text go back to back as
 * NUL-terminated strings into one static buffer, with parallel arrays of levels and string
 * pointers. logMessage and the per-level shorthands all funnel into record, which can echo to
 * stderr and then stores the entry. When the buffer or the entry table fills, the whole log is
 * printed to stderr under a banner and cleared. Pointers returned by logTitle and logText
 * therefore refer to storage that a later clear or overflow reuses.
 */
#include "csICCLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned LOG_BUFFER_SIZE = 100000;
constexpr unsigned LOG_MAX_ENTRIES = 5000;
// Indexed by level 0..4.
const char LEVEL_LETTERS[] = "DIWEF";
const char BAD_ENTRY[] = "internal error: bad entry requested!";

char buffer_[LOG_BUFFER_SIZE];
char* writePos_ = buffer_;
int levels_[LOG_MAX_ENTRIES];
const char* titles_[LOG_MAX_ENTRIES];
const char* texts_[LOG_MAX_ENTRIES];
unsigned count_ = 0;
int dumpThreshold_ = 0;  // 0: every entry is printed
bool echo_ = false;

// Levels outside 0..4 print as '?'.
char levelLetter(int level) { return (level >= 0 && level <= 4) ? LEVEL_LETTERS[level] : '?'; }

// The usable part of the buffer ends one byte before its last byte.
long spaceLeft() { return (buffer_ + LOG_BUFFER_SIZE - 1) - writePos_; }

void printBanner() {
  std::fputs("\n", stderr);
  for (int i = 0; i < 59; ++i) std::fputc('=', stderr);
  std::fputs("\nE R R O R   L O G   F U L L   -   D U M P   A N D   E X I T\n", stderr);
  for (int i = 0; i < 59; ++i) std::fputc('=', stderr);
  std::fputs("\n\n", stderr);
}

// The log is full: show everything under the banner, then start afresh.
void overflow() {
  // The dump must come before clearLog, which drops the entries.
  printBanner();
  dumpLog();
  std::fflush(stderr);
  clearLog();
}

// Stores one entry; returns false when title or text did not fit.
bool store(int level, const char* title, const char* format, va_list args) {
  // The title is written at writePos_ and the text right after its NUL; for example, the title
  // "io" puts the text 3 bytes further on.
  long space = spaceLeft();
  if (space <= 0) return false;
  int n = std::snprintf(writePos_, static_cast<size_t>(space), "%s", title ? title : "");
  // If snprintf needed more than space bytes, the copy was cut short.
  if (n < 0 || n + 1 > space) return false;
  char* titlePos = writePos_;
  char* textPos = writePos_ + n + 1;
  long textSpace = space - (n + 1);
  if (textSpace <= 0) return false;
  int m = std::vsnprintf(textPos, static_cast<size_t>(textSpace), format ? format : "", args);
  // On failure writePos_ and count_ are left as they were, so the partly written bytes are reused
  // by the next entry.
  if (m < 0 || m + 1 > textSpace) return false;
  titles_[count_] = titlePos;
  texts_[count_] = textPos;
  levels_[count_] = level;
  writePos_ = textPos + m + 1;
  ++count_;
  return true;
}

void record(int level, const char* title, const char* format, va_list args) {
  if (echo_) {
    va_list echoArgs;
    // A va_list can be traversed only once, so the echo, the store and each retry get their own
    // copy.
    va_copy(echoArgs, args);
    std::fprintf(stderr, "%c: '%s'\n", levelLetter(level), title ? title : "");
    std::vfprintf(stderr, format ? format : "", echoArgs);
    std::fputc('\n', stderr);
    va_end(echoArgs);
  }
  va_list first;
  va_copy(first, args);
  bool stored = store(level, title, format, first);
  va_end(first);
  if (!stored) {
    // Out of space: dump what is there and record this entry in the emptied
    // buffer. An entry larger than the whole buffer is kept cut short rather
    // than lost.
    overflow();
    va_list second;
    va_copy(second, args);
    // A second failure in the emptied buffer means the entry is larger than the whole buffer.
    if (!store(level, title, format, second)) {
      va_list third;
      va_copy(third, args);
      char* titlePos = writePos_;
      // The title is capped at 255 characters.
      int n = std::snprintf(titlePos, 256, "%s", title ? title : "");
      if (n < 0) n = 0;
      if (n > 255) n = 255;
      char* textPos = titlePos + n + 1;
      // The text gets the rest of the buffer, and vsnprintf cuts it to fit.
      long textSpace = spaceLeft() - (n + 1);
      std::vsnprintf(textPos, static_cast<size_t>(textSpace), format ? format : "", third);
      va_end(third);
      titles_[count_] = titlePos;
      texts_[count_] = textPos;
      levels_[count_] = level;
      // strlen gives the stored length, because vsnprintf returns the untruncated length.
      writePos_ = textPos + std::strlen(textPos) + 1;
      ++count_;
    }
    va_end(second);
  }
  // Overflow runs once count_ reaches LOG_MAX_ENTRIES, so store always has a free slot at count_.
  if (count_ > LOG_MAX_ENTRIES - 1) overflow();
}

}  // namespace

extern "C" {

void logMessage(int level, const char* title, const char* format, ...) {
  va_list args;
  va_start(args, format);
  record(level, title, format, args);
  va_end(args);
}

// Generates one function per fixed level, each taking the same title and format arguments as
// logMessage.
#define CS_LOG_SHORTHAND(name, level)                     \
  void name(const char* title, const char* format, ...) { \
    va_list args;                                         \
    va_start(args, format);                               \
    record(level, title, format, args);                   \
    va_end(args);                                         \
  }

CS_LOG_SHORTHAND(logDebug, LOG_DEBUG)
CS_LOG_SHORTHAND(logInfo, LOG_INFO)
CS_LOG_SHORTHAND(logWarning, LOG_WARNING)
CS_LOG_SHORTHAND(logError, LOG_ERROR)
CS_LOG_SHORTHAND(logFatal, LOG_FATAL)

#undef CS_LOG_SHORTHAND

void dumpLog(void) {
  for (unsigned i = 0; i < count_; ++i) {
    // Only entries at or above dumpThreshold_ are printed, each as level letter, quoted title,
    // then text.
    if (levels_[i] >= dumpThreshold_)
      std::fprintf(stderr, "%c '%s'\n%s\n", levelLetter(levels_[i]), titles_[i], texts_[i]);
  }
}

// Only the count and write position are reset; later entries overwrite the old strings.
void clearLog(void) {
  count_ = 0;
  writePos_ = buffer_;
}

// Returns 0 both for an empty log and for one entry; logCount tells the two apart.
unsigned logLastIndex(void) { return count_ ? count_ - 1 : 0; }
unsigned logCount(void) { return count_; }
// An out-of-range index gives level 0 or the BAD_ENTRY text.
int logLevel(unsigned i) { return i < count_ ? levels_[i] : 0; }
const char* logTitle(unsigned i) { return i < count_ ? titles_[i] : BAD_ENTRY; }
const char* logText(unsigned i) { return i < count_ ? texts_[i] : BAD_ENTRY; }

}  // extern "C"
