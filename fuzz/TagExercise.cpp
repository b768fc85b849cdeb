#include "TagExercise.h"

#include <cstring>
#include <memory>
#include <vector>

#include "csICCCodec.h"
#include "csICCTag.h"
#include "csICCXYZTag.h"
#include "csICCcurvTag.h"
#include "csICCdescTag.h"
#include "csICCmABTag.h"
#include "csICCmft1Tag.h"
#include "csICCmft2Tag.h"
#include "csICCmftInterpolator.h"
#include "csICCmlucTag.h"
#include "csICCparaTag.h"
#include "csICCpseqTag.h"
#include "csICCpsidTag.h"
#include "csICCtextTag.h"

namespace exercise {

namespace {

volatile uint32_t sink;

// The bits of a value, for the sink: no conversion that could overflow.
uint32_t bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return uint32_t(b ^ (b >> 32));
}

// Edge values on the 16-bit scale and beyond it (double forms extrapolate).
const uint16_t kEdges16[] = {0, 1, 32768, 65534, 65535};
const double kEdgesD[] = {-70000.0, -1.0, 0.0, 1.0, 32767.5, 65534.0, 65535.0, 65536.0, 1.0e6};

// Accessors that take an index are tried on every valid index up to this
// many, and on the first invalid one.
constexpr uint32_t kMaxIndices = 64;

void exerciseXYZ(const csICCXYZTag& tag) {
  const uint32_t n = tag.numberOfXYZ();
  const uint32_t last = n < kMaxIndices ? n : kMaxIndices;
  for (uint32_t i = 0; i <= last; ++i) {
    float x = 0, y = 0, z = 0;
    int32_t rx = 0, ry = 0, rz = 0;
    csVector3 v{0, 0, 0};
    tag.getXYZ(x, y, z, i);
    tag.getXYZ(v, i);
    tag.getXYZRaw(rx, ry, rz, i);
    sink += bits(tag.getX(i) + tag.getY(i) + tag.getZ(i)) + uint32_t(rx ^ ry ^ rz);
    sink += uint32_t(tag.getXRaw(i) ^ tag.getYRaw(i) ^ tag.getZRaw(i));
  }
  csICCXYZTag copy(tag);
  copy.setXYZ(0.9642f, 1.0f, 0.8249f, 0);
  copy.setXYZRaw(-1, 0x7FFFFFFF, int32_t(0x80000000u), n);
  copy.setX(40000.0f, n ? n - 1 : 0);
  copy.setZRaw(5, n);
  csICCXYZTag assigned(tag);
  assigned = copy;
  touch(assigned.data(), assigned.size());
}

// Forward and inverse evaluation of a curve class on the edge values.
template <typename Curve>
void evaluateEdges(Curve& tag) {
  uint16_t out16[5];
  double outD[9];
  tag.evaluate(kEdges16, out16, 5);
  tag.evaluateInverse(kEdges16, out16, 5);
  tag.evaluate(kEdgesD, outD, 9);
  tag.evaluateInverse(kEdgesD, outD, 9);
  touch(out16, sizeof out16);
  touch(outD, sizeof outD);
}

void exerciseCurv(const csICCcurvTag& tag, bool copies, bool curveTables) {
  sink += tag.numEntries() + bits(tag.gamma()) + tag.isIdentity() + tag.isGamma();
  if (!curveTables) {
    // The forward double form reads the entries; no table is built.
    double outD[9];
    tag.evaluate(kEdgesD, outD, 9);
    touch(outD, sizeof outD);
    return;
  }
  // The tables are 65536 entries by contract: their ends are enough.
  for (const uint16_t* t : {tag.forwardTable(), tag.inverseTable()})
    if (t) sink += t[0] + t[65535];
  evaluateEdges(tag);
  if (!copies) return;
  // A copy rebuilds both tables; once is enough.
  csICCcurvTag copy(tag);
  uint16_t out16[5];
  copy.evaluate(kEdges16, out16, 5, 1, 1);
}

void exerciseDesc(const csICCdescTag& tag) {
  const char* ascii = tag.asciiText();
  if (ascii) sink += uint32_t(std::strlen(ascii));
  sink += tag.asciiCount() + tag.unicodeLanguage();
  const uint8_t* unicode = tag.unicodeText();
  if (unicode) touch(unicode, size_t(tag.unicodeCount()) * 2);
  sink += tag.scriptCodeCode();
  const uint8_t* script = tag.scriptCodeText();
  if (script) touch(script, tag.scriptCodeCount());
  csICCdescTag copy(tag);
  copy = tag;
  if (copy.asciiText()) sink += uint32_t(std::strlen(copy.asciiText()));
}

void exerciseText(const csICCtextTag& tag) {
  const char* text = tag.text();
  if (text) sink += uint32_t(std::strlen(text)) + uint32_t(tag.textLength());
  csICCtextTag copy(tag);
  copy = tag;
  if (copy.text()) sink += uint32_t(std::strlen(copy.text()));
}

// A lookup-table evaluator on edge pixels: the whole pipeline in every form,
// and each side's steps alone (the output step in place, as the ink-limit
// computation uses it). The input curves' inverse scans their 65536-entry
// tables, building them: only with `tables` (the evaluator works through
// its tables anyway).
void exerciseInterpolator(csICCmftInterpolator& interp, uint32_t nIn, uint32_t nOut, bool tables) {
  constexpr size_t kPixels = 5;
  std::vector<uint16_t> in16(kPixels * nIn), out16(kPixels * nOut);
  std::vector<double> inD(kPixels * nIn), outD(kPixels * nOut);
  for (size_t p = 0; p < kPixels; ++p)
    for (uint32_t c = 0; c < nIn; ++c) {
      in16[p * nIn + c] = kEdges16[(p + c) % kPixels];
      inD[p * nIn + c] = kEdges16[(p + c) % kPixels];
    }
  std::vector<uint16_t> inverted(in16.size());
  interp.convert(in16.data(), out16.data(), kPixels);
  interp.convert(inD.data(), outD.data(), kPixels);
  touch(out16.data(), out16.size() * 2);
  touch(outD.data(), outD.size() * 8);
  // The output step alone, in place, as the ink-limit computation uses it.
  interp.outputCurves(out16.data(), out16.data(), kPixels);
  if (tables) {
    interp.invertInputCurves(in16.data(), inverted.data(), kPixels);
    touch(inverted.data(), inverted.size() * 2);
  }
  // Planar forms.
  std::vector<uint16_t*> pin(nIn), pout(nOut);
  std::vector<double*> pinD(nIn), poutD(nOut);
  std::vector<std::vector<uint16_t>> planes16(nIn + nOut, std::vector<uint16_t>(kPixels));
  std::vector<std::vector<double>> planesD(nIn + nOut, std::vector<double>(kPixels));
  for (uint32_t c = 0; c < nIn; ++c) {
    for (size_t p = 0; p < kPixels; ++p) {
      planes16[c][p] = kEdges16[p];
      planesD[c][p] = kEdgesD[p + 2];
    }
    pin[c] = planes16[c].data();
    pinD[c] = planesD[c].data();
  }
  for (uint32_t c = 0; c < nOut; ++c) {
    pout[c] = planes16[nIn + c].data();
    poutD[c] = planesD[nIn + c].data();
  }
  interp.convert(pin.data(), pout.data(), kPixels);
  interp.convert(pinD.data(), poutD.data(), kPixels);
  for (uint32_t c = 0; c < nOut; ++c) touch(pout[c], kPixels * 2);
  std::vector<double> sideD(kPixels * nOut, 32768.0);
  interp.inputCurves(in16.data(), in16.data(), kPixels);
  interp.outputCurves(sideD.data(), sideD.data(), kPixels);
  touch(sideD.data(), sideD.size() * 8);
}

void exerciseLut(csICCmftTag& tag, const TagOptions& options) {
  if (!tag.isValid()) return;
  const uint32_t nIn = tag.numInputChannels();
  const uint32_t nOut = tag.numOutputChannels();
  sink += nIn + nOut + tag.numInputEntries() + tag.numOutputEntries() + tag.planeBytes();
  uint16_t index[csICCmftTag::MAX_CHANNELS];
  uint16_t value[csICCmftTag::MAX_CHANNELS];
  double valueD[csICCmftTag::MAX_CHANNELS];
  for (uint16_t edge : {uint16_t(0), uint16_t(1), uint16_t(255), uint16_t(65535)}) {
    for (uint32_t c = 0; c < csICCmftTag::MAX_CHANNELS; ++c) index[c] = edge;
    tag.getInputEntries(index, value);
    tag.getOutputEntries(index, value);
    tag.getGridPoint(index, value);
    tag.getGridPoint(index, valueD);
    touch(value, sizeof value);
    touch(valueD, sizeof valueD);
  }
  // Every point of a small grid; the corners and diagonal of a large one.
  uint64_t points = 1;
  for (uint32_t d = 0; d < nIn && points <= 4096; ++d) points *= uint32_t(tag.numGridPoints(d));
  if (points <= 4096) {
    for (uint64_t p = 0; p < points; ++p) {
      uint64_t rest = p;
      for (uint32_t d = nIn; d-- > 0;) {
        const uint32_t g = uint32_t(tag.numGridPoints(d));
        index[d] = uint16_t(rest % g);
        rest /= g;
      }
      tag.getGridPoint(index, value);
      touch(value, sizeof value);
    }
  }

  // The whole pipeline on edge pixels, through an interpolator on a copy (the
  // 16-bit path of a lut16 swaps the tag's tables in place).
  if (!options.pipeline) return;
  csICCmftTag* copy = nullptr;
  if (auto* t1 = dynamic_cast<csICCmft1Tag*>(&tag)) copy = new csICCmft1Tag(*t1);
  if (auto* t2 = dynamic_cast<csICCmft2Tag*>(&tag)) copy = new csICCmft2Tag(*t2);
  if (!copy) return;
  if (csICCmftInterpolator* interp = csICCmftInterpolator::create(copy)) {
    if (!options.tables) interp->setExpandAfter(csICCmftInterpolator::EXPAND_AFTER);
    if (interp->isValid()) {
      exerciseInterpolator(*interp, nIn, nOut, options.tables);
      copy->prepareForWrite();
      touch(copy->data(), copy->size());
    }
    delete interp;
  }
  delete copy;
}

void exercisePara(csICCparaTag& tag, bool copies) {
  sink += uint32_t(tag.functionType()) + tag.isUsable() + tag.hasForwardTable();
  if (!tag.isUsable()) return;
  for (double x : {-0.5, 0.0, 0.25, 0.5, 1.0, 2.0}) sink += bits(tag.eval_clamped(x));
  if (!copies) {
    // The double forms compute each value as a table entry would; the
    // tables themselves are built by the converters that use the curve.
    double outD[9];
    tag.evaluate(kEdgesD, outD, 9);
    tag.evaluateInverse(kEdgesD, outD, 9);
    touch(outD, sizeof outD);
    return;
  }
  csICCparaTag copy(tag);
  evaluateEdges(copy);
  copy = tag;
}

void exerciseMluc(const csICCmlucTag& tag) {
  const uint32_t n = tag.numberOfRecords();
  sink += n + tag.recordSize() + tag.storageOffset() + tag.capacity();
  const uint32_t last = n < kMaxIndices ? n : kMaxIndices;
  for (uint32_t i = 0; i < last; ++i) {
    sink += tag.languageCode(i) + tag.countryCode(i) + tag.nameOffset(i);
    const uint8_t* name = tag.nameData(i);
    if (name) touch(name, tag.nameLength(i));
  }
  sink += tag.indexOf(csICCmlucTag::code("en"), csICCmlucTag::code("US"));
  csICCmlucTag copy(tag);
  copy = tag;
  if (copy.numberOfRecords() > 0 && copy.numberOfRecords() < kMaxIndices) copy.removeRecord(0);
  const uint8_t name[4] = {0, 'x', 0, 'y'};
  copy.addRecord(csICCmlucTag::code("zz"), csICCmlucTag::code("ZZ"), 4, name);
  touch(copy.data(), copy.size());
}

void exercisePseq(const csICCpseqTag& tag) {
  const uint32_t n = tag.count();
  const uint32_t last = n < 8 ? n : 8;
  for (uint32_t i = 0; i <= last; ++i) {
    sink += tag.findDescriptionOffset(i);
    icSig manufacturer = 0, model = 0, technology = 0;
    uint64_t attributes = 0;
    tag.getDescription(i, &manufacturer, &model, &attributes, &technology);
    sink += manufacturer ^ model ^ technology ^ uint32_t(attributes);
  }
  csICCpseqTag copy(tag);
  copy = tag;
}

// A version 4 table: every accessor, each curve built on its own, the grid
// points of a small grid (the corners of a large one), then (with
// `pipeline`) the whole evaluator on edge pixels in every form, and each
// side's steps alone.
void exerciseMab(csICCmABTag& tag, const TagOptions& options) {
  sink += tag.isValid() + tag.isAToB() + tag.numInputChannels() + tag.numOutputChannels();
  for (unsigned e = 0; e < csICCmABTag::NUM_ELEMENTS; ++e) {
    const auto element = csICCmABTag::Element(e);
    sink += tag.has(element) + tag.elementOffset(element) + tag.numCurves(element);
    for (unsigned ch = 0; ch <= tag.numCurves(element); ++ch) {
      uint32_t size = 0;
      if (const uint8_t* p = tag.curveData(element, ch, &size)) touch(p, size);
      if (csICCTag* curve = tag.makeCurve(element, ch)) {
        TagOptions curveOptions = options;
        if (!options.embeddedCurves) curveOptions.copies = curveOptions.curveTables = false;
        exerciseTag(*curve, curveOptions);
        delete curve;
      }
    }
  }
  double matrix[12];
  tag.getMatrix(matrix);
  sink += bits(matrix[0] + matrix[11]) + tag.bytesPerEntry() + uint32_t(tag.gridBytes());
  const uint32_t nIn = tag.numInputChannels(), nOut = tag.numOutputChannels();
  if (!tag.isValid()) return;
  uint16_t coords[csICCmABTag::MAX_CHANNELS] = {0}, value[csICCmABTag::MAX_CHANNELS];
  double valueD[csICCmABTag::MAX_CHANNELS];
  uint64_t points = 1;
  for (uint32_t d = 0; d < nIn && points <= 4096; ++d) points *= uint32_t(tag.numGridPoints(d));
  for (uint64_t p = 0; p < (points <= 4096 ? points : (uint64_t(1) << nIn)); ++p) {
    uint64_t rest = p;
    for (uint32_t d = nIn; d-- > 0;) {
      const uint32_t g = points <= 4096 ? uint32_t(tag.numGridPoints(d)) : 2;
      coords[d] = uint16_t(points <= 4096 ? rest % g : (rest % 2) * 65535);
      rest /= g;
    }
    tag.getGridPoint(coords, value);
    tag.getGridPoint(coords, valueD);
    touch(value, sizeof value);
    touch(valueD, sizeof valueD);
  }
  if (!options.pipeline) return;
  csICCmABTag copy(tag);
  std::unique_ptr<csICCmftInterpolator> interp(csICCmftInterpolator::create(&copy));
  if (interp && !options.tables) interp->setExpandAfter(csICCmftInterpolator::EXPAND_AFTER);
  if (interp) exerciseInterpolator(*interp, nIn, nOut, options.tables);
  // Reading and evaluating leave the block as it was read.
  touch(copy.data(), copy.size());
}

// Builds a tag of class T on `bytes` (directly, without the factory).
template <typename T>
void direct(const std::vector<uint8_t>& bytes, icSig signature,
            const TagOptions& options = TagOptions()) {
  T tag(signature, uint32_t(bytes.size()), bytes.data());
  exerciseTag(tag, options);
}

}  // namespace

// Kept out of line (and out of coverage tracing, see coverage-ignore.txt):
// inlined into its callers, its byte loop was traced as theirs and cost a
// third of each run on large profiles.
__attribute__((noinline)) void touch(const void* p, size_t size) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  uint32_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum += b[i];
  sink += sum;
}

void exerciseTag(csICCTag& tag, const TagOptions& options) {
  const bool copies = options.copies;
  touch(tag.data(), tag.data() ? tag.size() : 0);
  if (tag.data() && tag.size() >= 4) sink += tag.typeSignature();
  if (auto* t = dynamic_cast<csICCXYZTag*>(&tag)) exerciseXYZ(*t);
  if (auto* t = dynamic_cast<csICCcurvTag*>(&tag)) exerciseCurv(*t, copies, options.curveTables);
  if (auto* t = dynamic_cast<csICCdescTag*>(&tag)) exerciseDesc(*t);
  if (auto* t = dynamic_cast<csICCtextTag*>(&tag)) exerciseText(*t);
  if (auto* t = dynamic_cast<csICCmftTag*>(&tag)) exerciseLut(*t, options);
  if (auto* t = dynamic_cast<csICCparaTag*>(&tag)) exercisePara(*t, copies);
  if (auto* t = dynamic_cast<csICCmlucTag*>(&tag)) exerciseMluc(*t);
  if (auto* t = dynamic_cast<csICCpseqTag*>(&tag)) exercisePseq(*t);
  if (auto* t = dynamic_cast<csICCmABTag*>(&tag)) exerciseMab(*t, options);
  csICCTag base(tag);
  base = tag;
  touch(base.data(), base.data() ? base.size() : 0);
}

void exerciseTagBytes(const uint8_t* data, size_t size, bool choose) {
  const icSig signature = makeSig("A2B0");
  const uint32_t length = uint32_t(size);
  // The last byte picks a class below (its value modulo 9) and, chosen, by
  // its quotient q = value / 9 (0 to 28, so that every class comes with
  // every q up to 27) two ways: with q = 0, 8, 16 or 24 (one input in
  // seven), lut interpolators build their curve tables on first use and
  // the curves inside a version 4 table are exercised as curve tags
  // (otherwise the interpolators evaluate value by value, the way small
  // conversions go, and the embedded curves are left to the table's
  // evaluator; the curve classes are fuzzed on blocks of their own); with
  // q = 4 or 20 (one in fourteen), curve tags build their 16-bit tables,
  // forward and inverse, and are copied (otherwise their double forms
  // alone). Building a 65536-entry table is most of such an input's time.
  const unsigned last = size ? data[size - 1] : 0;
  const unsigned q = last / 9;
  TagOptions options;
  if (choose) {
    options.tables = options.embeddedCurves = q % 8 == 0;
    options.copies = options.curveTables = q % 16 == 4;
  }

  // Through the factory, as a profile load does.
  if (csICCTag* tag = tagFactory(signature, length, data)) {
    exerciseTag(*tag, options);
    delete tag;
  }
  // Curve tables once per block: the factory's curve above builds them.
  TagOptions noCopies = options;
  noCopies.copies = false;

  // The bytes as they are, through every class that does not rebuild large
  // tables on construction, except the one the factory already chose.
  std::vector<uint8_t> bytes(data, data + size);
  const icSig type = size >= 4 ? readSig(data) : 0;
  if (type != makeSig("XYZ ")) direct<csICCXYZTag>(bytes, makeSig("wtpt"));
  if (type != makeSig("desc")) direct<csICCdescTag>(bytes, makeSig("desc"));
  if (type != makeSig("text")) direct<csICCtextTag>(bytes, makeSig("cprt"));
  // The checking constructors read a length of 0 as "unknown, the caller
  // vouches for the block": only a real length is handed to them here.
  if (size > 0) {
    csICCdescTag checked(data, length);
    exerciseTag(checked);
  }
  if (type != makeSig("mft1")) direct<csICCmft1Tag>(bytes, signature);
  if (type != makeSig("mft2")) direct<csICCmft2Tag>(bytes, signature);
  if (type != makeSig("mluc")) direct<csICCmlucTag>(bytes, makeSig("dmdd"));
  if (type != makeSig("pseq")) direct<csICCpseqTag>(bytes, makeSig("pseq"));
  if (type != makeSig("psid")) direct<csICCpsidTag>(bytes, makeSig("psid"));
  if (size > 0) {
    csICCmlucTag checked(data, length);
    exerciseTag(checked);
  }
  // The checking constructor builds the forward table of a block it accepts:
  // chosen, only in the inputs whose curve tags build their tables anyway.
  if (size > 0 && (options.curveTables || type != makeSig("para"))) {
    csICCparaTag fromMemory(data, length);
    exerciseTag(fromMemory, type == makeSig("para") ? noCopies : options);
  }

  if (type != makeSig("mAB ")) {
    std::vector<uint8_t> v4 = bytes;
    if (size >= 4) std::memcpy(v4.data(), size > 8 && (data[8] & 1) ? "mBA " : "mAB ", 4);
    direct<csICCmABTag>(v4, signature, options);
  }

  // The bytes under each class's own type signature, so that a block of any
  // type reaches every parser. Curves build two 65536-entry tables each, so
  // only the class that the last byte picks is built this way.
  if (size < 8) return;
  const char* types[] = {"XYZ ", "desc", "text", "curv", "mft1", "mft2", "para", "mluc", "pseq"};
  const unsigned pick = last % (sizeof types / sizeof types[0]);
  std::memcpy(bytes.data(), types[pick], 4);
  if (pick == 3) {
    direct<csICCcurvTag>(bytes, makeSig("rTRC"), options);
    return;
  }
  // The factory's curve right after builds the tables.
  if (pick == 6) direct<csICCparaTag>(bytes, makeSig("gTRC"), noCopies);
  if (csICCTag* tag = tagFactory(signature, length, bytes.data())) {
    exerciseTag(*tag, options);
    delete tag;
  }
}

}  // namespace exercise
