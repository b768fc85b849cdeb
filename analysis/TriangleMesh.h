#ifndef GAMUTRY_TRIANGLEMESH_H
#define GAMUTRY_TRIANGLEMESH_H

// A triangle mesh in three dimensions and the volume it encloses. The gamut
// computations keep CIELAB in it as (L*, a*, b*), so lengths are delta E
// (CIE 1976) and volumes cubic CIELAB units.
//
// A closed mesh here is one in which every edge is shared by exactly two
// triangles that run through it in opposite directions; its triangles are
// oriented outward when, seen from outside, their corners run counter-
// clockwise (the normal (v1 - v0) x (v2 - v0) points out).

#include <array>
#include <cstddef>
#include <vector>

using Point3 = std::array<double, 3>;
using Triangle = std::array<int, 3>;

struct TriangleMesh {
  std::vector<Point3> vertices;
  std::vector<Triangle> triangles;
};

// Signed volume enclosed by a closed mesh (divergence theorem: the sum of the
// signed tetrahedra that its triangles span with a common point); positive
// for outward orientation. The common point is the centre of the bounding
// box, which keeps the terms small. 0 for an empty mesh.
double enclosedVolume(const TriangleMesh& mesh);

// Axis-aligned bounding box; false (and the box untouched) for a mesh
// without vertices.
bool boundingBox(const std::vector<Point3>& points, Point3& low, Point3& high);

// Number of edges not shared by exactly two oppositely running triangles:
// 0 for a closed, consistently oriented mesh.
size_t openOrMisorientedEdges(const TriangleMesh& mesh);

#endif
