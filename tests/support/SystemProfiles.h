#ifndef GAMUTRY_TESTS_SYSTEMPROFILES_H
#define GAMUTRY_TESTS_SYSTEMPROFILES_H

// Locations of the third-party profiles that Debian packages install
// (libgs-common, icc-profiles-free, colord-data); scripts/test installs them.

#include <sys/stat.h>
#include <string>

namespace testsupport {

inline bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Path of a packaged profile given relative to /usr/share/color/icc, such as
// "ghostscript/default_cmyk.icc" or "colord/sRGB.icc"; empty when missing.
inline std::string systemProfile(const std::string& relative) {
  const std::string path = "/usr/share/color/icc/" + relative;
  return fileExists(path) ? path : std::string();
}

}  // namespace testsupport

#endif
