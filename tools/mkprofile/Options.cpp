/*
 * Turns the gamutry-mkprofile command line into an Options value, or refuses it with one message
 * for the first problem found. parseOptions reads the arguments left to right and checks each
 * value on its own with the small parsers here: numbers, comma lists, Lab triples and table lists.
 * Checks and defaults that depend on the device space run only after the loop, since --space may
 * come after the options they concern. It returns Help at once, Error with error set, or Run.
 * linearLab and intentSettings derive values from an Options already parsed: a corner colour of a
 * linear A2B table, and one intent's separation settings.
 */
#include "Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace mkprofile {

namespace {

// The whole text must be one finite number. Trailing characters, an empty text, ERANGE from strtod
// (overflow, and also underflow such as 1e-400), inf and nan all fail, and out is left untouched
// on failure.
bool parseNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(begin, &end);
  if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Accepts whole numbers in any form strtod reads, so '3.0' and '3e0' both give 3. The bound of a
// million keeps the conversion to int in range.
bool parseInt(const std::string& text, int& out) {
  double v;
  if (!parseNumber(text, v) || v != std::floor(v) || std::fabs(v) > 1e6) return false;
  out = int(v);
  return true;
}

// Always returns at least one part, and empty parts are kept: 'a,,b' gives a, an empty part and b,
// and an empty text gives one empty part, which parseNumber later rejects.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto pos = text.find(sep, start);
    parts.push_back(text.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
    if (pos == std::string::npos) break;
    start = pos + 1;
  }
  return parts;
}

// One empty or non-numeric item fails the whole list, e.g. '1,,2' or '1,2,'. On failure out still
// holds the items read before the bad one.
bool parseList(const std::string& text, std::vector<double>& out) {
  out.clear();
  for (const std::string& part : split(text, ',')) {
    double v;
    if (!parseNumber(part, v)) return false;
    out.push_back(v);
  }
  return true;
}

// Range is checked first. The colour is then converted to XYZ and rejected when any tristimulus
// value is not positive, since a Lab inside the numeric ranges need not be a physical colour. L*
// is strictly positive, so 0 is refused.
bool parseLab(const std::string& option, const std::string& text, Lab& out, std::string& error) {
  std::vector<double> v;
  if (!parseList(text, v) || v.size() != 3) {
    error = option + " needs L,a,b (three numbers separated by commas), got '" + text + "'";
    return false;
  }
  if (v[0] <= 0 || v[0] > 100 || v[1] < -128 || v[1] > 127 || v[2] < -128 || v[2] > 127) {
    error = option + " must have 0 < L* <= 100 and a*, b* in -128..127, got '" + text + "'";
    return false;
  }
  const Lab lab{v[0], v[1], v[2]};
  const XYZ xyz = labToXYZ(lab);
  if (xyz.X <= 0 || xyz.Y <= 0 || xyz.Z <= 0) {
    error = option + " '" + text + "' is not a physical colour (negative tristimulus value)";
    return false;
  }
  out = lab;
  return true;
}

// "0,1,2", "1", "0,1,2=1", "none".
bool parseTables(const std::string& option, const std::string& text, TableChoice* tables,
                 std::string& error) {
  // Items are parsed into this local array, so the caller's tables stay as they were when any item
  // fails; they are replaced only at the end.
  TableChoice parsed[3];
  if (text != "none") {
    for (const std::string& item : split(text, ',')) {
      const auto eq = item.find('=');
      // m stays -1, meaning no copy, for an item without '='.
      int n, m = -1;
      // Without '=', substr(0, npos) is the whole item.
      const bool ok = parseInt(item.substr(0, eq), n) &&
                      (eq == std::string::npos || parseInt(item.substr(eq + 1), m));
      if (!ok || n < 0 || n > 2 || (eq != std::string::npos && (m < 0 || m > 2))) {
        error =
            option + " takes intents 0, 1, 2 (or N=M for a copy of M, or none), got '" + text + "'";
        return false;
      }
      // A repeated intent fails, whether written as '1,1' or as '1,1=0'.
      if (parsed[n].write) {
        error = option + " names intent " + std::to_string(n) + " twice";
        return false;
      }
      if (m == n) {
        error = option + ": table " + std::to_string(n) + " cannot be a copy of itself";
        return false;
      }
      parsed[n].write = true;
      parsed[n].copyOf = m;
    }
    // Copies are checked only after every item is read, so item order does not matter. '1=0,0' is
    // accepted. '1=0' alone fails because table 0 is not written, and '0,1=0,2=1' fails because
    // table 1 is itself a copy.
    for (int n = 0; n < 3; ++n) {
      const int m = parsed[n].copyOf;
      if (m >= 0 && (!parsed[m].write || parsed[m].copyOf >= 0)) {
        error = option + ": " + std::to_string(n) + "=" + std::to_string(m) + " needs table " +
                std::to_string(m) + " written with its own data";
        return false;
      }
    }
  }
  // Only reached when every item passed. For 'none' this writes three default-constructed choices,
  // so no table is written.
  for (int n = 0; n < 3; ++n) tables[n] = parsed[n];
  return true;
}

// Rejects NUL bytes as well as every byte above 127, so only 7-bit ASCII without embedded
// terminators passes.
bool isAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c == 0 || c > 127) return false;
  return true;
}

// One value for all three intents, or one per intent.
bool perIntent(const std::string& option, const std::string& text, double* out,
               std::string& error) {
  // One value, e.g. '280', fills all three entries. Three values, e.g. '300,280,260', go to
  // intents 0, 1 and 2 in that order. Two or four values fail, and out is then left untouched. The
  // range is checked by the caller.
  std::vector<double> v;
  if (!parseList(text, v) || (v.size() != 1 && v.size() != 3)) {
    error = option + " needs one percentage or three (B2A0,B2A1,B2A2), got '" + text + "'";
    return false;
  }
  for (int i = 0; i < 3; ++i) out[i] = v.size() == 1 ? v[0] : v[i];
  return true;
}

}  // namespace

// The ranges and defaults this text states are enforced in parseOptions, so a change to either
// must be made in both.
std::string usageText() {
  return "Usage: gamutry-mkprofile -o FILE [options]\n"
         "Writes a synthetic ICC printer (or display) profile computed from a simple\n"
         "physical model: inks act as filters on paper (per CIE XYZ component, the\n"
         "solid/paper ratio weighted by coverage; inks on one spot multiply), with a\n"
         "dot gain per channel and a surface reflection. B2A tables are found by\n"
         "inverting the model. A2B and B2A tables hold media-relative Lab (paper =\n"
         "L* 100); wtpt holds the paper.\n"
         "\n"
         "Output and device:\n"
         "  -o, --output FILE       profile file to write (required)\n"
         "  --space cmyk|cmy|rgb|gray  device colour space (default cmyk); rgb is the\n"
         "                          complement of cmy (0 = full ink); gray prints the\n"
         "                          black ink, also as its complement (0 = solid black,\n"
         "                          1 = paper), and is written as a kTRC curve (4096\n"
         "                          entries, device to L*, or to Y with --pcs xyz);\n"
         "                          its tables (1 -> 3 and 3 -> 1, media-relative in\n"
         "                          every intent) only when --a2b / --b2a name them\n"
         "  --pcs lab|xyz           connection space (default lab); xyz for gray\n"
         "                          without tables only\n"
         "  --class output|display  device class prtr or mntr (default output)\n"
         "\n"
         "Tables:\n"
         "  --lut 16|8|v4           lut16 (mft2) or lut8 (mft1) tables (default 16),\n"
         "                          or a version 4 profile with lutAtoB / lutBtoA\n"
         "                          tables: the lut16 grids, with B curves that take\n"
         "                          the connection space to and from the full-range\n"
         "                          Lab encoding (the same colours as --lut 16)\n"
         "  --a2b-grid N            grid points of the A2B tables (default 17 for cmyk,\n"
         "                          33 otherwise; 2..33 for cmyk, 2..255 for gray,\n"
         "                          2..65 otherwise)\n"
         "  --b2a-grid N            grid points of the B2A tables and gamt (default 33;\n"
         "                          2..65)\n"
         "  --a2b LIST              A2B tables to write (default 0,1,2; gray: none);\n"
         "                          an item N=M\n"
         "                          writes table N as an identical copy of table M;\n"
         "                          'none' writes none\n"
         "  --b2a LIST              B2A tables to write, as --a2b (default 0,1,2)\n"
         "  --linear-lab L,a,b,dL1,da1,db1,...\n"
         "                          A2B tables linear in Lab instead of the model:\n"
         "                          Lab = (L,a,b) plus, per channel, its device value\n"
         "                          (0..1) times (dLk,dak,dbk); every corner of the\n"
         "                          device cube must stay within L* 0..100 and a*, b*\n"
         "                          -128..127. Its gamut is known exactly (a box or a\n"
         "                          zonotope). Writes no B2A tables and no gamt (there\n"
         "                          is no model to invert)\n"
         "  --gamt, --no-gamt       write the gamut tag gamt (default: on for output,\n"
         "                          off for display; never for gray); an output\n"
         "                          profile needs it to be valid\n"
         "\n"
         "Separation (one value for all B2A intents, or three for B2A0,B2A1,B2A2):\n"
         "  --ink-limit P[,P,P]     total ink limit in percent (default 300, gray 100;\n"
         "                          at most 100 per channel)\n"
         "  --black-start P[,P,P]   cmyk: black begins when the gray component of the\n"
         "                          separation without black exceeds P percent, and\n"
         "                          rises linearly to 100 % (default 30; 100 = no black\n"
         "                          unless a colour needs it)\n"
         "  Intents: 0 perceptual (black point scaled to L* 0), 1 relative\n"
         "  colorimetric, 2 saturation (black point scaled, chroma kept before\n"
         "  lightness when clipping). Out-of-gamut colours go to the nearest\n"
         "  reachable colour, except at B2A nodes next to the gamut surface: these\n"
         "  are fitted so that in-gamut colours interpolated from them come back\n"
         "  within about 2 delta E (lut16, 33 grid points), which moves their own\n"
         "  colour off it, mostly by less than 3 delta E.\n"
         "\n"
         "Printing conditions (Lab as L,a,b, absolute D50):\n"
         "  --paper L,a,b           paper (default 95,0,-2)\n"
         "  --cyan L,a,b            cyan solid (default 55,-37,-50)\n"
         "  --magenta L,a,b         magenta solid (default 48,74,-3)\n"
         "  --yellow L,a,b          yellow solid (default 89,-5,93)\n"
         "  --black L,a,b           black solid (default 16,0,0)\n"
         "  --dot-gain P[,P...]     tone value increase at 50 % in percent, one value\n"
         "                          for all channels or one per channel, -25..25\n"
         "                          (default 12); effective coverage\n"
         "                          e = c + 4 g c (1 - c)\n"
         "  --surface P             light reflected by the surface before it meets\n"
         "                          any ink, percent of the paper's (default 1; 0..10);\n"
         "                          it sets how dark overprints get. Every solid must\n"
         "                          reflect more than this in X, Y and Z\n"
         "\n"
         "Texts (ASCII):\n"
         "  --desc TEXT             profile description (desc)\n"
         "  --copyright TEXT        copyright (cprt)\n"
         "  --model TEXT            device model (dmdd)\n"
         "  --manufacturer TEXT     device manufacturer (dmnd)\n"
         "  --medium TEXT           medium (Dmed)\n"
         "  --ink TEXT              ink (Dink)\n"
         "  --notes TEXT            notes (Dnot)\n"
         "  The private tags are written only when given.\n"
         "\n"
         "  -v, --verbose           report the tables and the time taken\n"
         "  -h, --help              show this text\n";
}

// Resets o first, so nothing from an earlier call survives, then turns on all three A2B and B2A
// tables by default. The ink limit, grid, gamt and description defaults come after the loop,
// because they depend on the space.
ParseResult parseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
  o = Options();
  o.a2b[0].write = o.a2b[1].write = o.a2b[2].write = true;
  o.b2a[0].write = o.b2a[1].write = o.b2a[2].write = true;
  // These record explicit choices, so that the defaults applied after the loop do not overwrite
  // them.
  bool inkLimitGiven = false;
  bool a2bGiven = false, b2aGiven = false;
  bool descriptionGiven = false;
  // Held here until the channel count is known after the loop.
  std::vector<double> dotGain, linear;

  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool hasValue = false;
    // Only long options take '--name=value'. '-o=x' keeps '-o=x' as its name and is reported as
    // unknown.
    if (name.rfind("--", 0) == 0) {
      const auto eq = name.find('=');
      if (eq != std::string::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
        hasValue = true;
      }
    }
    // Takes the '=' value when one was given; otherwise it consumes the next argument whatever it
    // looks like, so '-o --verbose' writes to a file named --verbose.
    auto takeValue = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= args.size()) {
        error = "option " + name + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    // Switches refuse an attached value, e.g. '--verbose=1'.
    auto flag = [&]() -> bool {
      if (hasValue) {
        error = "option " + name + " takes no value";
        return false;
      }
      return true;
    };
    // given is null where no flag is kept for the text.
    auto text = [&](std::string& target, bool* given) -> bool {
      if (!takeValue()) return false;
      if (!isAscii(value)) {
        error = "option " + name + " takes ASCII text only";
        return false;
      }
      target = value;
      if (given) *given = true;
      return true;
    };

    // Help returns at once. Later arguments are left unparsed and every check below is skipped, so
    // '--help' works without -o.
    if (name == "-h" || name == "--help") {
      if (!flag()) return ParseResult::Error;
      return ParseResult::Help;
    } else if (name == "-v" || name == "--verbose") {
      if (!flag()) return ParseResult::Error;
      o.verbose = true;
    } else if (name == "-o" || name == "--output") {
      if (!takeValue()) return ParseResult::Error;
      if (value.empty()) {
        error = "option " + name + " needs a file name";
        return ParseResult::Error;
      }
      o.output = value;
    } else if (name == "--space") {
      if (!takeValue()) return ParseResult::Error;
      if (value == "cmyk")
        o.space = DeviceSpace::CMYK;
      else if (value == "cmy")
        o.space = DeviceSpace::CMY;
      else if (value == "rgb")
        o.space = DeviceSpace::RGB;
      else if (value == "gray")
        o.space = DeviceSpace::GRAY;
      else {
        error = "--space must be cmyk, cmy, rgb or gray, got '" + value + "'";
        return ParseResult::Error;
      }
    } else if (name == "--class") {
      if (!takeValue()) return ParseResult::Error;
      if (value == "output")
        o.display = false;
      else if (value == "display")
        o.display = true;
      else {
        error = "--class must be output or display, got '" + value + "'";
        return ParseResult::Error;
      }
    } else if (name == "--lut") {
      if (!takeValue()) return ParseResult::Error;
      // '16' clears both lut8 and v4, so the last --lut given wins.
      o.lut8 = value == "8";
      o.v4 = value == "v4";
      if (value != "16" && value != "8" && value != "v4") {
        error = "--lut must be 16, 8 or v4, got '" + value + "'";
        return ParseResult::Error;
      }
    } else if (name == "--pcs") {
      if (!takeValue()) return ParseResult::Error;
      o.xyzPcs = value == "xyz";
      if (value != "lab" && value != "xyz") {
        error = "--pcs must be lab or xyz, got '" + value + "'";
        return ParseResult::Error;
      }
    } else if (name == "--a2b-grid" || name == "--b2a-grid") {
      if (!takeValue()) return ParseResult::Error;
      int g;
      // This is only the widest A2B bound. The bound for the space (33 with four channels, 255 for
      // gray, 65 otherwise) is applied after the loop.
      const int most = name == "--a2b-grid" ? 255 : 65;  // per space below
      if (!parseInt(value, g) || g < 2 || g > most) {
        error =
            name + " must be a whole number 2.." + std::to_string(most) + ", got '" + value + "'";
        return ParseResult::Error;
      }
      (name == "--a2b-grid" ? o.a2bGrid : o.b2aGrid) = g;
    } else if (name == "--a2b" || name == "--b2a") {
      if (!takeValue()) return ParseResult::Error;
      // A later --a2b or --b2a replaces an earlier one entirely. A failed one leaves the earlier
      // setting in place, but the Error return ends parsing anyway.
      if (!parseTables(name, value, name == "--a2b" ? o.a2b : o.b2a, error))
        return ParseResult::Error;
      (name == "--a2b" ? a2bGiven : b2aGiven) = true;
    } else if (name == "--linear-lab") {
      if (!takeValue()) return ParseResult::Error;
      // At least 12 numbers are needed: the origin plus three steps, for three channels. The exact
      // count for the chosen space is checked after the loop.
      if (!parseList(value, linear) || linear.size() < 12 || linear.size() % 3 != 0) {
        error = "--linear-lab needs L,a,b and one dL,da,db per channel, got '" + value + "'";
        return ParseResult::Error;
      }
      o.linear = true;
    } else if (name == "--gamt") {
      if (!flag()) return ParseResult::Error;
      o.gamt = true;
      o.gamtGiven = true;
    } else if (name == "--no-gamt") {
      if (!flag()) return ParseResult::Error;
      o.gamt = false;
      o.gamtGiven = true;
    } else if (name == "--ink-limit") {
      if (!takeValue() || !perIntent(name, value, o.inkLimit, error)) {
        if (error.empty()) error = "option " + name + " needs a value";
        return ParseResult::Error;
      }
      // Remembered so that the space's default limit (300, or 100 for gray) is not applied over it
      // after the loop.
      inkLimitGiven = true;
    } else if (name == "--black-start") {
      if (!takeValue() || !perIntent(name, value, o.blackStart, error)) {
        if (error.empty()) error = "option " + name + " needs a value";
        return ParseResult::Error;
      }
      // Each of the three per-intent values is checked; '30,40,120' fails on the third.
      for (double v : o.blackStart) {
        if (v < 0 || v > 100) {
          error = "--black-start must be 0..100 percent, got '" + value + "'";
          return ParseResult::Error;
        }
      }
    } else if (name == "--dot-gain") {
      if (!takeValue()) return ParseResult::Error;
      // Up to four values are taken here. Whether the count suits the space is checked after the
      // loop.
      if (!parseList(value, dotGain) || dotGain.size() > 4) {
        error = "--dot-gain needs one to four percentages separated by commas, got '" + value + "'";
        return ParseResult::Error;
      }
      for (double v : dotGain) {
        if (v < -25 || v > 25) {
          error = "--dot-gain must be -25..25 percent, got '" + value + "'";
          return ParseResult::Error;
        }
      }
    } else if (name == "--paper" || name == "--cyan" || name == "--magenta" || name == "--yellow" ||
               name == "--black") {
      if (!takeValue()) return ParseResult::Error;
      // The ink indices follow the usage order: cyan 0, magenta 1, yellow 2, black 3.
      Lab* target = name == "--paper"     ? &o.conditions.paper
                    : name == "--cyan"    ? &o.conditions.ink[0]
                    : name == "--magenta" ? &o.conditions.ink[1]
                    : name == "--yellow"  ? &o.conditions.ink[2]
                                          : &o.conditions.ink[3];
      if (!parseLab(name, value, *target, error)) return ParseResult::Error;
    } else if (name == "--surface") {
      if (!takeValue()) return ParseResult::Error;
      double v;
      if (!parseNumber(value, v) || v < 0 || v > 10) {
        error = "--surface must be 0..10 percent, got '" + value + "'";
        return ParseResult::Error;
      }
      // Stored as a fraction: 1 percent becomes 0.01.
      o.conditions.surface = v / 100.0;
    } else if (name == "--desc") {
      if (!text(o.description, &descriptionGiven)) return ParseResult::Error;
    } else if (name == "--copyright") {
      if (!text(o.copyright, nullptr)) return ParseResult::Error;
    } else if (name == "--model") {
      if (!text(o.model, &o.hasModel)) return ParseResult::Error;
    } else if (name == "--manufacturer") {
      if (!text(o.manufacturer, &o.hasManufacturer)) return ParseResult::Error;
    } else if (name == "--medium") {
      if (!text(o.medium, &o.hasMedium)) return ParseResult::Error;
    } else if (name == "--ink") {
      if (!text(o.ink, &o.hasInk)) return ParseResult::Error;
    } else if (name == "--notes") {
      if (!text(o.notes, &o.hasNotes)) return ParseResult::Error;
    } else if (!name.empty() && name[0] == '-') {
      error = "unknown option '" + name + "'";
      return ParseResult::Error;
    } else {
      error = "unexpected argument '" + name + "'";
      return ParseResult::Error;
    }
  }

  // Checks and defaults that depend on the device space.
  if (o.output.empty()) {
    error = "no output file given (-o FILE)";
    return ParseResult::Error;
  }
  const int channels = channelCount(o.space);
  if (!dotGain.empty()) {
    // One value fills all four slots. With one value per channel, c % size repeats the list to
    // fill four slots: for cmy, '10,12,14' gives 0.10, 0.12, 0.14 and again 0.10 in the fourth
    // slot.
    if (dotGain.size() != 1 && int(dotGain.size()) != channels) {
      error = "--dot-gain needs one value or " + std::to_string(channels) + " for this space";
      return ParseResult::Error;
    }
    for (int c = 0; c < 4; ++c)
      o.conditions.dotGain[c] =
          (dotGain.size() == 1 ? dotGain[0] : dotGain[c % dotGain.size()]) / 100.0;
  }
  if (o.linear) {
    // 3 numbers for the origin plus 3 per channel, e.g. 15 with four channels and 12 with three.
    if (int(linear.size()) != 3 * (channels + 1)) {
      error = "--linear-lab needs " + std::to_string(3 * (channels + 1)) +
              " numbers for this space (L,a,b and dL,da,db per channel)";
      return ParseResult::Error;
    }
    // An explicit --b2a that writes any table, or an explicit --gamt, conflicts. '--b2a none' and
    // '--no-gamt' are accepted because they ask for nothing.
    if ((b2aGiven && (o.b2a[0].write || o.b2a[1].write || o.b2a[2].write)) ||
        (o.gamtGiven && o.gamt)) {
      error = "--linear-lab writes A2B tables only (no --b2a, no --gamt)";
      return ParseResult::Error;
    }
    o.linearOrigin = {linear[0], linear[1], linear[2]};
    for (int c = 0; c < channels; ++c)
      o.linearStep[c] = {linear[3 + 3 * c], linear[4 + 3 * c], linear[5 + 3 * c]};
    // Each bit of corner sets one channel to full, so the 2^channels values (0..15 with four
    // channels) are the vertices of the device cube. Lab is linear in the device values, so its
    // extremes lie at these vertices and checking them bounds every device value.
    for (unsigned corner = 0; corner < (1u << channels); ++corner) {
      const Lab lab = linearLab(o, corner);
      if (lab.L < 0 || lab.L > 100 || lab.a < -128 || lab.a > 127 || lab.b < -128 || lab.b > 127) {
        error = "--linear-lab puts a corner of the device cube outside L* 0..100, a*, b* -128..127";
        return ParseResult::Error;
      }
    }
    // gamtGiven is set so that the output-class default below cannot turn gamt back on.
    for (TableChoice& t : o.b2a) t = TableChoice();
    o.gamt = false;
    o.gamtGiven = true;
  }
  const bool gray = o.space == DeviceSpace::GRAY;
  // Checked after the loop because --pcs may come before --space.
  if (o.xyzPcs && !gray) {
    error = "--pcs xyz is for --space gray only";
    return ParseResult::Error;
  }
  if (gray) {
    // A gray profile is its kTRC curve; tables only when asked for.
    for (int n = 0; n < 3; ++n) {
      // Gray defaults to no tables, but an explicit --a2b or --b2a is kept.
      if (!a2bGiven) o.a2b[n] = TableChoice();
      if (!b2aGiven) o.b2a[n] = TableChoice();
    }
    if (o.xyzPcs)
      for (int n = 0; n < 3; ++n)
        if (o.a2b[n].write || o.b2a[n].write) {
          error = "--pcs xyz writes the kTRC curve only (no --a2b, --b2a)";
          return ParseResult::Error;
        }
    if (o.gamtGiven && o.gamt) {
      error = "--gamt: gray profiles are written without a gamut tag";
      return ParseResult::Error;
    }
  }
  int dark = -1;
  // dark receives the index of an offending solid (0 cyan to 3 black), which picks the option
  // named in the message.
  if (!solidsAboveSurface(o.conditions, o.space, &dark)) {
    static const char* const names[4] = {"--cyan", "--magenta", "--yellow", "--black"};
    error = std::string(names[dark]) +
            " reflects less than the surface reflection (--surface) in X, Y or Z";
    return ParseResult::Error;
  }
  if (!inkLimitGiven)
    for (double& v : o.inkLimit) v = gray ? 100 : 300;
  for (double v : o.inkLimit) {
    // The total cannot exceed every channel at full ink: 100 times the channel count, e.g. 400
    // with four channels.
    if (v <= 0 || v > 100.0 * channels) {
      error = "--ink-limit must be above 0 and at most " + std::to_string(100 * channels) +
              " percent for this space";
      return ParseResult::Error;
    }
  }
  // A zero a2bGrid can only come from the defaults, since a given grid is at least 2. It becomes
  // 17 with four channels and 33 otherwise. With four channels a table has grid^4 nodes, 1,185,921
  // at the limit of 33.
  const int maxA2B = channels == 4 ? 33 : gray ? 255 : 65;
  if (o.a2bGrid == 0) o.a2bGrid = channels == 4 ? 17 : 33;
  if (o.a2bGrid > maxA2B) {
    error = "--a2b-grid must be 2.." + std::to_string(maxA2B) + " for this space";
    return ParseResult::Error;
  }
  // Unless given, the gamut tag is written for profiles that are neither display class nor gray.
  if (!o.gamtGiven) o.gamt = !o.display && !gray;
  if (!descriptionGiven) {
    const char* space = o.space == DeviceSpace::CMYK  ? "CMYK"
                        : o.space == DeviceSpace::CMY ? "CMY"
                        : gray                        ? "gray"
                                                      : "RGB";
    // E.g. 'Synthetic CMYK printer (gamutry-mkprofile)' for the defaults.
    o.description = std::string("Synthetic ") + space + (o.display ? " display" : " printer") +
                    " (gamutry-mkprofile)";
  }
  return ParseResult::Run;
}

// Starts at the origin and adds the step of each channel whose bit is set in corner; corner 5
// (binary 101) adds the steps of channels 0 and 2. All four bits are read, and the check in
// parseOptions passes corners below 1 << channels only.
Lab linearLab(const Options& o, unsigned corner) {
  Lab lab = o.linearOrigin;
  for (int c = 0; c < 4; ++c)
    if ((corner >> c) & 1u) {
      lab.L += o.linearStep[c].L;
      lab.a += o.linearStep[c].a;
      lab.b += o.linearStep[c].b;
    }
  return lab;
}

IntentSettings intentSettings(const Options& o, int intent) {
  IntentSettings s;
  s.inkLimit = o.inkLimit[intent] / 100.0;
  s.blackStart = o.blackStart[intent] / 100.0;
  s.blackPointScaling = intent != 1;
  s.lightnessWeight = intent == 2 ? 0.5 : 1.0;
  return s;
}

}  // namespace mkprofile
