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
  if (ch == 4) smoothBlack(intent, t);
  return t;
}

void smoothBlack(const Separator& intent, B2ATable& t, int passes) {
  const int g = t.gridPoints;
  const size_t nodes = t.target.size();
  // Nodes that take part: reached, and printed with black (nodes without
  // black keep none, so the black start stays where the rule puts it).
  std::vector<char> active(nodes);
  for (size_t n = 0; n < nodes; ++n)
    active[n] = deltaE(t.target[n], t.reached[n]) < 0.01 && t.device[n * 4 + 3] > 0;
  std::vector<double> black(nodes);
  for (int pass = 0; pass < passes; ++pass) {
    for (int iL = 0; iL < g; ++iL)
      for (int ia = 0; ia < g; ++ia)
        for (int ib = 0; ib < g; ++ib) {
          const size_t n = (size_t(iL) * g + ia) * g + ib;
          if (!active[n]) continue;
          double sum = 0;
          int count = 0;
          for (int dL = -1; dL <= 1; ++dL)
            for (int da = -1; da <= 1; ++da)
              for (int db = -1; db <= 1; ++db) {
                const int l = iL + dL, a = ia + da, b = ib + db;
                if (l < 0 || a < 0 || b < 0 || l >= g || a >= g || b >= g) continue;
                const size_t m = (size_t(l) * g + a) * g + b;
                if (!active[m]) continue;
                sum += t.device[m * 4 + 3];
                ++count;
              }
          black[n] = sum / count;
        }
    for (size_t n = 0; n < nodes; ++n)
      if (active[n]) t.reached[n] = intent.separateWithBlack(t.target[n], black[n], &t.device[n * 4]);
  }
}

std::vector<double> computeGamut(const B2ATable& table, double tolerance) {
  std::vector<double> out(table.target.size());
  for (size_t i = 0; i < out.size(); ++i) {
    const double d = deltaE(table.target[i], table.reached[i]);
    out[i] = d <= tolerance ? 0.0 : std::min(1.0, d / 100.0);
  }
  return out;
}

void encodeLab(const Lab& lab, bool lut8, uint16_t out[3]) {
  auto code = [](double v, double top) { return std::clamp(std::floor(v + 0.5), 0.0, top); };
  if (lut8) {
    out[0] = uint16_t(code(lab.L * 255.0 / 100.0, 255) * 257);
    out[1] = uint16_t(code(lab.a + 128.0, 255) * 257);
    out[2] = uint16_t(code(lab.b + 128.0, 255) * 257);
  } else {
    out[0] = uint16_t(code(lab.L * 65280.0 / 100.0, 65535));
    out[1] = uint16_t(code((lab.a + 128.0) * 256.0, 65535));
    out[2] = uint16_t(code((lab.b + 128.0) * 256.0, 65535));
  }
}

void encodeDevice(const double* device, int channels, bool complement, double inkLimit,
                  bool lut8, uint16_t* out) {
  const long top = lut8 ? 255 : 65535;
  long ink[4] = {0, 0, 0, 0};
  long sum = 0;
  for (int c = 0; c < channels; ++c) {
    const long code = long(std::floor(std::clamp(device[c], 0.0, 1.0) * top + 0.5));
    ink[c] = complement ? top - code : code;
    sum += ink[c];
  }
  // A CMM that interpolates near a node and rounds every channel to 16 bits
  // may add up to half a 16-bit code per channel: the stored sum keeps that
  // much below the limit.
  const double limit16 = inkLimit * 65535.0 - 0.5 * channels;
  const long limit = long(std::floor((lut8 ? limit16 / 257.0 : limit16) + 1e-9));
  while (sum > limit) {
    int most = 0;
    for (int c = 1; c < channels; ++c)
      if (ink[c] > ink[most]) most = c;
    if (ink[most] == 0) break;
    --ink[most];
    --sum;
  }
  for (int c = 0; c < channels; ++c) {
    const long code = complement ? top - ink[c] : ink[c];
    out[c] = uint16_t(lut8 ? code * 257 : code);
  }
}

}  // namespace mkprofile
