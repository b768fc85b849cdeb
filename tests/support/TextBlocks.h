#ifndef GAMUTRY_TESTS_TEXTBLOCKS_H
#define GAMUTRY_TESTS_TEXTBLOCKS_H

// Text-bearing tag blocks built by hand in tests: desc with each of its
// parts, and mluc with any records.

#include <cstdint>
#include <string>
#include <vector>

#include "LutBlocks.h"
#include "ProfileBytes.h"

namespace testsupport {

// A desc block laid out by hand: the ASCII part (count n, `ascii` padded with
// zeros to n bytes), the Unicode units and the ScriptCode part.
inline Bytes rawDescBlock(uint32_t asciiCount, const std::string& ascii,
                          const std::vector<uint16_t>& unicode, uint16_t scriptCode,
                          uint8_t scriptCount, const Bytes& scriptBytes) {
  const size_t n = asciiCount, m = unicode.size();
  Bytes b(90 + n + 2 * m, 0);
  putText(b, 0, "desc");
  putU32(b, 8, uint32_t(n));
  for (size_t i = 0; i < ascii.size() && i < n; ++i) b[12 + i] = uint8_t(ascii[i]);
  putU32(b, 16 + n, uint32_t(m));
  for (size_t i = 0; i < m; ++i) putU16(b, 20 + n + 2 * i, unicode[i]);
  putU16(b, 20 + n + 2 * m, scriptCode);
  b[22 + n + 2 * m] = scriptCount;
  for (size_t i = 0; i < scriptBytes.size() && i < 67; ++i) b[23 + n + 2 * m + i] = scriptBytes[i];
  return b;
}

// An mluc block with one record per (language, country, text) entry.
struct MlucRecord {
  std::string language, country;
  std::u16string text;
};
inline Bytes mlucBlock(const std::vector<MlucRecord>& records) {
  const size_t r = records.size();
  Bytes b(16 + 12 * r, 0);
  putText(b, 0, "mluc");
  putU32(b, 8, uint32_t(r));
  putU32(b, 12, 12);
  for (size_t i = 0; i < r; ++i) {
    const size_t at = b.size();
    for (char16_t u : records[i].text) {
      b.resize(b.size() + 2);
      putU16(b, b.size() - 2, uint16_t(u));
    }
    putText(b, 16 + 12 * i, records[i].language + records[i].country);
    putU32(b, 20 + 12 * i, uint32_t(2 * records[i].text.size()));
    putU32(b, 24 + 12 * i, uint32_t(at));
  }
  return b;
}

}  // namespace testsupport

#endif
