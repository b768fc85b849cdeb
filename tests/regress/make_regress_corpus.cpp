// Writes the regression corpus as files: make_regress_corpus OUTDIR
// OUTDIR/profile/ gets every malformed profile and every profile finding,
// OUTDIR/tags/ every tag block of them and every tag finding. The fuzz targets
// replay these folders, and the window test opens the profiles.

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "MalformedProfiles.h"
#include "RegressCorpus.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& path, const regress::Bytes& b) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const fs::path out(argv[1]);
  fs::create_directories(out / "profile");
  fs::create_directories(out / "tags");
  unsigned profiles = 0, tags = 0;
  auto addProfile = [&](const std::string& name, const regress::Bytes& b) {
    write(out / "profile" / (name + ".icc"), b);
    ++profiles;
    unsigned i = 0;
    for (const regress::Bytes& block : regress::tagBlocks(b)) {
      write(out / "tags" / (name + "-" + std::to_string(i++) + ".tag"), block);
      ++tags;
    }
  };
  for (const regress::Case& c : regress::malformedCases()) addProfile(c.name, c.bytes);
  for (const regress::Finding& f : regress::findings(GAMUTRY_REGRESS_FINDINGS)) {
    const std::string stem = fs::path(f.file).stem().string();
    if (f.isTag) {
      write(out / "tags" / ("finding-" + stem + ".tag"), regress::readFile(f.file));
      ++tags;
    } else {
      addProfile("finding-" + stem, regress::readFile(f.file));
    }
  }
  std::printf("regression corpus: %u profiles, %u tag blocks in %s\n", profiles, tags,
              out.string().c_str());
  return 0;
}
