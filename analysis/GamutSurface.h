#ifndef GAMUTRY_GAMUTSURFACE_H
#define GAMUTRY_GAMUTSURFACE_H

// The gamut of one intent's proofing (A2B) table as a closed surface in
// CIELAB, and the volume it encloses.
//
// What is sampled: the faces of the device cube. Every square on which all
// channels but two are 0 or 100 % is sampled on a regular grid of
// `deviceGrid` points per channel and taken through the A2B converter of the
// intent (double precision; media-relative unless asked otherwise), and each
// grid cell becomes two
// triangles split along the diagonal where both free channels are equal,
// the diagonal along which the engine's simplex interpolation cuts the
// table's cells, so that on a grid aligned with the table's nodes the
// triangles are the table's own surface. No ink limit is applied.
//
// What the gamut is: the set of colours the device cube reaches. The gamut
// of a device with three channels is enclosed by the images of its six face
// squares. With more channels, the device values that give one colour form
// curves (or surfaces) through the cube that run out to its boundary, so
// every colour it reaches is reached on its facets: the 3-D cubes on which
// all channels but three are 0 or 100 % (for CMYK the eight where one
// channel is 0 or 100 %). The gamut is then the union of the solids that
// the facets reach, each enclosed by the images of its six squares. These
// solids overlap, and printer gamuts are concave in the dark blues and near
// black, so the boundary is found with UnionBoundary on a lattice in CIELAB
// of `latticeStep` delta E (see there): closed, outward, not self-
// intersecting. Its vertices lie on the sampled gamut's boundary; between
// them it is flat, so it cuts off a little along the gamut's creases.
//
// Grids: the defaults (32 cells per face side or more, on the table's
// nodes; a lattice of 2 delta E) put real printer gamuts within 0.1 % of
// what finer grids give: halving the step to 1 moves the volume of
// Ghostscript's CMYK profile by 0.065 % (the loss falls with the square of
// the step), and 17 or 65 samples per side instead of 33 move it by less
// than 0.01 %.
//
// Channels: 3 to 6 (more facets and squares with each channel; for more than
// four the device grid is reduced so that about 60 000 samples remain). A
// gray device has no volume (its colours lie on the neutral axis): refused
// with a reason that says so, and the segment of the axis it covers.
// Lab PCS, or XYZ PCS (converted to Lab on D50).

#include <cstdint>
#include <string>
#include <vector>

#include "TriangleMesh.h"
#include "UnionBoundary.h"

class csICCProfile;

struct GamutSurfaceOptions {
  // Samples per channel along each face; 0 picks the smallest multiple of
  // the table's grid (in cells) with at least 32 cells, so samples fall on
  // the table's nodes. At least 2, at most 129.
  int deviceGrid = 0;
  // Lattice step of the boundary, delta E. Time and triangle count grow
  // with the inverse square of the step.
  double latticeStep = 2.0;
  // The converter's white mode: 0 media-relative, 1 absolute (the media
  // white point scaled in, as for absolute colorimetric proofing).
  int whiteMode = 0;
  // Above 0: also keep the face squares, with at most this many triangles
  // (see GamutSurface::shell).
  int shellTriangles = 0;
  // Work bounds of the boundary's lattice (see UnionBoundaryLimits).
  UnionBoundaryLimits latticeLimits;
};

struct GamutSurface {
  bool valid = false;
  std::string error;  // why not, when not valid
  int intent = 0;
  int channels = 0;
  int deviceGrid = 0;      // as used
  double latticeStep = 0;  // as used (larger when the colours spread unusually far)
  // Vertices as (L*, a*, b*) and outward triangles (counter-clockwise seen
  // from outside), closed.
  TriangleMesh mesh;
  // One display colour per vertex (0xRRGGBB), for whoever draws the surface;
  // empty until filled.
  std::vector<uint32_t> displayRgb;
  // When asked for: the face squares as sampled, for drawing. Each square is
  // a grid of its samples, thinned evenly (corners and edges kept) to as
  // many cells as shellTriangles allows, at least one, at most the device
  // grid's; two triangles a cell, split like the squares the surface is
  // built from. The squares share no vertices, and with more than three
  // channels some lie inside the gamut; not closed, not oriented alike. But
  // from any side the nearest of them is the gamut's boundary, so a picture
  // drawn with a depth buffer shows the gamut, with its creases exactly
  // where the device cube's edges put them.
  TriangleMesh shell;
  double volume = 0;  // cubic CIELAB units
  // A gray device (not valid): L* of its darkest (device value 0) and
  // lightest (65535) colour, the segment of the neutral axis it covers.
  bool neutralAxis = false;
  double axisLightness[2] = {0, 0};
};

// The surface for `intent` (0..9; the converter falls back to table 0 when
// the intent's table is missing, like everywhere else). Invalid, with the
// reason, when no A2B converter can be prepared (the engine logs why), the
// channel count or PCS is not supported, or the colours are not finite.
GamutSurface buildGamutSurface(csICCProfile& profile, int intent,
                               const GamutSurfaceOptions& options = GamutSurfaceOptions());

// The device grid that buildGamutSurface would pick for a table with
// `tableGrid` points per channel (0 or 1: no table).
int defaultDeviceGrid(int tableGrid);

#endif
