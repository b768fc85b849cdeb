#ifndef GAMUTRY_TESTS_ARGYLLGAMUT_H
#define GAMUTRY_TESTS_ARGYLLGAMUT_H

// ArgyllCMS as the peer for gamut figures: its iccgamut writes a profile's
// gamut surface as a .gam file (CGATS text: a table of Lab vertices, then a
// table of triangles), and viewgam -i prints the volumes of two such files
// and of their intersection. Each call works in a private folder of its own
// (both tools write next to their inputs or into the working folder), so
// parallel tests do not race.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ToolRun.h"
#include "TriangleMesh.h"

namespace testsupport {

inline bool haveArgyll() {
  return std::system("command -v iccgamut viewgam > /dev/null 2>&1") == 0;
}

// A private folder below the test data folder, removed with its contents.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string templ = std::string(GAMUTRY_TEST_DATA_DIR) + "/gamut-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data())) path_ = buf.data();
  }
  ~ScratchFolder() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Parses a .gam file, with its triangles turned outward (iccgamut writes
// them clockwise seen from outside); false when it holds no surface.
inline bool readArgyllGamut(const std::string& text, TriangleMesh& mesh) {
  mesh = TriangleMesh();
  std::istringstream in(text);
  std::string line;
  int table = 0;  // 1 vertices, 2 triangles
  bool data = false;
  while (std::getline(in, line)) {
    if (line.rfind("BEGIN_DATA_FORMAT", 0) == 0) continue;
    if (line.rfind("BEGIN_DATA", 0) == 0) {
      data = true;
      ++table;
      continue;
    }
    if (line.rfind("END_DATA", 0) == 0 && line.rfind("END_DATA_FORMAT", 0) != 0) {
      data = false;
      continue;
    }
    if (!data) continue;
    std::istringstream fields(line);
    if (table == 1) {
      size_t index;
      Point3 p;
      if (!(fields >> index >> p[0] >> p[1] >> p[2])) return false;
      if (index >= mesh.vertices.size()) mesh.vertices.resize(index + 1);
      mesh.vertices[index] = p;
    } else if (table == 2) {
      Triangle t;
      if (!(fields >> t[0] >> t[1] >> t[2])) return false;
      for (int v : t)
        if (v < 0 || size_t(v) >= mesh.vertices.size()) return false;
      mesh.triangles.push_back(t);
    }
  }
  if (enclosedVolume(mesh) < 0)
    for (Triangle& t : mesh.triangles) std::swap(t[1], t[2]);
  return !mesh.triangles.empty();
}

struct ArgyllGamut {
  bool ok = false;
  double volume = 0;  // iccgamut's own figure
  std::string gam;    // the .gam text
};

// iccgamut -ir -pl on a copy of `profile`: relative colorimetric A2B table,
// Lab, and no ink limit (-l 400 -L 100: iccgamut otherwise estimates one).
inline ArgyllGamut argyllGamut(const std::string& profile, const std::string& extra = "") {
  ArgyllGamut g;
  ScratchFolder dir;
  if (dir.path().empty()) return g;
  const std::string icc = dir.path() + "/p.icc";
  if (std::system(("cp '" + profile + "' '" + icc + "'").c_str()) != 0) return g;
  const ToolRun run = runTool("iccgamut -v -ir -pl -l 400 -L 100 " + extra + " '" + icc + "'");
  const std::string key = "Total volume of gamut is ";
  const auto at = run.out.find(key);
  if (run.status != 0 || at == std::string::npos) return g;
  g.volume = std::strtod(run.out.c_str() + at + key.size(), nullptr);
  g.gam = slurp(dir.path() + "/p.gam");
  g.ok = !g.gam.empty();
  return g;
}

struct ArgyllIntersection {
  bool ok = false;
  double volumeA = 0, volumeB = 0, intersection = 0;
};

// viewgam -i on two .gam texts.
inline ArgyllIntersection argyllIntersection(const std::string& gamA, const std::string& gamB) {
  ArgyllIntersection r;
  ScratchFolder dir;
  if (dir.path().empty()) return r;
  const std::string a = dir.path() + "/a.gam", b = dir.path() + "/b.gam";
  { std::ofstream(a) << gamA; }
  { std::ofstream(b) << gamB; }
  const ToolRun run = runTool("cd '" + dir.path() + "' && viewgam -i a.gam b.gam view");
  if (run.status != 0) return r;
  // "Intersecting volume = V cubic units", then "'a.gam' volume = V cubic units, ..." twice.
  const std::string &out = run.out, key = "Intersecting volume = ", vol = "volume = ";
  const auto at = out.find(key);
  if (at == std::string::npos) return r;
  r.intersection = std::strtod(out.c_str() + at + key.size(), nullptr);
  const auto va = out.find(vol, at + key.size());
  if (va == std::string::npos) return r;
  r.volumeA = std::strtod(out.c_str() + va + vol.size(), nullptr);
  const auto vb = out.find(vol, va + vol.size());
  if (vb == std::string::npos) return r;
  r.volumeB = std::strtod(out.c_str() + vb + vol.size(), nullptr);
  r.ok = true;
  return r;
}

}  // namespace testsupport

#endif
