// Profiles written by gamutry-mkprofile, checked from the outside: the engine
// reads them back and finds them valid, Little CMS evaluates their tables
// against the model (A2B at the grid nodes, ink limit of B2A, B2A then A2B
// round trips), and ArgyllCMS's iccdump reads every tag without complaint.

#include <gtest/gtest.h>
#include <lcms2.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Options.h"
#include "ProfileTables.h"
#include "ProfileWriter.h"
#include "csICCLog.h"
#include "csICCProfile.h"
#include "csICCProfileConverter.h"
#include "csICCmftTag.h"
#include "csICCtextTag.h"

using namespace mkprofile;

namespace {

const std::string kDir = std::string(GAMUTRY_TEST_DATA_DIR) + "/mkprofile";

// Runs a command; returns its exit status (-1 when it did not exit) and
// its standard output and error.
int run(const std::string& command, std::string& output) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  output.clear();
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void expectIccdumpReads(const std::string& path) {
  std::string out;
  EXPECT_EQ(run("iccdump -v 3 '" + path + "'", out), 0) << out.substr(0, 2000);
  EXPECT_EQ(out.find("Error"), std::string::npos) << out.substr(0, 2000);
  EXPECT_EQ(out.find("Warning"), std::string::npos) << out.substr(0, 2000);
}

bool loadWithEngine(const std::string& path, csICCProfile& profile) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  const bool ok = profile.setProfile(f) == 0;
  std::fclose(f);
  return ok;
}

struct Variant {
  const char* name;
  std::vector<std::string> args;
};

// Test names and messages show the variant by name, not its bytes.
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

// Profiles of every kind the tool makes; small grids keep the suite quick,
// the first one uses the tool's defaults.
const std::vector<Variant>& variants() {
  static const std::vector<Variant> v = {
      {"cmyk-default", {"--desc", "Default press", "--medium", "Coated"}},
      {"cmyk-lut8",
       {"--lut", "8", "--a2b-grid", "9", "--ink-limit", "320,280,260", "--black-start", "0,50,100",
        "--dot-gain", "10,14,18,22", "--model", "M", "--manufacturer", "Maker", "--ink", "Process",
        "--notes", "Notes"}},
      {"cmy", {"--space", "cmy", "--a2b-grid", "17", "--ink-limit", "220"}},
      {"rgb", {"--space", "rgb", "--ink-limit", "250", "--dot-gain", "8,10,12"}},
      {"rgb-display",
       {"--space", "rgb", "--class", "display", "--a2b", "0", "--b2a", "0", "--dot-gain", "25",
        "--surface", "0.2", "--paper", "100,0,0"}},
      {"cmyk-duplicates",
       {"--a2b", "0,1=0,2=0", "--b2a", "0,1,2=1", "--a2b-grid", "9", "--b2a-grid", "17",
        "--ink-limit", "300,280,260"}},
  };
  return v;
}

struct Generated {
  std::string path;
  Options options;
};

// Writes each variant once: CTest runs every test case in a process of its
// own, so a profile that is newer than this test program (and with it the
// model and the writer) is taken as it is. A new profile is written under a
// temporary name and renamed, so parallel test processes never read half a
// file.
const Generated& generated(const Variant& v) {
  static std::map<std::string, Generated> done;
  auto it = done.find(v.name);
  if (it != done.end()) return it->second;
  ::mkdir(kDir.c_str(), 0755);
  Generated g;
  g.path = kDir + "/" + v.name + ".icc";
  std::vector<std::string> args = v.args;
  args.push_back("-o");
  args.push_back(g.path + ".tmp" + std::to_string(::getpid()));
  std::string error;
  EXPECT_EQ(parseOptions(args, g.options, error), ParseResult::Run) << error;
  struct stat profile, program;
  const bool current = ::stat(g.path.c_str(), &profile) == 0 &&
                       ::stat("/proc/self/exe", &program) == 0 &&
                       profile.st_mtime > program.st_mtime;
  if (!current) {
    EXPECT_EQ(writeProfile(g.options, error), 0) << error;
    EXPECT_EQ(std::rename(g.options.output.c_str(), g.path.c_str()), 0);
  }
  g.options.output = g.path;
  return done.emplace(v.name, g).first->second;
}

// Calls fn(device values 0..1) for every node of a device grid.
template <typename Fn>
void forEachDeviceNode(int channels, int g, Fn fn) {
  int idx[4] = {0, 0, 0, 0};
  for (;;) {
    double d[4];
    for (int c = 0; c < channels; ++c) d[c] = double(idx[c]) / (g - 1);
    fn(d);
    int c = channels - 1;
    while (c >= 0 && ++idx[c] == g) idx[c--] = 0;
    if (c < 0) return;
  }
}

class WrittenProfile : public ::testing::TestWithParam<Variant> {
 protected:
  void SetUp() override {
    clearLog();
    gen_ = &generated(GetParam());
    const Options& o = gen_->options;
    model_.reset(new PrinterModel(o.space, o.conditions));
    profile_ = cmsOpenProfileFromFile(gen_->path.c_str(), "r");
    ASSERT_NE(profile_, nullptr) << gen_->path;
    lab_ = cmsCreateLab2Profile(nullptr);
  }
  void TearDown() override {
    if (profile_) cmsCloseProfile(profile_);
    if (lab_) cmsCloseProfile(lab_);
  }

  cmsUInt32Number deviceFormat() const {
    switch (gen_->options.space) {
      case DeviceSpace::CMYK:
        return TYPE_CMYK_16;
      case DeviceSpace::CMY:
        return TYPE_CMY_16;
      case DeviceSpace::RGB:
        return TYPE_RGB_16;
      case DeviceSpace::GRAY:
        return TYPE_GRAY_16;
    }
    return 0;
  }
  int channels() const { return model_->channels(); }
  bool rgb() const { return gen_->options.space == DeviceSpace::RGB; }

  // Transforms that evaluate the profile's own tables, unoptimised.
  cmsHTRANSFORM toLab(int intent) {
    return cmsCreateTransform(profile_, deviceFormat(), lab_, TYPE_Lab_DBL, intent,
                              cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  }
  cmsHTRANSFORM toDevice(int intent) {
    return cmsCreateTransform(lab_, TYPE_Lab_DBL, profile_, deviceFormat(), intent,
                              cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  }

  // The intent whose numbers table `intent` holds (itself, or the source
  // of a copy).
  static int source(const TableChoice* tables, int intent) {
    return tables[intent].copyOf >= 0 ? tables[intent].copyOf : intent;
  }

  static bool sameBytes(const csICCTagTable& t, icSig a, icSig b) {
    const csICCTag* x = t.findTag(a);
    const csICCTag* y = t.findTag(b);
    return x && y && x->size() == y->size() && std::memcmp(x->data(), y->data(), x->size()) == 0;
  }

  double inkOf(const uint16_t* device) const {
    double s = 0;
    for (int c = 0; c < channels(); ++c) s += rgb() ? 65535 - device[c] : device[c];
    return s / 655.35;
  }

  const Generated* gen_ = nullptr;
  std::unique_ptr<PrinterModel> model_;
  cmsHPROFILE profile_ = nullptr;
  cmsHPROFILE lab_ = nullptr;
};

TEST_P(WrittenProfile, EngineReadsItBackValidWithTheRequestedTags) {
  const Options& o = gen_->options;
  csICCProfile p;
  ASSERT_TRUE(loadWithEngine(gen_->path, p));
  EXPECT_TRUE(p.isValid());
  EXPECT_EQ(p.header().deviceClass(), o.display ? makeSig("mntr") : makeSig("prtr"));
  EXPECT_EQ(p.header().pcs(), makeSig("Lab "));
  EXPECT_EQ(p.numColorChannels(), channels());
  EXPECT_EQ(p.header().majorVersion(), 2);

  const csICCTagTable& t = p.tagTable();
  for (icSig sig : {makeSig("desc"), makeSig("cprt"), makeSig("wtpt")}) EXPECT_TRUE(t.hasTag(sig));
  const icSig a2b[3] = {makeSig("A2B0"), makeSig("A2B1"), makeSig("A2B2")};
  const icSig b2a[3] = {makeSig("B2A0"), makeSig("B2A1"), makeSig("B2A2")};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t.hasTag(a2b[i]), o.a2b[i].write) << "A2B" << i;
    EXPECT_EQ(t.hasTag(b2a[i]), o.b2a[i].write) << "B2A" << i;
    if (o.a2b[i].write) {
      const auto* lut = dynamic_cast<const csICCmftTag*>(t.findTag(a2b[i]));
      ASSERT_NE(lut, nullptr);
      EXPECT_EQ(lut->typeSignature(), o.lut8 ? makeSig("mft1") : makeSig("mft2"));
      EXPECT_EQ(int(lut->numInputChannels()), channels());
      EXPECT_EQ(lut->numOutputChannels(), 3u);
      EXPECT_EQ(lut->numGridPoints(0), o.a2bGrid);
    }
    if (o.b2a[i].write) {
      const auto* lut = dynamic_cast<const csICCmftTag*>(t.findTag(b2a[i]));
      ASSERT_NE(lut, nullptr);
      EXPECT_EQ(lut->numInputChannels(), 3u);
      EXPECT_EQ(int(lut->numOutputChannels()), channels());
      EXPECT_EQ(lut->numGridPoints(2), o.b2aGrid);
    }
  }
  // Copies are byte-identical. A2B tables hold the same numbers exactly when
  // their intents map the PCS alike (perceptual and saturation both scale
  // the black point); B2A tables of their own always differ.
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) {
      if (o.a2b[i].write && o.a2b[j].write) {
        const bool alike = intentSettings(o, source(o.a2b, i)).blackPointScaling ==
                           intentSettings(o, source(o.a2b, j)).blackPointScaling;
        EXPECT_EQ(sameBytes(t, a2b[i], a2b[j]), alike) << "A2B" << i << " A2B" << j;
      }
      if (o.b2a[i].write && o.b2a[j].write) {
        const bool copies = source(o.b2a, i) == source(o.b2a, j);
        EXPECT_EQ(sameBytes(t, b2a[i], b2a[j]), copies) << "B2A" << i << " B2A" << j;
      }
    }
  EXPECT_EQ(t.hasTag(makeSig("gamt")), o.gamt);
  EXPECT_EQ(t.hasTag(makeSig("dmdd")), o.hasModel);
  EXPECT_EQ(t.hasTag(makeSig("dmnd")), o.hasManufacturer);
  EXPECT_EQ(t.hasTag(makeSig("Dmed")), o.hasMedium);
  EXPECT_EQ(t.hasTag(makeSig("Dink")), o.hasInk);
  EXPECT_EQ(t.hasTag(makeSig("Dnot")), o.hasNotes);
  if (o.hasMedium) {
    const auto* medium = dynamic_cast<const csICCtextTag*>(t.findTag(makeSig("Dmed")));
    ASSERT_NE(medium, nullptr);
    EXPECT_STREQ(medium->text(), o.medium.c_str());
  }
}

TEST_P(WrittenProfile, LittleCmsReadsTheHeaderAndTexts) {
  const Options& o = gen_->options;
  EXPECT_EQ(cmsGetDeviceClass(profile_), o.display ? cmsSigDisplayClass : cmsSigOutputClass);
  EXPECT_EQ(cmsGetPCS(profile_), cmsSigLabData);
  const cmsColorSpaceSignature space = o.space == DeviceSpace::CMYK  ? cmsSigCmykData
                                       : o.space == DeviceSpace::CMY ? cmsSigCmyData
                                                                     : cmsSigRgbData;
  EXPECT_EQ(cmsGetColorSpace(profile_), space);
  char text[256];
  ASSERT_GT(cmsGetProfileInfoASCII(profile_, cmsInfoDescription, "en", "US", text, sizeof text),
            0u);
  EXPECT_EQ(std::string(text), o.description);
  // The media white point is the paper.
  const auto* wtpt = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile_, cmsSigMediaWhitePointTag));
  ASSERT_NE(wtpt, nullptr);
  const XYZ paper = model_->paperXYZ();
  EXPECT_NEAR(wtpt->Y, paper.Y / 100.0, 1e-4);
  EXPECT_NEAR(wtpt->X, paper.X / 100.0, 1e-4);
}

// A2B at every grid node agrees with the model (lut8: within its 8-bit
// quantisation of Lab, half a code in L*, a* and b*).
TEST_P(WrittenProfile, A2BAgreesWithTheModelAtTheGridNodes) {
  const Options& o = gen_->options;
  const double tolerance = o.lut8 ? 0.75 : 0.5;
  const int g = o.a2bGrid;
  size_t nodes = 1;
  for (int d = 0; d < channels(); ++d) nodes *= size_t(g);
  for (int intent = 0; intent < 3; ++intent) {
    if (!o.a2b[intent].write) continue;
    const Separator sep(*model_, intentSettings(o, source(o.a2b, intent)));
    cmsHTRANSFORM xf = toLab(intent);
    ASSERT_NE(xf, nullptr);
    std::vector<uint16_t> device(nodes * channels());
    int idx[4] = {0, 0, 0, 0};
    for (size_t n = 0; n < nodes; ++n) {
      for (int d = 0; d < channels(); ++d)
        device[n * channels() + d] = uint16_t(std::floor(idx[d] * 65535.0 / (g - 1) + 0.5));
      for (int d = channels() - 1; d >= 0; --d) {
        if (++idx[d] < g) break;
        idx[d] = 0;
      }
    }
    std::vector<cmsCIELab> lab(nodes);
    cmsDoTransform(xf, device.data(), lab.data(), cmsUInt32Number(nodes));
    cmsDeleteTransform(xf);
    double worst = 0;
    for (size_t n = 0; n < nodes; ++n) {
      double d[4];
      for (int c = 0; c < channels(); ++c) d[c] = device[n * channels() + c] / 65535.0;
      const Lab expect = sep.deviceToPcs(d);
      const Lab got{lab[n].L, lab[n].a, lab[n].b};
      worst = std::max(worst, deltaE(expect, got));
    }
    EXPECT_LT(worst, tolerance) << "A2B" << intent;
    std::printf("[ figures  ] %s A2B%d: %zu nodes, worst %.3f delta E against the model\n",
                GetParam().name, intent, nodes, worst);
  }
}

// The tone value increase that the analysis reads from a single-channel
// ramp through A2B1 (tone value from X for the first channel, Y for the
// second and fourth, Z for the third, normalised between paper and solid)
// is the dot gain the profile was made with. (The black point scaling of
// A2B0 is affine per XYZ component and keeps these ratios, so a profile
// without A2B1 is read through A2B0.)
TEST_P(WrittenProfile, ToneValueIncreaseAtHalfIsTheDotGain) {
  const Options& o = gen_->options;
  cmsHTRANSFORM xf = toLab(o.a2b[1].write ? 1 : 0);
  ASSERT_NE(xf, nullptr);
  const int component[4] = {0, 1, 2, 1};
  for (int k = 0; k < channels(); ++k) {
    double q[3];
    for (int step = 0; step < 3; ++step) {
      uint16_t device[4];
      for (int c = 0; c < channels(); ++c) device[c] = rgb() ? 65535 : 0;
      const uint16_t coverage = uint16_t(step * 65535 / 2 + (step == 1));  // 0, 32768, 65535
      device[k] = rgb() ? uint16_t(65535 - coverage) : coverage;
      cmsCIELab lab;
      cmsDoTransform(xf, device, &lab, 1);
      cmsCIEXYZ xyz;
      cmsLab2XYZ(nullptr, &xyz, &lab);
      q[step] = component[k] == 0 ? xyz.X : component[k] == 1 ? xyz.Y : xyz.Z;
    }
    const double tv = (q[1] - q[0]) / (q[2] - q[0]);
    const double nominal = 32768.0 / 65535.0;
    const double gain = o.conditions.dotGain[k] * 4 * nominal * (1 - nominal);
    EXPECT_NEAR(tv - nominal, gain, o.lut8 ? 0.01 : 0.002) << "channel " << k;
  }
  cmsDeleteTransform(xf);
}

// Evaluated by Little CMS at the Lab of every grid node, no B2A output
// exceeds its table's ink limit.
TEST_P(WrittenProfile, B2ANeverExceedsTheInkLimitAtAnyNode) {
  const Options& o = gen_->options;
  const int g = o.b2aGrid;
  const size_t nodes = size_t(g) * g * g;
  for (int intent = 0; intent < 3; ++intent) {
    if (!o.b2a[intent].write) continue;
    const double limit = o.inkLimit[source(o.b2a, intent)];
    cmsHTRANSFORM xf = toDevice(intent);
    ASSERT_NE(xf, nullptr);
    std::vector<cmsCIELab> lab(nodes);
    for (int i = 0; i < g; ++i)
      for (int j = 0; j < g; ++j)
        for (int k = 0; k < g; ++k) {
          const Lab n = pcsGridNode(i, j, k, g, o.lut8);
          lab[(size_t(i) * g + j) * g + k] = {n.L, n.a, n.b};
        }
    std::vector<uint16_t> device(nodes * channels());
    cmsDoTransform(xf, lab.data(), device.data(), cmsUInt32Number(nodes));
    cmsDeleteTransform(xf);
    double most = 0;
    for (size_t n = 0; n < nodes; ++n) most = std::max(most, inkOf(&device[n * channels()]));
    EXPECT_LE(most, limit) << "B2A" << intent;
  }
}

// Colours the device prints within the ink limit, separated by B2A and
// converted back by A2B of the same intent, all come back within 2 delta E
// with the tool's own tables (lut16, 33 B2A grid points), also next to the
// gamut surface, where a B2A grid cell holds out-of-gamut nodes too (before
// those nodes were fitted to the colours around them: up to 5.7). Ten times
// as many colours find one in 40000 at 2.5, in the RGB perceptual and
// saturation tables, where the fit of a node is a compromise. Coarser
// tables are held to 5: lut8 stores device values in 1/255 steps, which
// alone moves colours by about 1 delta E.
TEST_P(WrittenProfile, B2AThenA2BReturnsInGamutColours) {
  const Options& o = gen_->options;
  csICCProfile engineProfile;
  ASSERT_TRUE(loadWithEngine(gen_->path, engineProfile));
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0, 1);
  const int g = o.b2aGrid;
  for (int intent = 0; intent < 3; ++intent) {
    // Only pairs made for each other: both tables written with own data.
    if (!o.b2a[intent].write || !o.a2b[intent].write || o.a2b[intent].copyOf >= 0 ||
        o.b2a[intent].copyOf >= 0)
      continue;
    SCOPED_TRACE("intent " + std::to_string(intent));
    const Separator sep(*model_, intentSettings(o, intent));
    const double limit = o.inkLimit[intent] / 100.0;

    // Which B2A nodes reach their colour: the stored device values, through
    // the model, against the node's Lab (lut8 stores device values in
    // 1/255 steps, which alone moves colours by up to about 1 delta E).
    const icSig sig = makeSig(intent == 0 ? "B2A0" : intent == 1 ? "B2A1" : "B2A2");
    const auto* lut = dynamic_cast<const csICCmftTag*>(engineProfile.tagTable().findTag(sig));
    ASSERT_NE(lut, nullptr);
    std::vector<char> reachable(size_t(g) * g * g);
    for (int i = 0; i < g; ++i)
      for (int j = 0; j < g; ++j)
        for (int k = 0; k < g; ++k) {
          const uint16_t coords[3] = {uint16_t(i), uint16_t(j), uint16_t(k)};
          uint16_t v[4];
          lut->getGridPoint(coords, v);
          double d[4];
          for (int c = 0; c < channels(); ++c) d[c] = v[c] / 65535.0;
          const Lab node = pcsGridNode(i, j, k, g, o.lut8);
          reachable[(size_t(i) * g + j) * g + k] =
              deltaE(sep.deviceToPcs(d), node) < (o.lut8 ? 1.5 : 0.05);
        }
    auto cellReachable = [&](const cmsCIELab& lab) {
      const double pos[3] = {o.lut8 ? lab.L * 2.55 / 255.0 : lab.L * 652.8 / 65535.0,
                             o.lut8 ? (lab.a + 128.0) / 255.0 : (lab.a + 128.0) * 256.0 / 65535.0,
                             o.lut8 ? (lab.b + 128.0) / 255.0 : (lab.b + 128.0) * 256.0 / 65535.0};
      int lo[3];
      for (int d = 0; d < 3; ++d) lo[d] = std::clamp(int(pos[d] * (g - 1)), 0, g - 2);
      for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y)
          for (int z = 0; z < 2; ++z)
            if (!reachable[(size_t(lo[0] + x) * g + lo[1] + y) * g + lo[2] + z]) return false;
      return true;
    };

    std::vector<cmsCIELab> in;
    while (in.size() < 4000) {
      double d[4], ink[4], sum = 0;
      for (int c = 0; c < channels(); ++c) d[c] = u(rng);
      model_->deviceToInk(d, ink);
      for (int c = 0; c < channels(); ++c) sum += ink[c];
      if (sum > limit) continue;
      const Lab l = sep.deviceToPcs(d);
      in.push_back({l.L, l.a, l.b});
    }
    cmsHTRANSFORM sepXf = toDevice(intent);
    cmsHTRANSFORM backXf = toLab(intent);
    ASSERT_NE(sepXf, nullptr);
    ASSERT_NE(backXf, nullptr);
    std::vector<uint16_t> device(in.size() * channels());
    std::vector<cmsCIELab> out(in.size());
    cmsDoTransform(sepXf, in.data(), device.data(), cmsUInt32Number(in.size()));
    cmsDoTransform(backXf, device.data(), out.data(), cmsUInt32Number(in.size()));
    cmsDeleteTransform(sepXf);
    cmsDeleteTransform(backXf);
    std::vector<double> all;
    double worstInCell = 0;
    size_t inCell = 0;
    for (size_t n = 0; n < in.size(); ++n) {
      const double e = cmsDeltaE(&in[n], &out[n]);
      all.push_back(e);
      if (cellReachable(in[n])) {
        worstInCell = std::max(worstInCell, e);
        ++inCell;
      }
    }
    std::sort(all.begin(), all.end());
    const double median = all[all.size() / 2], p98 = all[all.size() * 98 / 100];
    // The tool's own tables (lut16, 33 B2A grid points) are held to 2 delta E;
    // lut8 (device values in 1/255 steps) and coarser grids are coarser.
    const bool full = !o.lut8 && g >= 33;
    EXPECT_GT(inCell, in.size() / 3);
    EXPECT_LT(all.back(), full ? 2.0 : 5.0) << "98 % " << p98;
    EXPECT_LT(worstInCell, full ? 2.0 : 5.0) << inCell << " colours in reachable cells";
    EXPECT_LT(median, 0.5);
    std::printf(
        "[ figures  ] %s intent %d: %zu in-gamut colours, median %.2f, 98%% %.2f, "
        "worst %.2f; %zu in reachable cells, worst %.2f\n",
        GetParam().name, intent, all.size(), median, p98, all.back(), inCell, worstInCell);
  }
}

// The fitting of B2A nodes to the colours around them assumes how each CMM
// interpolates the tables between their nodes: A2BLookup for A2B,
// tetrahedral (the engine) and trilinear (Little CMS) weights for B2A. At
// colours and device values between the nodes, both CMMs agree with it
// (compared as printed colours: a lookup rounded one code apart lands on a
// slightly different position). B2A is compared for relative colorimetry,
// which looks the table up as it is; for the other intents the CMMs adjust
// the PCS values first.
TEST_P(WrittenProfile, CmmsInterpolateTheTablesAsTheFittingAssumes) {
  const Options& o = gen_->options;
  const double tolerance = o.lut8 ? 0.1 : 0.02;  // A2B, delta E
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0, 1);
  csICCProfile p;
  ASSERT_TRUE(loadWithEngine(gen_->path, p));
  // One table in both CMMs: the Little CMS transform and the engine's
  // converter (relative colorimetry).
  struct Cmms {
    cmsHTRANSFORM lcms;
    std::unique_ptr<csICCProfileConverter> engine;
    ~Cmms() {
      if (lcms) cmsDeleteTransform(lcms);
    }
  };
  auto open = [&](int direction, int intent, Cmms& c) {
    c.lcms = direction == csICCProfileConverter::A2B ? toLab(intent) : toDevice(intent);
    c.engine.reset(
        new csICCProfileConverter(&p, direction, intent, csICCProfileConverter::RELATIVE));
    return c.lcms && c.engine->prepare() == 0;
  };
  for (int intent = 0; intent < 3; ++intent) {
    SCOPED_TRACE("intent " + std::to_string(intent));
    if (o.a2b[intent].write) {
      const Separator sep(*model_, intentSettings(o, source(o.a2b, intent)));
      const A2BLookup table(sep, o.a2bGrid, o.lut8);
      Cmms cmms;
      ASSERT_TRUE(open(csICCProfileConverter::A2B, intent, cmms));
      double worstLcms = 0, worstEngine = 0;
      for (int i = 0; i < 300; ++i) {
        uint16_t d16[4];
        double d[4], in[4], out[3];
        for (int c = 0; c < channels(); ++c) {
          d16[c] = uint16_t(u(rng) * 65535);
          d[c] = d16[c] / 65535.0;
          in[c] = d16[c];
        }
        cmsCIELab lab;
        cmsDoTransform(cmms.lcms, d16, &lab, 1);
        worstLcms = std::max(worstLcms, deltaE(table.lookup(d, true), {lab.L, lab.a, lab.b}));
        cmms.engine->convert(in, out, 1, channels(), 3);
        const Lab mine{out[0] / 655.35, out[1] / 257.0 - 128.0, out[2] / 257.0 - 128.0};
        worstEngine = std::max(worstEngine, deltaE(table.lookup(d, false), mine));
      }
      EXPECT_LT(worstLcms, tolerance) << "A2B" << intent;
      EXPECT_LT(worstEngine, tolerance) << "A2B" << intent;
    }
    if (intent == 1 && o.b2a[intent].write) {
      const auto* lut = dynamic_cast<const csICCmftTag*>(p.tagTable().findTag(makeSig("B2A1")));
      ASSERT_NE(lut, nullptr);
      const int g = o.b2aGrid;
      auto node = [&](int l, int a, int b, double* d) {
        const uint16_t coords[3] = {uint16_t(l), uint16_t(a), uint16_t(b)};
        uint16_t v[4];
        lut->getGridPoint(coords, v);
        for (int c = 0; c < channels(); ++c) d[c] = v[c] / 65535.0;
      };
      Cmms cmms;
      ASSERT_TRUE(open(csICCProfileConverter::B2A, intent, cmms));
      double worstLcms = 0, worstEngine = 0;
      for (int i = 0; i < 300; ++i) {
        // Whole legacy 16-bit Lab codes, as the tables' input sees them,
        // within what both CMMs' Lab input holds (a*, b* up to 127).
        const uint16_t code[3] = {uint16_t(u(rng) * 65280), uint16_t(u(rng) * 65280),
                                  uint16_t(u(rng) * 65280)};
        const Lab lab{code[0] / 652.8, code[1] / 256.0 - 128.0, code[2] / 256.0 - 128.0};
        double pos[3], frac[3];
        int lo[3];
        pcsGridPosition(lab, g, o.lut8, pos);
        for (int k = 0; k < 3; ++k) {
          lo[k] = std::min(int(pos[k]), g - 2);
          frac[k] = pos[k] - lo[k];
        }
        double tri[8], tet[4], tri8[4] = {0, 0, 0, 0}, tet4[4] = {0, 0, 0, 0};
        int corner[4];
        trilinearWeights(frac, tri);
        tetrahedralWeights(frac, corner, tet);
        for (int c = 0; c < 8; ++c) {
          double d[4];
          node(lo[0] + (c >> 2), lo[1] + (c >> 1 & 1), lo[2] + (c & 1), d);
          for (int k = 0; k < 4; ++k)
            if (corner[k] == c)
              for (int ch = 0; ch < channels(); ++ch) tet4[ch] += tet[k] * d[ch];
          for (int ch = 0; ch < channels(); ++ch) tri8[ch] += tri[c] * d[ch];
        }
        const cmsCIELab in{lab.L, lab.a, lab.b};
        uint16_t theirs[4], mine[4];
        cmsDoTransform(cmms.lcms, &in, theirs, 1);
        // The engine takes full-range 16-bit Lab.
        uint16_t full[3] = {uint16_t(std::min(65535.0, std::floor(lab.L * 655.35 + 0.5))),
                            uint16_t(std::floor((lab.a + 128.0) * 257.0 + 0.5)),
                            uint16_t(std::floor((lab.b + 128.0) * 257.0 + 0.5))};
        cmms.engine->convert(full, mine, 1, 3, channels());
        double dt[4], dm[4];
        for (int ch = 0; ch < channels(); ++ch) {
          dt[ch] = theirs[ch] / 65535.0;
          dm[ch] = mine[ch] / 65535.0;
        }
        worstLcms = std::max(worstLcms, deltaE(model_->deviceToLab(tri8), model_->deviceToLab(dt)));
        worstEngine =
            std::max(worstEngine, deltaE(model_->deviceToLab(tet4), model_->deviceToLab(dm)));
      }
      EXPECT_LT(worstLcms, 0.1) << "B2A" << intent;
      EXPECT_LT(worstEngine, 0.1) << "B2A" << intent;
      std::printf(
          "[ figures  ] %s B2A%d as interpolated by the fitting: Little CMS within %.3f, "
          "engine within %.3f delta E\n",
          GetParam().name, intent, worstLcms, worstEngine);
    }
  }
}

// ArgyllCMS reads every tag (verbosity 3 dumps them all).
TEST_P(WrittenProfile, IccdumpReadsItWithoutError) { expectIccdumpReads(gen_->path); }

INSTANTIATE_TEST_SUITE_P(Mkprofile, WrittenProfile, ::testing::ValuesIn(variants()),
                         [](const ::testing::TestParamInfo<Variant>& info) {
                           std::string n = info.param.name;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

// The program's own converter reads the tables as Little CMS does: A2B at
// the grid nodes agrees with the model, and the gray ramp that the gray
// separation tab converts (250 steps of L*, a* = b* = 0, full-range 16-bit
// Lab) separates as through Little CMS.
TEST_P(WrittenProfile, EngineConverterAgreesWithTheModelAndLittleCms) {
  const Options& o = gen_->options;
  csICCProfile p;
  ASSERT_TRUE(loadWithEngine(gen_->path, p));
  const int g = o.a2bGrid;
  for (int intent = 0; intent < 3; ++intent) {
    if (!o.a2b[intent].write) continue;
    const Separator sep(*model_, intentSettings(o, source(o.a2b, intent)));
    csICCProfileConverter a2b(&p, csICCProfileConverter::A2B, intent,
                              csICCProfileConverter::RELATIVE);
    ASSERT_EQ(a2b.prepare(), 0);
    double worst = 0;
    forEachDeviceNode(channels(), g, [&](const double* device) {
      double in[4], out[3];
      for (int c = 0; c < channels(); ++c) in[c] = device[c] * 65535.0;
      a2b.convert(in, out, 1, channels(), 3);
      const Lab got{out[0] / 655.35, out[1] / 257.0 - 128.0, out[2] / 257.0 - 128.0};
      worst = std::max(worst, deltaE(got, sep.deviceToPcs(device)));
    });
    EXPECT_LT(worst, o.lut8 ? 0.75 : 0.5) << "A2B" << intent;
  }
  for (int intent = 0; intent < 3; ++intent) {
    if (!o.b2a[intent].write) continue;
    csICCProfileConverter b2a(&p, csICCProfileConverter::B2A, intent,
                              csICCProfileConverter::RELATIVE);
    ASSERT_EQ(b2a.prepare(), 0);
    cmsHTRANSFORM xf = toDevice(intent);
    ASSERT_NE(xf, nullptr);
    // Two CMMs interpolate a table between its nodes in their own ways; what
    // must agree is the colour the two separations print.
    const Separator sep(*model_, intentSettings(o, 1));
    double worstInk = 0, worstColour = 0;
    for (int f = 0; f < 250; ++f) {
      const float lightness = float(f) / 249.0f * 100.0f;
      uint16_t lab16[3] = {uint16_t(std::floor(lightness * 655.35 + 0.5)), 32896, 32896};
      uint16_t mine[4], theirs[4];
      b2a.convert(lab16, mine, 1, 3, channels());
      const cmsCIELab lab{lab16[0] / 655.35, 0, 0};
      cmsDoTransform(xf, &lab, theirs, 1);
      double dm[4], dt[4];
      for (int c = 0; c < channels(); ++c) {
        worstInk = std::max(worstInk, std::fabs(double(mine[c]) - theirs[c]) / 655.35);
        dm[c] = mine[c] / 65535.0;
        dt[c] = theirs[c] / 65535.0;
      }
      worstColour = std::max(worstColour, deltaE(sep.deviceToPcs(dm), sep.deviceToPcs(dt)));
    }
    cmsDeleteTransform(xf);
    EXPECT_LT(worstColour, o.lut8 ? 1.5 : 0.5) << "B2A" << intent;
    std::printf(
        "[ figures  ] %s B2A%d gray ramp, engine against Little CMS: %.2f %% ink, "
        "%.2f delta E at most\n",
        GetParam().name, intent, worstInk, worstColour);
  }
}

// The samples the build generates: valid, readable by Little CMS and
// ArgyllCMS, and of the kind their names promise.
TEST(MkprofileSamples, BuildGeneratesReadableSamples) {
  struct Sample {
    const char* file;
    icSig space, deviceClass;
  } samples[] = {{"press-cmyk.icc", makeSig("CMYK"), makeSig("prtr")},
                 {"printer-cmy.icc", makeSig("CMY "), makeSig("prtr")},
                 {"printer-rgb.icc", makeSig("RGB "), makeSig("prtr")},
                 {"display-rgb.icc", makeSig("RGB "), makeSig("mntr")},
                 {"press-gray.icc", makeSig("GRAY"), makeSig("prtr")},
                 {"press-gray-v4.icc", makeSig("GRAY"), makeSig("prtr")}};
  for (const Sample& s : samples) {
    const std::string path = std::string(MKPROFILE_SAMPLE_DIR) + "/" + s.file;
    SCOPED_TRACE(path);
    csICCProfile p;
    ASSERT_TRUE(loadWithEngine(path, p));
    EXPECT_TRUE(p.isValid());
    EXPECT_EQ(p.header().colorSpace(), s.space);
    EXPECT_EQ(p.header().deviceClass(), s.deviceClass);
    EXPECT_EQ(p.header().pcs(), makeSig("Lab "));
    cmsHPROFILE h = cmsOpenProfileFromFile(path.c_str(), "r");
    EXPECT_NE(h, nullptr);
    if (h) cmsCloseProfile(h);
    if (p.header().majorVersion() < 4) expectIccdumpReads(path);  // it reads version 2 only
  }
}

// --linear-lab: the A2B tables hold Lab linear in the device values, as the
// engine and Little CMS read them anywhere in the cube.
TEST(MkprofileLinear, A2BIsLinearInLab) {
  ::mkdir(kDir.c_str(), 0755);
  const std::string path = kDir + "/linear-cmyk.icc";
  std::string out;
  ASSERT_EQ(run("'" + std::string(MKPROFILE_EXE) + "' --space cmyk --a2b-grid 3 --linear-lab " +
                    "95,0,0,-20,-40,-30,-20,50,-10,-20,-5,60,-25,0,0 -o '" + path + "'",
                out),
            0)
      << out;
  csICCProfile p;
  ASSERT_TRUE(loadWithEngine(path, p));
  EXPECT_EQ(p.tagTable().findTag(makeSig("B2A0")), nullptr);
  EXPECT_EQ(p.tagTable().findTag(makeSig("gamt")), nullptr);
  csICCProfileConverter conv(&p, 0, 1, 0);
  ASSERT_EQ(conv.prepare(), 0);
  cmsHPROFILE h = cmsOpenProfileFromFile(path.c_str(), "r");
  ASSERT_NE(h, nullptr);
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM t = cmsCreateTransform(h, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL,
                                       INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
  ASSERT_NE(t, nullptr);
  const double step[4][3] = {{-20, -40, -30}, {-20, 50, -10}, {-20, -5, 60}, {-25, 0, 0}};
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 200; ++i) {
    double d[4], expect[3] = {95, 0, 0};
    for (int c = 0; c < 4; ++c) {
      d[c] = unit(rng);
      for (int k = 0; k < 3; ++k) expect[k] += d[c] * step[c][k];
    }
    double in[4], pcs[3];
    for (int c = 0; c < 4; ++c) in[c] = d[c] * 65535;
    conv.convert(in, pcs, 1, 4, 3);
    EXPECT_NEAR(pcs[0] * 100 / 65535, expect[0], 1e-6);
    EXPECT_NEAR(pcs[1] / 257 - 128, expect[1], 1e-6);
    EXPECT_NEAR(pcs[2] / 257 - 128, expect[2], 1e-6);
    double cmyk[4], l[3];
    for (int c = 0; c < 4; ++c) cmyk[c] = d[c] * 100;
    cmsDoTransform(t, cmyk, l, 1);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(l[k], expect[k], 0.01);
  }
  cmsDeleteTransform(t);
  cmsCloseProfile(lab);
  cmsCloseProfile(h);
}

// The executable: usage on --help, a one-line error and exit status 2 for
// wrong options, exit status 1 and no file when the file cannot be written.
TEST(MkprofileTool, ExitStatusAndMessages) {
  const std::string exe = MKPROFILE_EXE;
  ::mkdir(kDir.c_str(), 0755);
  std::string out;
  EXPECT_EQ(run("'" + exe + "' --help", out), 0);
  EXPECT_NE(out.find("Usage: gamutry-mkprofile -o FILE"), std::string::npos);

  struct Case {
    const char* args;
    const char* message;
  } wrong[] = {
      {"", "gamutry-mkprofile: no output file given (-o FILE) (see --help)\n"},
      {"-o x.icc --space hsv",
       "gamutry-mkprofile: --space must be cmyk, cmy, rgb or gray, got 'hsv' (see --help)\n"},
      {"-o x.icc --bogus", "gamutry-mkprofile: unknown option '--bogus' (see --help)\n"}};
  for (const Case& c : wrong) {
    EXPECT_EQ(run("'" + exe + "' " + c.args, out), 2) << c.args;
    EXPECT_EQ(out, c.message);
  }

  // A profile that its class does not allow is written, with a warning.
  const std::string invalid = kDir + "/no-gamt.icc";
  EXPECT_EQ(run("'" + exe + "' --b2a-grid 2 --a2b-grid 2 --no-gamt -o '" + invalid + "'", out), 0);
  EXPECT_EQ(out, "gamutry-mkprofile: warning: " + invalid +
                     " lacks tags that its device class requires (written as asked)\n");
  csICCProfile p;
  ASSERT_TRUE(loadWithEngine(invalid, p));
  EXPECT_FALSE(p.isValid());
  EXPECT_EQ(run("'" + exe + "' --b2a-grid 2 --a2b-grid 2 -o '" + invalid + "'", out), 0);
  EXPECT_EQ(out, "");

  const std::string missing = kDir + "/no/such/dir/p.icc";
  EXPECT_EQ(run("'" + exe + "' --b2a-grid 2 --a2b-grid 2 -o '" + missing + "'", out), 1);
  EXPECT_NE(out.find("cannot open"), std::string::npos) << out;
  struct stat st;
  EXPECT_NE(::stat(missing.c_str(), &st), 0);
}

}  // namespace
