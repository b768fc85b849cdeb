// Every packaged display and gray profile, and the packaged table profiles
// with an XYZ connection space, through our converter and through Little CMS
// 2, 16-bit in and out, both directions.
//
// Matrix/TRC profiles: device to XYZ within 2 codes; XYZ to device within 32,
// because the way back inverts tone curves: where a curve is steep near
// black, one XYZ code spans many device codes. Gray profiles: the same
// figures for device to PCS (Y or L*) and back.
//
// Where a tone curve is flat or nearly so (Cineon's knee, the negative range
// of esRGB), device values far apart give the same light, and the inverse is
// ill-conditioned: we take the first value of a flat run, Little CMS its last,
// or next to the run a value its sampled inverse curve interpolates into it.
// Two answers count as agreeing when their light (the curve's 16-bit output)
// differs by no more than one code of the 16-bit PCS input can move it: both
// are then the inverse of the same input.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "LcmsOracle.h"
#include "LogProbe.h"
#include "ProfileBytes.h"
#include "SystemProfiles.h"
#include "csICCLog.h"
#include "csICCProfile.h"
#include "csICCProfileConverter.h"
#include "csICCToneCurve.h"
#include "csICCXYZTag.h"
#include "csMatrix3.h"

namespace {

using namespace testsupport;

struct Packaged {
  std::string path, name;
  Bytes bytes;
  std::unique_ptr<csICCProfile> ours;
  icSig cls = 0, space = 0, pcs = 0;
};

std::vector<Packaged> packagedProfiles() {
  std::vector<Packaged> all;
  for (const std::string& path : allSystemProfiles()) {
    Packaged p;
    p.path = path;
    p.name = path.substr(std::string("/usr/share/color/icc/").size());
    p.bytes = readFile(path);
    p.ours.reset(new csICCProfile);
    if (p.ours->setProfile(p.bytes.data(), p.bytes.size()) != 0) continue;
    p.cls = p.ours->header().deviceClass();
    p.space = p.ours->header().colorSpace();
    p.pcs = p.ours->header().pcs();
    all.push_back(std::move(p));
  }
  clearLog();
  return all;
}

Comparison compare(Packaged& p, int dir, Pcs pcs, const std::vector<uint16_t>& in,
                   const SameOutput& same = nullptr) {
  LcmsProfile device(cmsOpenProfileFromMem(p.bytes.data(), cmsUInt32Number(p.bytes.size())));
  return compareWithLcms(*p.ours, device.h, dir, INTENT_RELATIVE_COLORIMETRIC, pcs, in, same);
}

// Device values of a channel whose light differs by at most `tolerance`
// codes of its tone curve's 16-bit output.
SameOutput sameLight(Packaged& p, const std::vector<icSig>& curves, int tolerance) {
  auto tables = std::make_shared<std::vector<std::vector<uint16_t>>>();
  for (icSig sig : curves) {
    csICCToneCurve curve;
    tables->emplace_back(65536);
    if (!curve.borrow(p.ours->tagTable().findTag(sig)) ||
        curve.tabulate(tables->back().data(), nullptr) != 0)
      ADD_FAILURE() << SigText(sig).text << " is no usable curve";
  }
  return [tables, tolerance](unsigned ch, uint16_t a, uint16_t b) {
    return ch < tables->size() &&
           std::abs(int((*tables)[ch][a]) - int((*tables)[ch][b])) <= tolerance;
  };
}

// How far one code of an XYZ16 input moves the light of a channel: 65535 /
// 32768 times the largest row sum of magnitudes of the inverse colorant
// matrix, rounded up.
int lightPerXyzCode(Packaged& p) {
  csMatrix3 forward, inverse;
  const icSig colorants[3] = {makeSig("rXYZ"), makeSig("gXYZ"), makeSig("bXYZ")};
  for (unsigned k = 0; k < 3; ++k) {
    auto* tag = dynamic_cast<csICCXYZTag*>(p.ours->tagTable().findTag(colorants[k]));
    if (!tag) return 0;
    tag->getXYZ(forward.column(k), 0);
  }
  if (invert(forward, inverse) != 0) return 0;
  double most = 0;
  for (unsigned r = 0; r < 3; ++r) {
    double sum = 0;
    for (unsigned c = 0; c < 3; ++c) sum += std::fabs(inverse.element(r, c));
    most = std::max(most, sum);
  }
  return int(std::ceil(most * 65535.0 / 32768.0));
}

// Neutral PCS values from black to white (and a little beyond white for
// XYZ): L* with a* = b* = 0, or XYZ of the D50 white scaled by Y.
std::vector<uint16_t> neutralPcs(bool lab, unsigned steps) {
  std::vector<uint16_t> v;
  for (unsigned i = 0; i < steps; ++i) {
    const double t = double(i) / (steps - 1);
    if (lab) {
      v.insert(v.end(), {uint16_t(std::lround(t * 65535)), 32896, 32896});
    } else {
      const double y = 1.02 * t;
      v.insert(v.end(), {uint16_t(std::lround(y * 31595)), uint16_t(std::lround(y * 32768)),
                         uint16_t(std::lround(y * 27030.5))});
    }
  }
  return v;
}

std::vector<uint16_t> ramp(unsigned steps) {
  std::vector<uint16_t> v;
  for (unsigned i = 0; i < steps; ++i) v.push_back(uint16_t((i * 65535u) / (steps - 1)));
  return v;
}

const icSig RGB = makeSig("RGB "), GRAY = makeSig("GRAY"), XYZ = makeSig("XYZ "),
            LAB = makeSig("Lab ");

TEST(DisplayProfilesAgainstLcms, EveryMatrixTrcProfile) {
  int compared = 0, parametric = 0;
  for (Packaged& p : packagedProfiles()) {
    if (p.space != RGB || p.pcs != XYZ || p.ours->tagTable().hasTag(makeSig("A2B0"))) continue;
    SCOPED_TRACE(p.name);
    csICCProfileConverter probe(p.ours.get(), 0, 0, 0);
    ASSERT_EQ(probe.prepare(), 0) << logAsText();
    ASSERT_TRUE(probe.usesMatrixTRC());
    const csICCTag* red = p.ours->tagTable().findTag(makeSig("rTRC"));
    parametric += red && red->size() >= 4 && red->typeSignature() == makeSig("para");
    ++compared;
    reportComparison(p.name + " A2B", compare(p, 0, Pcs::XYZ, gridInputs(3, 17)), 2);
    reportComparison(p.name + " B2A",
                     compare(p, 1, Pcs::XYZ, gridInputs(3, 17),
                             sameLight(p, {makeSig("rTRC"), makeSig("gTRC"), makeSig("bTRC")},
                                       lightPerXyzCode(p))),
                     32);
  }
  EXPECT_GE(compared, 30) << "colord-data, libgs-common and icc-profiles-free are installed";
  EXPECT_GE(parametric, 20);
}

TEST(DisplayProfilesAgainstLcms, EveryGrayProfile) {
  int compared = 0;
  bool labSeen = false;
  for (Packaged& p : packagedProfiles()) {
    if (p.space != GRAY) continue;
    SCOPED_TRACE(p.name);
    const bool lab = p.pcs == LAB;
    labSeen = labSeen || lab;
    csICCProfileConverter probe(p.ours.get(), 0, 0, 0);
    ASSERT_EQ(probe.prepare(), 0) << logAsText();
    ASSERT_TRUE(probe.usesGrayTRC());
    EXPECT_EQ(probe.numInputChannels(), 1);
    EXPECT_EQ(probe.numOutputChannels(), 3);
    ++compared;
    const Pcs pcs = lab ? Pcs::Lab4 : Pcs::XYZ;
    reportComparison(p.name + " A2B", compare(p, 0, pcs, ramp(4097)), 2);
    reportComparison(
        p.name + " B2A",
        compare(p, 1, pcs, neutralPcs(lab, 4097), sameLight(p, {makeSig("kTRC")}, lab ? 1 : 2)),
        32);
  }
  EXPECT_GE(compared, 5);
  EXPECT_TRUE(labSeen) << "Gray-CIE_L.icc (icc-profiles-free) has a Lab PCS";
}

// Ghostscript's version 4 CMYK profiles hold lut16 tables with an XYZ PCS.
// Compared through the C = 0 slice of A2B (where Little CMS's blend along C is
// exact), through B2A at the nodes of its CLUT (five points per input:
// between them Little CMS's transform interpolates output tables trilinearly),
// and through the B2A table on a 17^3 grid against Little CMS evaluating the
// table itself (tetrahedrally, as we do). That table's matrix (XYZ inputs
// scaled by about 2) is summed and truncated as the lut16 path defines it,
// where Little CMS rounds: one code of the grid's input, up to two more of
// its output where the table is steep.
TEST(DisplayProfilesAgainstLcms, TableProfilesWithXyzPcs) {
  int compared = 0;
  for (Packaged& p : packagedProfiles()) {
    if (p.pcs != XYZ || p.space != makeSig("CMYK")) continue;
    SCOPED_TRACE(p.name);
    ++compared;
    std::vector<uint16_t> slice;
    const std::vector<uint16_t> cmy = gridInputs(3, 17);
    for (size_t i = 0; i < cmy.size(); i += 3)
      slice.insert(slice.end(), {0, cmy[i], cmy[i + 1], cmy[i + 2]});
    reportComparison(p.name + " A2B, C = 0", compare(p, 0, Pcs::XYZ, slice), 2);
    reportComparison(p.name + " B2A, CLUT nodes", compare(p, 1, Pcs::XYZ, gridInputs(3, 5)), 2);
    LcmsProfile device(cmsOpenProfileFromMem(p.bytes.data(), cmsUInt32Number(p.bytes.size())));
    reportComparison(p.name + " B2A table, XYZ grid 17^3",
                     compareWithLcmsTable(*p.ours, device.h, 0, gridInputs(3, 17)), 4);
  }
  EXPECT_GE(compared, 2) << "ps_cmyk.icc and gray_to_k.icc (libgs-common)";
}

}  // namespace
