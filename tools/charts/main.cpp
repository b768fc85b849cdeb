// gamutry-charts: every chart of every tab of the Gamutry window, for each
// profile, as PNG and SVG files, drawn offscreen by the window's own widgets
// (a window that is never shown on a screen), for reports made by scripts.

#include "ChartExport.h"
#include "ProfileInfoForm.h"
#include "TagsTab.h"
#include "ToolArguments.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSet>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char usage[] =
    "Usage: gamutry-charts -o DIR [options] PROFILE...\n"
    "Draws every chart of every tab of the Gamutry window for each ICC output or\n"
    "display profile into DIR, as PNG and SVG, offscreen: BASE-CHART.png and\n"
    "BASE-CHART.svg, BASE the profile's file name without its extension, CHART\n"
    "one of tone-value-increase, gray-separation, gamut-mapping, gamut,\n"
    "accuracy-histogram, accuracy-gray-balance, and tag-SIG for each tag the\n"
    "Tags tab draws (curves, the curves of lookup tables). Prints each file\n"
    "written, one a line.\n"
    "\n"
    "  -o DIR            the folder to write to (made when missing)\n"
    "  --gray-intent N   gray separation intent, 0..2 (default 1)\n"
    "  --map-intent N    gamut mapping and gamut intent, 0..2 (default 1)\n"
    "  --hue H           hue of the gamut-mapping slice in degrees (default 0)\n"
    "  --size WxH        window size the charts are laid out in (default 1000x760)\n"
    "  --help            this text\n"
    "\n"
    "Exit status: 0 when every profile was drawn, 1 when any was rejected (its\n"
    "message is printed as the window shows it) or a file could not be\n"
    "written, 2 on a usage error.\n";

// A tag signature as a file name part: its four characters, anything but
// letters and digits as '_'.
QString signaturePart(icSig sig) {
  char bytes[4];
  std::memcpy(bytes, &sig, 4);  // a signature's bytes in memory are its characters
  QString s;
  for (const char c : bytes) {
    s += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
             ? QLatin1Char(c)
             : QLatin1Char('_');
  }
  return s;
}

struct Options {
  int grayIntent = 1, mapIntent = 1;
  double hue = 0;
  QSize size{1000, 760};
};

class Drawer {
 public:
  Drawer(const QDir& dir) : dir_(dir) {}

  // Draws every chart of one profile; false when the window refused it or a
  // file could not be written.
  bool draw(const QString& file, const Options& o) {
    QString message;
    ProfileInfoForm::messageHook = [&](const QString&, const QString& text) {
      if (message.isEmpty()) message = text;
    };
    ProfileInfoForm w;
    w.resize(o.size);
    w.show();
    w.setProfile(file);
    if (!message.isEmpty() || !w.session().holdsProfile()) {
      std::fprintf(
          stderr, "%s: %s\n", file.toLocal8Bit().constData(),
          (message.isEmpty() ? QStringLiteral("not opened") : message).toLocal8Bit().constData());
      return false;
    }
    choose(w, "comboBoxGrayIntent", o.grayIntent);
    choose(w, "comboBoxMapIntent", o.mapIntent);
    choose(w, "comboBoxGamutIntent", o.mapIntent);
    if (auto* hue = w.findChild<QLineEdit*>(QStringLiteral("lineEditMapHue"))) {
      hue->setText(QString::number(o.hue));
      w.updateMap();
    }

    const QString base = uniqueBase(QFileInfo(file).completeBaseName());
    bool ok = true;
    auto* tabs = w.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      QWidget* page = tabs->currentWidget();
      QCoreApplication::processEvents();
      if (page == w.tagsTab().page()) {
        ok = drawTags(w, base) && ok;
        continue;
      }
      for (ChartExport* e : ChartExport::under(page))
        if (e->chart()->isVisible()) ok = save(*e, base + QLatin1Char('-') + e->name()) && ok;
    }
    return ok;
  }

 private:
  static void choose(ProfileInfoForm& w, const char* name, int index) {
    auto* box = w.findChild<QComboBox*>(QLatin1String(name));
    if (!box || index >= box->count()) return;
    box->setCurrentIndex(index);
    emit box->activated(index);
  }

  // Each tag the Tags tab draws, one file pair each.
  bool drawTags(ProfileInfoForm& w, const QString& base) {
    auto& tags = const_cast<TagsTab&>(w.tagsTab());
    ChartExport* chart = nullptr;
    for (ChartExport* e : ChartExport::under(tags.page()))
      if (e->name() == QLatin1String("tag-curve")) chart = e;
    if (!chart) return true;
    bool ok = true;
    QSet<QString> names;
    const auto& entries = tags.inventory().entries();
    for (int row = 0; row < int(entries.size()); ++row) {
      tags.select(row);
      if (tags.detail() != TagsTab::Detail::Chart) continue;
      QCoreApplication::processEvents();
      QString name = base + QStringLiteral("-tag-") + signaturePart(entries[size_t(row)].signature);
      // A hostile directory may list a signature twice.
      if (names.contains(name)) name += QStringLiteral("-%1").arg(row);
      names.insert(name);
      ok = save(*chart, name) && ok;
    }
    return ok;
  }

  bool save(const ChartExport& e, const QString& name) {
    bool ok = true;
    for (const char* suffix : {".png", ".svg"}) {
      const QString path = dir_.filePath(name + QLatin1String(suffix));
      if (e.save(path)) {
        std::printf("%s\n", QDir::toNativeSeparators(path).toLocal8Bit().constData());
      } else {
        std::fprintf(stderr, "gamutry-charts: cannot write %s\n", path.toLocal8Bit().constData());
        ok = false;
      }
    }
    std::fflush(stdout);
    return ok;
  }

  // Two profiles of the same base name (from different folders) do not
  // overwrite each other's files: the second gets "-2", and so on.
  QString uniqueBase(const QString& base) {
    QString name = base;
    for (int n = 2; used_.contains(name); ++n) name = base + QStringLiteral("-%1").arg(n);
    used_.insert(name);
    return name;
  }

  QDir dir_;
  QSet<QString> used_;
};

}  // namespace

// Standard error carries the refusals and failures only: the window's debug
// lines and the offscreen platform's notes are dropped.
static void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

int main(int argc, char** argv) {
  // Never a window on a screen: the offscreen platform draws the same widgets.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(quietMessages);
  Options options;
  QString outDir;
  ToolArguments args("gamutry-charts", argc, argv);
  while (args.nextOption()) {
    if (args.isHelp()) {
      std::fputs(usage, stdout);
      return 0;
    } else if (args.is("-o")) {
      const char* v = args.value();
      if (!v) return 2;
      outDir = QString::fromLocal8Bit(v);
    } else if (args.is("--gray-intent")) {
      if (!args.intent(&options.grayIntent)) return 2;
    } else if (args.is("--map-intent")) {
      if (!args.intent(&options.mapIntent)) return 2;
    } else if (args.is("--hue")) {
      if (!args.number("hue must be a number:", &options.hue)) return 2;
    } else if (args.is("--size")) {
      const char* v = args.value();
      if (!v) return 2;
      const QStringList parts = QString::fromLocal8Bit(v).split(QLatin1Char('x'));
      bool okW = false, okH = false;
      const int width = parts.size() == 2 ? parts[0].toInt(&okW) : 0;
      const int height = parts.size() == 2 ? parts[1].toInt(&okH) : 0;
      if (!okW || !okH || width < 400 || height < 300 || width > 8000 || height > 8000)
        return args.usageError("size must be WxH, 400x300 to 8000x8000:", v);
      options.size = QSize(width, height);
    } else {
      return args.unknownOption();
    }
  }
  if (outDir.isEmpty()) return args.usageError("no output folder given (-o DIR)");
  if (args.files().isEmpty()) return args.usageError("no profile given");

  QApplication app(argc, argv);
  // The window's settings (last intents, hue, profile path) go to a store of
  // this run's own: the program's are neither read nor changed.
  QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

  QDir dir(outDir);
  if (!dir.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "gamutry-charts: cannot make the folder %s\n",
                 outDir.toLocal8Bit().constData());
    return 1;
  }
  Drawer drawer(dir);
  int status = 0;
  for (const QString& file : args.files())
    if (!drawer.draw(file, options)) status = 1;
  return status;
}
