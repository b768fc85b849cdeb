/*
 * Reads the regression inputs: whole files as bytes, the findings manifest as Finding records, and
 * a profile's tag blocks found by walking its tag directory.
 */
#include "RegressCorpus.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace regress {

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<Finding> findings(const std::string& folder) {
  std::vector<Finding> out;
  std::ifstream manifest(folder + "/findings.txt");
  std::string line;
  while (std::getline(manifest, line)) {
    std::istringstream words(line);
    std::string name, kind;
    // Lines with fewer than two words, or whose name starts with '#', are skipped; the rest of the
    // line after the kind is the expected title.
    if (!(words >> name >> kind) || name[0] == '#') continue;
    std::string title;
    std::getline(words >> std::ws, title);
    Finding f{folder + "/" + name, kind == "tag", {kind == "loads", title}};
    out.push_back(f);
  }
  return out;
}

std::vector<Bytes> tagBlocks(const Bytes& p) {
  auto u32 = [&](size_t at) {
    return (uint32_t(p[at]) << 24) | (uint32_t(p[at + 1]) << 16) | (uint32_t(p[at + 2]) << 8) |
           p[at + 3];
  };
  std::vector<Bytes> blocks;
  if (p.size() < 132) return blocks;
  const uint32_t count = u32(128);
  // Stops at the first directory entry not wholly inside the bytes, so a huge count such as
  // 0xFFFFFFFF ends early.
  for (uint64_t i = 0; i < count && 132 + 12 * (i + 1) <= p.size(); ++i) {
    const uint32_t offset = u32(size_t(136 + 12 * i));
    const uint32_t size = u32(size_t(140 + 12 * i));
    // Comparing against p.size() - offset keeps offset + size from wrapping; out-of-bounds entries
    // are dropped, not shortened.
    if (offset >= p.size() || size > p.size() - offset) continue;
    blocks.emplace_back(p.begin() + offset, p.begin() + offset + size);
  }
  return blocks;
}

}  // namespace regress
