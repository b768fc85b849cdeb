/*
 * Builds the hue table by walking the six edges of the RGB cube's hue hexagon in 256 steps each,
 * converting every colour to CIELAB and storing it at its rounded hue angle. A colour that lands
 * on a degree already filled replaces the earlier one.
 */
#include "HueColors.h"

#include "csICCPCS.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979;

}  // namespace

void fillHueColors(HueColorTable& table) {
  for (int i = 0; i < 256; ++i) {
    const int edges[6][3] = {{255, i, 0}, {i, 255, 0}, {0, 255, i},
                             {0, i, 255}, {i, 0, 255}, {255, 0, i}};
    for (const auto& rgb : edges) {
      const double r = std::pow(rgb[0] / 255.0, 2.2);
      const double g = std::pow(rgb[1] / 255.0, 2.2);
      const double b = std::pow(rgb[2] / 255.0, 2.2);
      // The matrix rows sum to 0.9643, 1.0 and 0.8251, which is the D50 white scaled to Y = 100.
      const double xyz[3] = {100.0 * (0.4361 * r + 0.3851 * g + 0.1431 * b),
                             100.0 * (0.2225 * r + 0.7169 * g + 0.0606 * b),
                             100.0 * (0.0139 * r + 0.0971 * g + 0.7141 * b)};
      double lab[3];
      xyzToLab(xyz, lab, 1);
      const double hue = std::atan2(lab[2], lab[1]);
      // atan2 gives -180 to 180 degrees; adding 360.5 and taking the floor rounds to the nearest
      // degree and keeps it positive, e.g. -0.3 gives 360 and then 0, and -90 gives 270.
      const int index = static_cast<int>(std::floor(hue * 180.0 / pi + 360.5)) % 360;
      table[index] = QColor(rgb[0], rgb[1], rgb[2], 255);
    }
  }
}
