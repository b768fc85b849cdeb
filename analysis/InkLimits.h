#ifndef GAMUTRY_INKLIMITS_H
#define GAMUTRY_INKLIMITS_H

// Total ink limit and largest black of a separation (B2A) lookup table, found
// on the table's own grid nodes: part of the tag utility module, kept in its
// own file pair without Qt so that the command-line report and the fuzzers
// can use it.
//
// Only the nodes that the input side can reach count: per input channel the
// smallest and largest value that the table's steps before its grid produce
// bound the range of grid indices that are visited. For a version 2 table
// (lut8, lut16) these are its input-table entries, read at each entry index
// on all three channels at once; for a version 4 one (lutBtoA) they are
// found by its evaluator, everything before the CLUT (B curves, matrix, M
// curves) taken over the whole input range. Each visited node is passed
// through everything after the grid (the output curves; a lutBtoA's A
// curves); the sum of its first three outputs (fewer when the table has
// fewer, plus the fourth when it has exactly four) is the ink at that node.
// A version 4 table without a CLUT has no nodes: the whole table is
// evaluated on a 17-point lattice of its input cube instead.

#include <cstdint>

#include "DeviceKind.h"

class csICCTag;
class csICCmftInterpolator;
class csICCmftTag;

struct InkLimits {
  // Largest ink sum in percent (100 per channel at full value, so up to 300
  // for three outputs and 400 for four).
  double totalInk = 0.0;
  // Largest fourth output in percent; 0 when the table has not four outputs.
  double blackMax = 0.0;
  // Smallest ink sum in percent: for a device whose values are the
  // complement of ink, its lightest node.
  double lowestSum = 0.0;
};

// 0 and *out filled, or -1 with *out untouched when the table cannot be
// evaluated: null interpolator or output, an interpolator that refused its
// tag, a table whose input count is not 3 or that has no output (a
// separation table always has three PCS inputs; anything else comes from a
// malformed file and is refused rather than read). Never logs on its own
// account.
//
// The interpolator brings its own tag, so the grid read and the curves
// applied always belong to one table. A converter's interpolator serves as
// it is: its expanded curve tables are then built once for both the figures
// and the converter's own conversions.
int computeInkLimits(csICCmftInterpolator* interpolator, InkLimits* out);

// The same for a bare tag of any table type, through an interpolator made
// for it (which may log its refusal of the tag).
int computeInkLimits(csICCTag* tag, InkLimits* out);
int computeInkLimits(csICCmftTag* tag, InkLimits* out);
int computeInkLimits(csICCmftTag* tag, double* totalInk, double* blackMax);

// The total ink the Gray separation tab and the report show for a device:
// the largest sum as it stands, RGB's sum of device values included; for a
// gray device, whose one channel at 65535 is paper, the ink is the
// complement: 100 % less its lightest node.
double shownTotalInk(const InkLimits& limits, const DeviceKind& device);

#endif
