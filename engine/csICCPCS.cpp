/*
 * Converts pixel triples between the Lab, XYZ and 16-bit connection-space encodings described in
 * the header, either in double arithmetic or, for the four *Fast functions, with integer
 * arithmetic and lookup tables. Each public function is a thin wrapper that hands a per-triple
 * kernel to forEachTriple (interleaved buffers with strides) or forEachPlanar (three separate
 * arrays). Those two helpers therefore handle null pointers and non-positive counts for every
 * conversion. The fast functions share four static tables that buildTables fills on the first call
 * of any of them. pcsFastTablesBuilt reports whether that has happened.
 */
#include "csICCPCS.h"

#include <cassert>
#include <cmath>
#include <cstddef>

namespace {

// Constants of the CIE functions.
constexpr double THRESHOLD = 0.008856451679035631;
constexpr double SLOPE = 7.787037037037037;
constexpr double OFFSET = 0.13793103448275862;  // 16 / 116
constexpr double THIRD = 0.3333333333333333;

// D50 white: the single-precision numbers nearest to 96.42029 and 82.49054,
// used in double arithmetic; and the same white in XYZ16 codes.
constexpr double WHITE_X = static_cast<double>(96.42029f);
constexpr double WHITE_Y = 100.0;
constexpr double WHITE_Z = static_cast<double>(82.49054f);
// The XYZ16 white used by the one-value kernels, so that white codes map to full L and neutral a
// and b.
constexpr double WHITE16_X = PCS_WHITE16_X;
constexpr double WHITE16_Y = PCS_WHITE16_Y;
constexpr double WHITE16_Z = PCS_WHITE16_Z;

// Any stride of 0 or below, not only 0, means tightly packed triples; a stride of -1 also steps 3
// elements.
inline ptrdiff_t step(int stride) { return stride > 0 ? stride : 3; }

// Runs fn(in triple, out triple) over an interleaved buffer. The triple is
// read completely before it is written, so in and out may be the same buffer.
template <typename T, typename Fn>
void forEachTriple(const T* in, T* out, int count, int inStride, int outStride, Fn fn) {
  // Null buffers or a count of 0 or less return at once and leave out untouched.
  if (!in || !out || count <= 0) return;
  const ptrdiff_t si = step(inStride);
  const ptrdiff_t so = step(outStride);
  for (int i = 0; i < count; ++i) {
    const T* p = in + si * i;
    T* q = out + so * i;
    const T a = p[0], b = p[1], c = p[2];
    fn(a, b, c, q);
  }
}

template <typename Fn>
void forEachPlanar(const double* i0, const double* i1, const double* i2, double* o0, double* o1,
                   double* o2, int count, Fn fn) {
  // Each result goes through the local q before the three outputs are written, so an output array
  // may be the same as an input array.
  if (!i0 || !i1 || !i2 || !o0 || !o1 || !o2 || count <= 0) return;
  for (int i = 0; i < count; ++i) {
    double q[3];
    fn(i0[i], i1[i], i2[i], q);
    o0[i] = q[0];
    o1[i] = q[1];
    o2[i] = q[2];
  }
}

// The same one-value function on each value of every triple.
template <typename T, T (*Recode)(T)>
void recodeTriples(const T* in, T* out, int count, int inStride, int outStride) {
  // Recode is a template argument, so T picks the uint16 or the double overload of the value
  // function at compile time.
  forEachTriple(in, out, count, inStride, outStride, [](T a, T b, T c, T* q) {
    q[0] = Recode(a);
    q[1] = Recode(b);
    q[2] = Recode(c);
  });
}

// Lab (L, a, b as numbers) to XYZ with the given white.
inline void labToXYZWith(double L, double a, double b, double wx, double wy, double wz, double* q) {
  // This is the inverse of xyzToLab. fy comes from L alone, fx and fz are offset from it by a and
  // b, and csCIEG undoes the cube root. So a = b = 0 gives X, Y and Z in the proportions of the
  // white.
  const double fy = (L + 16.0) / 116.0;
  const double fx = fy + a / 500.0;
  const double fz = fy - b / 200.0;
  q[0] = csCIEG(fx) * wx;
  q[1] = csCIEG(fy) * wy;
  q[2] = csCIEG(fz) * wz;
}

inline void lab16v4ToXYZ16One(double L16, double a16, double b16, double* q) {
  // Example: L16 = 65535 and a16 = b16 = 32896 decode to L 100, a 0 and b 0, so the result is the
  // XYZ16 white (31595, 32768, 27030.5).
  labToXYZWith(L16 / 655.35, a16 / 257.0 - 128.0, b16 / 257.0 - 128.0, WHITE16_X, WHITE16_Y,
               WHITE16_Z, q);
}

inline void lab16v2ToXYZ16One(double L16, double a16, double b16, double* q) {
  // With the legacy divisors, L16 = 65280 is L 100 and a16 = 32768 is a 0.
  labToXYZWith(L16 / 652.8, a16 / 256.0 - 128.0, b16 / 256.0 - 128.0, WHITE16_X, WHITE16_Y,
               WHITE16_Z, q);
}

inline void xyz16ToLab16v2One(double X, double Y, double Z, double* q) {
  const double fx = csCIEF(X / WHITE16_X);
  const double fy = csCIEF(Y / WHITE16_Y);
  const double fz = csCIEF(Z / WHITE16_Z);
  // The XYZ16 white gives fx = fy = fz = 1, so L = 100 * 652.8 = 65280 and a = b = 32768. The
  // factors 128000 and 51200 are 500 and 200 times 256. Results are neither rounded nor clamped.
  q[0] = (116.0 * fy - 16.0) * 652.8;
  q[1] = (fx - fy) * 128000.0 + 32768.0;
  q[2] = (fy - fz) * 51200.0 + 32768.0;
}

inline void xyz16ToLab16v4One(double X, double Y, double Z, double* q) {
  const double fx = csCIEF(X / WHITE16_X);
  const double fy = csCIEF(Y / WHITE16_Y);
  const double fz = csCIEF(Z / WHITE16_Z);
  // With the full-range scales the white gives L = 65535 and a = b = 32896. The factors 128500 and
  // 51400 are 500 and 200 times 257.
  q[0] = (116.0 * fy - 16.0) * 655.35;
  q[1] = (fx - fy) * 128500.0 + 32896.0;
  q[2] = (fy - fz) * 51400.0 + 32896.0;
}

inline void blackPointOne(double X, double Y, double Z, double ys, double yd, double* q) {
  const double white[3] = {WHITE16_X, WHITE16_Y, WHITE16_Z};
  const double in[3] = {X, Y, Z};
  for (int c = 0; c < 3; ++c) {
    const double cw = white[c];
    // cs and cd are the source and destination black of this channel: the Y value scaled to the
    // channel's white. The line maps c = cs to cd and c = cw to cw. For example, ys = yd = 0
    // returns the input unchanged.
    const double cs = ys * cw / 32768.0;
    const double cd = yd * cw / 32768.0;
    q[c] = cd + (cw - cd) / (cw - cs) * (in[c] - cs);
  }
}

// ---------------------------------------------------------------------------
// Tables of the fast conversions.

constexpr int TABLE_SIZE = 65536;
// The three tables, indexed as buildTables explains, give the X, Y and Z codes. tableC, indexed by
// an XYZ16 value, gives F(value / 32768) times 52000.
uint16_t tableX[TABLE_SIZE];
uint16_t tableY[TABLE_SIZE];
uint16_t tableZ[TABLE_SIZE];
uint16_t tableC[TABLE_SIZE];
// Set only after every entry is written. There is no locking, so the first fast call must not run
// alongside another.
bool tablesBuilt = false;

// truncate(value + 0.5), negative values as 0 and values above 65535 as 65535.
inline uint16_t storeCode(float value) {
  // Example: 1.3 becomes 1.8 and stores 1; -0.7 becomes -0.2 and stores 0; NaN fails the test and
  // stores 0.
  const float r = value + 0.5f;
  if (!(r >= 0.0f)) return 0;
  if (r >= 65536.0f) return 65535;
  return static_cast<uint16_t>(static_cast<int32_t>(r));
}

void buildTables() {
  // These are float copies of the constants, so the table entries follow single-precision
  // arithmetic.
  const float thresholdF = static_cast<float>(THRESHOLD);
  const float slopeF = static_cast<float>(SLOPE);
  const float offsetF = static_cast<float>(OFFSET);
  const float thirdF = static_cast<float>(THIRD);
  for (int i = 0; i < TABLE_SIZE; ++i) {
    // Index i stands for f * 39672 = (L + 16) * 342.
    const float f = static_cast<float>(i) / 39672.0f;
    const float f3 = f * f * f;
    // This is CIE G in float, scaled by the XYZ16 white. For example, i = 39672 gives f = 1 and g
    // = 1, so tableY holds 32768 there.
    const float g = f3 > thresholdF ? f3 : (f - offsetF) / slopeF;
    tableX[i] = storeCode(g * 31595.0f);
    tableY[i] = storeCode(g * 32768.0f);
    tableZ[i] = storeCode(g * 27030.5f);

    // t is an XYZ16 value relative to the white's Y, with 32768 as 1.0. The same F as csCIEF is
    // applied, so tableC[32768] = 52000.
    const float t = static_cast<float>(i) / 32768.0f;
    const float c = t > thresholdF ? std::pow(t, thirdF) : slopeF * t + offsetF;
    assert(c >= 0.f && "fyoy0 >= 0.");
    const float scaled = c * 52000.0f;
    assert(static_cast<int32_t>(scaled + 0.5f) <= 65535 && "iint <= 65535");
    tableC[i] = storeCode(scaled);
  }
  tablesBuilt = true;
}

inline void ensureTables() {
  // Each fast function calls this before it reads a table.
  if (!tablesBuilt) buildTables();
}

// Arithmetic shift right of a signed value (floor division by 2^n).
inline int64_t shr(int64_t v, int n) { return v >> n; }

// Constants of the XYZ16 -> Lab16 fast path for one encoding.
struct ToLabConstants {
  // xyz16ToLab16Fast takes L from cy with lMul and lOffset, and a and b from differences of table
  // values. Results above a threshold become 65535, and results below 0 become 0.
  int64_t lMul, lThreshold, lOffset;
  int64_t aMul, bMul;
  int64_t abLimit, abOffset;
};

// For the white, all three table values are 52000. The v4 row then gives h = 76020, L = 65535 and
// a = b = 32896. The v2 row gives h = 75724, L = 65280 and a = b = 32768.
constexpr ToLabConstants TO_LAB_V4 = {23952, 76020, 10485, 20244, 16195, 32639, 32896};
constexpr ToLabConstants TO_LAB_V2 = {23859, 75979, 10444, 20165, 16132, 32767, 32768};

inline uint16_t clamp16(int64_t v) {
  return static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
}

void xyz16ToLab16Fast(const uint16_t* in, uint16_t* out, int count, int inStride, int outStride,
                      const ToLabConstants& k) {
  ensureTables();
  forEachTriple(in, out, count, inStride, outStride,
                [&k](uint16_t X, uint16_t Y, uint16_t Z, uint16_t* q) {
                  // Scale X by 32768 / 31595 and Z by 32768 / 27030.5.
                  const int64_t xs = X > 63189 ? 65535 : shr(int64_t(X) * 67969 + 32768, 16);
                  // Above 63189 for X or 54060 for Z the scaled value would pass 65535, the last
                  // table index, so it is pinned there. X = 31595 scales to 32768, the index of
                  // the white.
                  const int64_t zs = Z > 54060 ? 65535 : shr(int64_t(Z) * 79447 + 32768, 16);
                  const int64_t cx = tableC[xs];
                  const int64_t cy = tableC[Y];
                  const int64_t cz = tableC[zs];

                  // These are rounded fixed-point products. Values over the threshold saturate at
                  // 65535 before the offset is applied, and clamp16 turns any negative result into
                  // 0.
                  const int64_t h = shr(cy * k.lMul + 8192, 14);
                  const int64_t L = h > k.lThreshold ? 65535 : h - k.lOffset;

                  // Equal table values give d = 0, so a neutral pixel gets a = abOffset.
                  int64_t d = shr((cx - cy) * k.aMul + 4096, 13);
                  const int64_t a = d > k.abLimit ? 65535 : d + k.abOffset;
                  d = shr((cy - cz) * k.bMul + 8192, 14);
                  const int64_t b = d > k.abLimit ? 65535 : d + k.abOffset;

                  q[0] = clamp16(L);
                  q[1] = clamp16(a);
                  q[2] = clamp16(b);
                });
}

void lab16ToXYZ16Fast(const uint16_t* in, uint16_t* out, int count, int inStride, int outStride,
                      int64_t lMul, int64_t aMul, int64_t bMul) {
  ensureTables();
  forEachTriple(in, out, count, inStride, outStride,
                [=](uint16_t L16, uint16_t a16, uint16_t b16, uint16_t* q) {
                  // All index arithmetic modulo 65536.
                  const int64_t y = (shr(int64_t(L16) * lMul + 32768, 16) + 5472) & 0xFFFF;
                  int64_t x = (y + shr(int64_t(a16) * aMul + 32768, 16) - 10156) & 0xFFFF;
                  if (a16 < 32768 && x > y) x = 0;  // negative a ran below index 0
                  int64_t z = (y - shr(int64_t(b16) * bMul + 32768, 16) + 25390) & 0xFFFF;
                  if (b16 >= 32768 && z > y + 25390) z = 0;  // positive b ran below index 0
                  q[0] = tableX[x];
                  q[1] = tableY[y];
                  q[2] = tableZ[z];
                });
}

}  // namespace

// Every t at or below THRESHOLD, including zero and negative values, takes the linear branch.
double csCIEF(double t) { return t > THRESHOLD ? std::pow(t, THIRD) : SLOPE * t + OFFSET; }

double csCIEG(double f) {
  // The branch is chosen on f cubed, matching csCIEF's test on t.
  const double f3 = f * f * f;
  return f3 > THRESHOLD ? f3 : (f - OFFSET) / SLOPE;
}

void labToXYZ(const double* in, double* out, int count, int inStride, int outStride) {
  // Lab (100, 0, 0) gives the float-nearest white (WHITE_X, 100, WHITE_Z).
  forEachTriple(in, out, count, inStride, outStride, [](double L, double a, double b, double* q) {
    labToXYZWith(L, a, b, WHITE_X, WHITE_Y, WHITE_Z, q);
  });
}

void xyzToLab(const double* in, double* out, int count, int inStride, int outStride) {
  forEachTriple(in, out, count, inStride, outStride, [](double X, double Y, double Z, double* q) {
    // That white divides to 1, 1, 1 and gives (100, 0, 0). XYZ of 0 gives F = 16/116 and so L = 0.
    const double fx = csCIEF(X / WHITE_X);
    const double fy = csCIEF(Y / WHITE_Y);
    const double fz = csCIEF(Z / WHITE_Z);
    q[0] = 116.0 * fy - 16.0;
    q[1] = 500.0 * (fx - fy);
    q[2] = 200.0 * (fy - fz);
  });
}

void lab16v4ToXYZ16(const double* in, double* out, int count, int inStride, int outStride) {
  forEachTriple(in, out, count, inStride, outStride,
                [](double L, double a, double b, double* q) { lab16v4ToXYZ16One(L, a, b, q); });
}

// The planar forms share the kernel of the interleaved form, so both give the same numbers.
void lab16v4ToXYZ16(const double* inL, const double* inA, const double* inB, double* outX,
                    double* outY, double* outZ, int count) {
  forEachPlanar(inL, inA, inB, outX, outY, outZ, count,
                [](double L, double a, double b, double* q) { lab16v4ToXYZ16One(L, a, b, q); });
}

void lab16v2ToXYZ16(const double* in, double* out, int count, int inStride, int outStride) {
  forEachTriple(in, out, count, inStride, outStride,
                [](double L, double a, double b, double* q) { lab16v2ToXYZ16One(L, a, b, q); });
}

void lab16v2ToXYZ16(const double* inL, const double* inA, const double* inB, double* outX,
                    double* outY, double* outZ, int count) {
  forEachPlanar(inL, inA, inB, outX, outY, outZ, count,
                [](double L, double a, double b, double* q) { lab16v2ToXYZ16One(L, a, b, q); });
}

void xyz16ToLab16v4(const double* in, double* out, int count, int inStride, int outStride) {
  forEachTriple(in, out, count, inStride, outStride,
                [](double X, double Y, double Z, double* q) { xyz16ToLab16v4One(X, Y, Z, q); });
}

void xyz16ToLab16v4(const double* inX, const double* inY, const double* inZ, double* outL,
                    double* outA, double* outB, int count) {
  forEachPlanar(inX, inY, inZ, outL, outA, outB, count,
                [](double X, double Y, double Z, double* q) { xyz16ToLab16v4One(X, Y, Z, q); });
}

void xyz16ToLab16v2(const double* in, double* out, int count, int inStride, int outStride) {
  forEachTriple(in, out, count, inStride, outStride,
                [](double X, double Y, double Z, double* q) { xyz16ToLab16v2One(X, Y, Z, q); });
}

void xyz16ToLab16v2(const double* inX, const double* inY, const double* inZ, double* outL,
                    double* outA, double* outB, int count) {
  forEachPlanar(inX, inY, inZ, outL, outA, outB, count,
                [](double X, double Y, double Z, double* q) { xyz16ToLab16v2One(X, Y, Z, q); });
}

void lab16v4ToV2(const uint16_t* in, uint16_t* out, int count, int inStride, int outStride) {
  // Per channel, 65535 becomes 65280 and 32896 becomes 32768.
  recodeTriples<uint16_t, lab16v4ToV2Value>(in, out, count, inStride, outStride);
}

void lab16v4ToV2(const double* in, double* out, int count, int inStride, int outStride) {
  recodeTriples<double, lab16v4ToV2Value>(in, out, count, inStride, outStride);
}

void lab16v2ToV4(const uint16_t* in, uint16_t* out, int count, int inStride, int outStride) {
  // 65280 maps to 65535, 32768 maps to 32896, and codes above 65280 saturate at 65535.
  recodeTriples<uint16_t, lab16v2ToV4Value>(in, out, count, inStride, outStride);
}

void lab16v2ToV4(const double* in, double* out, int count, int inStride, int outStride) {
  recodeTriples<double, lab16v2ToV4Value>(in, out, count, inStride, outStride);
}

void scaleXYZ(const double* in, double* out, int count, int inStride, int outStride, double fX,
              double fY, double fZ) {
  // There is no clamping; factors of 1 return the input unchanged.
  forEachTriple(in, out, count, inStride, outStride, [=](double X, double Y, double Z, double* q) {
    q[0] = fX * X;
    q[1] = fY * Y;
    q[2] = fZ * Z;
  });
}

void scaleXYZ(const double* inX, const double* inY, const double* inZ, double* outX, double* outY,
              double* outZ, int count, double fX, double fY, double fZ) {
  forEachPlanar(inX, inY, inZ, outX, outY, outZ, count,
                [=](double X, double Y, double Z, double* q) {
                  q[0] = fX * X;
                  q[1] = fY * Y;
                  q[2] = fZ * Z;
                });
}

void scaleXYZ16(const uint16_t* in, uint16_t* out, int count, int inStride, int outStride,
                uint32_t kX, uint32_t kY, uint32_t kZ) {
  // The factors are widened to 64 bits before the product, because a 32-bit factor times 65535 can
  // exceed 32 bits.
  const uint64_t k[3] = {kX, kY, kZ};
  forEachTriple(in, out, count, inStride, outStride,
                [&k](uint16_t X, uint16_t Y, uint16_t Z, uint16_t* q) {
                  const uint16_t v[3] = {X, Y, Z};
                  for (int c = 0; c < 3; ++c) {
                    // Every value scales alike (65535 too); only a product
                    // beyond the range saturates. 64 bits hold any product.
                    const uint64_t r = (k[c] * v[c] + 32768u) >> 16;
                    // Example: k = 32768 (0.5) applied to 65535 gives (65535 * 32768 + 32768) >>
                    // 16 = 32768.
                    q[c] = r > 65535 ? uint16_t(65535) : static_cast<uint16_t>(r);
                  }
                });
}

void scaleBlackPoint(const double* in, double* out, int count, int inStride, int outStride,
                     double ys, double yd) {
  // The double forms neither round nor clamp.
  forEachTriple(in, out, count, inStride, outStride, [=](double X, double Y, double Z, double* q) {
    blackPointOne(X, Y, Z, ys, yd, q);
  });
}

void scaleBlackPoint(const double* inX, const double* inY, const double* inZ, double* outX,
                     double* outY, double* outZ, int count, double ys, double yd) {
  forEachPlanar(
      inX, inY, inZ, outX, outY, outZ, count,
      [=](double X, double Y, double Z, double* q) { blackPointOne(X, Y, Z, ys, yd, q); });
}

void scaleBlackPoint(const uint16_t* in, uint16_t* out, int count, int inStride, int outStride,
                     uint16_t ys, uint16_t yd) {
  forEachTriple(in, out, count, inStride, outStride,
                [=](uint16_t X, uint16_t Y, uint16_t Z, uint16_t* q) {
                  double r[3];
                  // ys and yd widen to double here, so all three forms share one kernel.
                  blackPointOne(X, Y, Z, ys, yd, r);
                  for (int c = 0; c < 3; ++c) {
                    // Clamp, then convert toward zero (NaN becomes 0).
                    const double v = r[c];
                    q[c] = !(v > 0.0) ? uint16_t(0)
                                      : (v >= 65535.0 ? uint16_t(65535) : static_cast<uint16_t>(v));
                  }
                });
}

void xyz16ToLab16v4Fast(const uint16_t* in, uint16_t* out, int count, int inStride, int outStride) {
  // Both encodings share one kernel; only the constant row differs.
  xyz16ToLab16Fast(in, out, count, inStride, outStride, TO_LAB_V4);
}

void xyz16ToLab16v2Fast(const uint16_t* in, uint16_t* out, int count, int inStride, int outStride) {
  xyz16ToLab16Fast(in, out, count, inStride, outStride, TO_LAB_V2);
}

void lab16v4ToXYZ16Fast(const uint16_t* in, uint16_t* out, int count, int inStride, int outStride) {
  // The three multipliers bring this encoding's L, a and b codes onto the table index scale. The
  // v2 call uses slightly larger ones for its smaller code range.
  lab16ToXYZ16Fast(in, out, count, inStride, outStride, 34201, 20233, 50583);
}

void lab16v2ToXYZ16Fast(const uint16_t* in, uint16_t* out, int count, int inStride, int outStride) {
  lab16ToXYZ16Fast(in, out, count, inStride, outStride, 34334, 20312, 50780);
}

// Reports the flag only; it never builds the tables.
bool pcsFastTablesBuilt() { return tablesBuilt; }
