#ifndef CSICCPCS_H
#define CSICCPCS_H

// Conversions between the encodings of the profile connection space (PCS).
//
//   Lab (double)   L 0..100, a and b about -128..127; white (100, 0, 0)
//   XYZ (double)   relative to Y = 100; white (96.42029, 100, 82.49054)
//   Lab16v2        legacy 16-bit Lab: L16 = L * 652.8 (100 is 0xFF00),
//                  a16 = (a + 128) * 256, b16 likewise
//   Lab16v4        full-range 16-bit Lab: L16 = L * 655.35 (100 is 0xFFFF),
//                  a16 = (a + 128) * 257, b16 likewise (neutral 0x8080)
//   XYZ16          value * 32768 (1.0 is 0x8000); white (31595, 32768, 27030.5)
//
// The 16-bit encodings also appear as doubles holding the code values
// (L16 = 65535.0), without rounding or clamping.
//
// Interleaved forms take (input, output, pixel count, input stride, output
// stride); a stride is the number of elements from one triple to the next and
// 0 means 3. Input and output may be the same buffer. Planar forms take three
// input arrays, three output arrays and a count. A count of 0 or less does
// nothing.
//
// The four *Fast functions work with integers and four process-wide tables of
// 65536 entries, built on the first call of any of them (not synchronised:
// the engine is used from one thread).

#include <cstdint>

// The D50 white of the connection space in XYZ16 codes: the header's PCS
// illuminant (0.9642029, 1.0, 0.8249054 as s15Fixed16) times 32768.
constexpr double PCS_WHITE16_X = 31595.0;
constexpr double PCS_WHITE16_Y = 32768.0;
constexpr double PCS_WHITE16_Z = 27030.5;

// The CIE function F of xyzToLab (cube root above the linear threshold) and its
// inverse G (the test is made on the cube of f).
double csCIEF(double t);
double csCIEG(double f);

// Lab <-> XYZ (white Y = 100).
void labToXYZ(const double* in, double* out, int count, int inStride = 0, int outStride = 0);
void xyzToLab(const double* in, double* out, int count, int inStride = 0, int outStride = 0);

// 16-bit Lab codes <-> XYZ16 codes, as doubles.
void lab16v4ToXYZ16(const double* in, double* out, int count, int inStride = 0, int outStride = 0);
void lab16v4ToXYZ16(const double* inL, const double* inA, const double* inB, double* outX,
                    double* outY, double* outZ, int count);
void lab16v2ToXYZ16(const double* in, double* out, int count, int inStride = 0, int outStride = 0);
void lab16v2ToXYZ16(const double* inL, const double* inA, const double* inB, double* outX,
                    double* outY, double* outZ, int count);
void xyz16ToLab16v4(const double* in, double* out, int count, int inStride = 0, int outStride = 0);
void xyz16ToLab16v4(const double* inX, const double* inY, const double* inZ, double* outL,
                    double* outA, double* outB, int count);
void xyz16ToLab16v2(const double* in, double* out, int count, int inStride = 0, int outStride = 0);
void xyz16ToLab16v2(const double* inX, const double* inY, const double* inZ, double* outL,
                    double* outA, double* outB, int count);

// Re-encoding one 16-bit Lab value between the full-range (v4) and the legacy
// (v2) encodings; every channel, L, a and b, alike. These are the only
// definitions: the buffer forms below, the lookup-table pipelines and their
// vector kernels all use them (the vector kernels use the constants).
// v4 -> v2: uint16 (v * 65281 + 32768) >> 16 (so 65535 becomes 65280);
// double v * 65280 / 65535.
// v2 -> v4: uint16 65535 above 65280, else (v * 65792 + 32768) >> 16;
// double v * 65535 / 65280.
constexpr uint32_t LAB16_V4_TO_V2 = 65281;  // 65280 / 65535 in 16.16, rounded up
constexpr uint32_t LAB16_V2_TO_V4 = 65792;  // 65535 / 65280 in 16.16
constexpr uint32_t LAB16_V2_WHITE = 65280;  // legacy code of L* 100
constexpr uint32_t LAB16_HALF = 32768;      // rounding of the 16.16 products

inline uint16_t lab16v4ToV2Value(uint16_t v) {
  return static_cast<uint16_t>((v * LAB16_V4_TO_V2 + LAB16_HALF) >> 16);
}
inline uint16_t lab16v2ToV4Value(uint16_t v) {
  return v > LAB16_V2_WHITE ? uint16_t(65535)
                            : static_cast<uint16_t>((v * LAB16_V2_TO_V4 + LAB16_HALF) >> 16);
}
inline double lab16v4ToV2Value(double v) { return v * 65280.0 / 65535.0; }
inline double lab16v2ToV4Value(double v) { return v * 65535.0 / 65280.0; }

// The same over interleaved triples.
void lab16v4ToV2(const uint16_t* in, uint16_t* out, int count, int inStride = 0, int outStride = 0);
void lab16v4ToV2(const double* in, double* out, int count, int inStride = 0, int outStride = 0);
void lab16v2ToV4(const uint16_t* in, uint16_t* out, int count, int inStride = 0, int outStride = 0);
void lab16v2ToV4(const double* in, double* out, int count, int inStride = 0, int outStride = 0);

// X' = fX X, Y' = fY Y, Z' = fZ Z.
void scaleXYZ(const double* in, double* out, int count, int inStride, int outStride, double fX,
              double fY, double fZ);
void scaleXYZ(const double* inX, const double* inY, const double* inZ, double* outX, double* outY,
              double* outZ, int count, double fX, double fY, double fZ);
// Unsigned 16.16 factors (65536 is 1.0): (k v + 32768) >> 16, saturating at
// 65535. Every value is scaled, 65535 included, so a factor below 1.0 keeps a
// pixel's proportions.
void scaleXYZ16(const uint16_t* in, uint16_t* out, int count, int inStride, int outStride,
                uint32_t kX, uint32_t kY, uint32_t kZ);

// Linear black-point mapping in XYZ16: with the white (Cw) = (31595, 32768,
// 27030.5), c' = cd + (Cw - cd) / (Cw - cs) * (c - cs), cs = ys * Cw / 32768,
// cd = yd * Cw / 32768. The uint16 form clamps to 0..65535 (toward zero).
void scaleBlackPoint(const double* in, double* out, int count, int inStride, int outStride,
                     double ys, double yd);
void scaleBlackPoint(const double* inX, const double* inY, const double* inZ, double* outX,
                     double* outY, double* outZ, int count, double ys, double yd);
void scaleBlackPoint(const uint16_t* in, uint16_t* out, int count, int inStride, int outStride,
                     uint16_t ys, uint16_t yd);

// Table-driven 16-bit conversions (integer arithmetic and look-ups only).
void xyz16ToLab16v4Fast(const uint16_t* in, uint16_t* out, int count, int inStride = 0,
                        int outStride = 0);
void xyz16ToLab16v2Fast(const uint16_t* in, uint16_t* out, int count, int inStride = 0,
                        int outStride = 0);
void lab16v4ToXYZ16Fast(const uint16_t* in, uint16_t* out, int count, int inStride = 0,
                        int outStride = 0);
void lab16v2ToXYZ16Fast(const uint16_t* in, uint16_t* out, int count, int inStride = 0,
                        int outStride = 0);

// Whether the four tables of the fast conversions have been built (tests).
bool pcsFastTablesBuilt();

#endif
