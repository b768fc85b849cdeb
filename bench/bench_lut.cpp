// Pixels per second of 16-bit lut16 evaluation: our interpolator (whole
// pipeline and the grid step alone) against Little CMS evaluating a pipeline
// with the same CLUT (cmsPipelineEval16 per pixel) and a device-link transform
// built from that pipeline (cmsDoTransform, Little CMS's optimised path).
//
// Tables: 3 inputs -> 4 outputs and 4 inputs -> 3 outputs, 17 and 33 grid
// points, 256-entry identity input curves, 2-entry identity output curves, a
// smooth grid. Inputs: random 16-bit pixels (the worst case for the caches).

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cmath>
#include <memory>
#include <vector>

#include "LutBenchShapes.h"
#include "csICCCodec.h"
#include "csICCmft2Tag.h"
#include "csICCmftInterpolator.h"

namespace {

constexpr size_t PIXELS = 4096;

uint64_t gridCount(unsigned nIn, unsigned g) {
  uint64_t n = 1;
  for (unsigned d = 0; d < nIn; ++d) n *= g;
  return n;
}

// Smooth, not linear: every output depends on every input.
uint16_t gridValue(const std::vector<unsigned>& c, unsigned g, unsigned k) {
  double s = 0;
  for (size_t d = 0; d < c.size(); ++d) s += std::sin(0.3 + 0.7 * k + d) * double(c[d]) / (g - 1);
  // With 0.5 + 0.45·sin the value stays within 0.05..0.95, so each stored entry lies in
  // 3277..62258 and never needs clamping.
  const double v = 0.5 + 0.45 * std::sin(s + k);
  return uint16_t(v * 65535.0 + 0.5);
}

// One test table in two forms: grid holds gridCount(nIn, g) · nOut values in host order, and block
// holds the same grid inside a complete lut16 tag.
struct Table {
  unsigned nIn, nOut, g;
  std::vector<uint16_t> grid;  // host order, the layout of both engines
  std::vector<uint8_t> block;  // lut16 data block
};

Table makeTable(unsigned nIn, unsigned nOut, unsigned g) {
  Table t{nIn, nOut, g, {}, {}};
  const uint64_t points = gridCount(nIn, g);
  t.grid.resize(points * nOut);
  std::vector<unsigned> c(nIn, 0);
  // c counts through the grid coordinates with the last input changing fastest, so point p lands
  // at p·nOut. For example, with nIn = 3 and g = 17, c = {0,0,16} is followed by {0,1,0}.
  for (uint64_t p = 0; p < points; ++p) {
    for (unsigned k = 0; k < nOut; ++k) t.grid[p * nOut + k] = gridValue(c, g, k);
    for (int d = int(nIn) - 1; d >= 0; --d) {
      if (++c[d] < g) break;
      c[d] = 0;
    }
  }
  // n is the entry count of each input curve and m of each output curve.
  const unsigned n = 256, m = 2;
  // 52 header bytes, then input curves, grid and output curves as 16-bit values, zero-filled. For
  // 3 → 4 at 17 points this is 52 + 1536 + 39304 + 16 = 40908 bytes.
  t.block.assign(52 + 2 * n * nIn + 2 * t.grid.size() + 2 * m * nOut, 0);
  uint8_t* b = t.block.data();
  // The zero fill leaves bytes 4..7 and byte 11 at zero.
  writeSig(b, makeSig("mft2"));
  b[8] = uint8_t(nIn);
  b[9] = uint8_t(nOut);
  b[10] = uint8_t(g);
  // The nine s15Fixed16 matrix entries occupy bytes 12..47. Writing 1.0 at every 16th byte sets
  // the diagonal, and the zero fill leaves the other six entries at zero, giving the identity
  // matrix.
  for (int i = 0; i < 3; ++i) writeS15Fixed16Raw(b + 12 + 16 * i, 65536);
  writeU16(b + 48, n);
  writeU16(b + 50, m);
  uint8_t* p = b + 52;
  for (unsigned ch = 0; ch < nIn; ++ch)
    for (unsigned i = 0; i < n; ++i, p += 2) writeU16(p, int(i * 257));
  for (uint16_t v : t.grid) writeU16(p, v), p += 2;
  // Two entries, 0 and 65535, make each output curve a straight identity line.
  for (unsigned ch = 0; ch < nOut; ++ch) {
    writeU16(p, 0);
    writeU16(p + 2, 65535);
    p += 4;
  }
  return t;
}

void ours(benchmark::State& state, unsigned nIn, unsigned nOut, unsigned g, bool gridOnly) {
  Table t = makeTable(nIn, nOut, g);
  // The tag reads t.block, which lives until the function returns, so it outlives both tag and
  // interp.
  csICCmft2Tag tag(makeSig("A2B0"), uint32_t(t.block.size()), t.block.data());
  std::unique_ptr<csICCmftInterpolator> interp(csICCmftInterpolator::create(&tag));
  if (!interp) {
    state.SkipWithError("no interpolator");
    return;
  }
  const std::vector<uint16_t> src = lutbench::randomPixels(PIXELS, nIn);
  std::vector<uint16_t> in = src, out(PIXELS * nOut);
  // This call happens before the timed loop, so work done on first use is not measured.
  interp->convert(in.data(), out.data(), PIXELS);  // curve tables, byte order
  for (auto _ : state) {
    if (gridOnly) {
      // The grid step reads the unchanged source pixels and bypasses the curves.
      interp->interpolateGrid(src.data(), out.data(), PIXELS);
    } else {
      // The input buffer is scratch; identity curves leave it as it was.
      interp->convert(in.data(), out.data(), PIXELS);
    }
    // These calls keep the compiler from discarding the writes to out.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  // Counting pixels as items makes the report read as pixels per second.
  state.SetItemsProcessed(int64_t(state.iterations()) * PIXELS);
}

// Builds a Little CMS pipeline matching the lut16 layout: identity curves, a 16-bit CLUT from the
// same host-order grid, then identity curves. The caller frees it with cmsPipelineFree.
cmsPipeline* lcmsPipeline(const Table& t) {
  cmsPipeline* pipe = cmsPipelineAlloc(nullptr, t.nIn, t.nOut);
  cmsToneCurve* id = cmsBuildGamma(nullptr, 1.0);
  std::vector<cmsToneCurve*> curvesIn(t.nIn, id), curvesOut(t.nOut, id);
  cmsPipelineInsertStage(pipe, cmsAT_END, cmsStageAllocToneCurves(nullptr, t.nIn, curvesIn.data()));
  cmsPipelineInsertStage(pipe, cmsAT_END,
                         cmsStageAllocCLut16bit(nullptr, t.g, t.nIn, t.nOut, t.grid.data()));
  cmsPipelineInsertStage(pipe, cmsAT_END,
                         cmsStageAllocToneCurves(nullptr, t.nOut, curvesOut.data()));
  // The stages are already built at this point, so the shared gamma curve is released here.
  cmsFreeToneCurve(id);
  return pipe;
}

void lcmsEval16(benchmark::State& state, unsigned nIn, unsigned nOut, unsigned g) {
  Table t = makeTable(nIn, nOut, g);
  cmsPipeline* pipe = lcmsPipeline(t);
  const std::vector<uint16_t> src = lutbench::randomPixels(PIXELS, nIn);
  std::vector<uint16_t> out(PIXELS * nOut);
  for (auto _ : state) {
    // Pixel p starts at p·nIn in src and p·nOut in out, with one evaluation call per pixel.
    for (size_t p = 0; p < PIXELS; ++p) cmsPipelineEval16(&src[p * nIn], &out[p * nOut], pipe);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * PIXELS);
  cmsPipelineFree(pipe);
}

// Wraps the pipeline as the A2B0 tag of an in-memory device-link profile. Three channels are
// declared RGB and any other count CMYK, which covers the 3 and 4 channel shapes.
void lcmsTransform(benchmark::State& state, unsigned nIn, unsigned nOut, unsigned g,
                   cmsUInt32Number flags) {
  Table t = makeTable(nIn, nOut, g);
  cmsPipeline* pipe = lcmsPipeline(t);
  const cmsColorSpaceSignature inSpace = nIn == 3 ? cmsSigRgbData : cmsSigCmykData;
  const cmsColorSpaceSignature outSpace = nOut == 3 ? cmsSigRgbData : cmsSigCmykData;
  cmsHPROFILE link = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(link, 4.3);
  cmsSetDeviceClass(link, cmsSigLinkClass);
  cmsSetColorSpace(link, inSpace);
  cmsSetPCS(link, outSpace);
  cmsWriteTag(link, cmsSigAToB0Tag, pipe);
  const cmsUInt32Number inFmt = nIn == 3 ? TYPE_RGB_16 : TYPE_CMYK_16;
  const cmsUInt32Number outFmt = nOut == 3 ? TYPE_RGB_16 : TYPE_CMYK_16;
  cmsHTRANSFORM xf =
      cmsCreateTransform(link, inFmt, nullptr, outFmt, INTENT_PERCEPTUAL, flags | cmsFLAGS_NOCACHE);
  // On failure the run is marked as skipped, while the profile and pipeline are still released
  // below.
  if (!xf) {
    state.SkipWithError("no Little CMS transform");
  } else {
    const std::vector<uint16_t> src = lutbench::randomPixels(PIXELS, nIn);
    std::vector<uint16_t> out(PIXELS * nOut);
    for (auto _ : state) {
      cmsDoTransform(xf, src.data(), out.data(), PIXELS);
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * PIXELS);
    cmsDeleteTransform(xf);
  }
  cmsCloseProfile(link);
  cmsPipelineFree(pipe);
}

// The arguments from lutbench::tableShapes are, in order, input channels, output channels and grid
// points.
void BM_Ours_Convert(benchmark::State& s) {
  ours(s, unsigned(s.range(0)), unsigned(s.range(1)), unsigned(s.range(2)), false);
}
void BM_Ours_GridOnly(benchmark::State& s) {
  ours(s, unsigned(s.range(0)), unsigned(s.range(1)), unsigned(s.range(2)), true);
}
void BM_Lcms_PipelineEval16(benchmark::State& s) {
  lcmsEval16(s, unsigned(s.range(0)), unsigned(s.range(1)), unsigned(s.range(2)));
}
void BM_Lcms_Transform(benchmark::State& s) {
  lcmsTransform(s, unsigned(s.range(0)), unsigned(s.range(1)), unsigned(s.range(2)), 0);
}
void BM_Lcms_TransformNoOptimize(benchmark::State& s) {
  lcmsTransform(s, unsigned(s.range(0)), unsigned(s.range(1)), unsigned(s.range(2)),
                cmsFLAGS_NOOPTIMIZE);
}

}  // namespace

BENCHMARK(BM_Ours_Convert)->Apply(lutbench::tableShapes);
BENCHMARK(BM_Ours_GridOnly)->Apply(lutbench::tableShapes);
BENCHMARK(BM_Lcms_PipelineEval16)->Apply(lutbench::tableShapes);
BENCHMARK(BM_Lcms_Transform)->Apply(lutbench::tableShapes);
BENCHMARK(BM_Lcms_TransformNoOptimize)->Apply(lutbench::tableShapes);

BENCHMARK_MAIN();
