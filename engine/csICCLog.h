#ifndef CSICCLOG_H
#define CSICCLOG_H

// Process-wide diagnostic log of the ICC engine.
//
// The engine never shows anything and never throws: a failing operation
// records one entry here (level, short title, formatted text) and returns its
// failure code. Storage is static and fixed in size, so recording never
// allocates. When the store fills up, the whole log is dumped to stderr under
// a banner, cleared, and recording goes on (a long session or a profile with
// thousands of tags must not end the program).
//
// Single-threaded: used from the GUI thread only.

#ifdef __cplusplus
extern "C" {
#endif

enum csLogLevel { LOG_DEBUG = 0, LOG_INFO = 1, LOG_WARNING = 2, LOG_ERROR = 3, LOG_FATAL = 4 };

void logMessage(int level, const char* title, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void logDebug(const char* title, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logInfo(const char* title, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logWarning(const char* title, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logError(const char* title, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logFatal(const char* title, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes every entry at or above the dump threshold, oldest first, to stderr
// as "%c '%s'\n%s\n" (level letter from "DIWEF", title, text).
void dumpLog(void);
// Empties the log; the next entry is stored at the start of the buffer.
void clearLog(void);

// Index of the newest entry, or 0 when the log is empty.
unsigned logLastIndex(void);
// Number of entries held (not part of the original interface; used by tests
// and tools that need to tell "empty" from "one entry").
unsigned logCount(void);
// Level of entry i, or 0 when i is not below the count.
int logLevel(unsigned i);
// Title / text of entry i, or "internal error: bad entry requested!".
const char* logTitle(unsigned i);
const char* logText(unsigned i);

#ifdef __cplusplus
}
#endif

#endif
