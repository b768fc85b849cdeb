#ifndef GAMUTRY_CIEDE2000_H
#define GAMUTRY_CIEDE2000_H

// The CIEDE2000 colour difference of two CIELAB colours (CIE 142-2001), with
// the parametric factors kL = kC = kH = 1. Lab values in their usual units
// (L* 0..100, a* and b* about -128..127). No Qt.
//
// Hue angles follow the usual conventions: a colour with a* = b* = 0 has hue
// 0, and two hues that are 180 degrees apart (to within rounding of the
// angles) take the plain mean of the two as their mean hue. Little CMS does
// the same, so the two agree also on opposite hues, where the mean hue is
// otherwise ambiguous and the difference jumps.

double ciede2000(double L1, double a1, double b1, double L2, double a2, double b2);

inline double ciede2000(const double* lab1, const double* lab2) {
  return ciede2000(lab1[0], lab1[1], lab1[2], lab2[0], lab2[1], lab2[2]);
}

#endif
