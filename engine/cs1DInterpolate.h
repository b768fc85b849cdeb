#ifndef CS1DINTERPOLATE_H
#define CS1DINTERPOLATE_H

// One-dimensional tables on the 16-bit full scale (0..65535 in and out):
// linear interpolation and expansion into 65536-entry lookup tables.
//
// A table is a pointer to its first entry and its entry count len >= 2,
// evenly spaced over 0..65535. Inputs outside 0..65535 extrapolate along the
// first or last segment. Degenerate tables are read safely: one entry gives
// that constant everywhere, none gives 0.

#include <cstddef>
#include <cstdint>

// Host-order uint16 entries.
double interpolate1D(double x, const uint16_t* table, size_t len);
// Big-endian uint16 entries, read in place (a tag's data block).
double interpolate1DBE(double x, const uint8_t* table, size_t len);
// Byte entries, each widened by 257 to the 16-bit scale.
double interpolate1D8(double x, const uint8_t* table, size_t len);

// out[i] = floor(interpolate1D(i) + 0.5) for i = 0..65535.
void expandTable(const uint16_t* p16, size_t len, uint16_t* pout);
// Big-endian entries; the table is swapped to host order for the duration of
// the expansion and swapped back before returning.
void expandTableBE(uint8_t* pin, size_t len, uint16_t* pout);
void expandTable8(const uint8_t* p8, size_t len, uint16_t* pout);

// A 65536-entry inverse lookup of a 65536-entry table: for a rising (or flat)
// table the smallest index reaching each value (65535 past the top); for a
// falling table the largest index still at or above each value (0 past it).
void invertTable(const uint16_t* forward, uint16_t* inverse);

#endif
