/*
 * Parses parametric curve tags of function types 0 to 4 and checks their parameters: finite
 * values, a positive exponent, a power-piece base that stays non-negative, and pieces that join at
 * d. It evaluates the curve and its inverse on the 0..1 range, both quantised to 16-bit codes. The
 * uint16 entry points look values up in 65536-entry tables that are built on first use. The double
 * entry points compute each value directly but apply the same rounding. parse always resets first,
 * so a rejected curve leaves type_ at -1, and checkUsable then refuses every evaluation.
 */
#include "csICCparaTag.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <new>

#include "csICCLog.h"

namespace {

// Full scale of a 16-bit code, so code 65535 stands for 1.0.
constexpr double kScale = 65535.0;

// Clamps to 0..1; NaN becomes 0 so that no comparison downstream sees it.
double clamp01(double v) {
  if (!(v >= 0.0)) return 0.0;
  return v > 1.0 ? 1.0 : v;
}

// Power with base and exponent rounded to float and a float result, so table
// entries do not depend on the host's double pow. Every exponent used here is
// positive; a base that is negative only through rounding (a valid tag never
// has a negative base on its power piece) counts as 0.
double powFloat(double base, double exponent) {
  const float fb = static_cast<float>(base);
  if (!(fb > 0.0f)) return 0.0;
  return static_cast<double>(std::pow(fb, static_cast<float>(exponent)));
}

// A function value on 0..1 as a 16-bit code: the rule of every table entry.
uint16_t quantise(double y) {
  if (!(y >= 0.0)) return 0;
  if (y > 1.0) return 65535;
  // Rounds to the nearest code: 0.5 gives floor(32767.5 + 0.5) = 32768.
  return static_cast<uint16_t>(std::floor(y * kScale + 0.5));
}

const char* const kHyperbolic =
    "csICCparaTag: bad parameters (curve is hyperbolic or constant and thus not invertible)";
const char* const kComplex = "csICCparaTag: bad parameters (results might be complex)";

}  // namespace

uint32_t csICCparaTag::sizeForType(uint32_t type) {
  // 12 header bytes plus 4 per parameter. Type 0 has 1 parameter (16 bytes) and type 4 has 7 (40
  // bytes).
  static const uint32_t sizes[5] = {16, 24, 28, 32, 40};
  return type < 5 ? sizes[type] : 0;
}

csICCparaTag::csICCparaTag(icSig signature, uint32_t size, const uint8_t* data, bool buildForward)
    : csICCTag(signature, size, data) {
  // Stays 0 when there is no data or parse refuses, so the mismatch warning below also fires then.
  uint32_t recognised = 0;
  if (data_) {
    recognised = parse(data_, size_, buildForward, false);
  } else {
    logError("corrupt tag data", "parametricCurveType: tag '%4s' has no data (size %u)",
             SigText(signature).text, size);
  }
  // The mismatch only warns. The tag keeps its bytes either way, and a refused curve shows only
  // through type_.
  if (size != recognised) {
    logWarning("tag size mismatch",
               "parametricCurveType: specified tag size (%d) != actual tag size (%d)",
               static_cast<int>(size), static_cast<int>(recognised));
  }
}

csICCparaTag::csICCparaTag(const uint8_t* data, uint32_t sizeLimit) : csICCTag() {
  if (!data) {
    logFatal("null pointer", "csICCparaTag(mem) called with null pointer");
    return;
  }
  // A block of another type is not parsed at all: its bytes would only be
  // misread as parameters.
  if (sizeLimit >= 4 && readSig(data) != makeSig("para")) {
    logError("wrong tag type", "tag type is not 'para' but'%c%c%c%c'", data[0], data[1], data[2],
             data[3]);
    return;
  }
  // The forward table is built at once; the inverse table waits for its first use.
  const uint32_t recognised = parse(data, sizeLimit, true, false);
  if (recognised < 4) {
    logWarning("parametricCurveType corrupt",
               "trying to construct parametricCurveType from memory (size limit %d, recognized %d "
               "bytes)",
               static_cast<int>(sizeLimit), static_cast<int>(recognised));
    return;
  }
  // Keeps exactly the bytes the function type needs, not the whole sizeLimit.
  csICCTag::setData(recognised, data);
  if (!data_) {
    logError("out of memory", "parametricCurveType: could not copy %u bytes", recognised);
    // Drops the curve parsed from the caller's bytes, because the tag itself holds no data.
    resetCurve();
    return;
  }
  signature_ = readSig(data_);
  logInfo("parametricCurveType constructed",
          "constructed parametricCurveType (actual size %d) from memory (size limit %d)",
          static_cast<int>(recognised), static_cast<int>(sizeLimit));
}

csICCparaTag::csICCparaTag() : csICCTag() {}

uint32_t csICCparaTag::checkBlock(const uint8_t* data, uint32_t size) {
  // A throwaway tag parses the bytes without building tables, only to get the byte count or 0.
  csICCparaTag probe;
  return probe.parse(data, size, false, false);
}

csICCparaTag::csICCparaTag(const csICCparaTag& other) : csICCTag(other) { copyCurve(other); }

// The other tag's curve is taken as it stands rather than parsed again.
csICCparaTag& csICCparaTag::operator=(const csICCparaTag& other) {
  if (this != &other) {
    signature_ = other.signature_;
    // The base class copy of the block is used, and the parameters come from copyCurve instead of
    // a second parse.
    csICCTag::setData(other.size_, other.data_);
    copyCurve(other);
  }
  return *this;
}

void csICCparaTag::setData(uint32_t size, const uint8_t* data) {
  csICCTag::setData(size, data);
  if (data_) {
    // The result is not checked; a refused block shows as type_ -1.
    parse(data_, size_, true, false);
  } else {
    resetCurve();
  }
}

csICCparaTag::~csICCparaTag() {
  delete[] forward_;
  delete[] inverse_;
}

void csICCparaTag::resetCurve() {
  delete[] forward_;
  delete[] inverse_;
  forward_ = nullptr;
  inverse_ = nullptr;
  // -1 marks a curve that was not accepted; forward and inverse return 0 for it.
  type_ = -1;
  gamma_ = 1.0f;
  a_ = 1.0f;
  b_ = c_ = d_ = e_ = f_ = 0.0f;
}

// Parameters only; the copy builds its own tables when first asked.
void csICCparaTag::copyCurve(const csICCparaTag& other) {
  // Frees this tag's own tables so they are rebuilt from the copied parameters when next needed.
  resetCurve();
  type_ = other.type_;
  gamma_ = other.gamma_;
  a_ = other.a_;
  b_ = other.b_;
  c_ = other.c_;
  d_ = other.d_;
  e_ = other.e_;
  f_ = other.f_;
}

uint32_t csICCparaTag::parse(const uint8_t* data, uint32_t size, bool buildForward,
                             bool buildInverse) {
  resetCurve();
  if (!data) {
    logFatal("null pointer", "csICCparaTag::parse called with null pointer");
    return 0;
  }
  if (size < 12) {
    logError("corrupt tag data",
             "parametricCurveType: %u bytes do not hold a function type (12 bytes needed)", size);
    return 0;
  }
  const uint32_t type = readU16(data + 8);
  const uint32_t needed = sizeForType(type);
  if (needed == 0) {
    logError("unsupported function type",
             "function type '%u' is not supported for parametricCurveType", type);
    return 0;
  }
  if (size < needed) {
    logError("corrupt tag data",
             "parametricCurveType: function type %u needs %u bytes, the tag holds %u", type, needed,
             size);
    return 0;
  }

  // Types with fewer parameters keep these: a is 1 for type 0, and b through f are 0. So f_ is 0
  // for type 3.
  float p[7] = {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  // Example: type 3 needs 32 bytes, so (32 - 12) / 4 = 5 parameters, g, a, b, c and d.
  const uint32_t count = (needed - 12) / 4;
  for (uint32_t i = 0; i < count; ++i) p[i] = readS15Fixed16(data + 12 + 4 * i);
  for (uint32_t i = 0; i < count; ++i) {
    if (!std::isfinite(p[i])) {
      logError("bad parameters", "csICCparaTag: parameter %u is not a finite number", i);
      return 0;
    }
  }
  const float g = p[0], a = p[1], b = p[2], d = p[4];
  // A zero exponent makes the curve constant and its inverse undefined; the test also catches a
  // negative one.
  if (!(g > 0.0f)) {
    logError("bad parameters", "%s", kHyperbolic);
    return 0;
  }
  // Types 1 and 2 divide by a to find where the power piece starts.
  if ((type == 1 || type == 2) && !(a > 0.0f)) {
    logError("bad parameters", "%s", kComplex);
    return 0;
  }
  if (type == 3 || type == 4) {
    // The power piece runs on max(d, 0)..1; its base a x + b must not go
    // negative there. Rising: smallest at the left end; falling: at x = 1.
    const double ad = static_cast<double>(a) * d + b;
    // With a rising piece the base is smallest at max(d, 0): d above 1 leaves no piece, and b >= 0
    // keeps the base non-negative for x >= 0. Otherwise a d + b is tested. With a falling or flat
    // piece the base is smallest at x = 1, where it is a + b.
    const bool real = a > 0.0f ? (d > 1.0f || b >= 0.0f || ad >= 0.0)
                               : (d > 1.0f || static_cast<double>(a) + b >= 0.0);
    if (!real) {
      logError("bad parameters", "%s", kComplex);
      return 0;
    }
  }

  type_ = static_cast<int32_t>(type);
  gamma_ = g;
  a_ = a;
  b_ = b;
  c_ = p[3];
  d_ = d;
  e_ = p[5];
  f_ = p[6];

  // The continuity check applies only when both pieces exist on 0..1. Example: c 0.5 and d 0.2 put
  // the line at 0.1, so the clamped power piece at x = 0.2 must come within PARA_EPSILON of 0.1.
  if ((type == 3 || type == 4) && d_ > 0.0f && d_ <= 1.0f) {
    const double power = eval_clamped(d_);
    const double line = clamp01(static_cast<double>(c_) * clamp01(d_) + f_);
    if (!(std::fabs(power - line) < PARA_EPSILON)) {
      logError("bad parameters",
               "csICCparaTag: curve not continuous at d = %f (line %f, power piece %f)",
               static_cast<double>(d_), line, power);
      resetCurve();
      return 0;
    }
  }

  if (buildForward) buildTable(&forward_, false);
  if (buildInverse) buildTable(&inverse_, true);
  // Bytes beyond the function type's size are ignored, so the result may be less than size.
  return needed;
}

double csICCparaTag::powerPiece(double x) const {
  return powFloat(static_cast<double>(a_) * x + b_, gamma_);
}

double csICCparaTag::solvePower(double y) const {
  // 1/gamma is rounded to float before powFloat, matching the float rounding of the forward power.
  const double invGamma = static_cast<float>(1.0 / gamma_);
  // Inverts the base a x + b of the power piece. A flat piece (a = 0) is never solved: its callers
  // take a midpoint instead.
  return (powFloat(y, invGamma) - b_) / a_;
}

double csICCparaTag::forward(double x) const {
  x = clamp01(x);
  switch (type_) {
    case 0:
      return powFloat(x, gamma_);
    case 1:
      // Below -b/a the base would be negative, so type 1 is 0 there.
      return x >= -static_cast<double>(b_) / a_ ? powerPiece(x) : 0.0;
    case 2:
      // c is added on both sides, so type 2 may leave 0..1 here; eval_clamped and quantise clamp
      // the result.
      return (x >= -static_cast<double>(b_) / a_ ? powerPiece(x) : 0.0) + c_;
    case 3:
      return x >= d_ ? powerPiece(x) : static_cast<double>(c_) * x;
    case 4:
      return x >= d_ ? powerPiece(x) + e_ : static_cast<double>(c_) * x + f_;
    default:
      return 0.0;
  }
}

double csICCparaTag::eval_clamped(double x) const {
  if (type_ < 0) return 0.0;
  // Clamps both ends, so the result lies in 0..1 even when forward leaves it.
  return clamp01(forward(clamp01(x)));
}

double csICCparaTag::inverse(double y) const {
  assert(y >= 0 && y <= 1 && "y >= 0 && y <= 1");
  // Release builds skip the assertion, and an out-of-range y is clamped instead.
  y = clamp01(y);
  const double a = a_, b = b_, c = c_;
  switch (type_) {
    case 0:
      return powFloat(y, static_cast<float>(1.0 / gamma_));
    case 1:
      // Flat at 0 on 0..-b/a and, once a x + b passes 1, flat at 1 up to x = 1.
      if (y == 0.0) return -b / a * 0.5;
      // The midpoint of the flat-at-1 stretch, which runs from (1 - b)/a to 1.
      if (y == 1.0) return ((1.0 - b) / a + 1.0) * 0.5;
      return solvePower(y);
    case 2:
      // On 0..-b/a the output is c itself, so any y at or below c maps to the middle of that
      // stretch.
      if (y <= c) return -b / a * 0.5;
      if (y == 0.0) return solvePower(-c) * 0.5;  // clamped to 0 until the piece reaches -c
      if (y == 1.0) return (solvePower(1.0 - c) + 1.0) * 0.5;
      return solvePower(y - c);
    case 3:
      return inverseType3(y);
    case 4:
      return inverseType4(y);
    default:
      return 0.0;
  }
}

double csICCparaTag::inverseType3(double y) const {
  const double a = a_, b = b_, c = c_, d = d_;
  if (d > 1.0) {  // the line c x covers all of 0..1
    if (c <= 0.0) return 0.0;
    if (y == 1.0 && c > 1.0) return (1.0 / c + 1.0) * 0.5;
    return y / c;
  }
  if (d <= 0.0) {  // the power piece covers all of 0..1
    if (a == 0.0) return 0.5;
    if (a > 0.0) {
      double r = (1.0 - b) / a;  // where the piece reaches 1
      if (r <= 0.0) return 0.5;
      const double tl = -b / a;
      assert(tl <= 0 && "tl <= 0");
      double y0 = 0.0;
      if (tl < 0.0) {
        y0 = forward(0.0);
        if (y0 > 1.0) return 0.0;
      }
      // y at or below the curve's value at 0 maps to 0.
      if (y <= y0) return 0.0;
      double ytop = 1.0;
      if (r > 1.0) {
        ytop = forward(1.0);
        r = 1.0;
      }
      // When the piece reaches 1 before x = 1, the flat stretch at the top maps to its midpoint.
      if (y >= ytop) return r < 1.0 ? (r + 1.0) * 0.5 : r;
      return solvePower(y);
    }
    double o = (1.0 - b) / a;  // falling: where the piece drops below 1
    if (o >= 1.0) return 0.5;
    double ymax = 1.0;
    if (o < 0.0) {
      o = 0.0;
      ymax = forward(0.0);
    }
    double tr = -b / a;
    assert(tr >= 1 - 1e-9 && "tr >= 1");
    double ymin = 0.0;
    if (tr > 1.0) {
      ymin = forward(1.0);
      tr = 1.0;
    }
    // A falling piece: the top end is at o and the bottom end at tr.
    if (y >= ymax) return o > 0.0 ? o * 0.5 : o;
    if (y <= ymin) return tr;
    return solvePower(y);
  }

  // Line on 0..d, power piece on d..1. First the joint value P and the x m
  // where the (clamped) line stops changing.
  double p = c * d, m = d;
  // Example: c 2 and d 0.8 give p 1.6, which is clamped to 1, with m 0.5, where the line reaches 1
  // and stays flat.
  if (p > 1.0) {
    p = 1.0;
    m = 1.0 / c;
  } else if (p <= 0.0) {
    p = 0.0;
    m = 0.0;
  }
  // Below the joint value only the rising line can produce y.
  if (y < p) return y / c;

  // The power piece changes between tl (value vl) and tr (value top).
  double tl = 1.0, vl = 1.0, tr = 1.0, top = 1.0;
  // A flat power piece has one value and no range to solve in; tl, tr and top all stay at 1.
  if (a == 0.0) {
    vl = top = clamp01(powFloat(b, gamma_));
  } else if (a > 0.0) {
    const double reachOne = (1.0 - b) / a;
    if (d < reachOne) {
      tr = reachOne;
      top = 1.0;
      if (reachOne > 1.0) {
        tr = 1.0;
        top = clamp01(forward(1.0));
      }
      // A valid tag has zero <= d; where a d + b is exactly 0 the division
      // may land an ulp above d, which counts as the piece starting at 0.
      const double zero = -b / a;
      assert(zero <= d + 1e-9 && "tl <= d_");
      if (d > zero) {
        tl = d;
        vl = clamp01(forward(d));
      } else {
        tl = zero;
        vl = 0.0;
      }
    }
  } else {
    const double reachOne = (1.0 - b) / a;
    if (reachOne < 1.0) {
      if (d > reachOne) {
        tl = d;
        vl = clamp01(forward(d));
      } else {
        tl = reachOne;
        vl = 1.0;
      }
      const double zero = -b / a;  // >= 1 for a valid tag, up to rounding
      assert(zero >= 1 - 1e-9 && "tr >= 1");
      tr = 1.0;
      top = zero > 1.0 ? clamp01(forward(1.0)) : 0.0;
    }
  }

  // A value shared by a flat stretch around the joint maps to the middle of that stretch, from m
  // to tl.
  if ((y == p || y == vl) && (m < d || d < tl)) return (m + tl) * 0.5;
  // A flat stretch at the top, from tr to 1, maps to its midpoint.
  if (y == top && tr < 1.0) return (tr + 1.0) * 0.5;
  // Rising piece: above its top, y maps to tr, where the piece stops rising.
  if (top > vl) return y > top ? tr : solvePower(y);
  if (top < vl) {
    if (y > vl) return tl;
    // Warns once per table build or per double evaluation, since those reset the flag.
    if (!warnedNotInjective_) {
      warnedNotInjective_ = true;
      logWarning("function is not injective",
                 "reason: exp. part of curve is decreasing, y=%f, tl=%f, vl=%f", y, tl, vl);
    }
    return solvePower(y);
  }
  // A flat piece whose value equals the line's end maps to the middle of the joint gap.
  return (m + tl) * 0.5;
}

double csICCparaTag::inverseType4(double y) const {
  const double a = a_, b = b_, c = c_, d = d_, e = e_, f = f_;
  // w is where the power piece starts inside 0..1.
  const double w = clamp01(d);

  // Line c x + f on 0..d: changes between F (value L) and G (value C).
  double lineF = 0.0, lineG = 0.0, lineL = 0.0, lineC = 0.0;
  if (d > 0.0) {
    if (c == 0.0) {
      lineL = lineC = clamp01(f);
    } else if (c > 0.0) {
      if (f >= 1.0) {
        lineL = lineC = 1.0;
      } else {
        const double c0 = f + c * w;
        if (c0 <= 0.0) {
          lineL = lineC = 0.0;
        } else {
          if (f < 0.0) {
            lineF = -f / c;
            lineL = 0.0;
          } else {
            lineL = f;
          }
          if (c0 > 1.0) {
            lineC = 1.0;
            lineG = (1.0 - f) / c;
          } else {
            lineC = c0;
            lineG = w;
          }
        }
      }
    } else {
      if (f <= 0.0) {
        lineL = lineC = 0.0;
      } else {
        const double c0 = f + c * w;
        if (c0 >= 1.0) {
          lineL = lineC = 1.0;
        } else {
          if (f > 1.0) {
            lineF = (1.0 - f) / c;
            lineL = 1.0;
          } else {
            lineL = f;
          }
          if (c0 < 0.0) {
            lineC = 0.0;
            lineG = -f / c;
          } else {
            lineC = c0;
            lineG = w;
          }
        }
      }
    }
  }

  // Power piece (a x + b)^g + e on d..1: changes between A (value U) and
  // I (value V).
  double pieceA = w, pieceI = 1.0, pieceU = 0.0, pieceV = 0.0;
  if (d <= 1.0) {
    const double u0 = powerPiece(w) + e;
    const double v0 = powerPiece(1.0) + e;
    if (a == 0.0) {
      pieceU = pieceV = clamp01(powFloat(b, gamma_) + e);
      pieceA = 1.0;
    } else if (a > 0.0) {
      if (u0 >= 1.0) {
        pieceU = pieceV = 1.0;
        pieceA = 1.0;
      } else if (v0 <= 0.0) {
        pieceU = pieceV = 0.0;
        pieceA = 1.0;
      } else {
        if (u0 < 0.0) {
          pieceU = 0.0;
          pieceA = solvePower(-e);
        } else {
          pieceU = u0;
        }
        if (v0 > 1.0) {
          pieceV = 1.0;
          pieceI = solvePower(1.0 - e);
        } else {
          pieceV = v0;
        }
      }
    } else {
      if (v0 >= 1.0) {
        pieceU = pieceV = 1.0;
        pieceA = 1.0;
      } else if (u0 <= 0.0) {
        pieceU = pieceV = 0.0;
        pieceA = 1.0;
      } else {
        if (v0 < 0.0) {
          pieceV = 0.0;
          pieceI = solvePower(-e);
        } else {
          pieceV = v0;
        }
        if (u0 > 1.0) {
          pieceU = 1.0;
          pieceA = solvePower(1.0 - e);
        } else {
          pieceU = u0;
        }
      }
    }
  }
  if (d > 1.0) {  // no power piece: it "continues" the line's end value
    pieceU = pieceV = lineC;
    pieceA = 1.0;
  }
  if (d <= 0.0) {  // no line: it "ends" where the power piece starts
    lineF = lineG = 0.0;
    lineL = lineC = pieceU;
  }

  // The line is flat at its low value from 0 to lineF, so y there maps to the middle of that
  // stretch.
  if (d > 0.0 && lineF > 0.0 && y == lineL) return lineF * 0.5;
  // The piece is flat at its end value from pieceI to 1, so y there maps to the midpoint.
  if (pieceI < 1.0 && y == pieceV) return (pieceI + 1.0) * 0.5;
  // A value met across a flat stretch between lineG and pieceA maps to the middle of that gap.
  if ((y == lineC || y == pieceU) && (d > lineG || d < pieceA)) return (lineG + pieceA) * 0.5;
  // The two comparisons differ only when y lies between the line's two end values, so the line is
  // solved for x.
  if ((y < lineL) != (y < lineC)) return (y - f) / c;
  // The same test for the power piece, which is solved through its base after removing e.
  if ((y < pieceV) != (y < pieceU)) return solvePower(y - e);

  // y is not inside either piece's range: take the end whose value is nearest.
  const double dI = std::fabs(y - pieceV), dA = std::fabs(y - pieceU);
  const double dF = std::fabs(y - lineL), dG = std::fabs(y - lineC);
  double x;
  bool joint;
  // Example: when y is closest to pieceV, x is pieceI. Ends at the joint are marked so that a gap
  // between them gives its midpoint instead.
  if (dI < dA && dI < dF && dI < dG) {
    x = pieceI;
    joint = false;
  } else if (dA < dF && dA < dG) {
    x = pieceA;
    joint = true;
  } else if (dF > dG) {
    x = lineG;
    joint = true;
  } else {
    x = lineF;
    joint = false;
  }
  if (joint && lineG < pieceA) return (lineG + pieceA) * 0.5;
  return x;
}

bool csICCparaTag::buildTable(uint16_t** table, bool inverseTable) {
  // A table is built once and kept until resetCurve frees it.
  if (*table) return true;
  // 65536 entries, one for every 16-bit input code, so the lookup below never needs a bounds
  // check.
  uint16_t* t = new (std::nothrow) uint16_t[65536];
  if (!t) {
    logError("out of memory", "parametricCurveType: could not allocate a %s table",
             inverseTable ? "inverse" : "forward");
    return false;
  }
  // Reset so one table build warns at most once about a falling piece.
  warnedNotInjective_ = false;
  for (uint32_t i = 0; i < 65536; ++i) {
    // i / 65535 puts code 65535 exactly at 1.0.
    const double v = i / kScale;
    t[i] = quantise(inverseTable ? inverse(v) : forward(v));
  }
  *table = t;
  return true;
}

bool csICCparaTag::checkUsable(const char* operation) const {
  if (type_ >= 0) return true;
  logError("unusable curve", "parametricCurveType '%4s': %s refused, the curve was not accepted",
           SigText(signature_).text, operation);
  return false;
}

int csICCparaTag::evaluateTable(const uint16_t* in, uint16_t* out, uint32_t count,
                                uint32_t inStride, uint32_t outStride, bool inverseTable) {
  const char* operation = inverseTable ? "evaluateInverse" : "evaluate";
  if (!in || !out) {
    logFatal("null pointer", "csICCparaTag::%s called with null pointer", operation);
    return -1;
  }
  uint16_t** table = inverseTable ? &inverse_ : &forward_;
  if (!checkUsable(operation) || !buildTable(table, inverseTable)) return -1;
  // A stride of 0 is treated as 1, that is, packed values.
  const size_t is = inStride ? inStride : 1, os = outStride ? outStride : 1;
  // Each input code indexes the table directly.
  for (size_t k = 0; k < count; ++k) out[k * os] = (*table)[in[k * is]];
  return 0;
}

int csICCparaTag::evaluateDouble(const double* in, double* out, uint32_t count, uint32_t inStride,
                                 uint32_t outStride, bool inverseFunction) {
  const char* operation = inverseFunction ? "evaluateInverse" : "evaluate";
  if (!in || !out) {
    logFatal("null pointer", "csICCparaTag::%s called with null pointer", operation);
    return -1;
  }
  if (!checkUsable(operation)) return -1;
  // Reset so one call warns at most once about a falling piece.
  warnedNotInjective_ = false;
  const size_t is = inStride ? inStride : 1, os = outStride ? outStride : 1;
  for (size_t k = 0; k < count; ++k) {
    // Clamped before the float rounding, which is undefined beyond float's range.
    double v = in[k * is];
    if (!(v >= 0.0)) v = 0.0;
    if (v > kScale) v = kScale;
    // Rounded through float like the table path's inputs. Example: v 32768 gives about 0.500008.
    // The result is a 16-bit code stored as a double.
    const double x = static_cast<float>(v) / kScale;
    out[k * os] = quantise(inverseFunction ? inverse(x) : forward(x));
  }
  return 0;
}

int csICCparaTag::evaluate(const uint16_t* in, uint16_t* out, uint32_t count, uint32_t inStride,
                           uint32_t outStride) {
  // The uint16 entry points use the lookup tables; the double entry points below compute each
  // value directly.
  return evaluateTable(in, out, count, inStride, outStride, false);
}

int csICCparaTag::evaluateInverse(const uint16_t* in, uint16_t* out, uint32_t count,
                                  uint32_t inStride, uint32_t outStride) {
  return evaluateTable(in, out, count, inStride, outStride, true);
}

int csICCparaTag::evaluate(const double* in, double* out, uint32_t count, uint32_t inStride,
                           uint32_t outStride) {
  return evaluateDouble(in, out, count, inStride, outStride, false);
}

int csICCparaTag::evaluateInverse(const double* in, double* out, uint32_t count, uint32_t inStride,
                                  uint32_t outStride) {
  return evaluateDouble(in, out, count, inStride, outStride, true);
}
