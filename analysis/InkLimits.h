#ifndef GAMUTRY_INKLIMITS_H
#define GAMUTRY_INKLIMITS_H

// Total ink limit and largest black of a separation (B2A) lookup table, found
// on the table's own grid nodes: part of the tag utility module, kept in its
// own file pair without Qt so that the command-line report and the fuzzers
// can use it.
//
// Only the nodes that the input curves can reach count: per input channel the
// smallest and largest input-table value bound the range of grid indices that
// are visited. Each visited node is passed through the output curves; the sum
// of its first three outputs (plus the fourth when the table has exactly four)
// is the ink at that node.

#include <cstdint>

class csICCmftInterpolator;
class csICCmftTag;

struct InkLimits {
  // Largest ink sum in percent (100 per channel at full value, so up to 300
  // for three outputs and 400 for four).
  double totalInk = 0.0;
  // Largest fourth output in percent; 0 when the table has not four outputs.
  double blackMax = 0.0;
};

// 0 and *out filled, or -1 with *out untouched when the table cannot be
// evaluated: null interpolator, tag or output, an interpolator that refused
// its tag, a table whose input count is not 3 or whose output count is below
// 3 (a separation table always has three PCS inputs; anything else comes
// from a malformed file and is refused rather than read). Never logs on its
// own account.
//
// The interpolator brings its own tag, so the grid read and the output curves
// applied always belong to one table. A converter's interpolator serves as it
// is: its expanded curve tables are then built once for both the figures and
// the converter's own conversions.
int computeInkLimits(csICCmftInterpolator* interpolator, InkLimits* out);

// The same for a bare tag, through an interpolator made for it (which may
// log its refusal of the tag).
int computeInkLimits(csICCmftTag* tag, InkLimits* out);
int computeInkLimits(csICCmftTag* tag, double* totalInk, double* blackMax);

#endif
