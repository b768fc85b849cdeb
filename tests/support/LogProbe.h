#ifndef GAMUTRY_TESTS_LOGPROBE_H
#define GAMUTRY_TESTS_LOGPROBE_H

// Looking for entries in the engine's diagnostic log from tests.

#include <string>

#include "csICCLog.h"

namespace testsupport {

// Number of entries with this level and title (and text, when not empty).
inline unsigned countLog(int level, const std::string& title, const std::string& text = "") {
  unsigned n = 0;
  for (unsigned i = 0; i < logCount(); ++i)
    if (logLevel(i) == level && title == logTitle(i) && (text.empty() || text == logText(i))) ++n;
  return n;
}

inline bool hasLog(int level, const std::string& title, const std::string& text = "") {
  return countLog(level, title, text) > 0;
}

// Number of entries at or above a level.
inline unsigned countAtLeast(int level) {
  unsigned n = 0;
  for (unsigned i = 0; i < logCount(); ++i)
    if (logLevel(i) >= level) ++n;
  return n;
}

// Entries at or above a level, apart from the refusals of the colord named
// colour profiles' B2A0 tables (lutBtoAType from three inputs to one output
// without a CLUT, which Little CMS refuses to read too): the one defect in
// the packaged profiles.
inline unsigned countAtLeastBesidesKnownDefects(int level) {
  return countAtLeast(level) -
         countLog(LOG_ERROR, "bad lut tag",
                  "tag 'B2A0' (type 'mBA ') refused: no CLUT between 3 inputs and 1 outputs");
}

// All entries as text, for failure messages.
inline std::string logAsText() {
  std::string s;
  for (unsigned i = 0; i < logCount(); ++i)
    s +=
        std::string("DIWEF").substr(logLevel(i), 1) + " '" + logTitle(i) + "' " + logText(i) + "\n";
  return s;
}

}  // namespace testsupport

#endif
