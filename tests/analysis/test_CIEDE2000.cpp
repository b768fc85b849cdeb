// CIEDE2000 against Little CMS's cmsCIE2000DeltaE (the oracle) and against
// the published test pairs of Sharma, Wu and Dalal (2005), whose cases 7 to
// 16 probe the hue-angle conventions: a neutral colour, hues 180 degrees
// apart, the 0/360 wrap.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "CIEDE2000.h"

namespace {

double littleCms(const double* x, const double* y) {
  const cmsCIELab a{x[0], x[1], x[2]}, b{y[0], y[1], y[2]};
  return cmsCIE2000DeltaE(&a, &b, 1.0, 1.0, 1.0);
}

struct Pair {
  double lab1[3], lab2[3];
  double expected;  // Sharma et al., four decimals; < 0: Little CMS only
};

// Both orders of every pair: the difference is symmetric.
void expectPair(const Pair& p, double tolerance) {
  for (bool swap : {false, true}) {
    const double* x = swap ? p.lab2 : p.lab1;
    const double* y = swap ? p.lab1 : p.lab2;
    const double ours = ciede2000(x, y);
    EXPECT_NEAR(ours, littleCms(x, y), 1e-4);
    if (p.expected >= 0) {
      EXPECT_NEAR(ours, p.expected, tolerance);
    }
  }
}

}  // namespace

TEST(CIEDE2000, PublishedPairsAndHueEdgeCases) {
  const Pair pairs[] = {
      // Sharma, Wu and Dalal, table 1.
      {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
      {{50.0, 3.1571, -77.2803}, {50.0, 0.0, -82.7485}, 2.8615},
      {{50.0, 2.8361, -74.0200}, {50.0, 0.0, -82.7485}, 3.4412},
      {{50.0, -1.3802, -84.2814}, {50.0, 0.0, -82.7485}, 1.0000},
      {{50.0, -1.1848, -84.8006}, {50.0, 0.0, -82.7485}, 1.0000},
      {{50.0, -0.9009, -85.5211}, {50.0, 0.0, -82.7485}, 1.0000},
      {{50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
      {{50.0, -1.0, 2.0}, {50.0, 0.0, 0.0}, 2.3669},
      {{50.0, 2.4900, -0.0010}, {50.0, -2.4900, 0.0009}, 7.1792},
      {{50.0, 2.4900, -0.0010}, {50.0, -2.4900, 0.0010}, 7.1792},
      {{50.0, 2.4900, -0.0010}, {50.0, -2.4900, 0.0011}, 7.2195},
      {{50.0, 2.4900, -0.0010}, {50.0, -2.4900, 0.0012}, 7.2195},
      {{50.0, -0.0010, 2.4900}, {50.0, 0.0009, -2.4900}, 4.8045},
      {{50.0, -0.0010, 2.4900}, {50.0, 0.0010, -2.4900}, 4.8045},
      {{50.0, -0.0010, 2.4900}, {50.0, 0.0011, -2.4900}, 4.7461},
      {{50.0, 2.5000, 0.0000}, {50.0, 0.0000, -2.5000}, 4.3065},
      {{50.0, 2.5000, 0.0000}, {73.0, 25.0, -18.0}, 27.1492},
      {{50.0, 2.5000, 0.0000}, {61.0, -5.0, 29.0}, 22.8977},
      {{50.0, 2.5000, 0.0000}, {56.0, -27.0, -3.0}, 31.9030},
      {{50.0, 2.5000, 0.0000}, {58.0, 24.0, 15.0}, 19.4535},
      {{50.0, 2.5000, 0.0000}, {50.0, 3.1736, 0.5854}, 1.0000},
      {{50.0, 2.5000, 0.0000}, {50.0, 3.2972, 0.0000}, 1.0000},
      {{50.0, 2.5000, 0.0000}, {50.0, 1.8634, 0.5757}, 1.0000},
      {{50.0, 2.5000, 0.0000}, {50.0, 3.2592, 0.3350}, 1.0000},
      {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
      {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
      {{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
      {{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
      {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
      {{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
      {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
      {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
      {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
      {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
      // Hue edge cases of our own, against Little CMS.
      {{50, 0, 0}, {50, 0, 0}, 0.0},           // identical neutrals
      {{50, 0, 0}, {60, 0, 0}, -1},            // C* = 0 on both sides
      {{50, 0, 0}, {50, 0, 10}, -1},           // one neutral, a* = 0
      {{50, 0, 0}, {50, -10, 0}, -1},          // one neutral, b* = 0
      {{50, 10, 0}, {50, -10, 0}, -1},         // opposite along a*
      {{50, 0, 10}, {50, 0, -10}, -1},         // opposite along b*
      {{50, 20, 20}, {50, -20, -20}, -1},      // 45 and 225 degrees
      {{40, -30, 30}, {55, 30, -30}, -1},      // 135 and 315 degrees
      {{50, 30, -0.5}, {50, 30, 0.5}, -1},     // across the 0/360 wrap
      {{50, 30, -1e-9}, {50, 30, 0}, -1},      // just below 360 and 0
      {{50, -30, 0.5}, {50, -30, -0.5}, -1},   // across 180
      {{70, 0, 1e-12}, {70, 1e-12, 0}, -1},    // barely off the axis
      {{0, 0, 0}, {100, 0, 0}, -1},            // black and white
      {{100, 127, 127}, {0, -128, -128}, -1},  // the extremes of the range
      {{32, 0.001, 0}, {32, 0, 0.001}, -1},    // tiny chroma, 90 degrees apart
      {{50, 60, 1e-9}, {50, -60, -1e-9}, -1},  // opposite, wrap on one side
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(testing::Message() << p.lab1[0] << " " << p.lab1[1] << " " << p.lab1[2] << " / "
                                    << p.lab2[0] << " " << p.lab2[1] << " " << p.lab2[2]);
    expectPair(p, 1e-4 + 5e-5);  // the published values are rounded to four decimals
  }
}

// A million pairs: half of them anywhere in the Lab range, half close
// together (the differences a round trip produces), a fifth of those near
// the neutral axis, where the a* stretch and the hue conventions matter most.
TEST(CIEDE2000, AgreesWithLittleCmsOnAMillionRandomPairs) {
  std::mt19937_64 rng(2000);
  std::uniform_real_distribution<double> L(0, 100), ab(-128, 127), near(-3, 3), axis(-0.5, 0.5);
  double worst = 0;
  double largest = 0;
  constexpr int N = 1000000;
  for (int i = 0; i < N; ++i) {
    double x[3] = {L(rng), ab(rng), ab(rng)}, y[3];
    switch (i % 10) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
        y[0] = L(rng), y[1] = ab(rng), y[2] = ab(rng);
        break;
      case 5:
        x[1] = axis(rng), x[2] = axis(rng);
        y[0] = x[0] + near(rng), y[1] = axis(rng), y[2] = axis(rng);
        break;
      default:
        y[0] = x[0] + near(rng), y[1] = x[1] + near(rng), y[2] = x[2] + near(rng);
    }
    const double d = std::fabs(ciede2000(x, y) - littleCms(x, y));
    largest = std::max(largest, ciede2000(x, y));
    if (d > worst) worst = d;
    if (d > 1e-4) {
      ADD_FAILURE() << x[0] << " " << x[1] << " " << x[2] << " / " << y[0] << " " << y[1] << " "
                    << y[2] << ": off by " << d;
      break;
    }
  }
  std::printf("[ figures  ] %d pairs, largest difference %.1f, worst disagreement %.3g\n", N,
              largest, worst);
}
