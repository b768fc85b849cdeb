#pragma once
// The hue colour table of the gamut mapping view: 360 display colours indexed by
// the integer CIELAB hue angle in degrees (D50, white Y = 100).

#include <QColor>

#include <array>

using HueColorTable = std::array<QColor, 360>;

// Fills the entries reached by the edges of the RGB cube's hue hexagon (sRGB-like
// primaries, gamma 2.2). Entries no edge colour reaches stay as they were, so a
// default-constructed table keeps them invalid.
void fillHueColors(HueColorTable& table);
