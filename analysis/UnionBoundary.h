#ifndef GAMUTRY_UNIONBOUNDARY_H
#define GAMUTRY_UNIONBOUNDARY_H

// The boundary of a union of solids, as one closed triangle mesh.
//
// Each solid is given by a closed shell of triangles; a point belongs to the
// solid when the shell winds around it (winding number not zero), so a
// shell may fold over itself or be oriented either way. Shells share their
// triangles in patches: a patch is a piece of surface that bounds one or
// more shells (in a CMYK gamut every face square of the device cube bounds
// two of its eight facets).
//
// Method: a cubic lattice of the given step is laid over the shells. Along
// every lattice line in seven directions (the three axes, the three face
// diagonals (1,1,0), (1,0,1), (0,1,1) and the body diagonal (1,1,1)) the
// shells' crossings are found with exact integer predicates on coordinates
// snapped to 1/65536 of a step, with ties broken as for an infinitesimally
// shifted line, so that every line counts every shell's winding exactly and
// no crossing is lost or counted twice at a shared edge or vertex. The lines
// along the first axis give the inside/outside state of every lattice node;
// the lines of each direction give, on every lattice edge whose two nodes
// differ, the exact point where the union's boundary crosses it. Every
// lattice cube is cut into the six tetrahedra around its main diagonal (the
// same way in every cube, which uses exactly those seven edge directions),
// and each tetrahedron with nodes on both sides contributes one triangle or
// two that join its crossing points (marching tetrahedra).
//
// The result is closed, consistently oriented (outward) and free of self-
// intersections by construction: each tetrahedron's piece lies inside that
// tetrahedron, and neighbouring pieces meet exactly at the shared crossing
// points. Its vertices lie on the union's boundary; between them it is flat,
// so features smaller than the step (a tip, a crease) are cut off.

#include <cstddef>
#include <vector>

#include "TriangleMesh.h"

struct ShellSet {
  struct Side {
    int shell;  // 0 .. shells - 1
    int sign;   // +1: the patch's triangles are oriented outward for this shell; -1: inward
  };
  std::vector<Point3> vertices;
  std::vector<Triangle> triangles;
  std::vector<int> patchOf;                // the patch of each triangle
  std::vector<std::vector<Side>> patches;  // the shells each patch bounds
  int shells = 0;
};

struct UnionBoundaryStats {
  // Lattice step used: larger than asked for when the lattice would be too big.
  double step = 0;
  Point3 origin = {0, 0, 0};  // the first node: at least one step below every vertex
  int nodes[3] = {0, 0, 0};   // lattice nodes per axis
  size_t crossings = 0;       // shell crossings found on all lattice lines
  size_t lineTests = 0;       // lattice lines tested against a triangle
};

// Lattices are kept to at most this many nodes (the step grows to fit).
constexpr size_t UNION_BOUNDARY_MAX_NODES = size_t(1) << 22;
// And to at most this many tests of a lattice line against a triangle beyond
// one per triangle and direction: the step grows (by a quarter at a time)
// until the lines that the triangles' projected bounding boxes span, as
// bounded by the boxes' sides, add up to no more. Real gamuts stay well
// below it (about 3 million at a step of 1 on 65 samples per square side,
// the finest grids in use); a damaged table whose large triangles fold
// through the whole box reaches it, and gets a coarser lattice instead of
// hundreds of millions of tests.
constexpr size_t UNION_BOUNDARY_MAX_LINE_TESTS = size_t(1) << 23;

// The two bounds above, as one lattice applies them. Tighter bounds give
// spread-out or folded shells a coarser lattice sooner: for callers that
// build many surfaces of untrusted profiles and need each to be quick more
// than fine.
struct UnionBoundaryLimits {
  size_t maxNodes = UNION_BOUNDARY_MAX_NODES;
  size_t maxLineTests = UNION_BOUNDARY_MAX_LINE_TESTS;
};

// Mesh of the union's boundary on a lattice of `step` (in the units of the
// vertices), made coarser where `limits` ask for it. Empty for empty input,
// a step that is not positive and finite, or a vertex that is not finite
// (or vertices so far apart that their distance is not). Indices out of
// range, a triangle without a patch and a side naming a missing shell are
// the caller's errors; they make the result empty too.
TriangleMesh meshUnionBoundary(const ShellSet& shells, double step,
                               UnionBoundaryStats* stats = nullptr,
                               const UnionBoundaryLimits& limits = UnionBoundaryLimits());

#endif
