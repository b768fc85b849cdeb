#include "csICCProfileConverter.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <new>
#include <type_traits>

#include "csICCLog.h"
#include "csICCPCS.h"
#include "csICCProfile.h"
#include "csICCThreadPool.h"
#include "csICCXYZTag.h"
#include "csICCmABTag.h"
#include "csICCmftInterpolator.h"
#include "csICCmftTag.h"

namespace {

// Reference white of the absolute modes (D50 as the tables are normalised to).
constexpr double REF_X = 0.96422;
constexpr double REF_Y = 1.0;
constexpr double REF_Z = 0.82521;

constexpr icSig SIG_LAB = makeSig("Lab ");
constexpr icSig SIG_XYZ = makeSig("XYZ ");
constexpr icSig SIG_RGB = makeSig("RGB ");
constexpr icSig SIG_GRAY = makeSig("GRAY");

bool isOneOf(icSig s, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    icSig t;
    __builtin_memcpy(&t, n, 4);
    if (s == t) return true;
  }
  return false;
}

// 16.16 factor, rounded by adding 0.5 and truncating, kept in range.
uint32_t fixed16(double f) {
  double v = f * 65536.0 + 0.5;
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(v);
}

inline uint16_t clampRound16(double v) {
  if (!(v >= 0)) return 0;  // also NaN
  if (v > 65535) return 65535;
  return static_cast<uint16_t>(std::floor(v + 0.5));
}

// A PCS or device value computed in double precision, as the buffer's type
// holds it: 16-bit codes rounded and clamped, doubles as they are.
template <typename T>
T code(double v);
template <>
uint16_t code<uint16_t>(double v) {
  return clampRound16(v);
}
template <>
double code<double>(double v) {
  return v;
}

// A lookup-table tag of either version, or null.
csICCTag* lutTag(csICCTag* tag) {
  return dynamic_cast<csICCmftTag*>(tag) || dynamic_cast<csICCmABTag*>(tag) ? tag : nullptr;
}

icSig tableSig(const char* prefix, int ri) {
  char s[5] = {prefix[0], prefix[1], prefix[2], static_cast<char>('0' + ri), 0};
  icSig sig;
  __builtin_memcpy(&sig, s, 4);
  return sig;
}

}  // namespace

csICCProfileConverter::csICCProfileConverter(csICCProfile* profile, int dir, int ri, int wmode)
    : profile_(profile), dir_(dir), ri_(ri), wmode_(wmode) {}

csICCProfileConverter::~csICCProfileConverter() { releaseInterpolator(); }

void csICCProfileConverter::setDirection(int dir) {
  assert(dir >= 0 && dir <= 2 && "dir >= 0 && dir <= 2");
  dir_ = dir;
}

void csICCProfileConverter::setIntent(int ri) {
  assert(ri >= 0 && ri <= 9 && "ri >= 0 && ri <= 9");
  ri_ = ri;
}

void csICCProfileConverter::setWhiteMode(int wmode) {
  assert(wmode >= 0 && wmode <= 2 && "wmode >= 0 && wmode <= 2");
  wmode_ = wmode;
}

void csICCProfileConverter::releaseInterpolator() {
  delete interpolator_;
  interpolator_ = nullptr;
  table_ = nullptr;
  tableTag_ = nullptr;
}

int csICCProfileConverter::prepare() {
  ready_ = false;
  matrixPath_ = false;
  grayPath_ = false;
  for (csICCToneCurve& curve : trc_) curve.reset();
  curveTablesTried_ = false;
  for (auto& table : curveTable_) table.reset();
  curvePixels_ = 0;
  if (!profile_) {
    logFatal("null pointer", "prepare() called on a converter without profile");
    return -1;
  }
  const csICCProfileHeader& header = profile_->header();
  const icSig cls = header.deviceClass();
  const icSig space = header.colorSpace();
  const icSig pcs = header.pcs();

  if (cls == makeSig("nmcl")) {
    logError("wrong profile class", "conversion requested but profile class is named color");
    return -1;
  }

  const char* prefix = nullptr;
  switch (dir_) {
    case A2B:
      prefix = "A2B";
      inChannels_ = profile_->numColorChannels();
      outChannels_ = profile_->numPcsChannels();
      inSpace_ = space;
      outSpace_ = pcs;
      break;
    case B2A:
      prefix = "B2A";
      inChannels_ = profile_->numPcsChannels();
      outChannels_ = profile_->numColorChannels();
      inSpace_ = pcs;
      outSpace_ = space;
      break;
    case B2GAMUT:
      inChannels_ = profile_->numPcsChannels();
      outChannels_ = 1;
      inSpace_ = pcs;
      outSpace_ = makeSig("gamt");
      break;
    default:
      logFatal("bad conversion direction", "should be A2B, B2A, or B2Gamut; is %d", dir_);
      releaseInterpolator();
      return -1;
  }

  if (dir_ != B2GAMUT && pcs != SIG_LAB && pcs != SIG_XYZ) wmode_ = RELATIVE;
  if (ri_ < 0 || ri_ > 9) logFatal("bad intent", "should be 0-9; is %d", ri_);
  if (wmode_ < 0 || wmode_ > 2) logFatal("bad white mode", "should be 0-2; is %d", wmode_);

  if (wmode_ != RELATIVE) {
    csICCXYZTag* wtpt = dynamic_cast<csICCXYZTag*>(profile_->tagTable().findTag(makeSig("wtpt")));
    float x, y, z;
    if (!wtpt) {
      logWarning("media white point missing",
                 "non-relative conversion requested but no wtpt tag found");
    } else if (wtpt->getXYZ(x, y, z, 0) == 0) {
      if (wmode_ == ABSOLUTE_Y100 && y != 0.0f) {
        whiteX_ = double(x) * 100.0 / y;
        whiteZ_ = double(z) * 100.0 / y;
        whiteY_ = 100.0;
      } else {
        whiteX_ = x;
        whiteY_ = y;
        whiteZ_ = z;
      }
    }
    // A white point with a zero component would divide by zero when the PCS
    // is taken back from absolute values: keep a usable one.
    if (!(whiteX_ > 0 && whiteY_ > 0 && whiteZ_ > 0) ||
        !std::isfinite(whiteX_ + whiteY_ + whiteZ_)) {
      logWarning("media white point unusable",
                 "white point (%g, %g, %g) cannot scale the PCS; using (1, 1, 1)", whiteX_, whiteY_,
                 whiteZ_);
      whiteX_ = whiteY_ = whiteZ_ = 1.0;
    }
  }

  releaseInterpolator();

  // Table selection: the intent's table, else the intent-0 table; version 2
  // and version 4 tables alike.
  csICCTagTable& tags = profile_->tagTable();
  csICCTag* lut = nullptr;
  icSig tried = 0;
  if (dir_ == B2GAMUT) {
    tried = makeSig("gamt");
    lut = lutTag(tags.findTag(tried));
  } else {
    tried = tableSig(prefix, ri_);
    lut = lutTag(tags.findTag(tried));
    if (!lut && ri_ != 0) {
      tried = tableSig(prefix, 0);
      lut = lutTag(tags.findTag(tried));
    }
  }

  if (!lut) {
    if (dir_ != B2GAMUT && space == SIG_RGB && pcs == SIG_XYZ) return prepareMatrixTRC();
    if (dir_ != B2GAMUT && space == SIG_GRAY && (pcs == SIG_XYZ || pcs == SIG_LAB) &&
        tags.hasTag(makeSig("kTRC")))
      return prepareGrayTRC();
    logError("missing tags", "cannot find '%4s' tag for requested conversion", SigText(tried).text);
    return -1;
  }

  const icSig type = lut->typeSignature();
  csICCmftTag* v2 = dynamic_cast<csICCmftTag*>(lut);
  csICCmABTag* v4 = v2 ? nullptr : dynamic_cast<csICCmABTag*>(lut);
  if (v2 ? !v2->isValid() : !v4->isValid()) {
    logError("bad table", "'%4s' tag is malformed and cannot be evaluated", SigText(tried).text);
    return -1;
  }
  const uint32_t lutIn = v2 ? v2->numInputChannels() : v4->numInputChannels();
  const uint32_t lutOut = v2 ? v2->numOutputChannels() : v4->numOutputChannels();
  if (static_cast<int>(lutIn) != inChannels_ || static_cast<int>(lutOut) != outChannels_) {
    logError("table mismatch",
             "'%4s' tag has %u inputs and %u outputs, but the conversion needs %d and %d",
             SigText(tried).text, lutIn, lutOut, inChannels_, outChannels_);
    return -1;
  }
  interpolator_ = csICCmftInterpolator::create(lut);
  if (!interpolator_) return -1;  // logged
  // Small conversions (edge pixels, ramps, slices) evaluate the curves
  // directly; the tables come with the first large one.
  interpolator_->setExpandAfter(csICCmftInterpolator::EXPAND_AFTER);
  table_ = v2;
  tableTag_ = lut;

  lab16In_ = lab16Out_ = false;
  if (type == makeSig("mft2")) {
    const std::initializer_list<const char*> pcsClasses = {"abst", "scnr", "mntr", "prtr", "spac"};
    switch (dir_) {
      case A2B:
        lab16In_ = cls == makeSig("abst") && space == SIG_LAB;
        lab16Out_ = pcs == SIG_LAB && isOneOf(cls, pcsClasses);
        break;
      case B2A:
        lab16In_ = pcs == SIG_LAB && isOneOf(cls, pcsClasses);
        lab16Out_ = space == SIG_LAB && cls == makeSig("abst");
        break;
      default:
        lab16In_ = pcs == SIG_LAB;
        break;
    }
  }
  ready_ = true;
  return 0;
}

int csICCProfileConverter::prepareMatrixTRC() {
  csICCTagTable& tags = profile_->tagTable();
  csICCXYZTag* cols[3] = {dynamic_cast<csICCXYZTag*>(tags.findTag(makeSig("rXYZ"))),
                          dynamic_cast<csICCXYZTag*>(tags.findTag(makeSig("gXYZ"))),
                          dynamic_cast<csICCXYZTag*>(tags.findTag(makeSig("bXYZ")))};
  if (!cols[0] || !cols[1] || !cols[2]) {
    logError("missing tags", "not all three of the rXYZ, gXYZ, bXYZ tags are present");
    return -1;
  }
  for (int k = 0; k < 3; ++k) {
    float x, y, z;
    if (cols[k]->getXYZ(x, y, z, 0) != 0) {
      logError("missing tags", "not all three of the rXYZ, gXYZ, bXYZ tags are present");
      return -1;
    }
    forwardMatrix_.column(k).x = x;
    forwardMatrix_.column(k).y = y;
    forwardMatrix_.column(k).z = z;
  }
  // Tone curves of either type. B2A converts through their double inverse,
  // whose tables (a 'curv' table's) are built now, so that converting changes
  // no state; A2B's forward tables come when they pay (forwardCurves16).
  const icSig curves[3] = {makeSig("rTRC"), makeSig("gTRC"), makeSig("bTRC")};
  for (int k = 0; k < 3; ++k)
    if (!trc_[k].borrow(tags.findTag(curves[k]))) {
      logError("missing tags", "not all three of the rTRC, gTRC, bTRC tags are present");
      return -1;
    }
  for (int k = 0; k < 3; ++k)
    if (!trc_[k].isValid()) {
      logError("bad tone curve", "one of the rTRC, gTRC, bTRC tags is malformed");
      return -1;
    }
  for (int k = 0; k < 3; ++k)
    if (dir_ == B2A && !trc_[k].prepareDoubleInverse()) return -1;  // logged
  if (dir_ == B2A) {
    int rc = invert(forwardMatrix_, inverseMatrix_);
    if (rc != 0) {
      logError("B2A matrix failed", "could not invert RGB-to-XYZ matrix");
      return rc;
    }
  }
  lab16In_ = lab16Out_ = false;
  matrixPath_ = true;
  ready_ = true;
  return 0;
}

int csICCProfileConverter::prepareGrayTRC() {
  if (!trc_[0].borrow(profile_->tagTable().findTag(makeSig("kTRC")))) {
    logError("missing tags", "the kTRC tag of the gray profile is not a tone curve");
    return -1;
  }
  if (!trc_[0].isValid()) {
    logError("bad tone curve", "the kTRC tag is malformed");
    return -1;
  }
  if (dir_ == B2A && !trc_[0].prepareDoubleInverse()) return -1;  // logged
  lab16In_ = lab16Out_ = false;
  grayPath_ = true;
  ready_ = true;
  return 0;
}

// The table with the Lab re-encodings around it. The 16-bit form runs them
// inside the table's single pass over the buffer.
void csICCProfileConverter::tableStep(uint16_t* in, uint16_t* out, unsigned count,
                                      unsigned inStride, unsigned outStride) {
  interpolator_->convert16(in, out, count, inStride, outStride, lab16In_, lab16Out_);
}

void csICCProfileConverter::tableStep(double* in, double* out, unsigned count, unsigned inStride,
                                      unsigned outStride) {
  if (lab16In_) lab16v4ToV2(in, in, count, inStride, inStride);
  interpolator_->convert(in, out, count, inStride, outStride);
  if (lab16Out_) lab16v2ToV4(out, out, count, outStride, outStride);
}

// The steps are the same for both number formats; each step has a uint16 and
// a double overload. Every step maps each pixel on its own, so any run of
// pixels can be converted apart from the rest with the same result.
template <typename T>
void csICCProfileConverter::convertRun(T* in, T* out, size_t count, unsigned is, unsigned os) {
  if (dir_ != A2B && wmode_ != RELATIVE) pcsFromAbs(in, unsigned(count), is);
  if (matrixPath_) {
    if (dir_ == A2B)
      rgbToXYZ(in, out, unsigned(count), is, os);
    else
      xyzToRGB(in, out, unsigned(count), is, os);
  } else if (grayPath_) {
    if (dir_ == A2B)
      grayToPcs(in, out, unsigned(count), is, os);
    else
      pcsToGray(in, out, unsigned(count), is, os);
  } else {
    tableStep(in, out, unsigned(count), is, os);
  }
  if (dir_ == A2B && wmode_ != RELATIVE) pcsToAbs(out, unsigned(count), os);
}

namespace {

// From this many pixels on, a conversion is split over the cores. Waking a
// sleeping worker takes 50 to 100 us on the machines we measured, about what
// 10000 pixels take on one core: with the second core idle, the split gained
// nothing at 8192 pixels, 1.1 to 1.2 times at 16384, 1.4 to 1.6 at 32768, 1.5
// to 1.7 at 65536 and 1.8 from 131072 on; with that core busy elsewhere it
// neither gained nor lost (the caller then takes nearly every part). See
// bench_converter's Split cases.
constexpr unsigned PARALLEL_MIN_PIXELS = 32768;
// Pixels per part of a split conversion: small enough that a core which is
// busy elsewhere holds up the end by little, large enough that handing out
// a part costs nothing next to converting it.
constexpr unsigned PART_PIXELS = 8192;

// Whether runs of pixels can be converted at once on different threads:
// each pixel's slots (its channels on either side, scratch included) lie
// apart from every other pixel's, and the output either is the input (same
// place, same stride) or shares no memory with it.
template <typename T>
bool pixelsApart(const T* in, const T* out, size_t count, unsigned is, unsigned os, unsigned nIn,
                 unsigned nOut) {
  if (is < nIn || os < nOut) return false;
  if (in == out) return is == os;
  const uintptr_t inBegin = uintptr_t(in), inEnd = uintptr_t(in + (count - 1) * is + nIn);
  const uintptr_t outBegin = uintptr_t(out), outEnd = uintptr_t(out + (count - 1) * os + nOut);
  return inEnd <= outBegin || outEnd <= inBegin;
}

}  // namespace

template <typename T>
int csICCProfileConverter::convertPixels(T* in, T* out, unsigned count, unsigned inStride,
                                         unsigned outStride) {
  if (!ready_ || !in || !out || count == 0) return 0;
  const unsigned is = inStride ? inStride : static_cast<unsigned>(inChannels_);
  const unsigned os = outStride ? outStride : static_cast<unsigned>(outChannels_);
  csICCThreadPool* pool =
      count >= PARALLEL_MIN_PIXELS &&
              pixelsApart(in, out, count, is, os, unsigned(inChannels_), unsigned(outChannels_))
          ? csICCThreadPool::instance()
          : nullptr;
  if (!pool || pool->threads() < 2) {
    convertRun(in, out, count, is, os);
    return 0;
  }
  // The curve tables that this many pixels call for are built first, and a
  // few pixels run here before the parts are handed out: they build what
  // the steps build on first use (the lut16
  // tables' host byte order, the PCS conversion tables), so that the parts
  // that run at the same time only read the shared state.
  constexpr size_t FIRST = 64;
  if (std::is_same<T, uint16_t>::value && dir_ == A2B && (matrixPath_ || grayPath_))
    buildCurveTables();
  if (interpolator_) {
    if (std::is_same<T, uint16_t>::value)
      interpolator_->expectPixels(count);
    else
      interpolator_->expectDoublePixels(count);
  }
  convertRun(in, out, FIRST, is, os);
  const size_t rest = count - FIRST;
  const unsigned parts = unsigned((rest + PART_PIXELS - 1) / PART_PIXELS);
  auto part = [&](unsigned i) {
    const size_t first = FIRST + size_t(i) * PART_PIXELS;
    const size_t n = count - first < PART_PIXELS ? count - first : PART_PIXELS;
    convertRun(in + first * is, out + first * os, n, is, os);
  };
  pool->run(parts, part);
  return 0;
}

int csICCProfileConverter::convert(uint16_t* in, uint16_t* out, unsigned count, unsigned inStride,
                                   unsigned outStride) {
  return convertPixels(in, out, count, inStride, outStride);
}

int csICCProfileConverter::convert(double* in, double* out, unsigned count, unsigned inStride,
                                   unsigned outStride) {
  return convertPixels(in, out, count, inStride, outStride);
}

int csICCProfileConverter::convert(uint16_t**, uint16_t**, unsigned) {
  logFatal("not implemented", "convert/uint16/planar not implemented");
  return 1;
}

int csICCProfileConverter::convert(double**, double**, unsigned) {
  logFatal("not implemented", "convert/rfloat/planar not implemented");
  return 1;
}

const char* csICCProfileConverter::describe() {
  static char text[128];
  std::snprintf(text, sizeof text, "Dir %d Int %d Wht %d in %d Out %d Interp...", dir_, ri_, wmode_,
                inChannels_, outChannels_);
  return text;
}

// --- matrix/TRC path (RGB with XYZ PCS, three channels each side) ---

void csICCProfileConverter::buildCurveTables() {
  if (curveTablesTried_) return;
  curveTablesTried_ = true;
  for (int k = 0; k < (grayPath_ ? 1 : 3); ++k) {
    curveTable_[k].reset(new (std::nothrow) uint16_t[65536]);
    if (!curveTable_[k]) {
      logError("out of memory", "no room for a tone curve table; the curve is evaluated per value");
      return;
    }
    trc_[k].tabulate(curveTable_[k].get(), nullptr);
  }
}

void csICCProfileConverter::forwardCurves16(uint16_t* buf, unsigned count, unsigned stride,
                                            int channels) {
  if (curvePixels_ + count >= csICCmftInterpolator::EXPAND_AFTER) buildCurveTables();
  for (int c = 0; c < channels; ++c) {
    uint16_t* v = buf + c;
    if (const uint16_t* table = curveTable_[c].get())
      for (unsigned i = 0; i < count; ++i, v += stride) *v = table[*v];
    else
      trc_[c].evaluateDirect(v, v, count, stride, stride);
  }
  // Once tables were tried the count no longer matters (and the parts of a
  // split conversion never get here before).
  if (!curveTablesTried_) curvePixels_ += count;
}

void csICCProfileConverter::rgbToXYZ(uint16_t* in, uint16_t* out, unsigned count, unsigned inStride,
                                     unsigned outStride) {
  if (applyTRC_) forwardCurves16(in, count, inStride, 3);
  const csMatrix3& m = forwardMatrix_;
  for (unsigned i = 0; i < count; ++i, in += inStride, out += outStride) {
    const double r = in[0] / 65535.0 * 32768.0, g = in[1] / 65535.0 * 32768.0,
                 b = in[2] / 65535.0 * 32768.0;
    out[0] = clampRound16(m.column(0).x * r + m.column(1).x * g + m.column(2).x * b);
    out[1] = clampRound16(m.column(0).y * r + m.column(1).y * g + m.column(2).y * b);
    out[2] = clampRound16(m.column(0).z * r + m.column(1).z * g + m.column(2).z * b);
  }
}

// The light is not rounded to 16 bits before the inverse curves: near black a
// curve's inverse is so steep that one code of light spans dozens of device
// codes. Each curve's double inverse takes the matrix result as it is, and
// only the device value is rounded.
void csICCProfileConverter::xyzToRGB(uint16_t* in, uint16_t* out, unsigned count, unsigned inStride,
                                     unsigned outStride) {
  const csMatrix3& m = inverseMatrix_;
  constexpr unsigned BLOCK = 256;
  double light[3 * BLOCK];
  for (unsigned done = 0; done < count;) {
    const unsigned n = count - done < BLOCK ? count - done : BLOCK;
    for (unsigned i = 0; i < n; ++i, in += inStride) {
      const double xyz[3] = {in[0] / 32768.0 * 65535.0, in[1] / 32768.0 * 65535.0,
                             in[2] / 32768.0 * 65535.0};
      double rgb[3];
      apply(m, xyz, rgb);
      for (int c = 0; c < 3; ++c)
        light[3 * i + c] = !(rgb[c] > 0) ? 0 : rgb[c] > 65535 ? 65535 : rgb[c];
    }
    if (applyTRC_)
      for (int c = 0; c < 3; ++c) trc_[c].evaluateInverse(light + c, light + c, n, 3, 3);
    for (unsigned i = 0; i < n; ++i, out += outStride)
      for (int c = 0; c < 3; ++c) out[c] = clampRound16(light[3 * i + c]);
    done += n;
  }
}

void csICCProfileConverter::rgbToXYZ(double* in, double* out, unsigned count, unsigned inStride,
                                     unsigned outStride) {
  if (applyTRC_) {
    trc_[0].evaluate(in, in, count, inStride, inStride);
    trc_[1].evaluate(in + 1, in + 1, count, inStride, inStride);
    trc_[2].evaluate(in + 2, in + 2, count, inStride, inStride);
  }
  const csMatrix3& m = forwardMatrix_;
  for (unsigned i = 0; i < count; ++i, in += inStride, out += outStride) {
    const double r = in[0] / 65535.0, g = in[1] / 65535.0, b = in[2] / 65535.0;
    out[0] = (m.column(0).x * r + m.column(1).x * g + m.column(2).x * b) * 32768.0;
    out[1] = (m.column(0).y * r + m.column(1).y * g + m.column(2).y * b) * 32768.0;
    out[2] = (m.column(0).z * r + m.column(1).z * g + m.column(2).z * b) * 32768.0;
  }
}

void csICCProfileConverter::xyzToRGB(double* in, double* out, unsigned count, unsigned inStride,
                                     unsigned outStride) {
  const csMatrix3& m = inverseMatrix_;
  double* o = out;
  for (unsigned i = 0; i < count; ++i, in += inStride, o += outStride) {
    const double x = in[0] / 32768.0, y = in[1] / 32768.0, z = in[2] / 32768.0;
    o[0] = (m.column(0).x * x + m.column(1).x * y + m.column(2).x * z) * 65535.0;
    o[1] = (m.column(0).y * x + m.column(1).y * y + m.column(2).y * z) * 65535.0;
    o[2] = (m.column(0).z * x + m.column(1).z * y + m.column(2).z * z) * 65535.0;
  }
  if (applyTRC_) {
    trc_[0].evaluateInverse(out, out, count, outStride, outStride);
    trc_[1].evaluateInverse(out + 1, out + 1, count, outStride, outStride);
    trc_[2].evaluateInverse(out + 2, out + 2, count, outStride, outStride);
  }
}

// --- gray tone-curve path (one device channel, three PCS channels) ---

template <typename T>
void csICCProfileConverter::grayToPcs(T* in, T* out, unsigned count, unsigned inStride,
                                      unsigned outStride) {
  // Y or L* on 0..65535, in place.
  if constexpr (std::is_same<T, uint16_t>::value)
    forwardCurves16(in, count, inStride, 1);
  else
    trc_[0].evaluate(in, in, count, inStride, inStride);
  const bool lab = outSpace_ == SIG_LAB;
  for (unsigned i = 0; i < count; ++i, in += inStride, out += outStride) {
    const double y = in[0];
    if (lab) {
      out[0] = in[0];
      out[1] = out[2] = T(32896);
    } else {
      out[0] = code<T>(y * (PCS_WHITE16_X / 65535.0));
      out[1] = code<T>(y * (PCS_WHITE16_Y / 65535.0));
      out[2] = code<T>(y * (PCS_WHITE16_Z / 65535.0));
    }
  }
}

// Y (or L*) unrounded through the inverse curve, as the matrix path does.
template <typename T>
void csICCProfileConverter::pcsToGray(T* in, T* out, unsigned count, unsigned inStride,
                                      unsigned outStride) {
  const bool lab = inSpace_ == SIG_LAB;
  constexpr unsigned BLOCK = 256;
  double v[BLOCK];
  for (unsigned done = 0; done < count;) {
    const unsigned n = count - done < BLOCK ? count - done : BLOCK;
    for (unsigned i = 0; i < n; ++i, in += inStride)
      v[i] = lab ? in[0] : in[1] * (65535.0 / PCS_WHITE16_Y);
    trc_[0].evaluateInverse(v, v, n);
    for (unsigned i = 0; i < n; ++i, out += outStride) *out = code<T>(v[i]);
    done += n;
  }
}

// --- absolute colorimetry: scale the PCS by media white / reference white ---

namespace {

// Multiplies X, Y, Z of a PCS buffer by three factors, going through XYZ16
// and back when the PCS is Lab. 16-bit: 16.16 fixed-point factors, rounded
// and saturated; double: unrounded.
void scalePcs(uint16_t* pcs, unsigned count, unsigned stride, bool lab, double fx, double fy,
              double fz) {
  if (lab) lab16v4ToXYZ16Fast(pcs, pcs, count, stride, stride);
  scaleXYZ16(pcs, pcs, count, stride, stride, fixed16(fx), fixed16(fy), fixed16(fz));
  if (lab) xyz16ToLab16v4Fast(pcs, pcs, count, stride, stride);
}

void scalePcs(double* pcs, unsigned count, unsigned stride, bool lab, double fx, double fy,
              double fz) {
  if (lab) lab16v4ToXYZ16(pcs, pcs, count, stride, stride);
  scaleXYZ(pcs, pcs, count, stride, stride, fx, fy, fz);
  if (lab) xyz16ToLab16v4(pcs, pcs, count, stride, stride);
}

}  // namespace

// Media white over reference white per component (to absolute), or its
// reciprocal (from absolute). The stored white of mode 2 is normalised to
// Y = 100, a luminance the PCS does not have: that mode divides the white's
// own Y out, so only its chromaticity scales the PCS (X by (Xw / Yw) / 0.96422,
// Y by 1, Z by (Zw / Yw) / 0.82521).
void csICCProfileConverter::absoluteFactors(bool toAbsolute, double* f) const {
  const double y = wmode_ == ABSOLUTE_Y100 ? whiteY_ : 1.0;
  const double white[3] = {whiteX_, whiteY_, whiteZ_}, ref[3] = {REF_X, REF_Y, REF_Z};
  for (int c = 0; c < 3; ++c) f[c] = toAbsolute ? white[c] / y / ref[c] : y * ref[c] / white[c];
}

template <typename T>
void csICCProfileConverter::pcsToAbs(T* pcs, unsigned count, unsigned stride) {
  double f[3];
  absoluteFactors(true, f);
  scalePcs(pcs, count, stride, outSpace_ == SIG_LAB, f[0], f[1], f[2]);
}

template <typename T>
void csICCProfileConverter::pcsFromAbs(T* pcs, unsigned count, unsigned stride) {
  double f[3];
  absoluteFactors(false, f);
  scalePcs(pcs, count, stride, inSpace_ == SIG_LAB, f[0], f[1], f[2]);
}
