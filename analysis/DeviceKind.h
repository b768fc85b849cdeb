#ifndef GAMUTRY_DEVICEKIND_H
#define GAMUTRY_DEVICEKIND_H

// What the program knows about each device colour space it analyses, resolved
// once from the profile's colour-space signature: everything the tabs, the
// window and the report need to tell a CMYK press from a CMY printer or an
// RGB device, so that none of them compares signatures itself.
//
// An RGB device is read as the complement of CMY: its channel k at 65535 is
// "no ink", so its ramps start at white and its tone value curves carry the
// colours and captions of the CMY inks. No Qt.

#include <cstdint>

#include "csICCCodec.h"

// A display colour, 0..255 per channel.
struct ChartColor {
  uint8_t r = 0, g = 0, b = 0;
};

struct DeviceKind {
  static constexpr int MAX_CHANNELS = 4;

  icSig space = 0;
  int channels = 0;       // 4 for CMYK, 3 for CMY and RGB
  const char* name = "";  // "CMYK", "CMY", "RGB" (shown untranslated)
  // Captions of the channels (to be translated by whoever shows them):
  // "Cyan", "Magenta", "Yellow" and, for CMYK, "Black"; an RGB device
  // carries the CMY captions. Entries past `channels` are empty.
  const char* channelNames[MAX_CHANNELS] = {"", "", "", ""};
  // The ink each channel stands for: the tone value curves' colours.
  ChartColor inkColors[MAX_CHANNELS];
  // The colour of the device value itself: the gray separation curves'
  // colours (red, green, blue for RGB; the inks otherwise).
  ChartColor channelColors[MAX_CHANNELS];
  // Device value 65535 is no ink (RGB): ramps start at 65535 on every channel
  // and the gray separation is drawn on 0..255.
  bool complementOfInk = false;
  // The fourth channel is black (CMYK): K max and K start apply.
  bool hasBlack = false;

  // The kind of a colour space the program analyses ('CMYK', 'CMY ', 'RGB '),
  // or null for any other.
  static const DeviceKind* forSpace(icSig space);
};

#endif
