/*
 * Builds and runs the Lookup tab: two input sides (device-value fields with sliders, and Lab
 * fields), a swatch, a gamut verdict, and two result tables filled from a ColourLookup. Every
 * edit, slider move, radio click or chart click sets fromDevice_ and calls lookUp. lookUp asks the
 * lookup for a LookupResult from the side entered; then fillFields writes the other side and
 * fillTables writes the swatch, verdict and tables. filling_ is raised while the code sets fields
 * itself, so their change signals do not start another lookup. profileChanged rebuilds the lookup;
 * without one, every result is empty.
 */
#include "LookupTab.h"

#include "Diagram.h"
#include "GamutView.h"
#include "LabToSrgb.h"
#include "ProfileSession.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int SLIDER_STEPS = 1000;  // 0.1 % a step
constexpr int SWATCH_W = 40, SWATCH_H = 16;
constexpr int BIG_SWATCH = 40;

QColor displayColor(const double* lab) {
  const SrgbColor c = labToSrgb8(lab[0], lab[1], lab[2]);
  return QColor(c.r, c.g, c.b);
}

// The border is drawn at w - 1 and h - 1 so its right and bottom lines fall inside the pixmap.
QPixmap swatch(const double* lab, int w, int h) {
  QPixmap pixmap(w, h);
  QPainter p(&pixmap);
  p.fillRect(0, 0, w, h, displayColor(lab));
  p.setPen(QColor(100, 100, 100));
  p.drawRect(0, 0, w - 1, h - 1);
  return pixmap;
}

// Non-finite values show as "-". For example, -0.001 with 2 decimals formats as "-0.00"; that
// parses as zero, so "0.00" is returned.
QString number(double v, int decimals) {
  if (!std::isfinite(v)) return QStringLiteral("-");
  const QString text = QString::number(v, 'f', decimals);
  // No "-0.00" for a value that rounds to zero.
  return text.toDouble() == 0 ? QString::number(0.0, 'f', decimals) : text;
}

QString values(const double* v, int n, int decimals) {
  QStringList parts;
  for (int i = 0; i < n; ++i) parts << number(v[i], decimals);
  return parts.join(QLatin1Char(' '));
}

// Builds a read-only table with no selection. Rows are sized to the swatch icons plus 6 pixels,
// columns fit their contents and the last column stretches.
QTableWidget* table(const char* name, const QStringList& headers, QWidget* parent) {
  auto* t = new QTableWidget(0, int(headers.size()), parent);
  t->setObjectName(QLatin1String(name));
  t->setHorizontalHeaderLabels(headers);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionMode(QAbstractItemView::NoSelection);
  t->setIconSize(QSize(SWATCH_W, SWATCH_H));
  t->verticalHeader()->hide();
  t->verticalHeader()->setDefaultSectionSize(SWATCH_H + 6);
  QHeaderView* header = t->horizontalHeader();
  for (int c = 0; c < t->columnCount(); ++c)
    header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  header->setStretchLastSection(true);
  // Short enough that the tab does not make the window taller than the others do.
  t->setMinimumHeight(50);
  return t;
}

}  // namespace

LookupTab::LookupTab(QTabWidget* tabs, const ProfileSession& session)
    : tabs_(tabs), session_(session) {
  // buildPage creates page_, so it has to run before the tab is added.
  buildPage();
  tabs_->addTab(page_, tr("Lookup"));
}

// The window destroys its widgets after its members.
LookupTab::~LookupTab() {
  // The connections use page_ as their context object, and their lambdas capture this, so they are
  // cut here to stop them from running on a destroyed tab.
  for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
}

void LookupTab::buildPage() {
  page_ = new QWidget;
  page_->setObjectName(QStringLiteral("tabLookup"));
  auto* v = new QVBoxLayout(page_);
  v->setContentsMargins(11, 11, 11, 11);
  v->setSpacing(6);

  auto* legend = new QLabel(
      tr("Enter device values or a Lab colour to see what it becomes through each rendering "
         "intent's tables, both ways. Clicking a point on a chart loads its colour here."),
      page_);
  legend->setObjectName(QStringLiteral("textLabelLegendLookup"));
  legend->setWordWrap(true);
  v->addWidget(legend);

  auto* inputs = new QHBoxLayout;
  auto* deviceBox = new QGroupBox(page_);
  auto* deviceGrid = new QGridLayout(deviceBox);
  deviceSide_ = new QRadioButton(tr("Device values (%)"), deviceBox);
  deviceSide_->setObjectName(QStringLiteral("radioLookupDevice"));
  deviceGrid->addWidget(deviceSide_, 0, 0, 1, 3);
  // Rows for all MAX_CHANNELS channels are built up front; showDevice hides those the device
  // lacks. With keyboard tracking off, valueChanged fires when an entry is committed, not on every
  // keystroke.
  for (int k = 0; k < DeviceKind::MAX_CHANNELS; ++k) {
    deviceNames_[k] = new QLabel(deviceBox);
    deviceFields_[k] = new QDoubleSpinBox(deviceBox);
    deviceFields_[k]->setObjectName(QStringLiteral("lookupDevice%1").arg(k + 1));
    deviceFields_[k]->setRange(0, 100);
    deviceFields_[k]->setDecimals(1);
    deviceFields_[k]->setKeyboardTracking(false);
    sliders_[k] = new QSlider(Qt::Horizontal, deviceBox);
    sliders_[k]->setObjectName(QStringLiteral("lookupSlider%1").arg(k + 1));
    sliders_[k]->setRange(0, SLIDER_STEPS);
    sliders_[k]->setMinimumWidth(80);
    deviceGrid->addWidget(deviceNames_[k], k + 1, 0);
    deviceGrid->addWidget(deviceFields_[k], k + 1, 1);
    deviceGrid->addWidget(sliders_[k], k + 1, 2);
    // k is captured by value, so each row's lambda reports its own channel.
    connections_.push_back(QObject::connect(deviceFields_[k], &QDoubleSpinBox::valueChanged, page_,
                                            [this, k](double) { deviceEdited(k); }));
    connections_.push_back(QObject::connect(sliders_[k], &QSlider::valueChanged, page_,
                                            [this, k](int) { sliderMoved(k); }));
  }
  deviceGrid->setColumnStretch(2, 1);
  inputs->addWidget(deviceBox, 3);

  auto* labBox = new QGroupBox(page_);
  auto* labGrid = new QGridLayout(labBox);
  labSide_ = new QRadioButton(tr("Lab (D50)"), labBox);
  labSide_->setObjectName(QStringLiteral("radioLookupLab"));
  labGrid->addWidget(labSide_, 0, 0, 1, 2);
  const char* const labNames[3] = {"L*", "a*", "b*"};
  for (int i = 0; i < 3; ++i) {
    labGrid->addWidget(new QLabel(QLatin1String(labNames[i]), labBox), i + 1, 0);
    labFields_[i] = new QDoubleSpinBox(labBox);
    labFields_[i]->setObjectName(QStringLiteral("lookupLab%1").arg(i + 1));
    // L* ranges from 0 to 100, and a* and b* from -128 to 127.
    labFields_[i]->setRange(i == 0 ? 0 : -128, i == 0 ? 100 : 127);
    labFields_[i]->setDecimals(2);
    labFields_[i]->setKeyboardTracking(false);
    labGrid->addWidget(labFields_[i], i + 1, 1);
    connections_.push_back(QObject::connect(labFields_[i], &QDoubleSpinBox::valueChanged, page_,
                                            [this](double) { labEdited(); }));
  }
  labGrid->setRowStretch(4, 1);
  inputs->addWidget(labBox, 1);

  auto* colourBox = new QVBoxLayout;
  swatch_ = new QLabel(page_);
  swatch_->setObjectName(QStringLiteral("lookupSwatch"));
  swatch_->setFixedSize(BIG_SWATCH * 2, BIG_SWATCH);
  swatch_->setToolTip(tr("The colour looked up, as sRGB (clipped)"));
  colourBox->addWidget(swatch_);
  gamut_ = new QLabel(page_);
  gamut_->setObjectName(QStringLiteral("lookupGamut"));
  gamut_->setWordWrap(true);
  gamut_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  colourBox->addWidget(gamut_);
  colourBox->addStretch(1);
  inputs->addLayout(colourBox, 1);
  v->addLayout(inputs);

  // A radio click only switches the side and looks up again from the values already in that side's
  // fields.
  for (QRadioButton* side : {deviceSide_, labSide_})
    connections_.push_back(QObject::connect(side, &QRadioButton::clicked, page_, [this] {
      fromDevice_ = deviceSide_->isChecked();
      lookUp();
    }));

  origin_ = new QLabel(page_);
  origin_->setObjectName(QStringLiteral("lookupOrigin"));
  origin_->setWordWrap(true);
  v->addWidget(origin_);

  v->addWidget(new QLabel(tr("Device values through each proofing (A2B) table:"), page_));
  toLab_ =
      table("tableLookupToLab",
            {tr("Table"), tr("Intent"), tr("Colour"), tr("L* a* b*"), tr("\u0394E00 to relative")},
            page_);
  toLab_->horizontalHeaderItem(4)->setToolTip(
      tr("CIEDE2000 from the relative colorimetric (A2B1) result"));
  v->addWidget(toLab_, 1);
  v->addWidget(new QLabel(tr("Lab through each separation (B2A) table, and proofed back:"), page_));
  toDevice_ = table("tableLookupToDevice",
                    {tr("Table"), tr("Intent"), tr("Device (%)"), tr("Colour"),
                     tr("L* a* b* proofed"), tr("\u0394E00 round trip")},
                    page_);
  toDevice_->horizontalHeaderItem(5)->setToolTip(
      tr("CIEDE2000 from the Lab looked up to the separation proofed back through A2B1"));
  v->addWidget(toDevice_, 1);

  // A mid gray to start with.
  filling_ = true;
  labFields_[0]->setValue(50);
  filling_ = false;
  fromDevice_ = false;
  labSide_->setChecked(true);
  // There is no device yet, so every channel row shows as "Channel n".
  showDevice();
  lookUp();
}

void LookupTab::showDevice() {
  const DeviceKind* device = session_.device();
  const int n = device ? device->channels : DeviceKind::MAX_CHANNELS;
  for (int k = 0; k < DeviceKind::MAX_CHANNELS; ++k) {
    const bool shown = k < n;
    deviceNames_[k]->setVisible(shown);
    deviceFields_[k]->setVisible(shown);
    sliders_[k]->setVisible(shown);
    deviceNames_[k]->setText(
        device && shown ? QCoreApplication::translate("ProfileInfoForm", device->channelNames[k])
                        : tr("Channel %1").arg(k + 1));
  }
}

// The old lookup is dropped first, so a profile that cannot be used leaves no lookup from the
// previous one behind.
void LookupTab::profileChanged() {
  lookup_.reset();
  const DeviceKind* device = session_.device();
  if (session_.holdsProfile() && device)
    lookup_ = std::make_unique<ColourLookup>(session_.profile(), *device);
  showDevice();
  lookUp();
}

// Only as many fields as the lookup has channels are set, so percent must hold at least that many
// values. Without a lookup, no field changes, but the side still switches to device.
void LookupTab::setDevice(const double* percent, const QString& origin) {
  const int n = lookup_ ? lookup_->channels() : 0;
  filling_ = true;
  for (int k = 0; k < n; ++k) deviceFields_[k]->setValue(percent[k]);
  filling_ = false;
  fromDevice_ = true;
  origin_->setText(origin);
  lookUp();
}

void LookupTab::setLab(const double* lab, const QString& origin) {
  filling_ = true;
  for (int i = 0; i < 3; ++i) labFields_[i]->setValue(lab[i]);
  filling_ = false;
  fromDevice_ = false;
  origin_->setText(origin);
  lookUp();
}

// The slider is set while filling_ is raised, so sliderMoved returns early instead of writing back
// to the field; 37.3 % becomes step 373.
void LookupTab::deviceEdited(int channel) {
  if (filling_) return;
  filling_ = true;
  sliders_[channel]->setValue(int(std::lround(deviceFields_[channel]->value() * 10)));
  filling_ = false;
  fromDevice_ = true;
  origin_->clear();
  lookUp();
}

// Step 373 becomes 37.3 %, within the field's single decimal; filling_ stops deviceEdited from
// echoing it back.
void LookupTab::sliderMoved(int channel) {
  if (filling_) return;
  filling_ = true;
  deviceFields_[channel]->setValue(sliders_[channel]->value() / 10.0);
  filling_ = false;
  fromDevice_ = true;
  origin_->clear();
  lookUp();
}

void LookupTab::labEdited() {
  if (filling_) return;
  fromDevice_ = false;
  origin_->clear();
  lookUp();
}

// The result is reset first, so a missing or unready lookup gives zero channels and empty tables.
// Checking the radio keeps it in step when the side was chosen by code. The device array is
// zero-filled beyond the lookup's channels.
void LookupTab::lookUp() {
  result_ = LookupResult();
  (fromDevice_ ? deviceSide_ : labSide_)->setChecked(true);
  if (lookup_ && lookup_->ready()) {
    if (fromDevice_) {
      double percent[DeviceKind::MAX_CHANNELS] = {};
      for (int k = 0; k < lookup_->channels(); ++k) percent[k] = deviceFields_[k]->value();
      lookup_->fromDevice(percent, &result_);
    } else {
      const double lab[3] = {labFields_[0]->value(), labFields_[1]->value(),
                             labFields_[2]->value()};
      lookup_->fromLab(lab, &result_);
    }
  }
  fillFields();
  fillTables();
}

// The side not entered shows its counterpart.
void LookupTab::fillFields() {
  filling_ = true;
  // Sliders follow their fields on both sides. Non-finite results leave a field unchanged, and the
  // Lab fields are written only when the result has channels.
  for (int k = 0; k < result_.channels; ++k) {
    if (!fromDevice_ && std::isfinite(result_.device[k]))
      deviceFields_[k]->setValue(result_.device[k]);
    sliders_[k]->setValue(int(std::lround(deviceFields_[k]->value() * 10)));
  }
  if (fromDevice_ && result_.channels > 0)
    for (int i = 0; i < 3; ++i)
      if (std::isfinite(result_.lab[i])) labFields_[i]->setValue(result_.lab[i]);
  filling_ = false;
}

// The verdict follows result_.gamutBy. With GamutBy::None, zero channels reads "No profile" even
// when a lookup exists but is not ready.
void LookupTab::fillTables() {
  const bool any = result_.channels > 0;
  swatch_->setPixmap(any ? swatch(result_.lab, BIG_SWATCH * 2, BIG_SWATCH) : QPixmap());
  QString verdict;
  const QString limit = QString::number(ColourLookup::ROUND_TRIP_LIMIT, 'f', 1);
  const QString trip = number(result_.roundTripDE, 2);
  switch (result_.gamutBy) {
    case LookupResult::GamutBy::GamtTag:
      verdict = (result_.gamut == LookupResult::Gamut::In ? tr("In gamut") : tr("Out of gamut")) +
                tr(" (by the profile's gamut table, gamt)");
      break;
    case LookupResult::GamutBy::RoundTrip:
      verdict = result_.gamut == LookupResult::Gamut::In
                    ? tr("In gamut (round trip \u0394E00 %1 \u2264 %2; no gamt table)")
                    : tr("Out of gamut (round trip \u0394E00 %1 > %2; no gamt table)");
      verdict = verdict.arg(trip, limit);
      break;
    case LookupResult::GamutBy::None:
      verdict = any ? tr("Gamut unknown: no separation table") : tr("No profile");
      break;
  }
  gamut_->setText(verdict);

  // r.intent indexes these three names; absolute colorimetric rows are labelled on their own.
  const char* const intents[3] = {"Perceptual", "Relative colorimetric", "Saturation"};
  auto intentText = [&](const LookupRow& r) {
    return r.absolute ? tr("Absolute colorimetric")
                      : QCoreApplication::translate("ProfileInfoForm", intents[r.intent]);
  };
  // The lambda returns the item so that the Colour columns can add an icon to it.
  auto set = [](QTableWidget* t, int row, int column, const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    t->setItem(row, column, item);
    return item;
  };
  // The contents are cleared and the row count is set from the result, so rows from the previous
  // lookup never remain.
  toLab_->clearContents();
  toLab_->setRowCount(int(result_.toLab.size()));
  for (int row = 0; row < toLab_->rowCount(); ++row) {
    const LookupRow& r = result_.toLab[size_t(row)];
    set(toLab_, row, 0, QString::fromStdString(r.table));
    set(toLab_, row, 1, intentText(r));
    set(toLab_, row, 2, QString())->setIcon(QIcon(swatch(r.lab, SWATCH_W, SWATCH_H)));
    set(toLab_, row, 3, values(r.lab, 3, 2));
    set(toLab_, row, 4, number(r.dE, 2));
  }
  toDevice_->clearContents();
  toDevice_->setRowCount(int(result_.toDevice.size()));
  for (int row = 0; row < toDevice_->rowCount(); ++row) {
    const LookupRow& r = result_.toDevice[size_t(row)];
    set(toDevice_, row, 0, QString::fromStdString(r.table));
    set(toDevice_, row, 1, intentText(r));
    set(toDevice_, row, 2, values(r.device, result_.channels, 1));
    set(toDevice_, row, 3, QString())->setIcon(QIcon(swatch(r.lab, SWATCH_W, SWATCH_H)));
    set(toDevice_, row, 4, values(r.lab, 3, 2));
    set(toDevice_, row, 5, number(r.dE, 2));
  }
}

// The lambda holds copies of points, name and hue. hue is called at click time, so the current hue
// is used; without a hue function it is 0.
void LookupTab::watchChart(Diagram* chart, ChartPoints points, const QString& name,
                           std::function<double()> hue) {
  connections_.push_back(
      QObject::connect(chart, &Diagram::pointClicked, page_,
                       [this, chart, points, name, hue](unsigned list, unsigned index) {
                         chartClicked(*chart, points, name, hue ? hue() : 0.0, list, index);
                       }));
}

// A click on the gamut solid loads its Lab colour and names the chart in the origin text.
void LookupTab::watchGamut(GamutView* view, const QString& name) {
  connections_.push_back(QObject::connect(
      view, &GamutView::pointClicked, page_, [this, name](double L, double a, double b) {
        const double lab[3] = {L, a, b};
        setLab(lab, tr("From the %1 chart: L* %2, a* %3, b* %4")
                        .arg(name, number(L, 1), number(a, 1), number(b, 1)));
      }));
}

// Clicks outside the chart's lists or points, or on non-finite points, are ignored.
void LookupTab::chartClicked(const Diagram& chart, ChartPoints points, const QString& name,
                             double hue, unsigned list, unsigned index) {
  const DeviceKind* device = session_.device();
  if (!device || list >= chart.numLists() || index >= chart.points(list).size()) return;
  const DiagramPoint& p = chart.points(list)[index];
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  switch (points) {
    // The first four channels are set to no ink (0, or 100 for complement devices) and the clicked
    // channel gets x; for a complement device 100 - x is used, so x 30 gives 70.
    case ChartPoints::ToneValue: {
      if (int(list) >= device->channels) return;
      const double off = device->complementOfInk ? 100.0 : 0.0;
      double percent[DeviceKind::MAX_CHANNELS] = {off, off, off, off};
      percent[list] = device->complementOfInk ? 100.0 - p.x : p.x;
      setDevice(
          percent,
          tr("From the %1 chart: %2 at %3 %")
              .arg(name, QCoreApplication::translate("ProfileInfoForm", device->channelNames[list]),
                   number(p.x, 1)));
      break;
    }
    case ChartPoints::GrayRamp: {
      const double lab[3] = {p.x, 0, 0};
      setLab(lab, tr("From the %1 chart: neutral gray at L* %2").arg(name, number(p.x, 1)));
      break;
    }
    // x is chroma and y is L*. The hue is turned into a* = C cos h and b* = C sin h, so C 40 at
    // hue 90 gives about a* 0 and b* 40.
    case ChartPoints::HueSlice: {
      if (!std::isfinite(hue)) hue = 0;
      const double h = hue * 3.14159265358979323846 / 180.0;
      const double lab[3] = {p.y, p.x * std::cos(h), p.x * std::sin(h)};
      setLab(lab, tr("From the %1 chart: L* %2, C* %3 at hue %4")
                      .arg(name, number(p.y, 1), number(p.x, 1), number(hue, 1)));
      break;
    }
  }
}
