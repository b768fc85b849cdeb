/*
 * Builds the four device kinds by derivation: CMY is CMYK with its fourth channel cleared, RGB is
 * CMY with red, green and blue captions and colours, and gray stands alone. forSpace keeps them in
 * a function-local static array built on its first call and hands out pointers into it.
 */
#include "DeviceKind.h"

namespace {

constexpr ChartColor CYAN{0, 255, 255}, MAGENTA{255, 0, 255}, YELLOW{255, 255, 0}, BLACK{0, 0, 0};
constexpr ChartColor RED{255, 0, 0}, GREEN{0, 255, 0}, BLUE{0, 0, 255}, WHITE{255, 255, 255};

DeviceKind cmyk() {
  DeviceKind k;
  k.space = makeSig("CMYK");
  k.channels = 4;
  k.name = "CMYK";
  const char* const names[4] = {"Cyan", "Magenta", "Yellow", "Black"};
  const ChartColor inks[4] = {CYAN, MAGENTA, YELLOW, BLACK};
  // Cyan, magenta and yellow are measured by X, Y and Z, black by Y; RGB inherits the first three
  // through cmy.
  const int components[4] = {0, 1, 2, 1};
  for (int c = 0; c < 4; ++c) {
    k.channelNames[c] = names[c];
    k.inkColors[c] = k.channelColors[c] = inks[c];
    k.toneComponents[c] = components[c];
  }
  k.hasBlack = true;
  return k;
}

DeviceKind cmy() {
  DeviceKind k = cmyk();
  k.space = makeSig("CMY ");
  k.channels = 3;
  k.name = "CMY";
  // Entry 3 is emptied to match three channels, while toneComponents[3] keeps its 1 from cmyk.
  k.channelNames[3] = "";
  k.inkColors[3] = k.channelColors[3] = ChartColor();
  k.hasBlack = false;
  return k;
}

DeviceKind rgb() {
  DeviceKind k = cmy();
  k.space = makeSig("RGB ");
  k.name = "RGB";
  const char* const names[3] = {"Red", "Green", "Blue"};
  const ChartColor colors[3] = {RED, GREEN, BLUE};
  for (int c = 0; c < 3; ++c) {
    k.channelNames[c] = names[c];
    k.inkColors[c] = k.channelColors[c] = colors[c];
  }
  k.complementOfInk = true;
  k.hasTotalInk = false;
  return k;
}

// One channel, 65535 the paper (or the display's white): measured by Y, its
// ink black, its device value drawn in white (a lightness) on the charts.
DeviceKind gray() {
  DeviceKind k;
  k.space = makeSig("GRAY");
  k.channels = 1;
  k.name = "Gray";
  k.channelNames[0] = "Gray";
  k.inkColors[0] = BLACK;
  k.channelColors[0] = WHITE;
  k.toneComponents[0] = 1;
  k.complementOfInk = true;
  return k;
}

}  // namespace

const DeviceKind* DeviceKind::forSpace(icSig space) {
  // Built once, on the first call; the returned pointers stay valid for the rest of the program.
  static const DeviceKind kinds[] = {cmyk(), cmy(), rgb(), gray()};
  for (const DeviceKind& k : kinds)
    if (k.space == space) return &k;
  return nullptr;
}
