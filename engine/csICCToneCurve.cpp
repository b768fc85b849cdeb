/*
 * Puts one tone-curve interface over either a 'curv' or a 'para' tag, keeping the tag and a typed
 * pointer to whichever class it turned out to be. hold fills tag_, curv_, para_ and owned_
 * together after a reset, so at most one of curv_ and para_ is set, and every method dispatches on
 * that pair. The table-based 16-bit and double evaluators forward to the tag's own methods.
 * valueAt computes single values without touching the tag's tables, and tabulate, isIdentity and
 * evaluateDirect are built on it. prepare and prepareDoubleInverse build tables up front so that
 * later evaluation changes nothing.
 */
#include "csICCToneCurve.h"

#include <cmath>
#include <cstring>

#include "cs1DInterpolate.h"
#include "csICCLog.h"
#include "csICCcurvTag.h"
#include "csICCparaTag.h"

csICCToneCurve::~csICCToneCurve() { reset(); }

void csICCToneCurve::reset() {
  // Only an owned tag is deleted; a borrowed one stays with its profile. Clearing every field
  // keeps isValid false until the next successful hold.
  if (owned_) delete tag_;
  tag_ = nullptr;
  curv_ = nullptr;
  para_ = nullptr;
  owned_ = false;
}

bool csICCToneCurve::hold(csICCTag* tag, bool owned) {
  reset();
  // 'para' is tried only when the 'curv' cast fails, so exactly one typed pointer is set on
  // success; a null tag fails both casts.
  csICCcurvTag* curv = dynamic_cast<csICCcurvTag*>(tag);
  csICCparaTag* para = curv ? nullptr : dynamic_cast<csICCparaTag*>(tag);
  if (!curv && !para) {
    // An adopted tag that is not a curve is deleted here, so adopt never leaks it; nothing is held
    // afterwards.
    if (owned) delete tag;
    return false;
  }
  tag_ = tag;
  curv_ = curv;
  para_ = para;
  owned_ = owned;
  return true;
}

bool csICCToneCurve::borrow(csICCTag* tag) { return hold(tag, false); }

bool csICCToneCurve::adopt(csICCTag* tag) { return hold(tag, true); }

bool csICCToneCurve::isValid() const {
  return curv_ ? curv_->isValid() : para_ ? para_->isUsable() : false;
}

bool csICCToneCurve::prepare(bool inverse) {
  if (!isValid()) {
    logError("bad tone curve", "a tone curve that was refused when it was read cannot be used");
    return false;
  }
  if (curv_) return curv_->forwardTable() != nullptr;  // both tables at once (logged)
  // One evaluation in each direction builds that table (logged on failure).
  const uint16_t probe = 0;
  uint16_t out;
  if (para_->evaluate(&probe, &out, 1) != 0) return false;
  // Without `inverse`, the inverse table is left to be built on its first use.
  return !inverse || para_->evaluateInverse(&probe, &out, 1) == 0;
}

bool csICCToneCurve::valueAt(uint32_t v, uint16_t* sixteen, float* fine) const {
  if (!isValid()) return false;
  double y;
  // Function type 0 with gamma 1 is y = x, so v is returned exactly and the fine value equals the
  // input.
  if (para_ && para_->functionType() == 0 && para_->gamma() == 1.0f) {  // the identity
    y = v;
  } else if (para_) {
    // Its 16-bit table rounds the same function value.
    y = para_->eval_clamped(v / 65535.0) * 65535.0;
  } else if (curv_->isIdentity()) {
    y = v;
  } else if (curv_->isGamma()) {
    // The curve's own table rounds this same power.
    y = std::pow(v / 65535.0, curv_->gamma()) * 65535.0;
  } else {
    // The double form interpolates the entries unquantised; the curve's
    // table rounds that value and clamps it to the scale.
    const uint32_t n = curv_->numEntries();
    // The entries follow a 12-byte header as 16-bit values, e.g. n = 256 needs a block of at least
    // 12 + 512 = 524 bytes.
    if (curv_->size() < 12 + 2 * uint64_t(n)) return false;  // block replaced since
    y = interpolate1DBE(v, curv_->data() + 12, n);
    if (sixteen) {
      const double r = std::floor(y + 0.5);
      *sixteen = r <= 0 ? 0 : r >= 65535 ? 65535 : uint16_t(r);
    }
    if (fine) *fine = float(y);
    return true;
  }
  // Rounds half up, e.g. y = 1000.5 gives 1001.
  if (sixteen) *sixteen = uint16_t(std::floor(y + 0.5));
  if (fine) *fine = float(y);
  return true;
}

bool csICCToneCurve::isIdentity() const {
  if (!isValid()) return false;
  if (para_ && para_->functionType() == 0 && para_->gamma() == 1.0f) return true;
  if (curv_ && curv_->isIdentity()) return true;
  float f;
  // A curve that moves early ends the scan at once, e.g. a gamma of 2.2 maps v = 1 to far below 1
  // and fails at the second input.
  for (uint32_t v = 0; v < 65536; ++v)
    if (!valueAt(v, nullptr, &f) || f != float(v)) return false;
  return true;
}

bool csICCToneCurve::prepareDoubleInverse() {
  if (!isValid()) {
    logError("bad tone curve", "a tone curve that was refused when it was read cannot be used");
    return false;
  }
  // A gamma curve computes each inverse value, so only a tabulated 'curv' needs its inverse table
  // built here.
  if (curv_ && !curv_->isGamma()) return curv_->inverseTable() != nullptr;  // logged
  return true;
}

int csICCToneCurve::tabulate(uint16_t* sixteen, float* fine) const {
  if (!isValid()) return -1;
  // Each input v writes entry v, so both arrays must hold 65536 values.
  for (uint32_t v = 0; v < 65536; ++v)
    valueAt(v, sixteen ? sixteen + v : nullptr, fine ? fine + v : nullptr);
  return 0;
}

int csICCToneCurve::evaluate(const uint16_t* in, uint16_t* out, size_t count, size_t inStride,
                             size_t outStride) const {
  if (curv_) return curv_->evaluate(in, out, count, inStride, outStride);
  if (para_)
    return para_->evaluate(in, out, uint32_t(count), uint32_t(inStride), uint32_t(outStride));
  return -1;
}

int csICCToneCurve::evaluateDirect(const uint16_t* in, uint16_t* out, size_t count, size_t inStride,
                                   size_t outStride) const {
  if (!isValid()) return -1;
  // A stride of 0 means 1; with inStride 3 the inputs read are in[0], in[3], in[6] and so on, as
  // for one channel of interleaved pixels.
  const size_t si = inStride ? inStride : 1, so = outStride ? outStride : 1;
  for (size_t k = 0; k < count; ++k) {
    uint16_t v = 0;
    // Each value is computed as the forward table would hold it, so the 16-bit result matches
    // evaluate without building that table.
    if (!valueAt(in[k * si], &v, nullptr)) return -1;
    out[k * so] = v;
  }
  return 0;
}

int csICCToneCurve::evaluateInverse(const uint16_t* in, uint16_t* out, size_t count,
                                    size_t inStride, size_t outStride) const {
  if (curv_) return curv_->evaluateInverse(in, out, count, inStride, outStride);
  if (para_)
    return para_->evaluateInverse(in, out, uint32_t(count), uint32_t(inStride),
                                  uint32_t(outStride));
  return -1;
}

int csICCToneCurve::evaluate(const double* in, double* out, size_t count, size_t inStride,
                             size_t outStride) const {
  if (curv_) return curv_->evaluate(in, out, count, inStride, outStride);
  if (para_)
    return para_->evaluate(in, out, uint32_t(count), uint32_t(inStride), uint32_t(outStride));
  return -1;
}

int csICCToneCurve::evaluateInverse(const double* in, double* out, size_t count, size_t inStride,
                                    size_t outStride) const {
  if (curv_) return curv_->evaluateInverse(in, out, count, inStride, outStride);
  if (para_)
    return para_->evaluateInverse(in, out, uint32_t(count), uint32_t(inStride),
                                  uint32_t(outStride));
  return -1;
}
