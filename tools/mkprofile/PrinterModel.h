#ifndef MKPROFILE_PRINTERMODEL_H
#define MKPROFILE_PRINTERMODEL_H

// A small physical model of a printer and its inversion, used to write
// synthetic profiles with known properties. No engine dependency.
//
// Forward model: inks act as filters on paper. Per CIE XYZ component, a
// fraction s of the light is reflected by the surface before it meets any
// ink (this keeps the darkest overprints at a realistic lightness); the rest
// passes the ink layers. Each ink's filter ratio is what makes its solid
// match: (solid / paper - s) / (1 - s). An ink at effective coverage e passes
// (1 - e) + e * ratio (Murray-Davies per component), and the inks on one spot
// multiply:  XYZ = paper * (s + (1 - s) * prod_i (1 - e_i + e_i ratio_i)).
// Dot gain is the tone value increase at 50 % nominal: e = c + 4 g c (1 - c).
// Because every XYZ component is affine in each ink's effective coverage,
// the colorimetric tone value of a single-ink ramp (paper to solid,
// normalised in X, Y or Z) is the effective coverage itself.
//
// Units: coverages and device values are fractions 0..1; Lab is CIELAB with
// the D50 white; XYZ is on the scale Y = 100 for the perfect diffuser.
// RGB devices are the complement of CMY: device value 1 is no ink. A GRAY
// device has one channel printing the black ink, also as its complement
// (device value 1 is the paper, 0 the solid black, as ICC gray runs from
// black to white).

#include <vector>

namespace mkprofile {

struct Lab {
  double L = 0, a = 0, b = 0;
};

struct XYZ {
  double X = 0, Y = 0, Z = 0;
};

// D50 white used by the profile connection space (the single-precision
// values of the ICC illuminant).
constexpr double kWhiteX = 96.4202880859375;
constexpr double kWhiteY = 100.0;
constexpr double kWhiteZ = 82.49053955078125;

XYZ labToXYZ(const Lab& lab);
Lab xyzToLab(const XYZ& xyz);
double deltaE(const Lab& p, const Lab& q);  // CIE 1976

enum class DeviceSpace { CMYK, CMY, RGB, GRAY };

int channelCount(DeviceSpace space);

// Paper and solid inks as measured (absolute D50 Lab), and the dot gain of
// each ink as tone value increase at 50 % (fraction, -0.25..0.25).
struct PrintConditions {
  Lab paper{95, 0, -2};
  Lab ink[4] = {{55, -37, -50}, {48, 74, -3}, {89, -5, 93}, {16, 0, 0}};  // C M Y K
  double dotGain[4] = {0.12, 0.12, 0.12, 0.12};
  // Surface reflection as a fraction of the paper's reflectance (0..0.5).
  // Every solid must reflect more than this in each XYZ component.
  double surface = 0.01;
};

// True when every solid the space prints (C, M, Y and K for CMYK; C, M, Y
// for CMY and RGB; K for GRAY) reflects more than the surface reflection in
// each XYZ component (otherwise that solid cannot be reproduced exactly).
// `failingInk` receives the index of the first one that does not (0..3, C M
// Y K).
bool solidsAboveSurface(const PrintConditions& conditions, DeviceSpace space, int* failingInk);

class PrinterModel {
 public:
  PrinterModel(DeviceSpace space, const PrintConditions& conditions);

  DeviceSpace space() const { return space_; }
  int channels() const { return channels_; }
  // Device values are 1 - ink (RGB, GRAY).
  bool complement() const { return space_ == DeviceSpace::RGB || space_ == DeviceSpace::GRAY; }
  const PrintConditions& conditions() const { return cond_; }

  // Effective coverage of one ink for a nominal coverage, and its inverse.
  double effectiveCoverage(int ink, double c) const;
  double nominalCoverage(int ink, double e) const;

  // Ink coverages from device values and back (identity except for RGB).
  void deviceToInk(const double* device, double* ink) const;
  void inkToDevice(const double* ink, double* device) const;

  // Absolute XYZ / Lab of the print for given ink coverages.
  XYZ inkToXYZ(const double* ink) const;
  Lab inkToLabAbsolute(const double* ink) const;
  // Media-relative Lab (paper is L* 100, a* = b* = 0): XYZ scaled per
  // component by D50 white / paper, as for ICC relative colorimetry.
  Lab inkToLab(const double* ink) const;
  Lab deviceToLab(const double* device) const;
  Lab deviceToLabAbsolute(const double* device) const;

  // Media-relative Lab and its derivatives d(L,a,b)/d(ink i) for the inks in
  // `vary` (count n, indices into the ink list): jac[3 * j + k] is the
  // derivative of component k (L, a, b) by ink vary[j].
  Lab inkToLabWithJacobian(const double* ink, const int* vary, int n, double* jac) const;

  XYZ paperXYZ() const { return paper_; }
  // Media-relative XYZ of all inks at 100 % (white Y = 100).
  XYZ blackXYZ() const { return black_; }

 private:
  XYZ relativeXYZ(const double* ink, double* factors) const;

  DeviceSpace space_;
  int channels_;
  PrintConditions cond_;
  XYZ paper_;
  double absorb_[4][3];  // 1 - solid/paper per XYZ component
  XYZ black_;
};

// Euclidean projection of x (n values) onto {0 <= x <= 1, sum x <= s}.
void project(double* x, int n, double s);

// Solves the m x m system a y = b (row-major, m <= 4) in place, leaving y in
// b; false when singular.
bool solve(double* a, double* b, int m);

// How one rendering intent maps between the media-relative Lab of the model
// and the Lab of the profile connection space, and how it separates.
struct IntentSettings {
  double inkLimit = 3.0;    // total nominal coverage, fraction (3.0 = 300 %)
  double blackStart = 0.3;  // CMYK: gray component where black begins, fraction
  // The device's darkest colour (all inks 100 %) becomes the perceptual
  // reference black of the PCS (L* 3.03, neutral), per XYZ component.
  bool blackPointScaling = false;
  double lightnessWeight = 1.0;  // weight of delta L* when clipping
};

// One rendering intent over a model: PCS <-> device.
class Separator {
 public:
  Separator(const PrinterModel& model, const IntentSettings& settings);

  const PrinterModel& model() const { return model_; }
  const IntentSettings& settings() const { return set_; }

  // Media-relative Lab <-> this intent's PCS Lab.
  Lab toPcs(const Lab& relative) const;
  Lab fromPcs(const Lab& pcs) const;

  // Device values -> PCS Lab of this intent (the A2B direction).
  Lab deviceToPcs(const double* device) const;

  // PCS Lab -> device values (the B2A direction): the device values whose
  // colour is nearest to the target under the ink limit and the black
  // generation; returns the PCS Lab reached. `hints` (count nHints, each
  // channels() device values) are earlier solutions of nearby targets used
  // as starting points; they only change speed, not the contract.
  Lab separate(const Lab& pcs, double* device, const double* const* hints = nullptr,
               int nHints = 0) const;

  // CMYK: the separation of `pcs` with black `black` instead of the rule's,
  // or with the black nearest to it that still reaches the colour. `device`
  // holds a separation that reaches the colour on entry (otherwise it is
  // kept as it is) and the result on return; returns the PCS Lab reached.
  Lab separateWithBlack(const Lab& pcs, double black, double* device) const;

  // Black coverage for a gray component g (min of the CMY-only
  // separation): 0 up to the black start, then linear to 1 at g = 1.
  double blackForGrayComponent(double g) const;

 private:
  // Least-squares fit of the inks in `vary` (other inks fixed in `ink`) to
  // the media-relative target, with 0 <= ink <= 1 and the sum of the varied
  // inks at most `sumLimit`. Returns the weighted squared error. With
  // `cornerStarts`, a target not reached from `starts` is tried again from
  // every corner of the ink cube.
  double fit(const Lab& target, double* ink, const int* vary, int n, double sumLimit,
             const std::vector<std::vector<double>>& starts, bool cornerStarts) const;
  double cost(const Lab& target, const double* ink) const;
  // `ink` reaches the media-relative target; moves its black toward
  // `wanted` as far as the colour stays reached (bisection).
  void nearestBlack(const Lab& target, double wanted, double* ink) const;

  const PrinterModel& model_;
  IntentSettings set_;
  std::vector<double> grayLightness_;  // L* of equal CMY coverage t = i / (size-1)
};

}  // namespace mkprofile

#endif
