// The window's charts as they leave the program: each chart's export
// (ChartExport: context menu, Ctrl+C, PNG, SVG, CSV) with the names of its
// curves, File, "Export chart…" for the current tab's chart, and the General
// tab copied as text.

#include "AccuracyTab.h"
#include "ChartExport.h"
#include "Diagram.h"
#include "GamutTab.h"
#include "ProfileInfoForm.h"
#include "TagsTab.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

namespace {

QString channelName(const DeviceKind* device, unsigned list) {
  if (!device || int(list) >= device->channels) return QString();
  return QCoreApplication::translate("ProfileInfoForm", device->channelNames[list]);
}

void addSurface(ChartData& d, const GamutSurface& s, const QString& name) {
  if (!s.valid) return;
  ChartSeries series{name, {}};
  series.points.reserve(s.mesh.vertices.size());
  for (const Point3& p : s.mesh.vertices) series.points.push_back({p[0], p[1], p[2]});
  d.series.push_back(std::move(series));
}

}  // namespace

void ProfileInfoForm::setUpChartExport() {
  const ProfileSession& s = session_;
  ChartExport::attach(
      ui.diagramTVI, QStringLiteral("tone-value-increase"), tr("Tone value increase"), [this, &s] {
        return ChartExport::diagramData(*ui.diagramTVI, tr("Tone value increase"),
                                        [&s](unsigned l) { return channelName(s.device(), l); });
      });
  ChartExport::attach(
      ui.diagramGray, QStringLiteral("gray-separation"), tr("Gray separation"), [this, &s] {
        return ChartExport::diagramData(*ui.diagramGray, tr("Gray separation"), [&s](unsigned l) {
          // List 3 of a device without black is the line a linear device follows.
          const DeviceKind* d = s.device();
          if (l == 3 && d && !d->hasBlack) return tr("Linear");
          return channelName(d, l);
        });
      });
  ChartExport::attach(ui.diagramMap, QStringLiteral("gamut-mapping"), tr("Gamut mapping"), [this] {
    const QString title = tr("Gamut mapping at hue %1").arg(ui.lineEditMapHue->text());
    return ChartExport::diagramData(*ui.diagramMap, title, [](unsigned l) {
      // Lists 0..10: lines of constant L*; 11 on: lines of constant C*.
      return l < 11 ? QStringLiteral("L* %1").arg(10 * l)
                    : QStringLiteral("C* %1").arg(10 * (l - 11));
    });
  });
  QWidget* accuracy = accuracyTab().page();
  if (auto* histogram = accuracy->findChild<Diagram*>(QStringLiteral("diagramAccuracyHistogram")))
    ChartExport::attach(
        histogram, QStringLiteral("accuracy-histogram"),
        tr("Accuracy: share of the samples by \u0394E00"), [this, histogram] {
          // List 0 is the bars' fill, list 1 their outline.
          return ChartExport::diagramData(
              *histogram, tr("Accuracy: share of the samples by \u0394E00"),
              [this](unsigned l) { return l == 1 ? tr("Samples (%)") : QString(); });
        });
  if (auto* gray = accuracy->findChild<Diagram*>(QStringLiteral("diagramAccuracyGray")))
    ChartExport::attach(
        gray, QStringLiteral("accuracy-gray-balance"), tr("Accuracy: gray balance"), [this, gray] {
          return ChartExport::diagramData(*gray, tr("Accuracy: gray balance"),
                                          [](unsigned) { return QStringLiteral("C*ab"); });
        });
  if (auto* view = gamutTab_->page()->findChild<QWidget*>(QStringLiteral("gamutView")))
    ChartExport::attach(view, QStringLiteral("gamut"), tr("Gamut"), [this] {
      // The surface's vertices, of this profile and of the one compared with.
      ChartData d{
          tr("Gamut"), {QStringLiteral("L*"), QStringLiteral("a*"), QStringLiteral("b*")}, {}};
      addSurface(d, gamutTab_->surface(), windowTitle());
      if (gamutTab_->comparing()) addSurface(d, gamutTab_->otherSurface(), tr("Compared with"));
      return d;
    });
  if (auto* curve = tagsTab_->page()->findChild<Diagram*>(QStringLiteral("diagramTagCurve")))
    ChartExport::attach(curve, QStringLiteral("tag-curve"), tr("Tag curves"), [this, curve] {
      const QStringList names = tagsTab_->chartCurveNames();
      return ChartExport::diagramData(*curve, tr("Tag curves"), [names](unsigned l) {
        if (l == 0) return QStringLiteral("Identity");
        return int(l) <= names.size() ? names[int(l) - 1] : QStringLiteral("Curve %1").arg(l);
      });
    });

  exportChartAction_ = new QAction(tr("&Export chart\u2026"), this);
  exportChartAction_->setObjectName(QStringLiteral("fileExportChartAction"));
  exportChartAction_->setIconText(tr("Export chart"));
  connect(exportChartAction_, &QAction::triggered, this, &ProfileInfoForm::exportChart);
  ui.File->insertAction(ui.fileCloseAction, exportChartAction_);
  ui.File->insertSeparator(ui.fileCloseAction);
  auto enable = [this] { exportChartAction_->setEnabled(currentChart() != nullptr); };
  connect(ui.tabWidget, &QTabWidget::currentChanged, this, enable);
  enable();

  // The General tab's facts as text: its context menu and Ctrl+C.
  auto* copy = new QAction(tr("Copy as text"), ui.tabGeneral);
  copy->setObjectName(QStringLiteral("generalCopyAction"));
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(copy, &QAction::triggered, this,
          [this] { QApplication::clipboard()->setText(generalText()); });
  ui.tabGeneral->addAction(copy);
  ui.tabGeneral->setContextMenuPolicy(Qt::ActionsContextMenu);
}

ChartExport* ProfileInfoForm::currentChart() const {
  QWidget* page = ui.tabWidget->currentWidget();
  const std::vector<ChartExport*> charts = ChartExport::under(page);
  if (charts.empty()) return nullptr;
  // The chart with the focus, else the tab's first one that is shown.
  for (ChartExport* c : charts)
    if (c->chart()->hasFocus()) return c;
  for (ChartExport* c : charts)
    if (c->chart()->isVisibleTo(page)) return c;
  return nullptr;
}

void ProfileInfoForm::exportChart() {
  if (ChartExport* chart = currentChart())
    chart->exportChart(QFileInfo(windowTitle()).completeBaseName());
}

// One line a row of the General tab: its caption, a tab, then what the row
// shows, blank-separated.
QString ProfileInfoForm::generalText() const {
  QStringList lines;
  const QGridLayout* grid = ui.gridLayout;
  for (int r = 0; r < grid->rowCount(); ++r) {
    QStringList cells;
    const QLabel* last = nullptr;  // a label spanning columns is met in each
    for (int c = 0; c < grid->columnCount(); ++c) {
      const QLayoutItem* item = grid->itemAtPosition(r, c);
      const auto* label = item ? qobject_cast<const QLabel*>(item->widget()) : nullptr;
      if (!label || label == last || label->isHidden()) continue;
      last = label;
      if (!label->text().isEmpty()) cells << label->text();
    }
    if (cells.isEmpty()) continue;
    const QString caption = cells.takeFirst();
    lines << (cells.isEmpty() ? caption
                              : caption + QLatin1Char('\t') + cells.join(QLatin1Char(' ')));
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
