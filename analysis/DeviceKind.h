#ifndef GAMUTRY_DEVICEKIND_H
#define GAMUTRY_DEVICEKIND_H

// What the program knows about each device colour space it analyses, resolved
// once from the profile's colour-space signature: everything the tabs, the
// window and the report need to tell a CMYK press from a CMY printer, an RGB
// device or a gray one, so that none of them compares signatures itself.
//
// Every device is shown in its own terms: an RGB device's channels are Red,
// Green and Blue, in percent of the device value, drawn in red, green and
// blue. For its tone value it is read as the complement of CMY: its channel
// k at 65535 is "no ink", so its ramps start at white. A gray device (ICC
// gray: 0 black, 65535 white) is read the same way: one channel, "Gray",
// whose 100 % is paper, or the display's white. No Qt.

#include <cstdint>

#include "csICCCodec.h"

// A display colour, 0..255 per channel.
struct ChartColor {
  uint8_t r = 0, g = 0, b = 0;
};

struct DeviceKind {
  static constexpr int MAX_CHANNELS = 4;

  icSig space = 0;
  int channels = 0;       // 4 for CMYK, 3 for CMY and RGB, 1 for gray
  const char* name = "";  // "CMYK", "CMY", "RGB", "Gray" (shown untranslated)
  // Captions of the channels (to be translated by whoever shows them):
  // "Cyan", "Magenta", "Yellow" and, for CMYK, "Black"; "Red", "Green",
  // "Blue" for RGB; "Gray" for a gray device, whose value is a gray level
  // (100 % white), not an amount of black. Entries past `channels` are empty.
  const char* channelNames[MAX_CHANNELS] = {"", "", "", ""};
  // The ink each channel stands for (black for gray): the tone value curves'
  // colours on their mid-grey chart.
  ChartColor inkColors[MAX_CHANNELS];
  // The colour of the device value itself: the gray separation curves'
  // colours (red, green, blue for RGB; white for gray; the inks otherwise).
  ChartColor channelColors[MAX_CHANNELS];
  // The tristimulus component (0 X, 1 Y, 2 Z) each channel's tone value is
  // measured by: the one its ink absorbs most (X for cyan, Y for magenta,
  // Z for yellow; Y for black and gray, which absorb evenly).
  int toneComponents[MAX_CHANNELS] = {1, 1, 1, 1};
  // Device value 65535 is no ink (RGB, gray): tone value ramps start at
  // 65535 on every channel.
  bool complementOfInk = false;
  // The device's values are amounts of ink, so the separation tables have a
  // total ink (CMYK, CMY; a gray press's one ink, as 100 % less its lightest
  // value). An RGB device's values are light, not ink: it has none.
  bool hasTotalInk = true;
  // The fourth channel is black (CMYK): K max and K start apply.
  bool hasBlack = false;

  // The device's colours fill a volume of CIELAB (three channels or more);
  // a gray device's lie on the neutral axis.
  bool spansVolume() const { return channels >= 3; }

  // The kind of a colour space the program analyses ('CMYK', 'CMY ', 'RGB ',
  // 'GRAY'), or null for any other.
  static const DeviceKind* forSpace(icSig space);
};

#endif
