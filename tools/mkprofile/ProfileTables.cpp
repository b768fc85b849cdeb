#include "ProfileTables.h"

#include <algorithm>
#include <cmath>

namespace mkprofile {

Lab pcsGridNode(int iL, int ia, int ib, int gridPoints, bool lut8) {
  const double step = 1.0 / (gridPoints - 1);
  if (lut8) {
    const double s = 255.0 * step;
    return {iL * s * 100.0 / 255.0, ia * s - 128.0, ib * s - 128.0};
  }
  // Whole 16-bit codes, as a CMM places the nodes of a 16-bit table.
  auto code = [&](int i) { return std::floor(i * 65535.0 * step + 0.5); };
  return {code(iL) / 652.8, code(ia) / 256.0 - 128.0, code(ib) / 256.0 - 128.0};
}

std::vector<Lab> computeA2B(const Separator& intent, int gridPoints) {
  const int n = intent.model().channels();
  size_t nodes = 1;
  for (int d = 0; d < n; ++d) nodes *= size_t(gridPoints);
  std::vector<Lab> out(nodes);
  int idx[4] = {0, 0, 0, 0};
  double device[4];
  for (size_t node = 0; node < nodes; ++node) {
    for (int d = 0; d < n; ++d) device[d] = double(idx[d]) / (gridPoints - 1);
    out[node] = intent.deviceToPcs(device);
    for (int d = n - 1; d >= 0; --d) {  // last channel fastest
      if (++idx[d] < gridPoints) break;
      idx[d] = 0;
    }
  }
  return out;
}

B2ATable computeB2A(const Separator& intent, int gridPoints, bool lut8) {
  const int g = gridPoints;
  const int ch = intent.model().channels();
  B2ATable t;
  t.gridPoints = g;
  t.channels = ch;
  const size_t nodes = size_t(g) * g * g;
  t.device.assign(nodes * ch, 0.0);
  t.target.resize(nodes);
  t.reached.resize(nodes);

  // Warm starts: the previous node along b* and the node one step back
  // along a* (same L*, same b*), whose solution is still in the table.
  for (int iL = 0; iL < g; ++iL) {
    for (int ia = 0; ia < g; ++ia) {
      for (int ib = 0; ib < g; ++ib) {
        const size_t node = (size_t(iL) * g + ia) * g + ib;
        const double* hints[3];
        int nHints = 0;
        if (ib > 0) hints[nHints++] = &t.device[(node - 1) * ch];
        if (ia > 0) hints[nHints++] = &t.device[(node - g) * ch];
        if (iL > 0 && ia == 0 && ib == 0) hints[nHints++] = &t.device[(node - size_t(g) * g) * ch];
        t.target[node] = pcsGridNode(iL, ia, ib, g, lut8);
        t.reached[node] = intent.separate(t.target[node], &t.device[node * ch], hints, nHints);
      }
    }
  }
  return t;
}

std::vector<double> computeGamut(const B2ATable& table, double tolerance) {
  std::vector<double> out(table.target.size());
  for (size_t i = 0; i < out.size(); ++i) {
    const double d = deltaE(table.target[i], table.reached[i]);
    out[i] = d <= tolerance ? 0.0 : std::min(1.0, d / 100.0);
  }
  return out;
}

}  // namespace mkprofile
