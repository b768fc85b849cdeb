#ifndef MKPROFILE_PROFILETABLES_H
#define MKPROFILE_PROFILETABLES_H

// The numbers of a profile's lookup tables, computed from a printer model
// before they are encoded into lut tags. No engine dependency.
//
// Grid order everywhere: the last input channel varies fastest, node index
// n = ((i0 * g + i1) * g + i2) ... as in a lut tag's grid.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PrinterModel.h"

namespace mkprofile {

// Lab of a B2A (or gamt) grid node: the lut's input is a PCS Lab code on the
// full input range, node i of g at code i / (g - 1) of full scale.
//   lut16: legacy 16-bit Lab, L* = code / 652.8, a*, b* = code / 256 - 128,
//          with the code rounded to a whole number
//   lut8:  L* = code * 100 / 255, a*, b* = code - 128
Lab pcsGridNode(int iL, int ia, int ib, int gridPoints, bool lut8);

// Device -> PCS table: Lab of every node of a device grid with `gridPoints`
// points per channel; device value of node i is i / (g - 1).
std::vector<Lab> computeA2B(const Separator& intent, int gridPoints);

// Device -> PCS table linear in Lab: node Lab = origin + sum over the
// channels of (device value 0..1) times steps[channel].
std::vector<Lab> computeLinearA2B(const Lab& origin, const Lab* steps, int channels,
                                  int gridPoints);

struct B2ATable {
  int gridPoints = 0;
  int channels = 0;
  std::vector<double> device;  // channels values per node, 0..1
  std::vector<Lab> target;     // the node's PCS Lab
  // PCS Lab the separation reaches: the target itself when it is in gamut,
  // otherwise the nearest reachable colour.
  std::vector<Lab> reached;
  // PCS Lab that the stored device values print: `reached`, except at the
  // out-of-gamut nodes that fitToInterpolation moved.
  std::vector<Lab> printed;
};

// PCS -> device table over the PCS grid: every node separated, the black
// smoothed (CMYK), and the nodes next to the gamut surface fitted to the
// in-gamut colours around them (fitToInterpolation), for the round trip
// through the A2B table of this intent's PCS mapping with `a2bGridPoints`
// points (0: through the model itself).
B2ATable computeB2A(const Separator& intent, int gridPoints, bool lut8, int a2bGridPoints = 0);

// Position of a PCS Lab in a B2A grid, in node steps per axis (node i at i),
// as a CMM places a lut's input: the inverse of pcsGridNode.
void pcsGridPosition(const Lab& pcs, int gridPoints, bool lut8, double pos[3]);

// Interpolation in one grid cell at fractional position `frac` (0..1 per
// axis); corners as bits (4: +1 along the first axis, 2: second, 1: third).
// CMMs differ here: the program's engine evaluates a 3-input table
// tetrahedrally, Little CMS a table with Lab input trilinearly.
//
// Tetrahedral: the cell is cut into six tetrahedra along its main diagonal;
// the one that holds the point is found by sorting the fractions. Gives its
// four corners and their weights (sum 1).
void tetrahedralWeights(const double frac[3], int corner[4], double weight[4]);
// Trilinear: the weight of every corner c.
void trilinearWeights(const double frac[3], double weight[8]);

// An A2B table as CMMs look it up between its nodes (the numbers as
// stored), for fitting a B2A table to it.
class A2BLookup {
 public:
  A2BLookup(const Separator& intent, int gridPoints, bool lut8);
  // PCS Lab for device values 0..1. The program's engine interpolates in the
  // simplex that holds the point (fractions sorted); Little CMS (with
  // `littleCms`) does so too for three channels, but for four it
  // interpolates linearly along the first channel between the tetrahedral
  // lookups of the other three.
  Lab lookup(const double* device, bool littleCms) const;

 private:
  void simplexIn(size_t base, const size_t* stride, const double* frac, int first, double weight,
                 double* out) const;
  int gridPoints_, channels_;
  std::vector<Lab> lab_;
};

// Out-of-gamut nodes next to the gamut surface. A colour in gamut in a grid
// cell that also holds out-of-gamut nodes is interpolated partly from their
// device values; the nearest reachable colour of a node several delta E
// outside is the wrong value for that, and pulls such colours off by up to
// several delta E. This fits the device values of each such node (the
// others held; a few Gauss-Seidel passes) so that in-gamut colours around
// it, taken from a dense sampling of the device and interpolated as both
// kinds of CMM do, come back through B2A and then `a2b` as the same CMM
// looks it up (without `a2b`, through the model) with the least squared
// error, while a light pull keeps the node's own colour near its nearest
// reachable colour. Fitting to the A2B table rather than to the model also
// takes up most of that table's own error between its nodes, up to 2.4
// delta E in the darkest colours of a 17-point CMYK table. Device range and ink limit hold; a CMYK
// node clipped without black keeps none, so the black start stays where the rule puts it. Nodes
// farther out keep their nearest reachable colour.
//
// CMYK also has a choice for reached nodes: where colours next to a reached
// node with black come back worse than 1 delta E, its black is moved (the
// colour still reached exactly) to where they come back best. Between
// neighbouring dark nodes whose separations differ much in black, the
// interpolated inks otherwise miss the colour by up to 3 delta E.
//
// Fills `printed`.
void fitToInterpolation(const Separator& intent, B2ATable& table, bool lut8, const A2BLookup* a2b,
                        int passes = 3);

// CMYK: evens out the black of the reachable nodes that carry black (each
// pass moves every such node's black to the mean of its reachable
// neighbours with black, or as near to it as still reaches the colour).
// Where the colour forces black up steeply near the gamut surface, this
// keeps neighbouring nodes from jumping between very different ink
// mixtures, which interpolation between them would turn into colour errors.
void smoothBlack(const Separator& intent, B2ATable& table, int passes = 2);

// Gamut tag value of each node of a B2A table: 0 inside the gamut (the
// separation reaches the node within `tolerance` delta E), otherwise the
// distance in delta E scaled to 0..1 (saturating at 100).
std::vector<double> computeGamut(const B2ATable& table, double tolerance = 1.0);

// Gray devices (one channel printing the black, device value 1 the paper),
// media-relative in every intent.
//
// The kTRC curve: `entries` values for device values 0..1 evenly spaced, each
// L* / 100 (or, with `xyz`, Y / 100) of the print on 0..65535, rounded.
std::vector<uint16_t> grayCurve(const PrinterModel& model, int entries, bool xyz);
// Lab of `gridPoints` device values 0..1 (the A2B table's nodes).
std::vector<Lab> grayA2B(const PrinterModel& model, int gridPoints);
// The device value of every node of a B2A grid (node order as computeB2A):
// the one whose L* is the node's, clipped to 0..1; a* and b* do not count.
std::vector<double> grayB2A(const PrinterModel& model, int gridPoints, bool lut8);

// Table entries as they cross a lut tag's entry setters: 16-bit values on
// the full scale 0..65535; for lut8 the 8-bit code c is handed over as
// c * 257, which the tag stores as c.
//
// PCS Lab of an A2B output: lut16 legacy 16-bit Lab (L* 100 = 65280,
// a* = code / 256 - 128); lut8 L* 100 = 255, a* = code - 128. Rounded and
// clamped to the encoding's range.
void encodeLab(const Lab& lab, bool lut8, uint16_t out[3]);

// Device values of a B2A output, rounded to the table's resolution such
// that the total ink of the stored codes never exceeds `inkLimit` (a
// fraction, 3.0 = 300 %) less one and a half 16-bit codes per channel (the
// rounding of a CMM's 16-bit interpolation): rounding that would push the
// sum over it takes the excess off the channels with the most ink. `complement` for RGB,
// where ink is 1 - device value.
void encodeDevice(const double* device, int channels, bool complement, double inkLimit, bool lut8,
                  uint16_t* out);

}  // namespace mkprofile

#endif
