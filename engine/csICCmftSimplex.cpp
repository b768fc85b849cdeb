#include "csICCmftSimplex.h"

// The arithmetic per lane is the scalar kernels' (see the cells of
// csICCmft1Interpolator and csICCmft2Interpolator), in 32-bit lanes:
// - lut16: h = (g-1) v + (((g-1) v) >> 16), cell = min(h >> 16, g-2),
//   f = h - (cell << 16); weights over 65536; out = (((sum C w + 128) >> 8) + 128) >> 8.
// - lut8: t = (g-1) v, cell = min(t / 65535, g-2), r = t - 65535 cell; weights
//   over 65535; out = (sum b W + 127) / 255.
// t / 65535 for t < 2^24 is (t + (t >> 16) + 1) >> 16, and x / 255 for
// x < 2^24 is, with z = x + 1 + ((x + 1) >> 8), (z + (z >> 16)) >> 8 (both
// checked over their whole ranges). Sums stay below 2^32 (lut16) and 2^24
// (lut8; its products are summed by single-precision multiply-adds, exact
// below 2^24). The fractions are sorted by a compare-exchange network; ties may
// land in either order, which changes nothing because the corner between
// equal fractions has weight 0.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#include "csICCPCS.h"

#define MFT_AVX2 __attribute__((target("avx2,fma")))

namespace mftsimplex {
namespace {

bool haveAVX2() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}

bool usable(const Grid& g) {
  return g.gridBytes + 4 <= g.readable && g.gridBytes + 4 < (uint64_t(1) << 31);
}

MFT_AVX2 inline void exchange(__m256i& fa, __m256i& sa, __m256i& fb, __m256i& sb) {
  const __m256i m = _mm256_cmpgt_epi32(fb, fa);
  const __m256i f0 = _mm256_max_epi32(fa, fb), f1 = _mm256_min_epi32(fa, fb);
  const __m256i s0 = _mm256_blendv_epi8(sa, sb, m), s1 = _mm256_blendv_epi8(sb, sa, m);
  fa = f0, fb = f1, sa = s0, sb = s1;
}

template <unsigned NIN>
struct Axes {
  __m256i gm1[NIN], top[NIN], st[NIN];
  MFT_AVX2 explicit Axes(const Grid& g) {
    for (unsigned d = 0; d < NIN; ++d) {
      gm1[d] = _mm256_set1_epi32(int(g.gm1[d]));
      top[d] = _mm256_set1_epi32(int(g.gm1[d] - 1));
      st[d] = _mm256_set1_epi32(int(g.stride[d]));
    }
  }
};

// One output channel of eight lut16 pixels from the sums of simplex8: lo and
// hi hold pixels 0-3 and 4-7 with two channels each (lanes: pixel 0 channel
// c, pixel 0 channel c + 2, pixel 1 channel c, ...); UPPER picks c + 2. The
// 128-bit shuffle leaves the pixels as 0 1 4 5 | 2 3 6 7, the permute puts
// them in order.
template <bool UPPER>
MFT_AVX2 inline __m256i channelOf(__m256i lo, __m256i hi) {
  const __m256 a = _mm256_castsi256_ps(lo), b = _mm256_castsi256_ps(hi);
  const __m256i v = _mm256_castps_si256(UPPER ? _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))
                                              : _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
  return _mm256_permute4x64_epi64(v, _MM_SHUFFLE(3, 1, 2, 0));
}

// Eight pixels; x holds each input channel, q receives each output channel
// (32-bit lanes, pixels in order). lut8 corners are fetched as one 32-bit
// word (four byte channels), lut16 corners as one 64-bit word (four 16-bit
// channels), because a gather costs per element.
template <unsigned NIN, unsigned NOUT, bool LUT8>
MFT_AVX2 __attribute__((always_inline)) inline void simplex8(const Axes<NIN>& ax, const int* base,
                                                             const __m256i* x, __m256i* q) {
  const __m256i one = _mm256_set1_epi32(LUT8 ? 65535 : 65536);
  const __m256i low16 = _mm256_set1_epi32(0xFFFF), low8 = _mm256_set1_epi32(0xFF);
  const __m256i c128 = _mm256_set1_epi32(128), c1 = _mm256_set1_epi32(1);
  __m256i f[NIN], s[NIN], off = _mm256_setzero_si256();
  for (unsigned d = 0; d < NIN; ++d) {
    const __m256i t = _mm256_mullo_epi32(x[d], ax.gm1[d]);
    __m256i cell;
    if (LUT8) {
      const __m256i qd = _mm256_srli_epi32(
          _mm256_add_epi32(_mm256_add_epi32(t, _mm256_srli_epi32(t, 16)), c1), 16);
      cell = _mm256_min_epu32(qd, ax.top[d]);
      f[d] = _mm256_add_epi32(_mm256_sub_epi32(t, _mm256_slli_epi32(cell, 16)), cell);
    } else {
      const __m256i h = _mm256_add_epi32(t, _mm256_srli_epi32(t, 16));
      cell = _mm256_min_epu32(_mm256_srli_epi32(h, 16), ax.top[d]);
      f[d] = _mm256_sub_epi32(h, _mm256_slli_epi32(cell, 16));
    }
    off = _mm256_add_epi32(off, _mm256_mullo_epi32(cell, ax.st[d]));
    s[d] = ax.st[d];
  }
  if (NIN == 3) {
    exchange(f[0], s[0], f[1], s[1]);
    exchange(f[1], s[1], f[2], s[2]);
    exchange(f[0], s[0], f[1], s[1]);
  } else {
    exchange(f[0], s[0], f[1], s[1]);
    exchange(f[2], s[2], f[3], s[3]);
    exchange(f[0], s[0], f[2], s[2]);
    exchange(f[1], s[1], f[3], s[3]);
    exchange(f[1], s[1], f[2], s[2]);
  }
  __m256i c = off;
  if (LUT8) {
    __m256 acc[NOUT];
#pragma GCC unroll 4
    for (unsigned k = 0; k < NOUT; ++k) acc[k] = _mm256_setzero_ps();
#pragma GCC unroll 5
    for (unsigned i = 0; i <= NIN; ++i) {
      if (i > 0) c = _mm256_add_epi32(c, s[i - 1]);
      const __m256i w = i == 0     ? _mm256_sub_epi32(one, f[0])
                        : i == NIN ? f[NIN - 1]
                                   : _mm256_sub_epi32(f[i - 1], f[i]);
      const __m256 wf = _mm256_cvtepi32_ps(w);
      const __m256i e = _mm256_i32gather_epi32(base, c, 1);
#pragma GCC unroll 4
      for (unsigned k = 0; k < NOUT; ++k) {
        const __m256i b = k == 0   ? _mm256_and_si256(e, low8)
                          : k == 3 ? _mm256_srli_epi32(e, 24)
                                   : _mm256_and_si256(_mm256_srli_epi32(e, int(8 * k)), low8);
        acc[k] = _mm256_fmadd_ps(_mm256_cvtepi32_ps(b), wf, acc[k]);
      }
    }
#pragma GCC unroll 4
    for (unsigned k = 0; k < NOUT; ++k) {
      __m256i z = _mm256_add_epi32(_mm256_cvtps_epi32(acc[k]), c128);
      z = _mm256_add_epi32(z, _mm256_srli_epi32(z, 8));
      q[k] = _mm256_srli_epi32(_mm256_add_epi32(z, _mm256_srli_epi32(z, 16)), 8);
    }
  } else {
    // Pixels 0-3 (lo) and 4-7 (hi); in each 32-bit lane, "even" sums channels
    // 0 and 2 of its pixel, "odd" channels 1 and 3, each weighted by the
    // pixel's weight (spread to both lanes of the pixel).
    const long long* base64 = reinterpret_cast<const long long*>(base);
    const __m256i spreadLo = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i spreadHi = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    __m256i evenLo = _mm256_setzero_si256(), oddLo = evenLo, evenHi = evenLo, oddHi = evenLo;
#pragma GCC unroll 5
    for (unsigned i = 0; i <= NIN; ++i) {
      if (i > 0) c = _mm256_add_epi32(c, s[i - 1]);
      const __m256i w = i == 0     ? _mm256_sub_epi32(one, f[0])
                        : i == NIN ? f[NIN - 1]
                                   : _mm256_sub_epi32(f[i - 1], f[i]);
      const __m256i gLo = _mm256_i32gather_epi64(base64, _mm256_castsi256_si128(c), 1);
      const __m256i gHi = _mm256_i32gather_epi64(base64, _mm256_extracti128_si256(c, 1), 1);
      const __m256i wLo = _mm256_permutevar8x32_epi32(w, spreadLo);
      const __m256i wHi = _mm256_permutevar8x32_epi32(w, spreadHi);
      evenLo = _mm256_add_epi32(evenLo, _mm256_mullo_epi32(_mm256_and_si256(gLo, low16), wLo));
      oddLo = _mm256_add_epi32(oddLo, _mm256_mullo_epi32(_mm256_srli_epi32(gLo, 16), wLo));
      evenHi = _mm256_add_epi32(evenHi, _mm256_mullo_epi32(_mm256_and_si256(gHi, low16), wHi));
      oddHi = _mm256_add_epi32(oddHi, _mm256_mullo_epi32(_mm256_srli_epi32(gHi, 16), wHi));
    }
    auto round = [&](__m256i a) MFT_AVX2 {
      a = _mm256_srli_epi32(_mm256_add_epi32(a, c128), 8);
      return _mm256_srli_epi32(_mm256_add_epi32(a, c128), 8);
    };
    const __m256i el = round(evenLo), eh = round(evenHi), ol = round(oddLo), oh = round(oddHi);
    q[0] = channelOf<false>(el, eh);
    q[1] = channelOf<false>(ol, oh);
    q[2] = channelOf<true>(el, eh);
    if (NOUT == 4) q[NOUT - 1] = channelOf<true>(ol, oh);
  }
}

// Lanes i0 of a, i1 of b where FROM1 has bits set, i2 of c where FROM2 has.
template <int FROM1, int FROM2>
MFT_AVX2 inline __m256i pick3(__m256i a, __m256i b, __m256i c, __m256i i0, __m256i i1, __m256i i2) {
  return _mm256_blend_epi32(_mm256_blend_epi32(_mm256_permutevar8x32_epi32(a, i0),
                                               _mm256_permutevar8x32_epi32(b, i1), FROM1),
                            _mm256_permutevar8x32_epi32(c, i2), FROM2);
}

// Eight pixels of three packed 16-bit channels (48 bytes, all read) into
// one vector of 32-bit lanes per channel.
MFT_AVX2 inline void split3(const uint16_t* s, __m256i* ch) {
  const __m256i w0 = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
  const __m256i w1 =
      _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8)));
  const __m256i w2 =
      _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)));
  // Value e of the 24 is lane e % 8 of w[e / 8]; channel d of pixel p is
  // value 3 p + d.
  ch[0] = pick3<0x38, 0xC0>(w0, w1, w2, _mm256_setr_epi32(0, 3, 6, 0, 0, 0, 0, 0),
                            _mm256_setr_epi32(0, 0, 0, 1, 4, 7, 0, 0),
                            _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 2, 5));
  ch[1] = pick3<0x18, 0xE0>(w0, w1, w2, _mm256_setr_epi32(1, 4, 7, 0, 0, 0, 0, 0),
                            _mm256_setr_epi32(0, 0, 0, 2, 5, 0, 0, 0),
                            _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 3, 6));
  ch[2] = pick3<0x1C, 0xE0>(w0, w1, w2, _mm256_setr_epi32(2, 5, 0, 0, 0, 0, 0, 0),
                            _mm256_setr_epi32(0, 0, 0, 3, 6, 0, 0, 0),
                            _mm256_setr_epi32(0, 0, 0, 0, 0, 1, 4, 7));
}

// Eight pixels of four packed 16-bit channels (64 bytes, all read): each
// pixel is two 32-bit words, channels 0|1 and 2|3.
MFT_AVX2 inline void split4(const uint16_t* s, __m256i* ch) {
  const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  const __m256i a =
      _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)), order);
  const __m256i b = _mm256_permutevar8x32_epi32(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 16)), order);
  const __m256i c01 = _mm256_permute2x128_si256(a, b, 0x20);
  const __m256i c23 = _mm256_permute2x128_si256(a, b, 0x31);
  const __m256i low16 = _mm256_set1_epi32(0xFFFF);
  ch[0] = _mm256_and_si256(c01, low16);
  ch[1] = _mm256_srli_epi32(c01, 16);
  ch[2] = _mm256_and_si256(c23, low16);
  ch[3] = _mm256_srli_epi32(c23, 16);
}

// Eight pixels of NIN channels, stride `is` elements, into 32-bit lanes.
template <unsigned NIN>
MFT_AVX2 inline void load8(const uint16_t* s, size_t is, __m256i* ch) {
  if (NIN == 3 && is == 3) return split3(s, ch);
  if (NIN == 4 && is == 4) return split4(s, ch);
  alignas(32) uint32_t t[NIN][8];
  for (unsigned p = 0; p < 8; ++p)
    for (unsigned d = 0; d < NIN; ++d) t[d][p] = s[p * is + d];
  for (unsigned d = 0; d < NIN; ++d)
    ch[d] = _mm256_load_si256(reinterpret_cast<const __m256i*>(t[d]));
}

// Eight pixels of NOUT channels (32-bit lanes holding 16-bit values) to the
// output, stride `os` elements. Packed layouts are written whole (48 or 64
// bytes, exactly the eight pixels), others channel by channel.
template <unsigned NOUT>
MFT_AVX2 inline void store8(uint16_t* d, size_t os, const __m256i* q) {
  if (NOUT == 4 && os == 4) {
    // One 64-bit word per pixel: channels 0|1 and 2|3 as 32-bit words.
    const __m256i a = _mm256_or_si256(q[0], _mm256_slli_epi32(q[1], 16));
    const __m256i b = _mm256_or_si256(q[2], _mm256_slli_epi32(q[NOUT - 1], 16));
    const __m256i lo = _mm256_unpacklo_epi32(a, b);  // pixels 0 1 | 4 5
    const __m256i hi = _mm256_unpackhi_epi32(a, b);  // pixels 2 3 | 6 7
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 16),
                        _mm256_permute2x128_si256(lo, hi, 0x31));
    return;
  }
  if (NOUT == 3 && os == 3) {
    // Four 16-bit words per pixel (the fourth 0), then the zero words squeezed
    // out within each 128-bit lane: twelve bytes of two pixels at its start.
    const __m256i a = _mm256_or_si256(q[0], _mm256_slli_epi32(q[1], 16));
    const __m256i squeeze =
        _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1, 0, 1, 2, 3, 4, 5,
                         8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
    const __m256i lo = _mm256_shuffle_epi8(_mm256_unpacklo_epi32(a, q[2]), squeeze);  // 0 1 | 4 5
    const __m256i hi = _mm256_shuffle_epi8(_mm256_unpackhi_epi32(a, q[2]), squeeze);  // 2 3 | 6 7
    // 32-bit words in output order: lo 0-2, hi 0-2, lo 4-6, hi 4-6.
    const __m256i first = _mm256_blend_epi32(
        _mm256_permutevar8x32_epi32(lo, _mm256_setr_epi32(0, 1, 2, 0, 0, 0, 4, 5)),
        _mm256_permutevar8x32_epi32(hi, _mm256_setr_epi32(0, 0, 0, 0, 1, 2, 0, 0)), 0x38);
    const __m256i second = _mm256_blend_epi32(
        _mm256_permutevar8x32_epi32(lo, _mm256_setr_epi32(6, 0, 0, 0, 0, 0, 0, 0)),
        _mm256_permutevar8x32_epi32(hi, _mm256_setr_epi32(0, 4, 5, 6, 0, 0, 0, 0)), 0x0E);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm256_castsi256_si128(second));
    return;
  }
  alignas(32) uint32_t t[NOUT][8];
  for (unsigned k = 0; k < NOUT; ++k) _mm256_store_si256(reinterpret_cast<__m256i*>(t[k]), q[k]);
  for (unsigned p = 0; p < 8; ++p)
    for (unsigned k = 0; k < NOUT; ++k) d[p * os + k] = uint16_t(t[k][p]);
}

// table[v] for eight 16-bit values v in 32-bit lanes, from a 65536-entry
// table. Each lane reads the 32-bit word at entry min(v, 65534), which stays
// inside the table, and takes its upper half for v = 65535.
MFT_AVX2 inline __m256i lookup8(const uint16_t* table, __m256i v) {
  const __m256i at = _mm256_min_epu32(v, _mm256_set1_epi32(65534));
  const __m256i w = _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), at, 2);
  const __m256i shift = _mm256_slli_epi32(_mm256_sub_epi32(v, at), 4);
  return _mm256_and_si256(_mm256_srlv_epi32(w, shift), _mm256_set1_epi32(0xFFFF));
}

template <unsigned NIN, unsigned NOUT, bool LUT8>
MFT_AVX2 size_t pipeline(const Pipeline& pl, const uint16_t* in, uint16_t* out, size_t count,
                         size_t is, size_t os) {
  const Axes<NIN> ax(pl.grid);
  const int* base = reinterpret_cast<const int*>(pl.grid.data);
  const __m256i v4 = _mm256_set1_epi32(int(LAB16_V4_TO_V2));
  const __m256i v2 = _mm256_set1_epi32(int(LAB16_V2_TO_V4));
  const __m256i white = _mm256_set1_epi32(int(LAB16_V2_WHITE));
  const __m256i half = _mm256_set1_epi32(int(LAB16_HALF));
  const __m256i max16 = _mm256_set1_epi32(0xFFFF);
  const size_t total = count / 8 * 8;
  // Each stage runs over a chunk of pixels before the next starts, so that
  // the table and grid reads of many pixels are in flight at once (one pixel
  // after another, each waits for its own chain of dependent reads).
  constexpr size_t CHUNK = 64;
  alignas(32) uint32_t xs[NIN][CHUNK], qs[NOUT][CHUNK];
  for (size_t done = 0; done < total; done += CHUNK) {
    const size_t n = total - done < CHUNK ? total - done : CHUNK;
    const uint16_t* src = in + done * is;
    uint16_t* dst = out + done * os;
    for (size_t g = 0; g < n; g += 8) {
      __m256i x[NIN];
      load8<NIN>(src + g * is, is, x);
      for (unsigned d = 0; d < NIN; ++d) {
        if (pl.v4ToV2In && d < 3)
          x[d] = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(x[d], v4), half), 16);
        if (pl.in[d]) x[d] = lookup8(pl.in[d], x[d]);
        _mm256_store_si256(reinterpret_cast<__m256i*>(xs[d] + g), x[d]);
      }
    }
    for (size_t g = 0; g < n; g += 8) {
      __m256i x[NIN], q[NOUT];
      for (unsigned d = 0; d < NIN; ++d)
        x[d] = _mm256_load_si256(reinterpret_cast<const __m256i*>(xs[d] + g));
      simplex8<NIN, NOUT, LUT8>(ax, base, x, q);
      for (unsigned k = 0; k < NOUT; ++k)
        _mm256_store_si256(reinterpret_cast<__m256i*>(qs[k] + g), q[k]);
    }
    for (size_t g = 0; g < n; g += 8) {
      __m256i q[NOUT];
      for (unsigned k = 0; k < NOUT; ++k) {
        q[k] = _mm256_load_si256(reinterpret_cast<const __m256i*>(qs[k] + g));
        if (pl.out[k]) q[k] = lookup8(pl.out[k], q[k]);
        if (pl.v2ToV4Out && k < 3) {
          // Above the legacy white: 65535; the product wraps there, unused.
          const __m256i r =
              _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(q[k], v2), half), 16);
          q[k] = _mm256_blendv_epi8(r, max16, _mm256_cmpgt_epi32(q[k], white));
        }
      }
      store8<NOUT>(dst + g * os, os, q);
    }
  }
  return total;
}

template <bool LUT8>
size_t run(const Pipeline& pl, const uint16_t* in, uint16_t* out, size_t count, size_t is,
           size_t os) {
  if (count < 8 || !haveAVX2() || !usable(pl.grid)) return 0;
  // A chunk is read whole before it is written: the same as pixel by pixel
  // unless the output runs into inputs not yet read. Only the exact in-place
  // layout is taken among overlapping buffers.
  const uintptr_t inBegin = uintptr_t(in), inEnd = uintptr_t(in + (count - 1) * is + pl.nIn);
  const uintptr_t outBegin = uintptr_t(out), outEnd = uintptr_t(out + (count - 1) * os + pl.nOut);
  const bool inPlace = inBegin == outBegin && is == os && is >= pl.nIn && is >= pl.nOut;
  if (inBegin < outEnd && outBegin < inEnd && !inPlace) return 0;
  switch (pl.nIn * 16 + pl.nOut) {
    case 0x33:
      return pipeline<3, 3, LUT8>(pl, in, out, count, is, os);
    case 0x34:
      return pipeline<3, 4, LUT8>(pl, in, out, count, is, os);
    case 0x43:
      return pipeline<4, 3, LUT8>(pl, in, out, count, is, os);
    case 0x44:
      return pipeline<4, 4, LUT8>(pl, in, out, count, is, os);
  }
  return 0;
}

}  // namespace

// The grid step alone: the pipeline with identity curves and no re-encoding.
size_t gridSimplex(bool lut8, unsigned nIn, unsigned nOut, const Grid& g, const uint16_t* in,
                   uint16_t* out, size_t count, size_t inStride, size_t outStride) {
  const Pipeline pl{g,
                    lut8,
                    nIn,
                    nOut,
                    {nullptr, nullptr, nullptr, nullptr},
                    {nullptr, nullptr, nullptr, nullptr},
                    false,
                    false};
  return pipelineSimplex(pl, in, out, count, inStride, outStride);
}

size_t pipelineSimplex(const Pipeline& pl, const uint16_t* in, uint16_t* out, size_t count,
                       size_t inStride, size_t outStride) {
  return pl.lut8 ? run<true>(pl, in, out, count, inStride, outStride)
                 : run<false>(pl, in, out, count, inStride, outStride);
}

}  // namespace mftsimplex

#else

namespace mftsimplex {
size_t gridSimplex(bool, unsigned, unsigned, const Grid&, const uint16_t*, uint16_t*, size_t,
                   size_t, size_t) {
  return 0;
}
size_t pipelineSimplex(const Pipeline&, const uint16_t*, uint16_t*, size_t, size_t, size_t) {
  return 0;
}
}  // namespace mftsimplex

#endif
