/*
 * Parses a version 4 lutAtoBType or lutBtoAType block into a Layout and answers every query from
 * that layout. parseLayout checks the head and channel counts, then measures each present element:
 * the matrix is a fixed 48 bytes, curve sets go through parseCurves and the grid through
 * parseClut. It ends with a pairwise overlap test. Any failure goes through refuse, which logs the
 * reason and empties the layout. The constructors and setData always reparse, so the layout
 * follows the current bytes. The accessors read through the layout, and grid access clamps
 * coordinates to the grid.
 */
#include "csICCmABTag.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "csICCLog.h"
#include "csICCcurvTag.h"
#include "csICCparaTag.h"

namespace {

constexpr uint32_t HEAD = 32;
// The five offsets are consecutive big-endian 32-bit words starting here, in the order of the
// Element enum, so element e sits at 12 + 4e.
constexpr uint32_t OFFSETS = 12;  // offset of the B curves; the others follow
constexpr uint32_t MATRIX_BYTES = 48;
constexpr uint32_t CLUT_HEAD = 20;
constexpr uint32_t CLUT_PRECISION = 16;
constexpr uint32_t CURVE_HEAD = 12;  // type, reserved, count or function type
constexpr uint32_t MAX_CURVE_ENTRIES = 65535;

const char* const ELEMENT_NAMES[csICCmABTag::NUM_ELEMENTS] = {"B curves", "matrix", "M curves",
                                                              "CLUT", "A curves"};

// Rounds up to a multiple of four, for example 46 to 48, while 48 stays 48.
inline uint64_t roundUp4(uint64_t n) { return (n + 3) & ~uint64_t(3); }

}  // namespace

csICCmABTag::csICCmABTag(icSig signature, uint32_t size, const uint8_t* data)
    : csICCTag(signature, size, data) {
  parseLayout();
}

csICCmABTag::csICCmABTag(const csICCmABTag& other) : csICCTag(other) { parseLayout(); }

csICCmABTag::~csICCmABTag() {}

void csICCmABTag::setData(uint32_t size, const uint8_t* data) {
  csICCTag::setData(size, data);
  parseLayout();
}

// Empties l_ as well as logging, so a refused tag reports isValid() false and every accessor
// returns zero or null. It always returns -1, so callers can write return refuse(...).
int csICCmABTag::refuse(const char* format, ...) {
  va_list args;
  va_start(args, format);
  logRefusedTable(format, args);
  va_end(args);
  l_ = Layout();
  return -1;
}

int csICCmABTag::parseLayout() {
  l_ = Layout();
  if (!data_ || size_ < HEAD)
    return refuse("block of %u bytes is shorter than the %u-byte head", size_, HEAD);
  const icSig type = readSig(data_);
  if (type != makeSig("mAB ") && type != makeSig("mBA "))
    return refuse("not a lutAtoBType or lutBtoAType block");
  // Everything is built in a local copy and stored into l_ only at the end, so a layout that is
  // half checked is never visible.
  Layout l;
  l.aToB = type == makeSig("mAB ");
  l.nIn = data_[8];
  l.nOut = data_[9];
  if (l.nIn < 1 || l.nIn > MAX_CHANNELS) return refuse("%u input channels (1..16 allowed)", l.nIn);
  if (l.nOut < 1 || l.nOut > MAX_CHANNELS)
    return refuse("%u output channels (1..16 allowed)", l.nOut);
  for (unsigned e = 0; e < NUM_ELEMENTS; ++e) l.offset[e] = readU32(data_ + OFFSETS + 4 * e);
  // Without a CLUT the curves and matrix map channel to channel, so both sides need the same
  // count.
  if (!l.offset[CLUT] && l.nIn != l.nOut)
    return refuse("no CLUT between %u inputs and %u outputs", l.nIn, l.nOut);
  // The matrix follows the CLUT in mAB and so works on the outputs; in mBA it precedes the CLUT
  // and works on the inputs.
  const uint32_t matrixSide = l.aToB ? l.nOut : l.nIn;
  if (l.offset[MATRIX] && matrixSide != 3)
    return refuse("a matrix on a side of %u channels (3 needed)", matrixSide);

  uint64_t begin[NUM_ELEMENTS] = {}, end[NUM_ELEMENTS] = {};
  for (unsigned e = 0; e < NUM_ELEMENTS; ++e) {
    const uint32_t off = l.offset[e];
    if (!off) continue;
    // A nonzero offset below 32 would point into the head. An offset equal to the size would leave
    // no bytes for the element.
    if (off < HEAD || off >= size_)
      return refuse("%s at offset %u, outside the %u bytes after the head", ELEMENT_NAMES[e], off,
                    size_ > HEAD ? size_ - HEAD : 0);
    if (off % 4 != 0)
      logWarning("unaligned table element",
                 "tag '%4s': %s at offset %u, not on a 4-byte boundary; read as it stands",
                 SigText(signature_).text, ELEMENT_NAMES[e], off);
    begin[e] = off;
    int rc = 0;
    switch (e) {
      case MATRIX:
        end[e] = uint64_t(off) + MATRIX_BYTES;
        if (end[e] > size_)
          return refuse("matrix at offset %u runs past the %u-byte block", off, size_);
        break;
      case CLUT:
        rc = parseClut(l, &end[e]);
        break;
      default:
        rc = parseCurves(l, Element(e), numCurvesOf(l, Element(e)), &end[e]);
        break;
    }
    if (rc != 0) return rc;  // refused and logged
  }
  // This treats each element as the half-open range begin..end. Two elements are skipped when
  // either is absent or the ranges are disjoint.
  for (unsigned i = 0; i < NUM_ELEMENTS; ++i)
    for (unsigned j = i + 1; j < NUM_ELEMENTS; ++j) {
      if (!l.offset[i] || !l.offset[j] || begin[i] >= end[j] || begin[j] >= end[i]) continue;
      const bool curveSets = i != MATRIX && i != CLUT && j != MATRIX && j != CLUT;
      // Two offsets naming the same curve set give the same start and, for the same count, the
      // same end. An example is B and M curves at one offset.
      if (curveSets && begin[i] == begin[j] && end[i] == end[j]) continue;  // one shared set
      return refuse("the %s (bytes %u..%u) and the %s (bytes %u..%u) overlap", ELEMENT_NAMES[i],
                    unsigned(begin[i]), unsigned(end[i] - 1), ELEMENT_NAMES[j], unsigned(begin[j]),
                    unsigned(end[j] - 1));
    }
  l.valid = true;
  l_ = l;
  return 0;
}

uint32_t csICCmABTag::numCurvesOf(const Layout& l, Element set) {
  if (set == MATRIX || set == CLUT || !l.offset[set]) return 0;
  // A is on the device side of the CLUT, B on the connection side, M next to B.
  const bool inputSide = l.aToB ? set == A_CURVES : set != A_CURVES;
  return inputSide ? l.nIn : l.nOut;
}

int csICCmABTag::parseCurves(Layout& l, Element set, uint32_t count, uint64_t* end) {
  uint64_t at = l.offset[set];
  for (uint32_t ch = 0; ch < count; ++ch) {
    if (at + CURVE_HEAD > size_)
      return refuse("curve %u of the %s (at %llu) runs past the %u-byte block", ch,
                    ELEMENT_NAMES[set], static_cast<unsigned long long>(at), size_);
    const uint8_t* p = data_ + at;
    const icSig type = readSig(p);
    uint64_t bytes = 0;
    if (type == makeSig("curv")) {
      const uint32_t n = readU32(p + 8);
      if (n > MAX_CURVE_ENTRIES)
        return refuse("curve %u of the %s has %u entries (at most %u)", ch, ELEMENT_NAMES[set], n,
                      MAX_CURVE_ENTRIES);
      // A count of 0 stores no entries and a count of 1 stores a single 2-byte gamma. Otherwise
      // there are n 16-bit entries, so 256 entries take 12 + 512 = 524 bytes.
      bytes = CURVE_HEAD + (n == 0 ? 0 : n == 1 ? 2 : 2 * uint64_t(n));
    } else if (type == makeSig("para")) {
      // This passes the bytes left in the block; the check above guarantees at is below size_.
      bytes = csICCparaTag::checkBlock(p, uint32_t(size_ - at));  // logs its own reason
      if (bytes == 0)
        return refuse("curve %u of the %s is a parametric curve that cannot be used", ch,
                      ELEMENT_NAMES[set]);
    } else {
      return refuse("curve %u of the %s has type '%4s' (curv or para expected)", ch,
                    ELEMENT_NAMES[set], SigText(type).text);
    }
    if (at + bytes > size_)
      return refuse("curve %u of the %s needs %llu bytes at %llu, past the %u-byte block", ch,
                    ELEMENT_NAMES[set], static_cast<unsigned long long>(bytes),
                    static_cast<unsigned long long>(at), size_);
    l.curveOffset[set][ch] = uint32_t(at);
    l.curveSize[set][ch] = uint32_t(bytes);
    *end = at + bytes;
    // The next curve starts on a 4-byte boundary. For example, a curve at 32 of 14 bytes ends at
    // 46 and the next one starts at 48.
    at = roundUp4(at + bytes);
  }
  return 0;
}

int csICCmABTag::parseClut(Layout& l, uint64_t* end) {
  const uint64_t off = l.offset[CLUT];
  if (off + CLUT_HEAD > size_)
    return refuse("CLUT head at offset %llu runs past the %u-byte block",
                  static_cast<unsigned long long>(off), size_);
  const uint8_t* head = data_ + off;
  // The precision byte follows the sixteen grid-point bytes.
  const uint32_t precision = head[CLUT_PRECISION];
  if (precision != 1 && precision != 2)
    return refuse("CLUT precision byte %u (1 or 2 allowed)", precision);
  for (uint32_t d = 0; d < l.nIn; ++d)
    if (head[d] < 2)
      return refuse("%u CLUT grid points along input %u (2..255 allowed)", head[d], d);
  // The last input varies fastest. The running size stops as soon as it
  // passes the block (255^16 does not fit 64 bits), and every stride is
  // below the block size.
  uint64_t running = uint64_t(precision) * l.nOut;
  // Strides are built from the last input outward. With 3 inputs of 17 points, 3 outputs and
  // 2-byte entries, the strides are 6, 102 and 1734, and the grid is 29478 bytes.
  for (uint32_t d = l.nIn; d-- > 0;) {
    l.gridPoints[d] = head[d];
    l.stride[d] = uint32_t(running);
    running *= head[d];
    // running is at most size_ (under 2^32) before each multiplication by at most 255, so it
    // cannot overflow 64 bits.
    if (running > size_) return refuse("CLUT grid larger than the %u-byte block", size_);
  }
  *end = off + CLUT_HEAD + running;
  if (*end > size_)
    return refuse("CLUT of %llu bytes at offset %llu runs past the %u-byte block",
                  static_cast<unsigned long long>(running), static_cast<unsigned long long>(off),
                  size_);
  l.bytesPerEntry = precision;
  l.gridBytes = running;
  l.grid = data_ + off + CLUT_HEAD;
  return 0;
}

uint32_t csICCmABTag::numCurves(Element set) const { return numCurvesOf(l_, set); }

const uint8_t* csICCmABTag::curveData(Element set, unsigned ch, uint32_t* size) const {
  // numCurves is 0 for an absent set or a refused tag, so every ch is rejected there.
  if (ch >= numCurves(set)) return nullptr;
  if (size) *size = l_.curveSize[set][ch];
  return data_ + l_.curveOffset[set][ch];
}

csICCTag* csICCmABTag::makeCurve(Element set, unsigned ch) const {
  uint32_t size = 0;
  const uint8_t* p = curveData(set, ch, &size);
  if (!p) return nullptr;
  // Parsing admits only 'curv' and 'para', so anything that is not 'curv' is 'para'.
  if (readSig(p) == makeSig("curv")) return new (std::nothrow) csICCcurvTag(signature_, size, p);
  return new (std::nothrow) csICCparaTag(signature_, size, p, false);
}

void csICCmABTag::getMatrixRaw(int32_t e[12]) const {
  // With no matrix, entries 0, 4 and 8 are 65536 (1.0) and the offsets are zero.
  for (unsigned i = 0; i < 12; ++i) e[i] = (i < 9 && i % 4 == 0) ? 65536 : 0;
  if (!has(MATRIX)) return;
  // The cast reads the s15Fixed16 bits as a signed number.
  for (unsigned i = 0; i < 12; ++i) e[i] = int32_t(readU32(data_ + l_.offset[MATRIX] + 4 * i));
}

void csICCmABTag::getMatrix(double e[12]) const {
  int32_t raw[12];
  getMatrixRaw(raw);
  // For example, 0x00010000 becomes 1.0 and 0xFFFF8000 becomes -0.5.
  for (unsigned i = 0; i < 12; ++i) e[i] = raw[i] / 65536.0;
}

uint8_t* csICCmABTag::gridEntry(const uint16_t* coords) const {
  uint64_t offset = 0;
  for (uint32_t d = 0; d < l_.nIn; ++d) {
    const uint32_t last = uint32_t(l_.gridPoints[d] - 1);
    // Clamps each coordinate to the grid's last point along its input.
    offset += uint64_t(coords[d] < last ? coords[d] : last) * l_.stride[d];
  }
  return l_.grid + offset;
}

void csICCmABTag::getGridPoint(const uint16_t* coords, uint16_t* out) const {
  if (!l_.grid) return;
  const uint8_t* p = gridEntry(coords);
  for (uint32_t k = 0; k < l_.nOut; ++k)
    out[k] = l_.bytesPerEntry == 2 ? readU16(p + 2 * k) : uint16_t(p[k] * 257u);
}

void csICCmABTag::getGridPoint(const uint16_t* coords, double* out) const {
  uint16_t v[MAX_CHANNELS];
  if (!l_.grid) return;
  getGridPoint(coords, v);
  // The doubles stay on the 16-bit scale, 0..65535, and are not normalised.
  for (uint32_t k = 0; k < l_.nOut; ++k) out[k] = v[k];
}

void csICCmABTag::setGridPoint(const uint16_t* coords, const uint16_t* value) {
  if (!l_.grid) return;
  uint8_t* p = gridEntry(coords);
  for (uint32_t k = 0; k < l_.nOut; ++k) {
    if (l_.bytesPerEntry == 2)
      writeU16(p + 2 * k, value[k]);
    else
      p[k] = uint8_t(value[k] >> 8);
  }
}
