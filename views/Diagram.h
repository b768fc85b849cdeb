// Diagram: the x/y chart widget of the analysis tabs.
//
// Holds up to 100 lists of points and draws them as polylines and/or circle
// markers inside a framed plot area with grid, ticks, tick labels, axis
// captions and, when axisOffset is non-zero, a drop shadow and arrowed axes.
// Owners fill the lists, set the public range/axis fields and call repaint();
// all derived geometry (effective range, scales) is recomputed in paintEvent.
//
// Margins grow from their minimum (30, 20, 20, 20) to fit the tick labels
// and captions of the paint, so that no label ever overlaps a caption; the
// boxes of the last paint are in axisLayout(). While emptyText is set the
// widget shows that text instead of the chart. Moving the mouse over the
// chart shows the readout of the nearest point through the tip.
//
// Data may come from damaged profiles: non-finite coordinates are ignored by
// auto-ranging and leave a gap in a polyline; huge ones are clipped in double
// precision before they reach the painter.
#ifndef GAMUTRY_VIEWS_DIAGRAM_H
#define GAMUTRY_VIEWS_DIAGRAM_H

#include <QColor>
#include <QFrame>
#include <QPoint>
#include <QString>

#include <array>
#include <memory>
#include <vector>

#include <Qt>

class QPainter;
class DiagramTip;

struct DiagramPoint {
  double x = 0.0;
  double y = 0.0;
  int id = 0;  // caller's tag, handed back when the point is picked
};

// One list slot of a Diagram with its drawing attributes.
struct DiagramList {
  std::vector<DiagramPoint> points;
  bool shown = true;           // hidden lists still scale and can be picked
  QColor color{0, 0, 0, 255};  // pen of lines and markers
  int lineWidth = 1;           // polyline pen width, pixels
  int pointSize = 1;           // circle marker diameter, pixels
  int dataStyle = 1;           // bit 1: polyline, bit 2: circles
  QColor casing;               // drawn under the polyline, 2 pixels wider; invalid: none
};

// One line of a chart's legend: a sample of the line and its text.
struct DiagramLegendEntry {
  DiagramLegendEntry() = default;
  DiagramLegendEntry(const QColor& lineColor, const QString& label, int width = 2,
                     const QColor& casingColor = QColor())
      : color(lineColor), text(label), lineWidth(width), casing(casingColor) {}

  QColor color;
  QString text;
  int lineWidth = 2;
  QColor casing;  // as DiagramList::casing
};

// Where the last paint put the plot and its labels, in widget pixels:
// tight boxes of the texts (their advance width and the font's height).
struct DiagramAxisLayout {
  QRect plot;  // the frame (L, T)-(R, B), inclusive
  std::vector<QRect> xTickLabels, yTickLabels;
  QRect xTitle, yTitle;  // null when there is no caption
  QRect legend;          // null when there is no legend
};

class Diagram : public QFrame {
  Q_OBJECT

 public:
  static constexpr unsigned MAX_LISTS = 100;

  explicit Diagram(QWidget* parent = nullptr);
  ~Diagram() override;

  // Lists 0..n-1 take part in drawing, scaling and picking; 1 <= n <= 100.
  // Any other count is a programming error and ends the process (status 1).
  void setNumLists(unsigned n);
  unsigned numLists() const { return numLists_; }

  // Per-list attributes. The index is checked against the 100 slots, not
  // numLists(); an index above 99 ends the process (status 1).
  void setShown(unsigned list, bool shown);
  void setDataStyle(unsigned list, int style);  // bit 1: polyline, bit 2: circles
  void setPointSize(unsigned list, int size);   // circle diameter in pixels
  void setLineWidth(unsigned list, int width);  // polyline pen width in pixels
  void setColor(unsigned list, const QColor& color);
  void setCasing(unsigned list, const QColor& color);  // invalid: none
  void appendPoint(unsigned list, double x, double y, int id);
  // Empties lists 0..numLists()-1; their other attributes stay.
  void clearLists();

  // Read access to one of the 100 slots (index above 99: process ends).
  const DiagramList& list(unsigned list) const;
  const std::vector<DiagramPoint>& points(unsigned list) const { return this->list(list).points; }

  // Space around the plot area of the last paint, in pixels.
  int marginLeft() const { return marginLeft_; }
  int marginRight() const { return marginRight_; }
  int marginTop() const { return marginTop_; }
  int marginBottom() const { return marginBottom_; }

  // Geometry of the last paint: effective range and pixels per data unit
  // (0 when the range is empty or not finite).
  double xLo() const { return xLo_; }
  double xHi() const { return xHi_; }
  double yLo() const { return yLo_; }
  double yHi() const { return yHi_; }
  double sx() const { return sx_; }
  double sy() const { return sy_; }

  // Data -> widget pixel with the geometry of the last paint. Results are
  // clamped to +-2^30 so that non-finite or huge data cannot overflow.
  int px(double x) const;
  int py(double y) const;
  // Widget pixel -> data. Offsets from the plot's top-left corner are taken
  // as unsigned 32-bit values, so positions left of or above the plot map
  // far beyond the range; a zero scale maps to the middle of the range.
  double dataX(int X) const;
  double dataY(int Y) const;

  // Nearest point to a widget position over all lists 0..numLists()-1,
  // shown or not: a hit needs a squared data distance <= 9 and a pixel
  // distance <= 10 on each axis. Ties go to the earliest list and point.
  bool findPoint(const QPoint& pos, unsigned* list, unsigned* index) const;

  DiagramTip* tip() const { return tip_.get(); }

  // The point the readout is about, marked with a ring; cleared by
  // clearLists() and when the mouse leaves.
  void setHighlight(bool on, unsigned list = 0, unsigned index = 0);

  const DiagramAxisLayout& axisLayout() const { return layout_; }

  // Requested range; auto sides are rewritten (with 5 % padding) by each paint.
  double xMin = 0.0, xMax = 0.0, yMin = 0.0, yMax = 0.0;
  bool autoXMin = true, autoXMax = true, autoYMin = true, autoYMax = true;
  // Seeds of the auto y range, so that e.g. 0 is always inside it.
  double yMinAnchor = 0.0, yMaxAnchor = 0.0;
  bool useYMinAnchor = false, useYMaxAnchor = false;
  // Ticks lie at origin + k * step; a step <= 0 turns that axis' ticks off.
  double xOrigin = 0.0, xStep = 10.0;
  double yOrigin = 0.0, yStep = 10.0;
  bool xGrid = true, yGrid = true;
  bool xTicks = true, yTicks = true;
  // Distance of the axes from the frame in pixels; non-zero also draws the
  // drop shadow and the arrowed axes.
  int axisOffset = 0;
  QString xLabel, yLabel;
  QColor background;  // plot-area fill; invalid means none

  // Shown instead of the chart while not empty (how to open a profile, why
  // a tab has nothing to draw): centred, wrapped, no frame or axes.
  QString emptyText;
  // When set, each paint chooses yStep from the y range: the smallest of 1,
  // 2, 5 x 10^k (at least 1, as labels carry no decimals) whose ticks lie
  // at least two and a half text heights apart; yOrigin stays.
  bool autoYStep = false;
  // One data unit spans as many pixels on x as on y: the plot area gives up
  // width or height (keeping its top left corner) to make it so.
  bool equalScales = false;
  // Drawn in a box in a top corner of the plot (left or right), over the
  // curves.
  std::vector<DiagramLegendEntry> legend;
  bool legendLeft = false;
  // Drawn behind each line sample, so that it looks as on the plot; invalid: none.
  QColor legendSampleFill;

 signals:
  void selectedAsTip(uint minlist, uint pmin, double yval);
  // A left-button press picked point `index` of list `list` (see findPoint).
  void pointClicked(unsigned list, unsigned index);

 protected:
  // Called after a mouse press picked a point.
  virtual void pointPicked(unsigned id);
  // Drawn after the background fill, before the grid; no clip.
  virtual void drawUnderlay(QPainter& painter, int w, int h);
  // Drawn after the curves, still clipped to the plot area.
  virtual void drawOverlay(QPainter& painter, int w, int h);

  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

  // The plot area (L, T)-(R, B), inclusive, of the current widget size.
  QRect plotRect() const;
  // Rectangle spanned by the effective range in pixels, inclusive corners.
  QRect rangeRect() const;
  // Draws the segment between two data points in pixels of the last paint.
  // Non-finite ends draw nothing; far ends are clipped in double precision
  // so the painter never sees coordinates it cannot rasterise.
  void drawDataSegment(QPainter& painter, double x0, double y0, double x1, double y1) const;

  // Ends the process after a misuse by program code: the message goes to
  // the debug output, the exit status is 1.
  [[noreturn]] static void fatalMisuse(const char* message);

 private:
  DiagramList& checkedList(unsigned list, const char* message);
  void autoRange();
  void computeScales(int w, int h);
  void layOut(const QFontMetrics& fm);
  void chooseYStep(int h, int textHeight);
  void drawEmptyText(QPainter& painter);
  void drawLegend(QPainter& painter);
  void drawHighlight(QPainter& painter) const;
  void drawAxes(QPainter& painter);
  void drawShadowAndArrows(QPainter& painter);
  void drawCurves(QPainter& painter) const;
  double pixelX(double x) const;
  double pixelY(double y) const;

  std::array<DiagramList, MAX_LISTS> lists_;
  unsigned numLists_ = 0;
  // The smallest margins; each paint widens them to fit its labels.
  static constexpr int MIN_MARGIN_LEFT = 30, MIN_MARGIN_RIGHT = 20, MIN_MARGIN_TOP = 20,
                       MIN_MARGIN_BOTTOM = 20;
  int marginLeft_ = MIN_MARGIN_LEFT;
  int marginRight_ = MIN_MARGIN_RIGHT;
  int marginTop_ = MIN_MARGIN_TOP;
  int marginBottom_ = MIN_MARGIN_BOTTOM;
  // Plot size of the last paint (smaller than the margins leave when
  // equalScales holds); negative for a widget smaller than its margins.
  int plotW_ = 0, plotH_ = 0;
  DiagramAxisLayout layout_;
  // Tick runs of the last layout.
  double xRunFirst_ = 0.0, yRunFirst_ = 0.0;
  int xRunCount_ = 0, yRunCount_ = 0;
  bool xRunOk_ = false, yRunOk_ = false;
  int xLabelStride_ = 1, yLabelStride_ = 1;  // every how many ticks a label goes
  bool highlight_ = false;
  unsigned highlightList_ = 0, highlightIndex_ = 0;
  double xLo_ = 0.0, xHi_ = 0.0, yLo_ = 0.0, yHi_ = 0.0;
  double sx_ = 0.0, sy_ = 0.0;
  std::unique_ptr<DiagramTip> tip_;
};

#endif
