/*
 * Implements a process-wide QObject context behind the Qvrn_* glue calls. It opens the splash,
 * about, help, update and support panels and answers style-element lookups from a fixed table.
 * Each panel method first tries raise() on its QPointer, so a panel that is still open is shown
 * again instead of duplicated. Otherwise it builds the window, stores it in that QPointer and
 * shows it modelessly. Panels delete themselves on close, which nulls the QPointer so the next
 * call builds a fresh one. The splash call also installs the context as an application-wide event
 * filter that closes the splash when a main window is shown.
 */
#include "QvrnFramework.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QSplashScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Created lazily by context() and never deleted; exists() only tests whether it has been made.
QvrnFramework* theContext = nullptr;

// Images live beside the executable, as for the main window.
QPixmap resourceImage(const char* name) {
  // Resolves to the executable's directory plus /Resources/name; a missing file gives a null
  // pixmap, which every caller tests before use.
  return QPixmap(QCoreApplication::applicationDirPath() + QStringLiteral("/Resources/") +
                 QLatin1String(name));
}

// Goes through the glue call, which also creates the context if needed; "product" and "vendor" are
// both in the style table.
QString productName() { return QString::fromLatin1(Qvrn_findStyleElement("product")); }

QString vendorName() { return QString::fromLatin1(Qvrn_findStyleElement("vendor")); }

// A modeless panel that deletes itself when closed.
QDialog* makePanel(const QString& title) {
  // No parent, so the panel is its own top-level window, independent of any main window.
  auto* dialog = new QDialog(nullptr);
  // Closing frees the dialog, and the QPointer that stores it then reads null.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(title);
  QPixmap icon = resourceImage("about.png");
  if (!icon.isNull()) dialog->setWindowIcon(icon);
  return dialog;
}

void addCloseButton(QDialog* dialog, QBoxLayout* layout) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  // The Close button emits rejected, routed to close() so the delete-on-close attribute takes
  // effect.
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
  layout->addWidget(buttons);
}

// The splash picture: the banner when it is installed, a plain panel otherwise,
// with the product name and a start-up line underneath.
QPixmap splashPicture() {
  QPixmap banner = resourceImage("banner.png");
  // Banner width capped at 640, or 480 without a banner; the height keeps the aspect ratio, so an
  // 800x200 banner is drawn at 640x160.
  const int width = banner.isNull() ? 480 : qMin(banner.width(), 640);
  const int bannerHeight = banner.isNull() ? 0 : banner.height() * width / banner.width();
  // The 70 pixels below the banner hold the name line (28 high at +8) and the start-up line (24
  // high at +36).
  QPixmap picture(width, bannerHeight + 70);
  picture.fill(QColor(245, 245, 245));
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!banner.isNull()) painter.drawPixmap(QRect(0, 0, width, bannerHeight), banner);
  painter.setPen(QColor(40, 40, 40));
  QFont font = painter.font();
  font.setPointSize(14);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(16, bannerHeight + 8, width - 32, 28), Qt::AlignLeft | Qt::AlignVCenter,
                   vendorName() + QLatin1Char(' ') + productName());
  font.setPointSize(9);
  font.setBold(false);
  painter.setFont(font);
  painter.drawText(QRect(16, bannerHeight + 36, width - 32, 24), Qt::AlignLeft | Qt::AlignVCenter,
                   QObject::tr("Starting..."));
  painter.setPen(QColor(160, 160, 160));
  // The rectangle is shrunk by one pixel right and down so the 1-pixel outline stays inside the
  // pixmap.
  painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
  return picture;
}

}  // namespace

QvrnFramework::QvrnFramework() = default;

QvrnFramework* QvrnFramework::context() {
  if (!theContext) theContext = new QvrnFramework;  // intentionally kept until the process ends
  return theContext;
}

bool QvrnFramework::exists() { return theContext != nullptr; }

bool QvrnFramework::raise(QWidget* panel) {
  if (!panel) return false;
  // show, raise and activateWindow together bring back a panel that was hidden, covered or
  // inactive.
  panel->show();
  panel->raise();
  panel->activateWindow();
  return true;
}

int QvrnFramework::splashPanel() {
  // A second call while the splash is up only raises it, so no second filter is installed.
  if (raise(splash_)) return 0;
  auto* splash = new QSplashScreen(splashPicture());
  splash->setAttribute(Qt::WA_DeleteOnClose);
  splash_ = splash;
  splash->show();
  // Paint it now: the main window is built before the event loop runs.
  QCoreApplication::processEvents();
  // From here the filter sees every object's events, including the main window's first Show.
  qApp->installEventFilter(this);
  return 0;
}

void QvrnFramework::closeSplash() {
  // The filter goes first so no later Show reaches it; close() then deletes the splash through its
  // delete-on-close attribute.
  qApp->removeEventFilter(this);
  if (splash_) splash_->close();
}

bool QvrnFramework::eventFilter(QObject* watched, QEvent* event) {
  // Ignores the splash's own Show; any other shown object counts only when it is a top-level
  // QMainWindow.
  if (event->type() == QEvent::Show && splash_ && watched != splash_) {
    auto* window = qobject_cast<QMainWindow*>(watched);
    if (window && window->isWindow()) closeSplash();
  }
  // Always passes the event on: the filter only watches and never consumes an event.
  return QObject::eventFilter(watched, event);
}

QString QvrnFramework::licenceText() {
  return tr(
      "Copyright (c) 2026 Quorvane. Gamutry is free software, released under the "
      "MIT License: you may use, copy, modify and distribute it, provided the "
      "copyright notice and this permission notice are kept. It comes without any "
      "warranty.");
}

int QvrnFramework::aboutPanel(const char* version) {
  if (raise(about_)) return 0;
  // A null version shows as an empty version string.
  const QString versionText = QString::fromLatin1(version ? version : "");
  QDialog* dialog = makePanel(tr("About %1").arg(productName()));
  about_ = dialog;
  auto* layout = new QHBoxLayout(dialog);
  auto* icon = new QLabel(dialog);
  icon->setObjectName(QStringLiteral("aboutIcon"));
  QPixmap picture = resourceImage("about.png");
  if (!picture.isNull())
    icon->setPixmap(picture.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  icon->setAlignment(Qt::AlignTop);
  layout->addWidget(icon);
  auto* column = new QVBoxLayout;
  auto* text = new QLabel(dialog);
  text->setObjectName(QStringLiteral("aboutText"));
  text->setWordWrap(true);
  text->setTextFormat(Qt::RichText);
  // All three inserted texts are HTML-escaped, so a < or & in the version shows literally instead
  // of being read as markup.
  text->setText(tr("<h2>%1</h2><p>Version %2</p>"
                   "<p>Gamutry inspects one ICC output or display profile and shows what it "
                   "does to colour: a summary of the profile and its lookup tables, the tone "
                   "value increase of every device channel, the separation of a neutral gray "
                   "ramp with total ink and black start, and the gamut mapping of each "
                   "rendering intent on a turning hue slice of CIELAB.</p><p>%3</p>")
                    .arg(productName().toHtmlEscaped(), versionText.toHtmlEscaped(),
                         licenceText().toHtmlEscaped()));
  text->setMinimumWidth(360);
  column->addWidget(text);
  addCloseButton(dialog, column);
  layout->addLayout(column);
  dialog->show();
  return 0;
}

QString QvrnFramework::helpHtml() {
  // Static and wrapped in tr(), so the text can be translated and read without opening the panel.
  return tr(
      "<h2>Gamutry help</h2>"
      "<p>Gamutry shows what an ICC output profile (printer, press) or display profile does "
      "to colour. Open a profile with <b>File, Open...</b> (Ctrl+O), by dragging the file onto "
      "the window, or start the program with <tt>gamutry -i profile.icc</tt>. Opening a "
      "profile while one is shown opens it in a new window (a file that is refused opens "
      "none). <b>File, Open Recent</b> lists the last ten profiles, <b>File, Reload</b> (F5) "
      "reads the one shown again after it changed on disk. Gamutry opens output (printer, "
      "press) and display profiles of CMYK, CMY, RGB and gray devices with a Lab or XYZ "
      "connection space; a refused file is named with the reason in its message.</p>"
      "<p>Number fields (the correction factors, the hue) take the value typed when you press "
      "Return or Enter or leave the field; a text without a number goes back to the value "
      "before. F1 shows this help.</p>"
      "<h3>General</h3>"
      "<p>The profile's internal name and device space, the proofing tables (A2B: device to "
      "Lab) and separation tables (B2A: Lab to device) it contains, with the grid size and bit "
      "depth of each colour lookup table (for example <i>CLUT (17x17x17x17) 16 bit</i>), and "
      "the model, manufacturer, medium, ink and notes texts when the profile carries them. "
      "Tables that are byte-identical are listed once; a profile with only one distinct table "
      "shows it as <i>Single table</i>.</p>"
      "<h3>Tone value increase</h3>"
      "<p>For every device channel, the tone value increase (dot gain) across the tone range, "
      "in percent, estimated from the colorimetric data of the profile: a ramp of the channel "
      "alone is converted to colour, its response is normalised between paper (0 %) and solid "
      "(100 %), and the difference to the nominal tone value is drawn. The curves are zero at "
      "0 % and 100 % by construction. Colorimetric estimates differ from densitometric "
      "measurements; the <i>Correction</i> factor of each channel (0 to 100) multiplies its "
      "curve to compensate. Cyan starts at 1.1, the other channels at 1.0: cyan is measured "
      "here by the X component, which also sees the blue light a cyan ink lets through, so "
      "its colorimetric estimate runs lower than a densitometer's red-filter reading. "
      "Unchecking a channel hides its curve.</p>"
      "<h3>Gray separation</h3>"
      "<p>A neutral gray ramp from black (L* 0) to white (L* 100) separated through the "
      "profile's separation table of the chosen rendering intent, drawn as one curve per ink "
      "over L*. For RGB devices the curves are the red, green and blue values (0 to 255).</p>"
      "<ul>"
      "<li><b>Total ink</b>: the largest sum of all inks the separation table can produce "
      "(total area coverage, TAC), in percent.</li>"
      "<li><b>K max</b> (CMYK only): the largest black value the table produces, in "
      "percent.</li>"
      "<li><b>K start</b> (CMYK only): where black starts in the gray ramp: the lightness L* "
      "above which no black is used, and the smallest cyan value among the tones that carry "
      "black. Light tones above this lightness are built from cyan, magenta and yellow "
      "only.</li>"
      "</ul>"
      "<h3>Gamut mapping</h3>"
      "<p>A slice of CIELAB at one hue angle, chroma C* across and lightness L* upwards. A grid "
      "of lines of constant lightness and constant chroma is converted to device values "
      "through the separation table of the chosen rendering intent and back to Lab, and drawn "
      "where the colours land. Inside the gamut the lines keep their places; outside it they "
      "are pulled in, which shows how the intent compresses and clips colours. Type the hue in "
      "degrees (400 is taken as 40), step it with the arrow keys, or check <b>Spin</b> to turn it "
      "continuously "
      "(all open windows turn together).</p>");
}

int QvrnFramework::showHelp() {
  if (raise(help_)) return 0;
  QDialog* dialog = makePanel(tr("%1 Help").arg(productName()));
  help_ = dialog;
  auto* layout = new QVBoxLayout(dialog);
  auto* browser = new QTextBrowser(dialog);
  browser->setObjectName(QStringLiteral("helpText"));
  browser->setHtml(helpHtml());
  layout->addWidget(browser);
  addCloseButton(dialog, layout);
  // A fixed starting size; the text browser scrolls whatever does not fit.
  dialog->resize(560, 620);
  dialog->show();
  return 0;
}

QString QvrnFramework::noUpdateServiceText() {
  return tr(
      "No update service is configured for this installation, so Gamutry cannot "
      "search for updates. Your version is the one shown under Help, About.");
}

int QvrnFramework::searchUpdate() {
  if (raise(update_)) return 0;
  // The box is made modeless and deletes itself like the other panels, so the call returns at
  // once.
  auto* box = new QMessageBox(QMessageBox::Information, tr("Search for updates"),
                              noUpdateServiceText(), QMessageBox::Ok);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  update_ = box;
  box->show();
  return 0;
}

QString QvrnFramework::supportHtml(const QString& version) {
  // The version is escaped before it fills %1.
  return tr("<h3>Reporting a problem</h3>"
            "<p>Please report problems to the Gamutry issue tracker of your distribution "
            "or to the team that gave you this build.</p>"
            "<p>Tell us the Gamutry version (%1), what you did and what you expected, "
            "and attach the profile when you may share it. When a profile is refused or "
            "cannot be read, Gamutry writes the reason to the standard error stream: start "
            "it from a terminal with <tt>gamutry -i profile.icc</tt> and include that "
            "output.</p>")
      .arg(version.toHtmlEscaped());
}

int QvrnFramework::showSupport(const char* version) {
  if (raise(support_)) return 0;
  QDialog* dialog = makePanel(tr("%1 Support").arg(productName()));
  support_ = dialog;
  auto* layout = new QVBoxLayout(dialog);
  auto* text = new QLabel(dialog);
  text->setObjectName(QStringLiteral("supportText"));
  text->setWordWrap(true);
  text->setTextFormat(Qt::RichText);
  // Makes the text selectable and its links usable.
  text->setTextInteractionFlags(Qt::TextBrowserInteraction);
  text->setText(supportHtml(QString::fromLatin1(version ? version : "")));
  text->setMinimumWidth(380);
  layout->addWidget(text);
  addCloseButton(dialog, layout);
  dialog->show();
  return 0;
}

const char* QvrnFramework::findStyleElement(const char* name) const {
  // A null name returns null before strcmp could read through it.
  if (!name) return nullptr;
  struct Element {
    const char* name;
    const char* text;
  };
  // "updater" is "false": this build has no update service.
  static const Element elements[] = {
      {"vendor", "Quorvane"},
      {"product", "Gamutry"},
      {"updater", "false"},
  };
  // Linear search over the table; only an exact, case-sensitive match returns a text.
  for (const Element& e : elements)
    if (std::strcmp(e.name, name) == 0) return e.text;
  return nullptr;
}

// Each glue call creates the context on first use and returns the method's result unchanged.
int Qvrn_splashPanel() { return QvrnFramework::context()->splashPanel(); }

int Qvrn_aboutPanel(const char* version) { return QvrnFramework::context()->aboutPanel(version); }

int Qvrn_showHelp() { return QvrnFramework::context()->showHelp(); }

int Qvrn_searchUpdate() { return QvrnFramework::context()->searchUpdate(); }

int Qvrn_showSupport(const char* version) { return QvrnFramework::context()->showSupport(version); }

const char* Qvrn_findStyleElement(const char* name) {
  return QvrnFramework::context()->findStyleElement(name);
}
