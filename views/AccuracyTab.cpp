/*
 * Adds an "Accuracy" page to the window's tab widget and fills it from computeAccuracy for the
 * session's profile: the figures for one intent, an error histogram, a gray balance chart and a
 * table of the worst samples. The computation is lazy. profileChanged only marks the results
 * stale, and they are computed when the page is the current one, which tabShown checks on each
 * page change. After that, picking an intent only redraws from the stored AccuracyAnalysis.
 * Clicking a row of the worst table passes that colour's hue to the showHue callback. The signal
 * connections are kept so the destructor can undo them.
 */
#include "AccuracyTab.h"

#include "AnalysisTab.h"
#include "Diagram.h"
#include "DiagramTip.h"
#include "LabToSrgb.h"
#include "ProfileSession.h"
#include "csICCLog.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Used for the swatch pixmap, the table's icon size and, with 6 pixels added, its row height.
constexpr int SWATCH_W = 56, SWATCH_H = 16;
// Bars: a light fill under a dark outline.
const QColor HISTOGRAM(30, 90, 170);
const QColor HISTOGRAM_FILL(160, 190, 225);
// Vertical strokes per bar of the fill: dense enough to read as solid at
// any chart width a window gives it.
constexpr int FILL_STROKES = 24;
// Tick intervals of the y axes, few enough for a short chart.
constexpr int Y_TICKS = 5;
const QColor GRAY_BALANCE(60, 60, 60);
const QColor CHART_BACKGROUND(255, 255, 255);

// The worst table's column order; COLUMNS is the column count.
enum Column { DE, SWATCH, DEVICE, LAB, DEVICE_BACK, LAB_BACK, COLUMNS };

// A non-finite ΔE is shown as "-" instead of "nan" or "inf".
QString deText(double v) {
  return std::isfinite(v) ? QString::number(v, 'f', 2) : QStringLiteral("-");
}

QString valuesText(const double* v, int n, int decimals) {
  QStringList parts;
  for (int i = 0; i < n; ++i) parts << QString::number(v[i], 'f', decimals);
  return parts.join(QLatin1Char(' '));
}

QColor displayColor(const double* lab) {
  const SrgbColor c = labToSrgb8(lab[0], lab[1], lab[2]);
  return QColor(c.r, c.g, c.b);
}

// The colour on the left, the colour after the round trip on the right.
QPixmap swatch(const double* lab, const double* labBack) {
  // The left half is SWATCH_W / 2 wide and the right half gets the rest, so an odd width puts the
  // extra pixel on the right; with 56 both halves are 28 pixels.
  QPixmap pixmap(SWATCH_W, SWATCH_H);
  QPainter p(&pixmap);
  p.fillRect(0, 0, SWATCH_W / 2, SWATCH_H, displayColor(lab));
  p.fillRect(SWATCH_W / 2, 0, SWATCH_W - SWATCH_W / 2, SWATCH_H, displayColor(labBack));
  p.setPen(QColor(100, 100, 100));
  // The outline is drawn one pixel in from each edge so it stays inside the pixmap.
  p.drawRect(0, 0, SWATCH_W - 1, SWATCH_H - 1);
  return pixmap;
}

QLabel* caption(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

// Every figure starts as "-", and the object name lets the label be found by name.
QLabel* value(const char* name, QWidget* parent) {
  auto* label = new QLabel(QStringLiteral("-"), parent);
  label->setObjectName(QLatin1String(name));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

AccuracyTab::AccuracyTab(QTabWidget* tabs, const ProfileSession& session,
                         std::function<void(double)> showHue)
    : tabs_(tabs), session_(session), showHue_(std::move(showHue)) {
  buildPage();
  // After "Gamut" when the window has that tab, else after "Gamut mapping".
  int after = -1;
  // The last tab that is "Gamut" by object name or title wins; failing that, "tabMapping"; failing
  // both, the page is added at the end.
  for (int i = 0; i < tabs_->count(); ++i)
    if (tabs_->widget(i)->objectName() == QLatin1String("tabGamut") ||
        tabs_->tabText(i) == tr("Gamut"))
      after = i;
  if (after < 0)
    for (int i = 0; i < tabs_->count(); ++i)
      if (tabs_->widget(i)->objectName() == QLatin1String("tabMapping")) after = i;
  tabs_->insertTab(after < 0 ? tabs_->count() : after + 1, page_, tr("Accuracy"));

  // The lambdas capture this, and the handles are kept so the destructor can cut them before the
  // object goes.
  connections_ = {
      QObject::connect(tabs_, &QTabWidget::currentChanged, page_, [this](int) { tabShown(); }),
      QObject::connect(intent_, &QComboBox::activated, page_, [this](int) { intentChanged(); }),
      QObject::connect(worst_, &QTableWidget::cellClicked, page_,
                       [this](int row, int) { showWorst(row); })};
}

// The window destroys its widgets after its members: the tab widget may still
// report a change of page while it takes its pages down.
AccuracyTab::~AccuracyTab() {
  for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
}

void AccuracyTab::buildPage() {
  page_ = new QWidget;
  page_->setObjectName(QStringLiteral("tabAccuracy"));
  auto* v = new QVBoxLayout(page_);
  v->setObjectName(QStringLiteral("vboxLayoutAccuracy"));
  v->setContentsMargins(11, 11, 11, 11);
  v->setSpacing(6);

  auto* legend = new QLabel(
      tr("This tab shows how closely colours the device can print come back when they are "
         "separated in the selected rendering intent and proofed again (CIEDE2000)"),
      page_);
  legend->setObjectName(QStringLiteral("textLabelLegendAccuracy"));
  legend->setWordWrap(true);
  v->addWidget(legend);

  auto* row1 = new QHBoxLayout;
  row1->addWidget(caption(tr("Intent:"), page_));
  intent_ = new QComboBox(page_);
  intent_->setObjectName(QStringLiteral("comboBoxAccuracyIntent"));
  intent_->addItems({tr("Perceptual"), tr("Relative colorimetric"), tr("Saturation")});
  // Relative colorimetric is the default, the same intent fillIntentBox falls back to first.
  intent_->setCurrentIndex(1);
  intent_->setToolTip(tr("Intents whose separation table the profile does not hold are greyed"));
  row1->addWidget(intent_);
  row1->addSpacing(12);
  row1->addWidget(caption(tr("Samples:"), page_));
  samples_ = value("textLabelAccuracySamples", page_);
  row1->addWidget(samples_);
  row1->addSpacing(12);
  inkCaption_ = caption(tr("Total ink limit:"), page_);
  inkCaption_->setToolTip(
      tr("Device values with more total ink than the table's limit are not sampled"));
  row1->addWidget(inkCaption_);
  ink_ = value("textLabelAccuracyInk", page_);
  row1->addWidget(ink_);
  row1->addStretch(1);
  v->addLayout(row1);

  auto* row2 = new QHBoxLayout;
  // Name, caption and destination pointer for each figure, so the four labels are built by the one
  // loop below.
  const struct {
    const char* name;
    QString text;
    QLabel** label;
  } figures[] = {{"textLabelAccuracyMean", tr("Mean \u0394E00:"), &mean_},
                 {"textLabelAccuracyMedian", tr("Median:"), &median_},
                 {"textLabelAccuracyP95", tr("95th percentile:"), &p95_},
                 {"textLabelAccuracyMax", tr("Maximum:"), &max_}};
  // Each figure gets at least the width of "00.00", so the row does not shift as values change
  // length.
  for (const auto& f : figures) {
    row2->addWidget(caption(f.text, page_));
    *f.label = value(f.name, page_);
    (*f.label)->setMinimumWidth(
        (*f.label)->fontMetrics().horizontalAdvance(QStringLiteral("00.00")));
    row2->addWidget(*f.label);
    row2->addSpacing(12);
  }
  row2->addStretch(1);
  v->addLayout(row2);

  auto* charts = new QHBoxLayout;
  auto chartColumn = [&](const QString& title, const char* name, Diagram** chart) {
    auto* column = new QVBoxLayout;
    QLabel* heading = caption(title, page_);
    heading->setWordWrap(true);
    column->addWidget(heading);
    *chart = new Diagram(page_);
    (*chart)->setObjectName(QLatin1String(name));
    (*chart)->setMinimumSize(200, 120);
    column->addWidget(*chart, 1);
    charts->addLayout(column, 1);
  };
  chartColumn(tr("Errors: share of the samples (%) by \u0394E00"), "diagramAccuracyHistogram",
              &histogram_);
  chartColumn(tr("Gray balance: C*ab of the gray ramp by L*"), "diagramAccuracyGray",
              &grayBalance_);
  v->addLayout(charts, 1);

  auto* worstCaption = new QLabel(
      tr("The worst colours (click one to see its hue on the Gamut mapping tab):"), page_);
  v->addWidget(worstCaption);
  worst_ = new QTableWidget(0, COLUMNS, page_);
  worst_->setObjectName(QStringLiteral("tableAccuracyWorst"));
  worst_->setHorizontalHeaderLabels({tr("\u0394E00"), tr("Colour"), tr("Device (%)"), tr("Lab"),
                                     tr("Device after (%)"), tr("Lab after")});
  worst_->horizontalHeaderItem(SWATCH)->setToolTip(
      tr("Left: the colour; right: the colour after the round trip (sRGB, clipped)"));
  worst_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  worst_->setSelectionBehavior(QAbstractItemView::SelectRows);
  worst_->setSelectionMode(QAbstractItemView::SingleSelection);
  worst_->setIconSize(QSize(SWATCH_W, SWATCH_H));
  worst_->verticalHeader()->setDefaultSectionSize(SWATCH_H + 6);
  // The Lab columns share out the width; the others keep what they need.
  QHeaderView* header = worst_->horizontalHeader();
  // Only the two Lab columns stretch; the others take the width of their contents.
  for (int c = 0; c < COLUMNS; ++c)
    header->setSectionResizeMode(
        c, c == LAB || c == LAB_BACK ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
  worst_->setMinimumHeight(120);
  v->addWidget(worst_, 1);

  // The captions above the charts name their x axes: a caption at the end
  // of the axis would not fit beside the last tick label.
  histogram_->setNumLists(2);
  // The histogram has two lists, 0 the striped fill and 1 the outline; the gray balance chart
  // draws one.
  grayBalance_->setNumLists(1);
  for (Diagram* d : {histogram_, grayBalance_}) {
    d->background = CHART_BACKGROUND;
    d->setDataStyle(0, 1);
  }
  histogram_->setColor(0, HISTOGRAM_FILL);
  histogram_->setDataStyle(1, 1);
  histogram_->setColor(1, HISTOGRAM);
  histogram_->setLineWidth(1, 2);
  grayBalance_->setColor(0, GRAY_BALANCE);
  grayBalance_->setLineWidth(0, 2);
  // Placeholder axes until there is data: drawHistogram and drawGrayBalance replace the maximum
  // and step of each axis from the results.
  ChartFrame frame;
  frame.xMax = 1;
  frame.xStep = 1;
  frame.yMax = 100;
  frame.yStep = 20;
  frame.yLabel = tr("%");
  applyChartFrame(*histogram_, frame);
  frame = ChartFrame();
  frame.yMax = 1;
  frame.yStep = 1;
  frame.yLabel = tr("C*");
  applyChartFrame(*grayBalance_, frame);
  for (Diagram* d : {histogram_, grayBalance_}) d->emptyText = noProfileText();
  // Tips search by column, so hovering anywhere above a bar or ramp point finds it.
  for (Diagram* d : {histogram_, grayBalance_}) d->tip()->setSearch(DiagramTip::Search::Column);
  histogram_->tip()->setReadout(
      [this](unsigned list, unsigned index) { return histogramReadout(list, index); });
  grayBalance_->tip()->setReadout(
      [this](unsigned list, unsigned index) { return grayBalanceReadout(list, index); });
}

QString AccuracyTab::histogramReadout(unsigned list, unsigned index) const {
  // A point's id is its bin; the NaN gap points carry -1, which the range check turns away. With
  // bin 3 and a width of 0.5 the text reads "1.50 to 2.00".
  const int bin = histogram_->points(list)[index].id;
  const AccuracyHistogram& h = shownHistogram_;
  if (bin < 0 || size_t(bin) >= h.percent.size()) return QString();
  return tr("\u0394E00 %1 to %2: %3 % of the samples")
      .arg(QString::number(bin * h.width, 'f', 2), QString::number((bin + 1) * h.width, 'f', 2),
           QString::number(h.percent[size_t(bin)], 'f', 1));
}

QString AccuracyTab::grayBalanceReadout(unsigned list, unsigned index) const {
  const DiagramPoint& p = grayBalance_->points(list)[index];
  return tr("L* %1: C*ab %2").arg(QString::number(p.x, 'f', 1), QString::number(p.y, 'f', 2));
}

// The results are marked stale, and they are computed now only if the page is showing; otherwise
// the next switch to it does the work.
void AccuracyTab::profileChanged() {
  stale_ = true;
  tabShown();
}

void AccuracyTab::tabShown() {
  if (stale_ && tabs_->currentWidget() == page_) compute();
}

// Clears stale first and resets the analysis, so without a device the page shows empty results
// rather than the last profile's.
void AccuracyTab::compute() {
  stale_ = false;
  analysis_ = AccuracyAnalysis();
  const DeviceKind* device = session_.device();
  if (device) {
    ++computations_;
    computeAccuracy(session_.profile(), *device, &analysis_);
    // A table the converter refused: noted as the other tabs note theirs.
    for (int intent : analysis_.refused) qDebug("prepare() failed, accuracy intent %d", intent);
    // The engine's log is dumped and cleared only when some table was refused.
    if (!analysis_.refused.empty()) {
      dumpLog();
      clearLog();
    }
  }
  fillIntentBox();
  display();
}

void AccuracyTab::fillIntentBox() {
  auto* model = qobject_cast<QStandardItemModel*>(intent_->model());
  // Items 0 to 2 are enabled only for intents with results; the model cast is checked because the
  // box's model might not be a QStandardItemModel.
  for (int i = 0; i < 3; ++i)
    if (model && model->item(i)) model->item(i)->setEnabled(analysis_.forIntent(i) != nullptr);
  // The current intent stays when it has results, or when no intent has any.
  if (analysis_.forIntent(intent_->currentIndex()) || analysis_.intents.empty()) return;
  // The chosen intent has no table here: relative colorimetric, else the first one held.
  intent_->setCurrentIndex(analysis_.forIntent(1) ? 1 : analysis_.intents.front().intent);
}

void AccuracyTab::intentChanged() {
  // While stale, the stored results belong to an older profile; compute() displays fresh ones when
  // the page is shown.
  if (!stale_) display();
}

// Null when the selected intent has no results, which every drawing step treats as "draw nothing".
const IntentAccuracy* AccuracyTab::shown() const {
  return analysis_.forIntent(intent_->currentIndex());
}

void AccuracyTab::clearFigures() {
  for (QLabel* l : {samples_, ink_, mean_, median_, p95_, max_}) l->setText(QStringLiteral("-"));
}

void AccuracyTab::display() {
  const IntentAccuracy* r = shown();
  clearFigures();
  // The chart text is the no-profile message without a profile, empty for a profile that
  // separates, and the no-separation message for a profile that can only proof.
  const DeviceKind* device = session_.device();
  // No profile, a proofing-only one (nothing to separate), or figures.
  const QString empty = !device                    ? noProfileText()
                        : session_.hasSeparation() ? QString()
                                                   : noSeparationText(tr("round trip"));
  for (Diagram* d : {histogram_, grayBalance_}) d->emptyText = empty;
  // The box stays enabled with no profile at all and is disabled only for a profile without
  // separation.
  intent_->setEnabled(!device || session_.hasSeparation());
  // The ink limit is shown only for devices with black; when hasInkLimit is false its value keeps
  // the "-" set by clearFigures.
  const bool black = device && device->hasBlack;
  inkCaption_->setVisible(black);
  ink_->setVisible(black);
  if (r) {
    samples_->setText(QString::number(qulonglong(r->samples)));
    if (r->hasInkLimit) ink_->setText(QString::number(r->inkLimit, 'f', 1) + QStringLiteral("% "));
    mean_->setText(deText(r->mean));
    median_->setText(deText(r->median));
    p95_->setText(deText(r->p95));
    max_->setText(deText(r->max));
  }
  drawHistogram(r);
  drawGrayBalance(r);
  fillWorstTable(r);
}

void AccuracyTab::drawHistogram(const IntentAccuracy* r) {
  Diagram* d = histogram_;
  d->clearLists();
  // Reset before anything is drawn, so with no results the readout finds no bins.
  shownHistogram_ = AccuracyHistogram();
  if (r) {
    shownHistogram_ = accuracyHistogram(r->errors);
    const AccuracyHistogram& h = shownHistogram_;
    double highest = 0;
    for (double p : h.percent) highest = std::max(highest, p);
    // The fill: each bar as strokes up and down across its width.
    const double stroke = h.width / FILL_STROKES;
    // Each non-empty bar becomes FILL_STROKES + 1 vertical strokes across its width, from its left
    // edge to its right edge. Even k goes from 0 up to the share and odd k from the share back
    // down, so the strokes join along the top and bottom into one zigzag; with a width of 0.5 a
    // stroke is 0.5 / 24 wide. A NaN point with id -1 then breaks the line before the next bar.
    for (size_t i = 0; i < h.percent.size(); ++i) {
      if (h.percent[i] <= 0) continue;
      const double left = double(i) * h.width;
      for (int k = 0; k <= FILL_STROKES; ++k) {
        const double x = left + k * stroke;
        d->appendPoint(0, x, k % 2 ? h.percent[i] : 0, int(i));
        d->appendPoint(0, x, k % 2 ? 0 : h.percent[i], int(i));
      }
      // A gap in the polyline before the next bar.
      d->appendPoint(0, std::nan(""), std::nan(""), -1);
    }
    // The outline of the bars.
    const int last = int(h.percent.size()) - 1;
    // The outline starts at the origin, runs across the top of each bar in turn and drops back to
    // zero after the last, all as one line.
    d->appendPoint(1, 0, 0, 0);
    for (size_t i = 0; i < h.percent.size(); ++i) {
      d->appendPoint(1, double(i) * h.width, h.percent[i], int(i));
      d->appendPoint(1, double(i + 1) * h.width, h.percent[i], int(i));
    }
    d->appendPoint(1, double(h.percent.size()) * h.width, 0, last);
    d->xMax = h.axis.max;
    d->xStep = h.axis.step;
    // Shares summed in floating point may pass 100 by a rounding error,
    // which would add a tick above the full share.
    const AccuracyAxis y = accuracyAxis(std::min(highest, 100.0), Y_TICKS);
    // The y axis is capped at 100 % before its ticks are chosen; the x axis comes from the
    // histogram's own axis.
    d->yMax = y.max;
    d->yStep = y.step;
  }
  d->repaint();
}

void AccuracyTab::drawGrayBalance(const IntentAccuracy* r) {
  Diagram* d = grayBalance_;
  d->clearLists();
  if (r) {
    double highest = 0;
    // Every ramp point is added as it stands, but only finite chroma values count towards the axis
    // maximum.
    for (size_t f = 0; f < r->grayChroma.size(); ++f) {
      d->appendPoint(0, r->grayLightness[f], r->grayChroma[f], 0);
      if (std::isfinite(r->grayChroma[f])) highest = std::max(highest, r->grayChroma[f]);
    }
    const AccuracyAxis y = accuracyAxis(highest, Y_TICKS);
    d->yMax = y.max;
    d->yStep = y.step;
  }
  d->repaint();
}

void AccuracyTab::fillWorstTable(const IntentAccuracy* r) {
  worst_->clearContents();
  const int rows = r ? int(r->worst.size()) : 0;
  worst_->setRowCount(rows);
  const int n = analysis_.numChannels;
  // Rows come from the selected intent's worst samples; the number of device values per row comes
  // from the analysis's channel count.
  for (int row = 0; row < rows; ++row) {
    const AccuracySample& s = r->worst[size_t(row)];
    // Each cell gets the same tooltip with the sample's hue, so clicking any cell of the row leads
    // to showWorst.
    auto set = [&](int column, const QString& text) {
      auto* item = new QTableWidgetItem(text);
      item->setTextAlignment(Qt::AlignCenter);
      item->setToolTip(tr("Click to show hue %1 on the Gamut mapping tab")
                           .arg(QString::number(hueOf(s.lab), 'f', 1)));
      worst_->setItem(row, column, item);
      return item;
    };
    set(DE, deText(s.dE));
    set(SWATCH, QString())->setIcon(QIcon(swatch(s.lab, s.labBack)));
    set(DEVICE, valuesText(s.device, n, 0));
    set(LAB, valuesText(s.lab, 3, 1));
    set(DEVICE_BACK, valuesText(s.deviceBack, n, 0));
    set(LAB_BACK, valuesText(s.labBack, 3, 1));
  }
}

void AccuracyTab::showWorst(int row) {
  const IntentAccuracy* r = shown();
  // Nothing happens for a row out of range, when no intent has results or when no callback was
  // given.
  if (!r || row < 0 || size_t(row) >= r->worst.size() || !showHue_) return;
  showHue_(hueOf(r->worst[size_t(row)].lab));
}

double AccuracyTab::hueOf(const double* lab) {
  // Hue from atan2(b*, a*) in degrees, raised into 0..360 and rounded to 0.1: a* = 0, b* = -1
  // gives -90, stored as 270.0; 359.96 rounds to 360.0 and is returned as 0.0.
  double h = std::atan2(lab[2], lab[1]) * 180.0 / 3.14159265358979323846;
  if (h < 0) h += 360.0;
  h = std::round(h * 10.0) / 10.0;
  return h >= 360.0 ? 0.0 : h;
}
