#include "cs1DInterpolate.h"

#include <cassert>
#include <cmath>

#include "csICCCodec.h"

namespace {

// Cell index and fraction of x in a table of len entries; the fraction is not
// clamped, so values outside 0..65535 extrapolate.
inline void locate(double x, size_t len, size_t* a, double* f) {
  double p = x / 65535.0 * static_cast<double>(len - 1);
  double cell = std::floor(p);
  if (!(cell >= 0.0)) cell = 0.0;  // also catches NaN
  if (cell > static_cast<double>(len - 2)) cell = static_cast<double>(len - 2);
  *a = static_cast<size_t>(cell);
  *f = p - cell;
}

template <typename Read>
double interpolateWith(double x, size_t len, Read read) {
  // Degenerate tables never read past their entries: one entry is a constant,
  // none reads as 0.
  if (len < 2) return len ? read(0) : 0.0;
  size_t a;
  double f;
  locate(x, len, &a, &f);
  return (1.0 - f) * read(a) + f * read(a + 1);
}

template <typename Read>
void expandWith(size_t len, uint16_t* pout, Read read) {
  for (uint32_t i = 0; i < 65536; ++i) {
    double v = std::floor(interpolateWith(i, len, read) + 0.5);
    pout[i] = v <= 0 ? 0 : v >= 65535 ? 65535 : static_cast<uint16_t>(v);
  }
}

}  // namespace

double interpolate1D(double x, const uint16_t* table, size_t len) {
  return interpolateWith(x, len, [table](size_t i) { return double(table[i]); });
}

double interpolate1DBE(double x, const uint8_t* table, size_t len) {
  return interpolateWith(x, len, [table](size_t i) { return double(readU16(table + 2 * i)); });
}

double interpolate1D8(double x, const uint8_t* table, size_t len) {
  return interpolateWith(x, len, [table](size_t i) { return double(table[i]) * 257.0; });
}

void expandTable(const uint16_t* p16, size_t len, uint16_t* pout) {
  assert(p16 != 0 && "p16 != 0");
  assert(pout != 0 && "pout != 0");
  expandWith(len, pout, [p16](size_t i) { return double(p16[i]); });
}

void expandTableBE(uint8_t* pin, size_t len, uint16_t* pout) {
  assert(pin != 0 && "pin != 0");
  assert(pout != 0 && "pout != 0");
  // Reading the big-endian entries in place gives the same values as the
  // swap-expand-swap-back round trip, without touching the caller's bytes.
  expandWith(len, pout, [pin](size_t i) { return double(readU16(pin + 2 * i)); });
}

void expandTable8(const uint8_t* p8, size_t len, uint16_t* pout) {
  assert(p8 != 0 && "p8 != 0");
  assert(pout != 0 && "pout != 0");
  expandWith(len, pout, [p8](size_t i) { return double(p8[i]) * 257.0; });
}

void invertTable(const uint16_t* e, uint16_t* inv) {
  if (e[0] > e[65535]) {
    // Falling: the largest index n with e[n] >= k, searching downwards.
    long n = 65535;
    for (uint32_t k = 0; k < 65536; ++k) {
      while (n >= 0 && e[n] < k) --n;
      if (n < 0) {
        for (; k < 65536; ++k) inv[k] = 0;
        break;
      }
      inv[k] = static_cast<uint16_t>(n);
    }
  } else {
    // Rising or flat: the smallest index i with e[i] >= j, searching upwards.
    uint32_t i = 0;
    for (uint32_t j = 0; j < 65536; ++j) {
      while (i < 65536 && e[i] < j) ++i;
      if (i >= 65536) {
        for (; j < 65536; ++j) inv[j] = 65535;
        break;
      }
      inv[j] = static_cast<uint16_t>(i);
    }
  }
}
