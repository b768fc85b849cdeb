#include "GamutContours.h"

#include <algorithm>
#include <cmath>

namespace {

// Where a plane with signed distances d[0..2] at the corners crosses the
// triangle: the corners split into those with d >= 0 and those below, so
// that a corner on the plane counts on one side only and neighbouring
// triangles agree on their shared edge. False when all lie on one side.
bool crossing(const Point3* p[3], const double d[3], Segment3& out) {
  int found = 0;
  for (int i = 0; i < 3 && found < 2; ++i) {
    const int j = (i + 1) % 3;
    if ((d[i] >= 0) == (d[j] >= 0)) continue;
    const double t = d[i] / (d[i] - d[j]);
    for (int c = 0; c < 3; ++c) out[found][c] = (*p[i])[c] + t * ((*p[j])[c] - (*p[i])[c]);
    ++found;
  }
  return found == 2;
}

}  // namespace

std::vector<Segment3> gamutContours(const TriangleMesh& mesh, double lightnessStep,
                                    double hueStep) {
  std::vector<Segment3> out;
  const size_t vertexCount = mesh.vertices.size();
  std::vector<double> hueCos, hueSin;
  if (hueStep > 0 && std::isfinite(hueStep)) {
    constexpr double PI = 3.14159265358979323846;
    for (double h = 0; h < 360 - 1e-9; h += hueStep) {
      hueCos.push_back(std::cos(h * PI / 180));
      hueSin.push_back(std::sin(h * PI / 180));
    }
  }
  const bool lightness = lightnessStep > 0 && std::isfinite(lightnessStep);
  Segment3 s;
  for (const Triangle& t : mesh.triangles) {
    if (size_t(t[0]) >= vertexCount || size_t(t[1]) >= vertexCount || size_t(t[2]) >= vertexCount)
      continue;
    const Point3* p[3] = {&mesh.vertices[size_t(t[0])], &mesh.vertices[size_t(t[1])],
                          &mesh.vertices[size_t(t[2])]};
    if (lightness) {
      const double low = std::min({(*p[0])[0], (*p[1])[0], (*p[2])[0]});
      const double high = std::max({(*p[0])[0], (*p[1])[0], (*p[2])[0]});
      for (double k = std::ceil(low / lightnessStep); k * lightnessStep <= high; ++k) {
        const double level = k * lightnessStep;
        const double d[3] = {(*p[0])[0] - level, (*p[1])[0] - level, (*p[2])[0] - level};
        if (crossing(p, d, s)) out.push_back(s);
      }
    }
    for (size_t h = 0; h < hueCos.size(); ++h) {
      // Distance from the plane through the neutral axis at this hue; the
      // segment belongs to the half-plane on the hue's side of the axis.
      double d[3];
      for (int i = 0; i < 3; ++i) d[i] = (*p[i])[2] * hueCos[h] - (*p[i])[1] * hueSin[h];
      if (!crossing(p, d, s)) continue;
      const double along = (s[0][1] + s[1][1]) * hueCos[h] + (s[0][2] + s[1][2]) * hueSin[h];
      if (along > 0) out.push_back(s);
    }
  }
  return out;
}
