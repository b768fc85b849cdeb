// gamutry-report: what the window shows for each profile, without a display.

#include "Report.h"
#include "ToolArguments.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Printed to standard output by --help; the exit statuses it lists are the ones main returns: 0, 1
// for a rejected profile or a refused --compare profile, and 2 for usage errors.
const char usage[] =
    "Usage: gamutry-report [options] PROFILE...\n"
    "Checks each ICC output or display profile (CMYK, CMY, RGB or gray; Lab or\n"
    "XYZ connection space) as the Gamutry window does and prints the General\n"
    "tab's facts, the tone value increase of each channel at 10 % steps,\n"
    "total ink, K max and K start for each intent, and where the lines of the\n"
    "gamut-mapping slice land at the chosen hue.\n"
    "\n"
    "  --gray-intent N   gray separation intent marked as selected, 0..2 (default 1)\n"
    "  --map-intent N    gamut mapping intent, 0..2 (default 1)\n"
    "  --hue H           hue of the gamut-mapping slice in degrees (default 0)\n"
    "  --corr c1,c2,c3,c4  correction factors of the tone value increase, one to\n"
    "                    four numbers (default 1.1,1.0,1.0,1.0)\n"
    "  --accuracy        also the Accuracy tab's figures: per intent the round trip\n"
    "                    of an 11-step device grid (CIEDE2000), the ten worst\n"
    "                    colours and the gray balance\n"
    "  --gamut           also the gamut of the --map-intent proofing table: its\n"
    "                    volume in cubic CIELAB units (a gray device has none: the\n"
    "                    L* range of its neutral axis instead)\n"
    "  --compare FILE    also (implies --gamut) FILE's gamut volume, the volume\n"
    "                    both gamuts share and the percentage of each that the\n"
    "                    other covers\n"
    "  --tags            also every tag of the profile: signature, type, offset,\n"
    "                    size, the tags sharing its data, and its decoded values\n"
    "                    (or why the engine refused it)\n"
    "  --format F        text (default) or json\n"
    "  --help            this text\n"
    "\n"
    "Exit status: 0 when every profile was reported, 1 when any was rejected (its\n"
    "message is printed as the window shows it) or when the --compare profile is\n"
    "refused (then nothing is reported), 2 on a usage error.\n";

}  // namespace

// Options are read in order, so a repeated option keeps its last value; for example "--format json
// --format text" prints text.
int main(int argc, char** argv) {
  ReportOptions options;
  QString compareFile;
  bool json = false;
  ToolArguments args("gamutry-report", argc, argv);
  while (args.nextOption()) {
    if (args.isHelp()) {
      std::fputs(usage, stdout);
      return 0;
    } else if (args.is("--gray-intent")) {
      // A false return ends the run with status 2, the usage-error status.
      if (!args.intent(&options.grayIntent)) return 2;
    } else if (args.is("--map-intent")) {
      if (!args.intent(&options.mapIntent)) return 2;
    } else if (args.is("--accuracy")) {
      options.accuracy = true;
    } else if (args.is("--hue")) {
      if (!args.number("hue must be a number:", &options.hue)) return 2;
    } else if (args.is("--corr")) {
      const char* v = args.value();
      if (!v) return 2;
      // Fewer than four parts leave the other factors at their defaults: "--corr 1.2" gives 1.2,
      // 1.0, 1.0, 1.0. The check for more than four also keeps k inside the four-element array.
      const QStringList parts = QString::fromLocal8Bit(v).split(QLatin1Char(','));
      if (parts.size() > 4) return args.usageError("at most four correction factors:", v);
      // Factors are parsed straight into options, but a bad one ends the run, so partly
      // overwritten factors are never used.
      for (int k = 0; k < parts.size(); ++k)
        if (!ToolArguments::parseNumber(parts[k], &options.corrections[k]))
          return args.usageError("correction factors must be numbers:", v);
    } else if (args.is("--tags")) {
      options.tags = true;
    } else if (args.is("--gamut")) {
      options.gamut = true;
    } else if (args.is("--compare")) {
      const char* v = args.value();
      if (!v) return 2;
      // The comparison is written inside the gamut object, so --compare switches on --gamut.
      compareFile = QString::fromLocal8Bit(v);
      options.gamut = true;
    } else if (args.is("--format")) {
      const char* v = args.value();
      if (!v) return 2;
      if (!std::strcmp(v, "json"))
        json = true;
      else if (!std::strcmp(v, "text"))
        json = false;
      else
        return args.usageError("format must be text or json:", v);
    } else {
      return args.unknownOption();
    }
  }
  const QStringList& files = args.files();
  if (files.isEmpty()) return args.usageError("no profile given");

  // The profile to compare with is read once, before any report: refused, it
  // fails the run as a rejected profile does, with the window's message.
  GamutReference reference;
  // The reference is opened after every option has been read, so it uses the final --map-intent
  // whatever the order of the options.
  if (!compareFile.isEmpty()) {
    reference = openGamutReference(compareFile, options.mapIntent);
    if (!reference.error.isEmpty()) {
      std::fprintf(stderr, "gamutry-report: --compare %s: %s\n",
                   compareFile.toLocal8Bit().constData(),
                   reference.error.toLocal8Bit().constData());
      return 1;
    }
    // options.compare points at the local reference, which lives until main returns and so
    // outlasts every reportProfile call.
    options.compare = &reference;
  }

  int status = 0;
  QJsonArray all;
  for (const QString& file : files) {
    const QJsonObject r = reportProfile(file, options);
    if (!r["accepted"].toBool()) {
      // A rejected profile sets status 1, but the remaining profiles are still reported.
      status = 1;
      // One line a refusal: the window's text and, in brackets, why.
      std::fprintf(stderr, "%s: %s (%s)\n", file.toLocal8Bit().constData(),
                   r["message"].toString().toLocal8Bit().constData(),
                   r["reason"].toString().toLocal8Bit().constData());
    }
    // JSON mode collects every report into one array printed at the end; text mode prints each
    // report as soon as it is ready.
    if (json)
      all.append(r);
    else
      std::fputs(reportText(r).toUtf8().constData(), stdout);
    // Flushing after each profile keeps standard output in step with the refusal lines on standard
    // error.
    std::fflush(stdout);
  }
  // One indented array holding a report object for each profile, in the order the profiles were
  // given.
  if (json) std::fputs(QJsonDocument(all).toJson(QJsonDocument::Indented).constData(), stdout);
  return status;
}
