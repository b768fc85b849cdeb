/*
 * Fills a 360-entry hue table with fully saturated colours. It walks the six edges of the RGB hue
 * circle, 256 steps each. Each colour is linearised with gamma 2.2, taken to XYZ by a fixed matrix
 * and then to Lab a and b. It is stored at its Lab hue angle, rounded to whole degrees. A later
 * colour overwrites an earlier one at the same index, and indexes no colour reaches keep what the
 * table already held.
 */
#include "HueColors.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979;

// CIE lightness function with the engine's constants.
double cieF(double t)
{
    // Below the threshold the cube root is replaced by its linear segment, so values near zero do
    // not get the root's infinite slope.
    return t > 0.008856451679035631 ? std::pow(t, 0.3333333333333333)
                                    : 7.787037037037037 * t + 0.13793103448275862;
}

// Hue angle in radians of an XYZ colour (white 96.42029, 100, 82.49054).
double labHue(double x, double y, double z)
{
    const double fx = cieF(x / 96.4202880859375);
    const double fy = cieF(y / 100.0);
    const double fz = cieF(z / 82.49053955078125);
    const double a = 500.0 * (fx - fy);
    const double b = 200.0 * (fy - fz);
    return std::atan2(b, a);
}

} // namespace

void fillHueColors(HueColorTable &table)
{
    for (int i = 0; i < 256; ++i) {
        // At i = 0 and i = 255 neighbouring edges meet: {255,255,0} comes from both the first and
        // the second row.
        const int edges[6][3] = {{255, i, 0}, {i, 255, 0}, {0, 255, i},
                                 {0, i, 255}, {i, 0, 255}, {255, 0, i}};
        for (const auto &rgb : edges) {
            const double r = std::pow(rgb[0] / 255.0, 2.2);
            const double g = std::pow(rgb[1] / 255.0, 2.2);
            const double b = std::pow(rgb[2] / 255.0, 2.2);
            const double x = 100.0 * (0.4361 * r + 0.3851 * g + 0.1431 * b);
            const double y = 100.0 * (0.2225 * r + 0.7169 * g + 0.0606 * b);
            const double z = 100.0 * (0.0139 * r + 0.0971 * g + 0.7141 * b);
            const double hue = labHue(x, y, z);
            // atan2 gives -pi to pi; adding 360.5 before floor makes every value positive and
            // rounds to the nearest degree. For example, -0.5 rad is -28.65°, plus 360.5 is
            // 331.85, which gives index 331. +pi gives 540.5, floor 540, mod 360 = 180.
            const int index = static_cast<int>(std::floor(hue * 180.0 / pi + 360.5)) % 360;
            table[index] = QColor(rgb[0], rgb[1], rgb[2], 255);
        }
    }
}
