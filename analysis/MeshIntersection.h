#ifndef GAMUTRY_MESHINTERSECTION_H
#define GAMUTRY_MESHINTERSECTION_H

// Volume of the intersection of two solids, each bounded by a closed,
// outward-oriented triangle mesh that does not cut itself.
//
// Method: every triangle spans a tetrahedron with one common apex. Counted
// with the sign of its orientation as seen from the apex (+1 when the
// triangle faces away from it), the tetrahedra of a closed mesh cover every
// point as many times as the mesh winds around it: once inside, not at all
// outside, whatever the shape and wherever the apex. So
//   V(A and B) = integral of wA wB = sum over pairs (i in A, j in B) of
//                s_i s_j vol(T_i and T_j),
// exact for any two such meshes, convex or not. Two tetrahedra with the same
// apex meet in the cone common to both triangles, cut by the nearer of the
// two triangles' planes: the common cone is one triangle's cone clipped by
// the other's three side planes, and splitting it where the two planes are
// equally far makes two pyramids with flat bases. Only pairs whose cones can
// overlap are evaluated: seen from the apex, each cone covers a convex patch
// of a cube's face (or of several faces), and pairs whose patches' boxes
// share a cell of a grid on the faces are the candidates.
//
// The apex is the centre of the box common to both meshes' bounding boxes
// (inside both for gamuts, which keeps the sums free of cancelling terms);
// it does not affect the result beyond rounding.

#include "TriangleMesh.h"

#include <cstddef>

struct MeshIntersectionStats {
  size_t cellVisits = 0;        // cells under both meshes' footprints
  size_t pairVisits = 0;        // (cone, cone sharing one of its cells), repeats counted
  size_t candidatePairs = 0;    // pairs whose footprints share a cell
  size_t overlappingPairs = 0;  // pairs with a common volume
};

// The most cell or pair visits one intersection may take. Real gamuts stay
// near a tenth of it (ProPhoto RGB compared with itself on the Gamut tab's
// 2 delta E lattice: 27 million pair visits, about a second of one core);
// a folded surface from a damaged table asked for 10^11, hours of work.
constexpr size_t MESH_INTERSECTION_MAX_VISITS = size_t(1) << 28;

// `threads` workers (1 or more; the work is split between them by triangles
// of `a`, and the partial sums are added in a fixed order, so the result
// does not depend on timing). 0 when the boxes do not meet or a mesh is
// empty; NaN, with nothing evaluated, when the cell or pair visits would
// exceed `maxVisits` (a caller that must stay quick on untrusted profiles
// passes less than the program's bound).
double intersectionVolume(const TriangleMesh& a, const TriangleMesh& b, int threads = 1,
                          MeshIntersectionStats* stats = nullptr,
                          size_t maxVisits = MESH_INTERSECTION_MAX_VISITS);

#endif
