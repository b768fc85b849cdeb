/*
 * Reads and checks a curv block, then evaluates the curve on the 0..65535 scale in 16-bit and
 * double forms. build() runs at construction and after assignment; it only checks and classifies
 * the block into identity, gamma or table and records the entry count and gamma. tables()
 * allocates the two 65536-entry lookup tables lazily, on the first table access, 16-bit evaluation
 * or double inverse of a table curve. The double forward paths need no tables, so a table curve
 * reads its entries straight from the block and re-checks the block's length first. release() is
 * the single reset of all derived state, called before every rebuild and by the destructor.
 */
#include "csICCcurvTag.h"

#include <cmath>
#include <new>

#include "cs1DInterpolate.h"
#include "csICCLog.h"

namespace {
constexpr uint32_t COUNT_OFFSET = 8;
constexpr uint32_t ENTRIES_OFFSET = 12;
// TABLE_SIZE covers every 16-bit code; MAX_ENTRIES is the largest count build() accepts, so a
// count of 65536 or more is refused.
constexpr uint32_t TABLE_SIZE = 65536;
constexpr uint32_t MAX_ENTRIES = 65535;

// out[k * outStride] = f(in[k * inStride]); a stride of 0 means 1.
template <typename T, typename F>
void mapStrided(const T* in, T* out, size_t count, size_t inStride, size_t outStride, F f) {
  // When in and out are the same buffer with equal strides, each element is read before it is
  // overwritten.
  const size_t si = inStride ? inStride : 1;
  const size_t so = outStride ? outStride : 1;
  for (size_t k = 0; k < count; ++k) out[k * so] = f(in[k * si]);
}

// 0..65535, with NaN taken as 0.
inline double clamp16(double x) {
  // !(x >= 0) is true for negatives and NaN, so both map to 0; for example -3 gives 0 and 70000
  // gives 65535.
  if (!(x >= 0.0)) return 0.0;
  return x > 65535.0 ? 65535.0 : x;
}
}  // namespace

csICCcurvTag::csICCcurvTag(icSig signature, uint32_t size, const uint8_t* data)
    : csICCTag(signature, size, data),
      forward_(nullptr),
      inverse_(nullptr),
      valid_(false),
      entries_(0),
      gamma_(1.0),
      isIdentity_(false),
      isGamma_(false) {
  build();
}

csICCcurvTag::csICCcurvTag(icSig signature, double gamma)
    : csICCTag(),
      forward_(nullptr),
      inverse_(nullptr),
      valid_(false),
      entries_(0),
      gamma_(1.0),
      isIdentity_(false),
      isGamma_(false) {
  // 14 bytes: signature, reserved, count 1 and the two-byte gamma; the zero fill leaves the
  // reserved bytes 0.
  uint8_t block[14] = {0};
  writeSig(block, makeSig("curv"));
  writeU32(block + COUNT_OFFSET, 1);
  // NaN would reach the encoder's float-to-integer conversion; store 0.
  writeU8Fixed8(block + ENTRIES_OFFSET, std::isnan(gamma) ? 0.0f : static_cast<float>(gamma));
  // The base is default-constructed, so the signature is set here and setData installs the block.
  // Its tables() call does nothing while valid_ is false, and build() then classifies the stored
  // gamma (2.2 is stored as 563/256, about 2.1992, and gamma_ takes that value).
  signature_ = signature;
  setData(sizeof block, block);
  build();
}

// Derived state starts reset and build() re-derives it from the base's block; the other tag's
// tables are not shared, so this tag builds its own on first use.
csICCcurvTag::csICCcurvTag(const csICCcurvTag& other)
    : csICCTag(other),
      forward_(nullptr),
      inverse_(nullptr),
      valid_(false),
      entries_(0),
      gamma_(1.0),
      isIdentity_(false),
      isGamma_(false) {
  build();
}

csICCcurvTag& csICCcurvTag::operator=(const csICCcurvTag& other) {
  if (this != &other) {
    release();  // no tables of the old block to build on the way
    csICCTag::operator=(other);
    // build() re-reads the newly assigned block and may refuse it; the tables again wait for first
    // use.
    build();
  }
  return *this;
}

csICCcurvTag::~csICCcurvTag() { release(); }

void csICCcurvTag::release() {
  delete[] forward_;
  delete[] inverse_;
  forward_ = inverse_ = nullptr;
  entries_ = 0;
  valid_ = false;
  gamma_ = 1.0;
  isIdentity_ = isGamma_ = false;
}

uint32_t csICCcurvTag::numEntries() const {
  // Reads the raw count without the checks of build(), so for a refused block it can differ from
  // entries_.
  return data_ && size_ >= ENTRIES_OFFSET ? readU32(data_ + COUNT_OFFSET) : 0;
}

void csICCcurvTag::build() {
  // Starting from release() means a refused block leaves valid_ false and no tables, whatever the
  // tag held before.
  release();
  const SigText sig(signature_);
  if (!data_ || size_ < ENTRIES_OFFSET) {
    logError("corrupt tag data", "curve tag '%4s' of %u bytes holds no entry count", sig.text,
             size_);
    return;
  }
  if (readSig(data_) != makeSig("curv")) {
    logError("wrong tag type", "tag type is not 'curv' but'%c%c%c%c'", data_[0], data_[1], data_[2],
             data_[3]);
    return;
  }
  const uint32_t n = readU32(data_ + COUNT_OFFSET);
  if (n > MAX_ENTRIES) {
    logError("corrupt tag data", "curve tag '%4s' has %u entries, more than %u", sig.text, n,
             MAX_ENTRIES);
    return;
  }
  // Bytes the entries need: n = 0 needs 12, n = 1 needs 14 (one u8Fixed8), n = 256 needs 12 + 512
  // = 524.
  const uint32_t needed = ENTRIES_OFFSET + (n == 0 ? 0 : n == 1 ? 2 : 2 * n);
  if (size_ < needed) {
    logError("corrupt tag data", "curve tag '%4s' with %u entries needs %u bytes, block has %u",
             sig.text, n, needed, size_);
    return;
  }

  double g = 1.0;
  if (n == 1) {
    g = readU8Fixed8(data_ + ENTRIES_OFFSET);
    // A stored gamma of 0 would make the inverse exponent 1/g infinite; it is taken as 1, which
    // the next test then classes as the identity.
    if (g == 0.0) {
      logWarning("bad gamma", "gamma value in TRC is 0. continuing with 1.");
      g = 1.0;
    }
  }
  // Gamma exactly 1.0 (stored as 256/256) is classed as the identity, so it takes the copy paths
  // rather than pow.
  if (n == 0 || (n == 1 && g == 1.0))
    isIdentity_ = isGamma_ = true;
  else if (n == 1)
    isGamma_ = true;
  entries_ = n;
  gamma_ = g;
  valid_ = true;
}

bool csICCcurvTag::tables() const {
  // forward_ alone marks the tables as built, since both pointers are assigned together and kept
  // until release().
  if (forward_) return true;
  if (!valid_) return false;
  uint16_t* forward = new (std::nothrow) uint16_t[TABLE_SIZE];
  uint16_t* inverse = new (std::nothrow) uint16_t[TABLE_SIZE];
  // Both tables or none: if one allocation fails the other is freed and nothing is stored, so a
  // later call tries again.
  if (!forward || !inverse) {
    delete[] forward;
    delete[] inverse;
    logError("out of memory", "no memory for the tables of curve tag '%4s'",
             SigText(signature_).text);
    return false;
  }
  if (isIdentity_) {
    for (uint32_t i = 0; i < TABLE_SIZE; ++i) forward[i] = inverse[i] = static_cast<uint16_t>(i);
  } else if (isGamma_) {
    const double g = gamma_, inv = 1.0 / g;
    for (uint32_t i = 0; i < TABLE_SIZE; ++i) {
      const double x = i / 65535.0;
      // Rounded to nearest: for g = 2 and i = 32768, x is about 0.5000076, x^g * 65535 is about
      // 16384.25, and 16384 is stored.
      forward[i] = static_cast<uint16_t>(std::floor(std::pow(x, g) * 65535.0 + 0.5));
      inverse[i] = static_cast<uint16_t>(std::floor(std::pow(x, inv) * 65535.0 + 0.5));
    }
  } else {
    // The block the curve was read from (setData builds the tables before
    // replacing it).
    expandTableBE(data_ + ENTRIES_OFFSET, entries_, forward);
    // The inverse is derived from the finished forward table, so it follows the curve as tabulated
    // at 16 bits.
    invertTable(forward, inverse);
  }
  forward_ = forward;
  inverse_ = inverse;
  return true;
}

const uint16_t* csICCcurvTag::forwardTable() const { return tables() ? forward_ : nullptr; }

const uint16_t* csICCcurvTag::inverseTable() const { return tables() ? inverse_ : nullptr; }

void csICCcurvTag::setData(uint32_t size, const uint8_t* data) {
  // Built while the old block is still in place. build() is not called, so entries_, gamma_ and
  // the flags keep describing the old block, and the double forward of a table curve checks them
  // against the new block's size.
  tables();
  csICCTag::setData(size, data);
}

bool csICCcurvTag::usable(const void* in, const void* out, size_t count) const {
  if (!valid_) {
    logError("invalid tag", "curve tag '%4s' was refused when read and cannot be evaluated",
             SigText(signature_).text);
    return false;
  }
  // A null buffer is accepted only with count 0, where there is nothing to map.
  if (count && (!in || !out)) {
    logFatal("null pointer", "curve tag '%4s' evaluated with null buffer",
             SigText(signature_).text);
    return false;
  }
  return true;
}

int csICCcurvTag::evaluate(const uint16_t* in, uint16_t* out, size_t count, size_t inStride,
                           size_t outStride) const {
  // usable() runs first so an invalid curve logs its own error; tables() can still fail for lack
  // of memory.
  if (!usable(in, out, count) || !tables()) return -1;
  const uint16_t* table = forward_;
  mapStrided(in, out, count, inStride, outStride, [table](uint16_t v) { return table[v]; });
  return 0;
}

int csICCcurvTag::evaluateInverse(const uint16_t* in, uint16_t* out, size_t count, size_t inStride,
                                  size_t outStride) const {
  if (!usable(in, out, count) || !tables()) return -1;
  const uint16_t* table = inverse_;
  mapStrided(in, out, count, inStride, outStride, [table](uint16_t v) { return table[v]; });
  return 0;
}

int csICCcurvTag::evaluate(const double* in, double* out, size_t count, size_t inStride,
                           size_t outStride) const {
  if (!usable(in, out, count)) return -1;
  // Identity and gamma curves need no tables in the double forward form.
  if (isIdentity_) {
    mapStrided(in, out, count, inStride, outStride, [](double x) { return x; });
  } else if (isGamma_) {
    const double g = gamma_;
    // Same rounding as the 16-bit table, so both forms agree at every code.
    mapStrided(in, out, count, inStride, outStride, [g](double x) {
      return std::floor(std::pow(clamp16(x) / 65535.0, g) * 65535.0 + 0.5);
    });
  } else {
    // The entries are read from the block at each call; make sure it still
    // holds the ones the tables were built from.
    if (!data_ || size_ < ENTRIES_OFFSET + 2 * uint64_t(entries_)) {
      logError("invalid tag", "data block of curve tag '%4s' no longer holds its %u entries",
               SigText(signature_).text, entries_);
      return -1;
    }
    const uint8_t* entries = data_ + ENTRIES_OFFSET;
    const size_t n = entries_;
    mapStrided(in, out, count, inStride, outStride,
               [entries, n](double x) { return interpolate1DBE(x, entries, n); });
  }
  return 0;
}

int csICCcurvTag::evaluateInverse(const double* in, double* out, size_t count, size_t inStride,
                                  size_t outStride) const {
  if (!usable(in, out, count)) return -1;
  if (isIdentity_) {
    mapStrided(in, out, count, inStride, outStride, [](double x) { return x; });
  } else if (isGamma_) {
    // Unrounded, unlike the forward gamma path, so forward followed by inverse need not return the
    // exact input.
    const double inv = 1.0 / gamma_;
    mapStrided(in, out, count, inStride, outStride,
               [inv](double x) { return std::pow(clamp16(x) / 65535.0, inv) * 65535.0; });
  } else {
    if (!tables()) return -1;
    const uint16_t* table = inverse_;
    mapStrided(in, out, count, inStride, outStride, [table](double v) {
      const double x = clamp16(v);
      // Linear interpolation between neighbouring inverse entries: x = 100.25 gives e = 100, f =
      // 0.25 and 0.75 * table[100] + 0.25 * table[101]; x = 65535 uses e = 65534, f = 1 and so
      // gives table[65535].
      uint32_t e = static_cast<uint32_t>(x);
      if (e == 65535) e = 65534;
      const double f = x - e;
      return (1.0 - f) * table[e] + f * table[e + 1];
    });
  }
  return 0;
}
