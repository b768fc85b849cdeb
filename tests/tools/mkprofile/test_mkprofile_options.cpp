// Command line of gamutry-mkprofile: accepted forms, defaults that depend on
// other options, and one-line errors for everything else.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Options.h"

using namespace mkprofile;

namespace {

// Clears `error` before each call, so a test that reuses one string over several parses only ever
// sees the message of the latest call. parseOptions answers Run, Help or Error.
ParseResult parse(const std::vector<std::string>& args, Options& o, std::string& error) {
  error.clear();
  return parseOptions(args, o, error);
}

}  // namespace

// Only -o is given, so every other field shows its default. Ink limit and black start are kept in
// percent here. intentSettings turns them into fractions later, for example 280 into 2.8.
TEST(MkprofileOptions, DefaultsForACmykPress) {
  Options o;
  std::string error;
  ASSERT_EQ(parse({"-o", "out.icc"}, o, error), ParseResult::Run) << error;
  EXPECT_EQ(o.output, "out.icc");
  EXPECT_EQ(o.space, DeviceSpace::CMYK);
  EXPECT_FALSE(o.display);
  EXPECT_FALSE(o.lut8);
  EXPECT_EQ(o.a2bGrid, 17);
  EXPECT_EQ(o.b2aGrid, 33);
  // Each of the three intents gets its own A2B and B2A table by default, and copyOf -1 means the
  // table holds its own data rather than a copy.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(o.a2b[i].write);
    EXPECT_EQ(o.a2b[i].copyOf, -1);
    EXPECT_TRUE(o.b2a[i].write);
    EXPECT_DOUBLE_EQ(o.inkLimit[i], 300);
    EXPECT_DOUBLE_EQ(o.blackStart[i], 30);
  }
  EXPECT_TRUE(o.gamt);
  EXPECT_EQ(o.description, "Synthetic CMYK printer (gamutry-mkprofile)");
  // The optional text fields stay unset unless their options are given.
  EXPECT_FALSE(o.hasModel || o.hasManufacturer || o.hasMedium || o.hasInk || o.hasNotes);
}

// Two values use the attached "--name=value" form (--output and --b2a-grid); all others take the
// next argument. In "--a2b 0,1,2=1" table 2 becomes a copy of table 1, and "--b2a 1" writes only
// table 1.
TEST(MkprofileOptions, EveryOptionIsTaken) {
  Options o;
  std::string error;
  const std::vector<std::string> args = {"--output=p.icc",
                                         "--space",
                                         "rgb",
                                         "--class",
                                         "display",
                                         "--lut",
                                         "8",
                                         "--a2b-grid",
                                         "9",
                                         "--b2a-grid=17",
                                         "--a2b",
                                         "0,1,2=1",
                                         "--b2a",
                                         "1",
                                         "--ink-limit",
                                         "280,260,240",
                                         "--black-start",
                                         "10",
                                         "--dot-gain",
                                         "10,12,14",
                                         "--paper",
                                         "96,0.5,-3",
                                         "--cyan",
                                         "60,-30,-45",
                                         "--magenta",
                                         "50,70,-2",
                                         "--yellow",
                                         "90,-4,90",
                                         "--black",
                                         "20,0,1",
                                         "--gamt",
                                         "--surface",
                                         "0.5",
                                         "--desc",
                                         "My printer",
                                         "--copyright",
                                         "(c) nobody",
                                         "--model",
                                         "M1",
                                         "--manufacturer",
                                         "Maker",
                                         "--medium",
                                         "Gloss",
                                         "--ink",
                                         "Process",
                                         "--notes",
                                         "n",
                                         "-v"};
  ASSERT_EQ(parse(args, o, error), ParseResult::Run) << error;
  EXPECT_EQ(o.output, "p.icc");
  EXPECT_EQ(o.space, DeviceSpace::RGB);
  EXPECT_TRUE(o.display);
  EXPECT_TRUE(o.lut8);
  EXPECT_EQ(o.a2bGrid, 9);
  EXPECT_EQ(o.b2aGrid, 17);
  EXPECT_TRUE(o.a2b[0].write && o.a2b[1].write && o.a2b[2].write);
  EXPECT_EQ(o.a2b[2].copyOf, 1);
  EXPECT_EQ(o.a2b[0].copyOf, -1);
  EXPECT_FALSE(o.b2a[0].write);
  EXPECT_TRUE(o.b2a[1].write);
  EXPECT_FALSE(o.b2a[2].write);
  EXPECT_DOUBLE_EQ(o.inkLimit[0], 280);
  EXPECT_DOUBLE_EQ(o.inkLimit[2], 240);
  EXPECT_DOUBLE_EQ(o.blackStart[1], 10);
  // Percentages on the command line become fractions: dot gain 10 becomes 0.10, and --surface 0.5
  // becomes 0.005.
  EXPECT_DOUBLE_EQ(o.conditions.dotGain[0], 0.10);
  EXPECT_DOUBLE_EQ(o.conditions.dotGain[2], 0.14);
  EXPECT_DOUBLE_EQ(o.conditions.paper.a, 0.5);
  EXPECT_DOUBLE_EQ(o.conditions.ink[3].L, 20);
  EXPECT_DOUBLE_EQ(o.conditions.surface, 0.005);
  EXPECT_TRUE(o.gamt);  // asked for, although a display profile leaves it out by default
  EXPECT_EQ(o.description, "My printer");
  EXPECT_EQ(o.copyright, "(c) nobody");
  EXPECT_TRUE(o.hasModel && o.hasManufacturer && o.hasMedium && o.hasInk && o.hasNotes);
  EXPECT_EQ(o.medium, "Gloss");
  EXPECT_TRUE(o.verbose);

  // intentSettings derives one intent's settings from the options. Ink limit and black start
  // become fractions. Black point scaling is on for intents 0 and 2 and off for 1, and intent 2
  // weights lightness less than intent 0.
  const IntentSettings s0 = intentSettings(o, 0), s1 = intentSettings(o, 1),
                       s2 = intentSettings(o, 2);
  EXPECT_DOUBLE_EQ(s0.inkLimit, 2.8);
  EXPECT_DOUBLE_EQ(s1.blackStart, 0.1);
  EXPECT_TRUE(s0.blackPointScaling);
  EXPECT_FALSE(s1.blackPointScaling);
  EXPECT_TRUE(s2.blackPointScaling);
  EXPECT_LT(s2.lightnessWeight, s0.lightnessWeight);
}

// Defaults are settled only after all arguments are read, which is why "--a2b-grid 65" before "-o"
// still counts. CMY raises the A2B grid default from 17 to 33, and the display class drops the
// gamut tag and changes the description.
TEST(MkprofileOptions, DefaultsThatDependOnOtherOptions) {
  struct Case {
    std::vector<std::string> args;
    int a2bGrid;
    bool gamt;
    const char* description;
  } cases[] = {
      {{"-o", "x", "--space", "cmy"}, 33, true, "Synthetic CMY printer (gamutry-mkprofile)"},
      {{"-o", "x", "--space", "rgb", "--class", "display"},
       33,
       false,
       "Synthetic RGB display (gamutry-mkprofile)"},
      {{"-o", "x", "--no-gamt"}, 17, false, "Synthetic CMYK printer (gamutry-mkprofile)"},
      {{"--space", "cmy", "--a2b-grid", "65", "-o", "x"},
       65,
       true,
       "Synthetic CMY printer (gamutry-mkprofile)"},
  };
  // Each case starts from a fresh Options, so no earlier case leaks values into it.
  for (const Case& c : cases) {
    Options o;
    std::string error;
    ASSERT_EQ(parse(c.args, o, error), ParseResult::Run) << error;
    EXPECT_EQ(o.a2bGrid, c.a2bGrid);
    EXPECT_EQ(o.gamt, c.gamt);
    EXPECT_EQ(o.description, c.description);
  }
  // One dot gain for every channel, or one per channel.
  Options o;
  std::string error;
  // One value fills every dot gain slot, while four values (CMYK) go one per channel in order, so
  // "1,2,3,4" puts 0.04 in slot 3. The same Options object is reused for these parses.
  ASSERT_EQ(parse({"-o", "x", "--dot-gain", "15"}, o, error), ParseResult::Run);
  for (double g : o.conditions.dotGain) EXPECT_DOUBLE_EQ(g, 0.15);
  ASSERT_EQ(parse({"-o", "x", "--dot-gain", "1,2,3,4"}, o, error), ParseResult::Run);
  EXPECT_DOUBLE_EQ(o.conditions.dotGain[3], 0.04);
  // The black solid only counts where black is printed.
  EXPECT_EQ(parse({"-o", "x", "--space", "cmy", "--surface", "3"}, o, error), ParseResult::Run);
  // "none" turns off every A2B table. "2,0=2" writes table 2 with its own data, makes table 0 a
  // copy of it and leaves table 1 out.
  ASSERT_EQ(parse({"-o", "x", "--a2b", "none", "--b2a", "2,0=2"}, o, error), ParseResult::Run);
  EXPECT_FALSE(o.a2b[0].write || o.a2b[1].write || o.a2b[2].write);
  EXPECT_EQ(o.b2a[0].copyOf, 2);
}

// For CMY, --linear-lab takes an origin L,a,b and one step per channel, twelve numbers in all. It
// forces all A2B tables on and the B2A tables and gamut tag off.
TEST(MkprofileOptions, LinearLabWritesA2BTablesOnly) {
  Options o;
  std::string error;
  ASSERT_EQ(parse({"-o", "x", "--space", "cmy", "--linear-lab",
                   "95,0,0,-20,-40,-30,-20,50,-10,-20,-5,60"},
                  o, error),
            ParseResult::Run)
      << error;
  EXPECT_TRUE(o.linear);
  EXPECT_DOUBLE_EQ(o.linearOrigin.L, 95);
  EXPECT_DOUBLE_EQ(o.linearStep[1].a, 50);
  EXPECT_DOUBLE_EQ(o.linearStep[2].b, 60);
  EXPECT_TRUE(o.a2b[0].write && o.a2b[1].write && o.a2b[2].write);
  EXPECT_FALSE(o.b2a[0].write || o.b2a[1].write || o.b2a[2].write);
  EXPECT_FALSE(o.gamt);
  // Corners: bit c set means channel c at 100 %.
  const Lab dark = linearLab(o, 7);
  // Corner 7 sets all three bits, so every step is added to the origin. L* is 95 - 20 - 20 - 20 =
  // 35, a* is 0 - 40 + 50 - 5 = 5, and b* is 0 - 30 - 10 + 60 = 20.
  EXPECT_DOUBLE_EQ(dark.L, 35);
  EXPECT_DOUBLE_EQ(dark.a, 5);
  EXPECT_DOUBLE_EQ(dark.b, 20);
  // The usage text spells out the argument layout of --linear-lab.
  EXPECT_NE(usageText().find("--linear-lab L,a,b,dL1,da1,db1"), std::string::npos);
  // Saying so explicitly is allowed.
  ASSERT_EQ(parse({"-o", "x", "--space", "rgb", "--b2a", "none", "--no-gamt", "--linear-lab",
                   "20,-40,-30,60,0,0,0,80,0,0,0,70"},
                  o, error),
            ParseResult::Run)
      << error;
}

// A gray press is its kTRC curve unless tables are asked for; it prints one
// ink (at most 100 %) and has no gamut tag. Version 4 is a table choice.
TEST(MkprofileOptions, GrayAndVersion4) {
  Options o;
  std::string error;
  // Gray writes no A2B or B2A table and no gamut tag, uses a Lab PCS and keeps the A2B grid
  // default at 33. All three ink limits default to 100.
  ASSERT_EQ(parse({"-o", "x", "--space", "gray"}, o, error), ParseResult::Run) << error;
  EXPECT_EQ(o.space, DeviceSpace::GRAY);
  for (int n = 0; n < 3; ++n) EXPECT_FALSE(o.a2b[n].write || o.b2a[n].write) << n;
  EXPECT_FALSE(o.gamt);
  EXPECT_FALSE(o.xyzPcs);
  EXPECT_EQ(o.a2bGrid, 33);
  for (double v : o.inkLimit) EXPECT_EQ(v, 100);
  EXPECT_EQ(o.description, "Synthetic gray printer (gamutry-mkprofile)");
  // --pcs xyz is accepted here because the space is gray. The single dot gain value reaches slot 3
  // like every other slot.
  ASSERT_EQ(parse({"-o", "x", "--space", "gray", "--pcs", "xyz", "--dot-gain", "18"}, o, error),
            ParseResult::Run)
      << error;
  EXPECT_TRUE(o.xyzPcs);
  EXPECT_DOUBLE_EQ(o.conditions.dotGain[3], 0.18);
  // Asking for A2B intent 1 writes only that table. A grid of 200 passes for gray, although CMYK
  // stops at 33 and CMY at 65, while 256 fails for every space.
  ASSERT_EQ(parse({"-o", "x", "--space", "gray", "--a2b", "1", "--a2b-grid", "200"}, o, error),
            ParseResult::Run)
      << error;
  EXPECT_TRUE(o.a2b[1].write);
  EXPECT_FALSE(o.b2a[1].write);
  EXPECT_EQ(o.a2bGrid, 200);
  // Each parse sets v4 and lut8 from its own --lut value. v4 keeps 16-bit entries and the gamut
  // tag, and a later "--lut 8" clears v4 on the reused object.
  ASSERT_EQ(parse({"-o", "x", "--lut", "v4"}, o, error), ParseResult::Run) << error;
  EXPECT_TRUE(o.v4);
  EXPECT_FALSE(o.lut8);
  EXPECT_TRUE(o.gamt);
  ASSERT_EQ(parse({"-o", "x", "--lut", "8"}, o, error), ParseResult::Run) << error;
  EXPECT_FALSE(o.v4);
  EXPECT_TRUE(o.lut8);

  const struct {
    std::vector<std::string> args;
    const char* message;
  } wrong[] = {
      {{"-o", "x", "--pcs", "xyz"}, "--pcs xyz is for --space gray only"},
      {{"-o", "x", "--pcs", "luv"}, "--pcs must be lab or xyz"},
      {{"-o", "x", "--space", "gray", "--pcs", "xyz", "--b2a", "0"}, "writes the kTRC curve only"},
      {{"-o", "x", "--space", "gray", "--gamt"}, "gray profiles are written without a gamut tag"},
      {{"-o", "x", "--space", "gray", "--dot-gain", "1,2"}, "needs one value or 1"},
      {{"-o", "x", "--space", "gray", "--ink-limit", "120"}, "at most 100"},
      {{"-o", "x", "--space", "gray", "--surface", "3"}, "--black reflects less than the surface"},
      {{"-o", "x", "--a2b-grid", "256"}, "--a2b-grid must be a whole number 2..255"},
      {{"-o", "x", "--space", "cmy", "--a2b-grid", "66"},
       "--a2b-grid must be 2..65 for this space"},
  };
  // Each wrong command must give Error, and its message must contain the expected text as a
  // substring.
  for (const auto& c : wrong) {
    EXPECT_EQ(parse(c.args, o, error), ParseResult::Error) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// Help takes precedence: "--help" alone needs no output file, and "-h" gives Help even after a
// valid "-o x".
TEST(MkprofileOptions, HelpWins) {
  Options o;
  std::string error;
  EXPECT_EQ(parse({"--help"}, o, error), ParseResult::Help);
  EXPECT_EQ(parse({"-o", "x", "-h"}, o, error), ParseResult::Help);
  // The usage text documents every option.
  const std::string usage = usageText();
  // A trailing space in "--a2b ", "--b2a " and "--ink " keeps them from matching inside
  // "--a2b-grid", "--b2a-grid" or "--ink-limit". The four-letter strings must appear in the text
  // as well.
  for (const char* opt :
       {"--output",   "--space", "--class",     "--lut",     "--a2b-grid",     "--b2a-grid",
        "--a2b ",     "--b2a ",  "--gamt",      "--no-gamt", "--ink-limit",    "--black-start",
        "--dot-gain", "--paper", "--cyan",      "--magenta", "--yellow",       "--black",
        "--surface",  "--desc",  "--copyright", "--model",   "--manufacturer", "--medium",
        "--ink ",     "--notes", "--verbose",   "--help",    "dmdd",           "dmnd",
        "Dmed",       "Dink",    "Dnot"})
    EXPECT_NE(usage.find(opt), std::string::npos) << opt;
}

// Several messages depend on the space. CMYK allows an ink limit of 400 while CMY stops at 300,
// and CMYK's --linear-lab needs 3 + 4 × 3 = 15 numbers. A copy must name a table written with its
// own data, so "0=1,1=2,2" fails because table 1 is itself a copy. With origin L 95 and a first
// step of -96, the corner with channel 0 full has L* -1. With origin a* 120 and a channel 1 step
// of +10, the corner with channel 1 full has a* 130. A surface of 3 % fails against the default
// black here, though CMY accepted it above.
TEST(MkprofileOptions, WrongOptionsGiveOneLineErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "no output file given"},
      {{"--space", "cmyk"}, "no output file given"},
      {{"-o"}, "option -o needs a value"},
      {{"-o", ""}, "needs a file name"},
      {{"-o", "x", "--frobnicate"}, "unknown option '--frobnicate'"},
      {{"-o", "x", "stray"}, "unexpected argument 'stray'"},
      {{"-o", "x", "--space", "lab"}, "--space must be cmyk, cmy, rgb or gray"},
      {{"-o", "x", "--class", "input"}, "--class must be output or display"},
      {{"-o", "x", "--lut", "12"}, "--lut must be 16, 8 or v4"},
      {{"-o", "x", "--b2a-grid", "1"}, "--b2a-grid must be a whole number 2..65"},
      {{"-o", "x", "--b2a-grid", "66"}, "--b2a-grid must be a whole number 2..65"},
      {{"-o", "x", "--b2a-grid", "9.5"}, "--b2a-grid must be a whole number 2..65"},
      {{"-o", "x", "--a2b-grid", "34"}, "--a2b-grid must be 2..33 for this space"},
      {{"-o", "x", "--a2b", "3"}, "--a2b takes intents 0, 1, 2"},
      {{"-o", "x", "--a2b", "0,0"}, "--a2b names intent 0 twice"},
      {{"-o", "x", "--b2a", "1=1"}, "cannot be a copy of itself"},
      {{"-o", "x", "--b2a", "0,2=1"}, "2=1 needs table 1 written with its own data"},
      {{"-o", "x", "--b2a", "0=1,1=2,2"}, "0=1 needs table 1 written with its own data"},
      {{"-o", "x", "--b2a", ""}, "--b2a takes intents"},
      {{"-o", "x", "--ink-limit", "0"}, "--ink-limit must be above 0 and at most 400"},
      {{"-o", "x", "--space", "cmy", "--ink-limit", "320"}, "at most 300"},
      {{"-o", "x", "--ink-limit", "300,280"}, "--ink-limit needs one percentage or three"},
      {{"-o", "x", "--ink-limit", "abc"}, "--ink-limit needs one percentage or three"},
      {{"-o", "x", "--black-start", "120"}, "--black-start must be 0..100"},
      {{"-o", "x", "--dot-gain", "30"}, "--dot-gain must be -25..25"},
      {{"-o", "x", "--dot-gain", "1,2"}, "--dot-gain needs one value or 4 for this space"},
      {{"-o", "x", "--space", "rgb", "--dot-gain", "1,2,3,4"}, "needs one value or 3"},
      {{"-o", "x", "--paper", "95,0"}, "--paper needs L,a,b"},
      {{"-o", "x", "--cyan", "101,0,0"}, "--cyan must have 0 < L* <= 100"},
      {{"-o", "x", "--magenta", "1,-128,0"}, "not a physical colour"},
      {{"-o", "x", "--black", "3,0,0"}, "--black reflects less than the surface"},
      {{"-o", "x", "--surface", "3"}, "--black reflects less than the surface"},
      {{"-o", "x", "--surface", "11"}, "--surface must be 0..10 percent"},
      {{"-o", "x", "--desc", "caf\xc3\xa9"}, "option --desc takes ASCII text only"},
      {{"-o", "x", "--gamt=yes"}, "option --gamt takes no value"},
      {{"-o", "x", "--notes"}, "option --notes needs a value"},
      {{"-o", "x", "--linear-lab", "95,0,0,1,2,3"}, "--linear-lab needs L,a,b and one dL,da,db"},
      {{"-o", "x", "--linear-lab", "95,0,0,1,2,3,1,2,3,1,2"}, "--linear-lab needs L,a,b"},
      {{"-o", "x", "--linear-lab", "95,0,0,-1,0,0,0,1,0,0,0,1"}, "needs 15 numbers for this space"},
      {{"-o", "x", "--space", "cmy", "--linear-lab", "95,0,0,-96,0,0,0,1,0,0,0,1"},
       "puts a corner of the device cube outside"},
      {{"-o", "x", "--space", "cmy", "--linear-lab", "50,120,0,-9,0,0,0,10,0,0,0,1"},
       "puts a corner of the device cube outside"},
      {{"-o", "x", "--space", "cmy", "--b2a", "1", "--linear-lab", "50,0,0,1,0,0,0,1,0,0,0,1"},
       "--linear-lab writes A2B tables only"},
      {{"-o", "x", "--space", "cmy", "--gamt", "--linear-lab", "50,0,0,1,0,0,0,1,0,0,0,1"},
       "--linear-lab writes A2B tables only"},
  };
  // A fresh Options per case, with the arguments joined into one string so a failing case shows
  // its whole command line.
  for (const Case& c : cases) {
    Options o;
    std::string error;
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    EXPECT_EQ(parse(c.args, o, error), ParseResult::Error) << joined;
    EXPECT_NE(error.find(c.message), std::string::npos) << joined << "-> " << error;
    // Errors must fit on one line, so no message may contain a newline.
    EXPECT_EQ(error.find('\n'), std::string::npos) << joined;
  }
}
