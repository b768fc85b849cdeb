// Version 4 tables (lutAtoBType, lutBtoAType) written by Little CMS 2 and
// evaluated by our converter and by Little CMS's transform, 16-bit in and out.
//
// The comparison is made at the CLUT's nodes: inputs are chosen so that the
// curves (and matrix) in front of the CLUT bring them onto grid points. There
// the two interpolation methods agree; between nodes Little CMS blends
// four-input tables along the first input and evaluates Lab-input tables
// trilinearly, while we interpolate in one simplex, so it is no oracle there.
// Every curve set is non-trivial: each channel a parametric curve of another
// ICC function type (0 to 4), and the five-stage forms add M curves and a
// matrix with offsets.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "LcmsOracle.h"
#include "LogProbe.h"
#include "csICCLog.h"
#include "csICCProfile.h"
#include "csICCProfileConverter.h"
#include "csICCmABInterpolator.h"
#include "csICCmABTag.h"

namespace {

using namespace testsupport;

// Rising curves from 0 to 1 of each ICC function type (Little CMS numbers
// them one higher), slopes at most about 1.3, so that the rounding of one
// step cannot grow into several codes at the next.
//   0  x^1.3
//   1  (1.05 x - 0.05)^1.2                 for x >= 0.0476, else 0
//   2  (1.1 x - 0.08)^1.1 - 0.02           (clamped to 0..1)
//   3  (0.9 x + 0.1)^1.4 for x >= 0.1, else 0.978 x
//   4  (0.85 x + 0.15768)^1.3 - 0.01 for x >= 0.2, else 1.1223 x
cmsToneCurve* paraCurve(unsigned iccType) {
  static const double params[5][7] = {{1.3},
                                      {1.2, 1.05, -0.05},
                                      {1.1, 1.1, -0.08, -0.02},
                                      {1.4, 0.9, 0.1, 0.978, 0.1},
                                      {1.3, 0.85, 0.15768, 1.1223, 0.2, -0.01, 0.0}};
  iccType %= 5;
  return cmsBuildParametricToneCurve(nullptr, int(iccType) + 1, params[iccType]);
}

// A stage of `n` curves, channel c of type (first + c) mod 5.
cmsStage* curveStage(unsigned n, unsigned first) {
  std::vector<cmsToneCurve*> curves(n);
  for (unsigned c = 0; c < n; ++c) curves[c] = paraCurve(first + c);
  cmsStage* s = cmsStageAllocToneCurves(nullptr, n, curves.data());
  for (cmsToneCurve* c : curves) cmsFreeToneCurve(c);
  return s;
}

// Diagonal above 1 and negative off-diagonals (row sums 1): its inverse is
// positive, so most of the unit cube lies in front of the matrix.
const double kMatrix[9] = {1.08, -0.05, -0.03, -0.04, 1.07, -0.03, -0.02, -0.06, 1.08};
const double kOffset[3] = {0.004, -0.003, 0.002};

// A smooth grid of moderate slope (under half a code per input code), every
// output depending on every input.
double gridValue(const std::vector<double>& x, unsigned k) {
  double s = 0.3 * k;
  for (size_t d = 0; d < x.size(); ++d) s += (0.6 + 0.25 * ((k + d) % 3)) * x[d];
  return 0.5 + 0.3 * std::sin(s);
}

cmsStage* clutStage(const std::vector<unsigned>& grid, unsigned nOut) {
  const unsigned nIn = unsigned(grid.size());
  size_t points = 1;
  for (unsigned g : grid) points *= g;
  std::vector<uint16_t> table(points * nOut);
  std::vector<double> x(nIn);
  for (size_t p = 0; p < points; ++p) {
    size_t rest = p;
    for (unsigned d = nIn; d-- > 0;) {  // last input fastest
      x[d] = double(rest % grid[d]) / (grid[d] - 1);
      rest /= grid[d];
    }
    for (unsigned k = 0; k < nOut; ++k)
      table[p * nOut + k] = uint16_t(std::lround(gridValue(x, k) * 65535));
  }
  std::vector<cmsUInt32Number> points32(grid.begin(), grid.end());
  return cmsStageAllocCLut16bitGranular(nullptr, points32.data(), nIn, nOut, table.data());
}

struct Shape {
  const char* name;
  bool aToB;  // lutAtoB (device to PCS) or lutBtoA (PCS to device)
  cmsColorSpaceSignature space;
  unsigned deviceChannels;
  bool labPcs;
  std::vector<unsigned> grid;  // points per CLUT input
  bool eightBit;               // 1-byte CLUT entries
  bool fiveStage;              // with M curves and the matrix
};

// The table as a Little CMS pipeline, in the order the tag applies it.
cmsPipeline* pipelineFor(const Shape& s) {
  const unsigned nIn = s.aToB ? s.deviceChannels : 3, nOut = s.aToB ? 3 : s.deviceChannels;
  cmsPipeline* p = cmsPipelineAlloc(nullptr, nIn, nOut);
  auto add = [&](cmsStage* st) { cmsPipelineInsertStage(p, cmsAT_END, st); };
  if (s.aToB) {
    add(curveStage(nIn, 0));  // A
    add(clutStage(s.grid, nOut));
    if (s.fiveStage) {
      add(curveStage(3, 2));  // M
      add(cmsStageAllocMatrix(nullptr, 3, 3, kMatrix, kOffset));
    }
    add(curveStage(3, 4));  // B
  } else {
    add(curveStage(3, 1));  // B
    if (s.fiveStage) {
      add(cmsStageAllocMatrix(nullptr, 3, 3, kMatrix, kOffset));
      add(curveStage(3, 3));  // M
    }
    add(clutStage(s.grid, nOut));
    add(curveStage(nOut, 0));  // A
  }
  if (s.eightBit) cmsPipelineSetSaveAs8bitsFlag(p, TRUE);
  return p;
}

// A version 4.3 output profile holding the table as A2B0 or B2A0.
std::vector<uint8_t> writeProfile(const Shape& s) {
  cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(h, 4.3);
  cmsSetDeviceClass(h, cmsSigOutputClass);
  cmsSetColorSpace(h, s.space);
  cmsSetPCS(h, s.labPcs ? cmsSigLabData : cmsSigXYZData);
  cmsPipeline* p = pipelineFor(s);
  cmsWriteTag(h, s.aToB ? cmsSigAToB0Tag : cmsSigBToA0Tag, p);
  cmsPipelineFree(p);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(h, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(h, bytes.data(), &size);
  cmsCloseProfile(h);
  return bytes;
}

// The 16-bit input whose curve value is nearest to `target` (0..1), when
// within half a code of it at the curve's slope; -1 otherwise.
int inputFor(const cmsToneCurve* curve, double target) {
  int lo = 0, hi = 65535;
  while (lo < hi) {  // first input reaching the target (the curves rise)
    const int mid = (lo + hi) / 2;
    if (cmsEvalToneCurveFloat(curve, cmsFloat32Number(mid / 65535.0)) < target)
      lo = mid + 1;
    else
      hi = mid;
  }
  int best = lo;
  auto miss = [&](int v) {
    return std::fabs(cmsEvalToneCurveFloat(curve, cmsFloat32Number(v / 65535.0)) - target);
  };
  if (lo > 0 && miss(lo - 1) < miss(lo)) best = lo - 1;
  const double slope = std::fabs(
      cmsEvalToneCurveFloat(curve, cmsFloat32Number(std::min(1.0, (best + 1) / 65535.0))) -
      cmsEvalToneCurveFloat(curve, cmsFloat32Number(best / 65535.0)));
  return miss(best) <= 0.5 * slope + 0.5 / 65535.0 ? best : -1;
}

// x in 0..1 with curve(x) = target (bisection), or -1 when out of reach.
double continuousInputFor(const cmsToneCurve* curve, double target) {
  if (target < cmsEvalToneCurveFloat(curve, 0.0f) - 1e-6 ||
      target > cmsEvalToneCurveFloat(curve, 1.0f) + 1e-6)
    return -1;
  double lo = 0, hi = 1;
  for (int i = 0; i < 60; ++i) {
    const double mid = 0.5 * (lo + hi);
    (cmsEvalToneCurveFloat(curve, cmsFloat32Number(mid)) < target ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// Inputs that the steps in front of the CLUT bring onto its nodes; nodes
// that cannot be reached (in front of a matrix) are left out.
std::vector<uint16_t> nodeInputs(const Shape& s, size_t* nodes) {
  const unsigned nIn = unsigned(s.grid.size());
  std::vector<cmsToneCurve*> first(nIn), m(3);
  for (unsigned c = 0; c < nIn; ++c) first[c] = paraCurve((s.aToB ? 0 : 1) + c);
  for (unsigned c = 0; c < 3; ++c) m[c] = paraCurve(3 + c);
  double inverse[9];  // by the adjugate
  {
    const double* a = kMatrix;
    const double det = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
                       a[2] * (a[3] * a[7] - a[4] * a[6]);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
        inverse[3 * r + c] =
            (a[3 * r1 + c1] * a[3 * r2 + c2] - a[3 * r1 + c2] * a[3 * r2 + c1]) / det;
      }
  }
  std::vector<uint16_t> in;
  *nodes = 0;
  std::vector<unsigned> idx(nIn, 0);
  for (bool more = true; more;) {
    ++*nodes;
    double t[16];
    for (unsigned d = 0; d < nIn; ++d) t[d] = double(idx[d]) / (s.grid[d] - 1);
    bool reachable = true;
    if (!s.aToB && s.fiveStage) {  // through M and the matrix, backwards
      double y[3];
      for (unsigned c = 0; c < 3; ++c) {
        const double beforeM = continuousInputFor(m[c], t[c]);
        reachable = reachable && beforeM >= 0;
        y[c] = beforeM - kOffset[c];
      }
      for (unsigned r = 0; r < 3; ++r) {
        t[r] = inverse[3 * r] * y[0] + inverse[3 * r + 1] * y[1] + inverse[3 * r + 2] * y[2];
        reachable = reachable && t[r] >= 0 && t[r] <= 1;
      }
    }
    uint16_t px[16];
    for (unsigned d = 0; d < nIn && reachable; ++d) {
      const int v = inputFor(first[d], t[d]);
      reachable = v >= 0;
      px[d] = uint16_t(v < 0 ? 0 : v);
    }
    if (reachable) in.insert(in.end(), px, px + nIn);
    unsigned d = 0;
    while (d < nIn && ++idx[d] == s.grid[d]) idx[d++] = 0;
    more = d < nIn;
  }
  for (cmsToneCurve* c : first) cmsFreeToneCurve(c);
  for (cmsToneCurve* c : m) cmsFreeToneCurve(c);
  return in;
}

const Shape kShapes[] = {
    {"mAB CMYK->Lab curves CLUT curves 16 bit",
     true,
     cmsSigCmykData,
     4,
     true,
     {9, 7, 5, 11},
     false,
     false},
    {"mAB CMYK->Lab five stages 16 bit", true, cmsSigCmykData, 4, true, {5, 9, 7, 6}, false, true},
    {"mAB CMYK->XYZ five stages 8 bit", true, cmsSigCmykData, 4, false, {7, 5, 9, 5}, true, true},
    {"mAB RGB->XYZ curves CLUT curves 8 bit",
     true,
     cmsSigRgbData,
     3,
     false,
     {17, 9, 13},
     true,
     false},
    {"mAB RGB->XYZ five stages 16 bit", true, cmsSigRgbData, 3, false, {9, 17, 12}, false, true},
    {"mAB RGB->Lab five stages 16 bit", true, cmsSigRgbData, 3, true, {33, 5, 9}, false, true},
    {"mBA Lab->CMYK curves CLUT curves 16 bit",
     false,
     cmsSigCmykData,
     4,
     true,
     {17, 9, 13},
     false,
     false},
    {"mBA Lab->CMYK five stages 16 bit", false, cmsSigCmykData, 4, true, {9, 17, 11}, false, true},
    {"mBA Lab->RGB five stages 8 bit", false, cmsSigRgbData, 3, true, {11, 9, 17}, true, true},
    {"mBA XYZ->RGB curves CLUT curves 8 bit",
     false,
     cmsSigRgbData,
     3,
     false,
     {9, 13, 17},
     true,
     false},
    {"mBA XYZ->CMYK five stages 16 bit", false, cmsSigCmykData, 4, false, {13, 9, 17}, false, true},
};

class LutAtoBAgainstLcms : public ::testing::TestWithParam<Shape> {};

TEST_P(LutAtoBAgainstLcms, AgreesAtTheClutNodes) {
  const Shape& s = GetParam();
  const std::vector<uint8_t> bytes = writeProfile(s);
  ASSERT_FALSE(bytes.empty());
  clearLog();
  csICCProfile ours;
  ASSERT_EQ(ours.setProfile(bytes.data(), bytes.size()), 0) << logAsText();
  const icSig sig = s.aToB ? makeSig("A2B0") : makeSig("B2A0");
  const auto* tag = dynamic_cast<const csICCmABTag*>(ours.tagTable().findTag(sig));
  ASSERT_NE(tag, nullptr) << "Little CMS wrote a version 4 table";
  ASSERT_TRUE(tag->isValid()) << logAsText();
  EXPECT_EQ(tag->isAToB(), s.aToB);
  EXPECT_EQ(tag->bytesPerEntry(), s.eightBit ? 1u : 2u);
  EXPECT_EQ(tag->has(csICCmABTag::MATRIX), s.fiveStage);
  EXPECT_EQ(tag->has(csICCmABTag::M_CURVES), s.fiveStage);
  for (unsigned d = 0; d < s.grid.size(); ++d)
    EXPECT_EQ(tag->numGridPoints(d), int32_t(s.grid[d])) << d;
  EXPECT_EQ(countAtLeast(LOG_WARNING), 0u) << logAsText();

  size_t nodes = 0;
  const std::vector<uint16_t> in = nodeInputs(s, &nodes);
  const size_t compared = in.size() / s.grid.size();
  // In front of a matrix some nodes are out of reach; never most of them.
  EXPECT_GE(compared * 2, nodes);
  LcmsProfile device(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
  ASSERT_NE(device.h, nullptr);
  // Intent 1: the converter falls back to table 0, as Little CMS does.
  const Comparison c = compareWithLcms(ours, device.h, s.aToB ? 0 : 1, INTENT_RELATIVE_COLORIMETRIC,
                                       s.labPcs ? Pcs::Lab4 : Pcs::XYZ, in);
  reportComparison(std::string(s.name) + " (" + std::to_string(compared) + "/" +
                       std::to_string(nodes) + " nodes)",
                   c, 2);
}

INSTANTIATE_TEST_SUITE_P(Shapes, LutAtoBAgainstLcms, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           std::string n;
                           for (const char* p = info.param.name; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

}  // namespace
