/*
 * Lists every entry of a profile's tag directory, read again from the file's bytes, and shows the
 * selected entry in a detail pane below the list. profileLoaded keeps the file's bytes and marks
 * the list stale, and list() rebuilds only while this page is the current tab: either right away
 * or later, through tabShown on the tab widget's currentChanged. list() parses the bytes into
 * inventory_, fills the table and selects a row. select() then picks a detail page by the entry's
 * kind: plain text, a values table, a properties table beside a curve chart, or a hex dump, which
 * refused entries always get. The chart's state, chartSets_ and chartSpaces_, has one element per
 * item of the curveSets_ combo, and drawCurveSet reads it by the combo's index.
 */
#include "TagsTab.h"

#include "AnalysisTab.h"
#include "Diagram.h"
#include "ProfileSession.h"
#include "TagTexts.h"

#include "csICCProfile.h"
#include "csICCTag.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The order must match the header labels set in buildPage; COLUMNS is the column count.
enum Column { SIGNATURE, TYPE, OFFSET, SIZE, SHARED, CONTENTS, COLUMNS };
// Stack indices: they must follow the order in which buildPage adds the pages to stack_.
enum Page { PLACEHOLDER, TEXT, VALUES, CHART, BYTES };

const QColor REFUSED_TEXT(150, 30, 20);
const QColor IDENTITY_LINE(200, 200, 200);
const QColor CHART_BACKGROUND(255, 255, 255);

// Compares only the first strlen(prefix) characters of the signature's text, so "pre" matches any
// signature whose text begins with those three letters.
bool startsWith(icSig sig, const char* prefix) {
  return std::memcmp(SigText(sig).text, prefix, std::strlen(prefix)) == 0;
}

// The colour spaces of a lookup table's input and output channels, from the
// tag's signature (A2B: device to connection space; B2A, gamt, pre: from the
// connection space) or, for other signatures, the version 4 type.
std::pair<icSig, icSig> lutSpaces(const TagEntry& e, const csICCProfileHeader& h) {
  // For an 'A2B0' tag in an RGB profile with a Lab connection space this gives (RGB, Lab).
  if (startsWith(e.signature, "A2B") || startsWith(e.signature, "D2B"))
    return {h.colorSpace(), h.pcs()};
  if (startsWith(e.signature, "B2A") || startsWith(e.signature, "B2D"))
    return {h.pcs(), h.colorSpace()};
  // The output side is 0, so no space name is shown for it.
  if (startsWith(e.signature, "gamt")) return {h.pcs(), 0};
  if (startsWith(e.signature, "pre")) return {h.pcs(), h.pcs()};
  // The signature tells nothing here, so the direction of a version 4 table decides.
  if (e.lut.version4)
    return e.lut.aToB ? std::make_pair(h.colorSpace(), h.pcs())
                      : std::make_pair(h.pcs(), h.colorSpace());
  // Neither side is known; spaceName then adds nothing to the channel counts.
  return {0, 0};
}

// What drawCurveSet needs for one curve: its line colour and its legend label.
struct Channel {
  QColor color;
  QString name;
};

// Colour and name of channel `ch` of a colour space, as a printer reads them.
Channel channelOf(icSig space, unsigned ch) {
  // Entries with fewer than four channels leave the rest as default QColor, which is invalid; the
  // isValid test below skips them.
  static const struct {
    const char* space;
    Channel channels[4];
  } known[] = {
      {"CMYK",
       {{QColor(0, 150, 210), "C"},
        {QColor(210, 0, 120), "M"},
        {QColor(220, 170, 0), "Y"},
        {QColor(40, 40, 40), "K"}}},
      {"CMY ",
       {{QColor(0, 150, 210), "C"}, {QColor(210, 0, 120), "M"}, {QColor(220, 170, 0), "Y"}}},
      {"RGB ",
       {{QColor(210, 40, 40), "R"}, {QColor(40, 150, 40), "G"}, {QColor(40, 80, 210), "B"}}},
      {"Lab ",
       {{QColor(70, 70, 70), "L*"}, {QColor(200, 40, 110), "a*"}, {QColor(40, 110, 200), "b*"}}},
      {"XYZ ",
       {{QColor(200, 60, 60), "X"}, {QColor(60, 150, 60), "Y"}, {QColor(60, 60, 200), "Z"}}},
      {"GRAY", {{QColor(60, 60, 60), "Gray"}}},
  };
  // A known space answers only for the channels it lists; channel 3 of "RGB " falls through to the
  // palette.
  for (const auto& k : known) {
    if (readSig(reinterpret_cast<const uint8_t*>(k.space)) != space) continue;
    if (ch < 4 && k.channels[ch].color.isValid()) return k.channels[ch];
  }
  // Fallback for unknown spaces and extra channels: the palette repeats every ten channels, and
  // the name is the 1-based channel number, so channel 3 gives palette[3] and the name "4".
  static const QColor palette[] = {
      {31, 119, 180}, {255, 127, 14},  {44, 160, 44},   {214, 39, 40},  {148, 103, 189},
      {140, 86, 75},  {227, 119, 194}, {127, 127, 127}, {188, 189, 34}, {23, 190, 207}};
  return {palette[ch % 10], QString::number(ch + 1)};
}

// The curve tags of a display profile in the colour they stand for.
QColor curveTagColor(icSig sig) {
  // Any signature other than the three display curves is drawn in dark grey.
  if (sig == makeSig("rTRC")) return QColor(210, 40, 40);
  if (sig == makeSig("gTRC")) return QColor(40, 150, 40);
  if (sig == makeSig("bTRC")) return QColor(40, 80, 210);
  return QColor(40, 40, 40);
}

// Each line holds an 8-digit hex offset, 16 bytes as two hex digits (an extra space after the
// eighth) and the printable ASCII between bars, with '.' for other bytes. Only min(size, cap)
// bytes are dumped: 20 bytes make two lines at offsets 00000000 and 00000010, the second with 4
// bytes and 12 blank slots. Size 0 gives an empty string.
QString hexDump(const uint8_t* p, size_t size, size_t cap) {
  QString s;
  const size_t shown = std::min(size, cap);
  // About 80 characters per line of 16 bytes.
  s.reserve(int(shown / 16 + 1) * 80);
  for (size_t line = 0; line < shown; line += 16) {
    s += QStringLiteral("%1  ").arg(qulonglong(line), 8, 16, QLatin1Char('0'));
    QString ascii;
    for (size_t i = line; i < line + 16; ++i) {
      // The gap between the two halves of eight bytes.
      if (i == line + 8) s += QLatin1Char(' ');
      if (i < shown) {
        s += QStringLiteral("%1 ").arg(p[i], 2, 16, QLatin1Char('0'));
        ascii += (p[i] >= 0x20 && p[i] < 0x7F) ? QChar(p[i]) : QLatin1Char('.');
      } else {
        s += QStringLiteral("   ");
      }
    }
    s += QStringLiteral(" |") + ascii + QStringLiteral("|\n");
  }
  return s;
}

// A read-only cell with the given alignment; the table takes ownership on setItem.
QTableWidgetItem* item(const QString& text,
                       Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* it = new QTableWidgetItem(text);
  it->setTextAlignment(align);
  return it;
}

// Shared setup of every table: not editable, one whole row selected at a time, no row numbers, and
// rows as tall as the font plus 6 pixels.
QTableWidget* newTable(QWidget* parent, const char* name) {
  auto* t = new QTableWidget(parent);
  t->setObjectName(QLatin1String(name));
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setAlternatingRowColors(true);
  t->setWordWrap(false);
  t->verticalHeader()->setVisible(false);
  t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
  t->horizontalHeader()->setHighlightSections(false);
  t->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return t;
}

// A label for texts that may come from the file: never read as markup,
// selectable for copying.
QLabel* fileText(QWidget* parent, const char* name, bool wrap) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

QPlainTextEdit* newText(QWidget* parent, const char* name) {
  auto* t = new QPlainTextEdit(parent);
  t->setObjectName(QLatin1String(name));
  t->setReadOnly(true);
  return t;
}

// Up to three rows of three from the first nine values; a shorter vector shows only its full rows.
// With 12 values, the offsets (9..11) are shown in a row of their own by showLut.
QString matrixText(const std::vector<double>& m) {
  QStringList rows;
  for (size_t r = 0; r + 2 < m.size() && r < 9; r += 3)
    rows << QStringLiteral("%1  %2  %3")
                .arg(tagtexts::number(m[r]), tagtexts::number(m[r + 1]),
                     tagtexts::number(m[r + 2]));
  return rows.join(QLatin1Char('\n'));
}

// "input" and "output" are the tables of lut8 and lut16; any other set name, such as "A", becomes
// "A curves".
QString curveSetName(const std::string& name) {
  if (name == "input") return TagsTab::tr("Input tables");
  if (name == "output") return TagsTab::tr("Output tables");
  return TagsTab::tr("%1 curves").arg(QString::fromStdString(name));
}

// What a set's curves are, in one line: "4 x 256 entries", or the kinds.
QString curveKinds(const TagCurveSet& set) {
  QStringList kinds;
  for (const TagCurve& c : set.curves) kinds << tagtexts::curveSummary(c);
  kinds.removeDuplicates();
  if (kinds.size() == 1)
    return QStringLiteral("%1 \u00D7 %2").arg(set.curves.size()).arg(kinds.front());
  // removeDuplicates dropped the per-channel entries, so the list is built again with one summary
  // per curve.
  kinds.clear();
  for (const TagCurve& c : set.curves) kinds << tagtexts::curveSummary(c);
  return kinds.join(QStringLiteral("; "));
}

// The five parametric function types 0 to 4; any other type number gives an empty text.
QString formula(int function) {
  switch (function) {
    case 0:
      return QStringLiteral("Y = X^g");
    case 1:
      return QStringLiteral("Y = (aX + b)^g for X \u2265 \u2212b/a, else 0");
    case 2:
      return QStringLiteral("Y = (aX + b)^g + c for X \u2265 \u2212b/a, else c");
    case 3:
      return QStringLiteral("Y = (aX + b)^g for X \u2265 d, else cX");
    case 4:
      return QStringLiteral("Y = (aX + b)^g + e for X \u2265 d, else cX + f");
    default:
      return QString();
  }
}

}  // namespace

// The page is built first, since the insert and the connections need page_, table_ and curveSets_.
// It goes right after `after`, or at the end when `after` is not one of the tabs.
TagsTab::TagsTab(QTabWidget* tabs, QWidget* after, const ProfileSession& session)
    : tabs_(tabs), session_(session) {
  buildPage();
  const int at = tabs_->indexOf(after);
  tabs_->insertTab(at < 0 ? tabs_->count() : at + 1, page_, tr("Tags"));
  // Each connection has page_ as its context, so it ends with the page; activated fires only on a
  // choice by the user, and showLut draws the first set itself.
  connections_ = {
      QObject::connect(tabs_, &QTabWidget::currentChanged, page_, [this](int) { tabShown(); }),
      QObject::connect(table_, &QTableWidget::currentCellChanged, page_,
                       [this](int row, int, int, int) { select(row); }),
      QObject::connect(curveSets_, &QComboBox::activated, page_,
                       [this](int index) { drawCurveSet(index); })};
}

// The window destroys its widgets after its members: the tab widget may still
// report a change of page while it takes its pages down.
TagsTab::~TagsTab() {
  for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
}

// The widgets are children of page_, which has no parent until the constructor inserts it into the
// tab widget.
void TagsTab::buildPage() {
  page_ = new QWidget;
  page_->setObjectName(QStringLiteral("tabTags"));
  auto* v = new QVBoxLayout(page_);
  v->setContentsMargins(11, 11, 11, 11);
  v->setSpacing(6);

  summary_ = fileText(page_, "textLabelTagsSummary", true);
  summary_->setText(tr("No profile loaded"));
  v->addWidget(summary_);

  // The list above the detail pane, neither side collapsible, sharing the height 2 to 3.
  auto* splitter = new QSplitter(Qt::Vertical, page_);
  splitter->setObjectName(QStringLiteral("splitterTags"));
  splitter->setChildrenCollapsible(false);
  v->addWidget(splitter, 1);

  table_ = newTable(splitter, "tableWidgetTags");
  table_->setColumnCount(COLUMNS);
  table_->setHorizontalHeaderLabels(
      {tr("Tag"), tr("Type"), tr("Offset"), tr("Size"), tr("Shared with"), tr("Contents")});
  table_->horizontalHeaderItem(OFFSET)->setToolTip(tr("Bytes from the start of the file"));
  table_->horizontalHeaderItem(SHARED)->setToolTip(
      tr("Tags whose directory entries point at the same data, or at a byte-identical copy"));
  QHeaderView* header = table_->horizontalHeader();
  // Every column is as wide as its contents except Contents, which takes the remaining width.
  for (int c = 0; c < COLUMNS; ++c)
    header->setSectionResizeMode(
        c, c == CONTENTS ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
  table_->setMinimumHeight(100);

  auto* detail = new QWidget(splitter);
  detail->setObjectName(QStringLiteral("widgetTagDetail"));
  auto* d = new QVBoxLayout(detail);
  d->setContentsMargins(0, 4, 0, 0);
  d->setSpacing(4);
  title_ = fileText(detail, "textLabelTagTitle", false);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  d->addWidget(title_);
  note_ = fileText(detail, "textLabelTagNote", true);
  d->addWidget(note_);
  reason_ = fileText(detail, "textLabelTagReason", true);
  d->addWidget(reason_);
  // The reason text is drawn in REFUSED_TEXT through the label's WindowText palette role.
  QPalette refused = reason_->palette();
  refused.setColor(QPalette::WindowText, REFUSED_TEXT);
  reason_->setPalette(refused);

  // Pages are added in the order of the Page enum: placeholder, text, values, chart, bytes.
  stack_ = new QStackedWidget(detail);
  stack_->setObjectName(QStringLiteral("stackedWidgetTagDetail"));
  auto* placeholder = new QLabel(tr("Select a tag to see what it holds."), stack_);
  placeholder->setAlignment(Qt::AlignCenter);
  placeholder->setEnabled(false);
  stack_->addWidget(placeholder);
  text_ = newText(stack_, "plainTextEditTagText");
  stack_->addWidget(text_);
  values_ = newTable(stack_, "tableWidgetTagValues");
  // Unlike the other tables, values_ wraps long texts; showValues then resizes its rows to fit
  // them.
  values_->setWordWrap(true);
  stack_->addWidget(values_);
  stack_->addWidget(buildChartPage());
  bytes_ = newText(stack_, "plainTextEditTagBytes");
  // A fixed-width font keeps the hex columns and the ASCII bars lined up.
  bytes_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  bytes_->setLineWrapMode(QPlainTextEdit::NoWrap);
  stack_->addWidget(bytes_);
  d->addWidget(stack_, 1);

  splitter->addWidget(table_);
  splitter->addWidget(detail);
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 3);
  // Needs title_, note_, reason_ and stack_, so it runs only once all of them exist.
  clearDetail();
}

// Properties on the left (stretch 3); on the right (stretch 2) a column with the caption and set
// chooser, the chart and the legend.
QWidget* TagsTab::buildChartPage() {
  auto* page = new QWidget(stack_);
  page->setObjectName(QStringLiteral("widgetTagChart"));
  auto* h = new QHBoxLayout(page);
  h->setContentsMargins(0, 0, 0, 0);
  properties_ = newTable(page, "tableWidgetTagProperties");
  properties_->setColumnCount(2);
  properties_->setHorizontalHeaderLabels({tr("Property"), tr("Value")});
  properties_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  properties_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  // One line per value (the matrix has one per row); wrapping would size the
  // rows by the width the table had before it was laid out.
  properties_->setWordWrap(false);
  h->addWidget(properties_, 3);

  auto* column = new QVBoxLayout;
  auto* row = new QHBoxLayout;
  chartCaption_ = new QLabel(tr("Output by input (%)"), page);
  chartCaption_->setObjectName(QStringLiteral("textLabelTagChartCaption"));
  chartCaption_->setWordWrap(true);
  row->addWidget(chartCaption_, 1);
  curveSets_ = new QComboBox(page);
  curveSets_->setObjectName(QStringLiteral("comboBoxTagCurves"));
  curveSets_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  curveSets_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  row->addWidget(curveSets_);
  column->addLayout(row);
  chart_ = new Diagram(page);
  chart_->setObjectName(QStringLiteral("diagramTagCurve"));
  chart_->setMinimumSize(200, 150);
  chart_->background = CHART_BACKGROUND;
  ChartFrame frame;
  frame.xStep = 20;
  frame.yStep = 20;
  applyChartFrame(*chart_, frame);
  column->addWidget(chart_, 1);
  legend_ = new QLabel(page);
  legend_->setObjectName(QStringLiteral("textLabelTagLegend"));
  // Rich text, since drawCurveSet writes the legend as coloured HTML spans.
  legend_->setTextFormat(Qt::RichText);
  column->addWidget(legend_);
  h->addLayout(column, 2);
  return page;
}

// The whole file is kept only when it opens and is no larger than MAX_FILE_SIZE; otherwise file_
// stays empty and list() reads zero bytes.
void TagsTab::profileLoaded(const QString& path) {
  QFile file(path);
  file_.clear();
  if (file.open(QIODevice::ReadOnly) && file.size() <= csICCProfile::MAX_FILE_SIZE)
    file_ = file.readAll();
  stale_ = true;
  tabShown();
}

// Runs on every change of tab; only the first showing of this page after a load rebuilds the list.
void TagsTab::tabShown() {
  if (stale_ && tabs_->currentWidget() == page_) list();
}

void TagsTab::list() {
  stale_ = false;
  // The signature of the selected row is taken from the old inventory before read() replaces its
  // entries; it is 0 when nothing was selected.
  const icSig wasShown = selected_ >= 0 ? inventory_.entries()[size_t(selected_)].signature : 0;
  inventory_.read(reinterpret_cast<const uint8_t*>(file_.constData()), size_t(file_.size()));
  // The bytes are not kept once read; the next profileLoaded fills file_ again.
  file_.clear();
  // The old row index may not exist among the new entries.
  selected_ = -1;

  const std::vector<TagEntry>& entries = inventory_.entries();
  QString summary;
  if (!inventory_.readable()) {
    summary =
        tr("The file can no longer be read: %1").arg(QString::fromStdString(inventory_.failure()));
  } else {
    const auto refused =
        std::count_if(entries.begin(), entries.end(), [](const TagEntry& e) { return e.refused; });
    summary = inventory_.directoryCount() == 1
                  ? tr("1 tag in the directory")
                  : tr("%1 tags in the directory").arg(inventory_.directoryCount());
    if (refused == 1) summary += tr(", 1 refused by the engine");
    if (refused > 1) summary += tr(", %1 refused by the engine").arg(refused);
    // The directory can hold more entries than the inventory lists.
    if (inventory_.directoryCount() > entries.size())
      summary += tr("; the first %1 are listed").arg(entries.size());
    if (!inventory_.bytesCompared())
      summary += tr("; too much data to look for all byte-identical copies");
    // The file is read again for the list: say so if it changed meanwhile.
    const csICCProfile* held = session_.profile();
    // The listed entries are compared by position with the session's profile: each needs the same
    // signature and size, and the profile needs at least as many tags. A mismatch, or no profile
    // held, adds the note that the file has changed.
    bool same = held && held->tagTable().numberOfTags() >= int(entries.size());
    for (size_t i = 0; same && i < entries.size(); ++i) {
      const csICCTag* tag = held->tagTable().tagAt(int(i));
      same = tag->signature() == entries[i].signature && tag->size() == entries[i].size;
    }
    if (!same) summary += tr(". The file has changed since it was loaded: this is the file now.");
  }
  summary_->setText(summary);

  // With signals blocked, currentCellChanged cannot call select() on rows that are only half
  // filled.
  table_->blockSignals(true);
  table_->clearContents();
  table_->setRowCount(int(entries.size()));
  const QIcon warning = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
  for (size_t i = 0; i < entries.size(); ++i) {
    const TagEntry& e = entries[i];
    const int r = int(i);
    QTableWidgetItem* sig = item(tagtexts::signature(e.signature));
    // The type signature takes the block's first four bytes; a smaller block has none, shown as
    // "-".
    const QString type = e.size >= 4 ? tagtexts::signature(e.type) : QStringLiteral("-");
    QTableWidgetItem* typeItem = item(type);
    typeItem->setToolTip(tagtexts::typeName(e.type));
    QTableWidgetItem* contents = item(tagtexts::summary(e));
    // A tag that was accepted but left undecoded gets a greyed-out note instead of a summary.
    if (!e.refused && e.kind == TagEntry::Kind::Undecoded) {
      contents->setText(tr("not decoded (bytes only)"));
      contents->setForeground(QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    }
    // A refused tag is marked with the warning icon and carries the engine's reason as a tooltip
    // on both cells.
    if (e.refused) {
      sig->setIcon(warning);
      sig->setToolTip(QString::fromStdString(e.reason));
      contents->setForeground(REFUSED_TEXT);
      contents->setToolTip(QString::fromStdString(e.reason));
    }
    table_->setItem(r, SIGNATURE, sig);
    table_->setItem(r, TYPE, typeItem);
    table_->setItem(r, OFFSET, item(QString::number(e.offset), right));
    table_->setItem(r, SIZE, item(QString::number(e.size), right));
    table_->setItem(r, SHARED, item(tagtexts::sharedWith(inventory_, e)));
    table_->setItem(r, CONTENTS, contents);
  }
  table_->blockSignals(false);

  // The tag shown before stays shown when the new profile has it.
  int row = entries.empty() ? -1 : 0;
  for (size_t i = 0; wasShown && i < entries.size(); ++i)
    if (entries[i].signature == wasShown) {
      row = int(i);
      break;
    }
  if (row >= 0)
    select(row);
  else
    clearDetail();
}

// The placeholder page, with the note and the reason hidden.
void TagsTab::clearDetail() {
  selected_ = -1;
  detail_ = Detail::Nothing;
  title_->clear();
  note_->hide();
  reason_->hide();
  stack_->setCurrentIndex(PLACEHOLDER);
}

// Called from currentCellChanged and from list(); an index outside the entries, such as the -1 of
// a cleared table, is ignored.
void TagsTab::select(int row) {
  const std::vector<TagEntry>& entries = inventory_.entries();
  if (row < 0 || size_t(row) >= entries.size()) return;
  // Moving the current cell from code would report it again through currentCellChanged, so signals
  // are blocked around it.
  if (table_->currentRow() != row) {
    table_->blockSignals(true);
    table_->setCurrentCell(row, SIGNATURE);
    table_->blockSignals(false);
  }
  selected_ = row;
  const TagEntry& e = entries[size_t(row)];

  // "Name ('sig')" when the type has a known name, "'sig'" when not, and "no type" for a block
  // under four bytes.
  QString type =
      e.size >= 4 ? QStringLiteral("'%1'").arg(tagtexts::signature(e.type)) : tr("no type");
  const QString name = tagtexts::typeName(e.type);
  if (!name.isEmpty()) type = QStringLiteral("%1 (%2)").arg(name, type);
  title_->setText(tr("%1 \u2014 %2, %3 bytes at offset %4")
                      .arg(tagtexts::signature(e.signature), type)
                      .arg(e.size)
                      .arg(e.offset));

  QStringList notes;
  QStringList sameBlock, copies;
  // Each share points by index into entries: either the same data block, or a byte-identical copy
  // stored again.
  for (const TagEntry::Share& s : e.sharedWith)
    (s.sameBlock ? sameBlock : copies) << tagtexts::signature(entries[size_t(s.index)].signature);
  if (!sameBlock.isEmpty())
    notes << tr("Shares its data with %1 (the same block).")
                 .arg(sameBlock.join(QStringLiteral(", ")));
  if (!copies.isEmpty())
    notes << tr("The same bytes are stored again for %1.").arg(copies.join(QStringLiteral(", ")));
  for (const std::string& w : e.warnings) notes << tr("Warning: %1").arg(QString::fromStdString(w));
  // showValues and showBytes add to this text rather than replacing it.
  note_->setText(notes.join(QLatin1Char('\n')));
  note_->setVisible(!notes.isEmpty());

  // A refused entry always gets the reason and the byte dump, whatever its kind; the return skips
  // the switch below.
  reason_->setVisible(e.refused);
  if (e.refused) {
    reason_->setText(tr("The engine refused this tag, so it is not decoded; its bytes follow. "
                        "Reason:\n%1")
                         .arg(QString::fromStdString(e.reason)));
    showBytes(e);
    return;
  }
  using K = TagEntry::Kind;
  switch (e.kind) {
    case K::Text:
      showText(e);
      break;
    case K::Description:
    case K::Localized:
    case K::XYZ:
    case K::Sequence:
    case K::SequenceIds:
      showValues(e);
      break;
    case K::Curve:
      showCurve(e);
      break;
    case K::Lut:
      showLut(e);
      break;
    case K::Undecoded:
      showBytes(e);
      break;
  }
}

// When the inventory cut the text short, a closing line says how many characters are shown
// (MAX_TEXT).
void TagsTab::showText(const TagEntry& e) {
  QString t = tagtexts::text(e.text);
  if (e.text.truncated)
    t += tr("\n\n[The text goes on; only its first %1 characters are shown.]")
             .arg(TagInventory::MAX_TEXT);
  text_->setPlainText(t);
  stack_->setCurrentIndex(TEXT);
  detail_ = Detail::Text;
}

// Builds the headers and rows for the entry's kind, then fills values_ with them; the columns
// follow the headers.
void TagsTab::showValues(const TagEntry& e) {
  using K = TagEntry::Kind;
  QStringList headers;
  std::vector<QStringList> rows;
  switch (e.kind) {
    case K::Description:
      headers = {tr("Part"), tr("Code"), tr("Text")};
      // A description has three fixed parts, one row each: ASCII, Unicode and ScriptCode.
      rows.push_back({tr("ASCII"), QString(), tagtexts::asciiPart(e.text)});
      rows.push_back({tr("Unicode"), tagtexts::languageCode(e.text.unicodeLanguage),
                      tagtexts::unicodePart(e.text)});
      rows.push_back(
          {tr("ScriptCode"), QString::number(e.text.scriptCode), tagtexts::scriptCodePart(e.text)});
      break;
    case K::Localized:
      headers = {tr("Language"), tr("Country"), tr("Text")};
      for (const TagLocalized& r : e.localized)
        rows.push_back(
            {QString::fromStdString(r.language), QString::fromStdString(r.country),
             r.missing ? tr("(the string lies outside the tag)") : tagtexts::localizedText(r)});
      break;
    case K::XYZ:
      headers = {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"), QStringLiteral("x"),
                 QStringLiteral("y")};
      for (const TagXYZ& v : e.xyz)
        rows.push_back({tagtexts::number(v.X), tagtexts::number(v.Y), tagtexts::number(v.Z),
                        v.hasXy ? tagtexts::number(v.x) : QStringLiteral("-"),
                        v.hasXy ? tagtexts::number(v.y) : QStringLiteral("-")});
      break;
    case K::Sequence:
      headers = {QStringLiteral("#"),    tr("Manufacturer"), tr("Model"),
                 tr("Technology"),       tr("Attributes"),   tr("Manufacturer description"),
                 tr("Model description")};
      for (size_t k = 0; k < e.sequence.size(); ++k) {
        const TagSequenceEntry& s = e.sequence[k];
        QStringList row{QString::number(k + 1)};
        // With a problem and neither manufacturer nor model read, the row holds only the problem;
        // otherwise it is a full row, with any problem added to its last cell. Attributes are
        // printed as 16 zero-padded hex digits.
        if (!s.problem.empty() && !s.manufacturer && !s.model) {
          row << tr("cannot be read: %1").arg(QString::fromStdString(s.problem));
        } else {
          row << tagtexts::signature(s.manufacturer) << tagtexts::signature(s.model)
              << tagtexts::signature(s.technology)
              << QStringLiteral("%1").arg(qulonglong(s.attributes), 16, 16, QLatin1Char('0'))
              << tagtexts::text(s.manufacturerText) << tagtexts::text(s.modelText);
          if (!s.problem.empty())
            row.back() += tr(" (cannot be read: %1)").arg(QString::fromStdString(s.problem));
        }
        rows.push_back(row);
      }
      break;
    case K::SequenceIds:
      headers = {QStringLiteral("#"), tr("Profile ID"), tr("Description")};
      for (size_t k = 0; k < e.sequenceIds.size(); ++k) {
        const TagSequenceId& s = e.sequenceIds[k];
        rows.push_back({QString::number(k + 1),
                        s.problem.empty() ? tagtexts::profileId(s.profileId) : QString(),
                        s.problem.empty()
                            ? tagtexts::text(s.text)
                            : tr("cannot be read: %1").arg(QString::fromStdString(s.problem))});
      }
      break;
    default:
      break;
  }
  QStringList notes;
  // Keeps the share and warning notes that select() wrote.
  if (!note_->text().isEmpty()) notes << note_->text();
  if (e.kind == K::XYZ && e.xyz.empty()) notes << tr("The block holds no whole XYZ number.");
  // Description rows are fixed parts, not records, so they never count against the claimed number.
  if (e.records > rows.size() && e.kind != K::Description)
    notes
        << tr("The tag claims %1 records; the first %2 are shown.").arg(e.records).arg(rows.size());
  note_->setText(notes.join(QLatin1Char('\n')));
  note_->setVisible(!notes.isEmpty());

  // clear() removes the old items and header labels before the table takes its new shape.
  values_->clear();
  values_->setColumnCount(int(headers.size()));
  values_->setHorizontalHeaderLabels(headers);
  values_->setRowCount(int(rows.size()));
  // XYZ numbers are right-aligned and every column fits its contents; for other kinds the last
  // column takes the remaining width.
  const bool numbers = e.kind == K::XYZ;
  for (size_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < rows[r].size() && c < headers.size(); ++c)
      values_->setItem(int(r), c,
                       item(rows[r][c], numbers ? Qt::AlignRight | Qt::AlignVCenter
                                                : Qt::AlignLeft | Qt::AlignVCenter));
  QHeaderView* header = values_->horizontalHeader();
  for (int c = 0; c < headers.size(); ++c)
    header->setSectionResizeMode(c, !numbers && c == headers.size() - 1
                                        ? QHeaderView::Stretch
                                        : QHeaderView::ResizeToContents);
  values_->resizeRowsToContents();
  stack_->setCurrentIndex(VALUES);
  detail_ = Detail::Values;
}

// Fills the two columns Property and Value, top-aligned, and resizes the rows so that multi-line
// values such as the matrix are shown whole.
void TagsTab::setProperties(const std::vector<std::pair<QString, QString>>& rows) {
  properties_->setRowCount(int(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r) {
    properties_->setItem(int(r), 0, item(rows[r].first, Qt::AlignLeft | Qt::AlignTop));
    properties_->setItem(int(r), 1, item(rows[r].second, Qt::AlignLeft | Qt::AlignTop));
  }
  properties_->resizeRowsToContents();
}

void TagsTab::showCurve(const TagEntry& e) {
  const TagCurve& c = e.curve;
  std::vector<std::pair<QString, QString>> rows;
  switch (c.kind) {
    case TagCurve::Kind::Identity:
      rows.push_back({tr("Curve"), tr("Identity")});
      // The entry count of an identity is shown only for a 'curv' tag.
      if (e.type == makeSig("curv")) rows.push_back({tr("Entries"), QString::number(c.entries)});
      break;
    case TagCurve::Kind::Gamma:
      rows.push_back({tr("Curve"), tr("Gamma")});
      rows.push_back({tr("Gamma"), tagtexts::number(c.gamma, 4)});
      break;
    case TagCurve::Kind::Table:
      rows.push_back({tr("Curve"), tr("Table")});
      rows.push_back({tr("Entries"), QString::number(c.entries)});
      break;
    case TagCurve::Kind::Parametric:
      rows.push_back({tr("Function type"), QString::number(c.function)});
      rows.push_back({tr("Function"), formula(c.function)});
      for (size_t i = 0; i < c.parameters.size(); ++i)
        rows.push_back({tagtexts::parameterName(i), tagtexts::number(c.parameters[i], 6)});
      break;
  }
  // Mid-tones as the engine evaluates them (the samples lie at tenths).
  if (c.samples.size() == 11)
    for (int k : {2, 5, 8})
      rows.push_back(
          {tr("Output at %1 %").arg(10 * k), tagtexts::number(100 * c.samples[size_t(k)], 2)});
  setProperties(rows);

  // The single curve is wrapped in a one-curve set named by the signature, with space 0, so that
  // drawCurveSet can draw it like the sets of a lookup table.
  TagCurveSet set;
  set.name = tagtexts::signature(e.signature).toStdString();
  set.curves.push_back(c);
  chartSets_ = {set};
  chartSpaces_ = {0};
  curveSets_->clear();
  curveSets_->hide();
  drawCurveSet(0);
  legend_->hide();
  // After drawCurveSet, which had given list 1 a palette colour for the unknown space.
  chart_->setColor(1, curveTagColor(e.signature));
  chart_->repaint();
  stack_->setCurrentIndex(CHART);
  detail_ = Detail::Chart;
}

void TagsTab::showLut(const TagEntry& e) {
  const TagLut& l = e.lut;
  const csICCProfile* profile = inventory_.profile();
  // Without a parsed profile both spaces are 0 and no space names are shown.
  const std::pair<icSig, icSig> spaces =
      profile ? lutSpaces(e, profile->header()) : std::make_pair(icSig(0), icSig(0));
  auto spaceName = [](icSig s) {
    return s ? QStringLiteral(" (%1)").arg(tagtexts::signature(s).trimmed()) : QString();
  };
  std::vector<std::pair<QString, QString>> rows;
  // Version 4 tables are lutAtoB or lutBtoA; the others are lut8 with one byte per entry, lut16
  // otherwise.
  rows.push_back({tr("Table"),
                  l.version4
                      ? (l.aToB ? QStringLiteral("lutAtoB") : QStringLiteral("lutBtoA"))
                      : (l.bytesPerEntry == 1 ? QStringLiteral("lut8") : QStringLiteral("lut16"))});
  rows.push_back({tr("Input channels"), QString::number(l.inputs) + spaceName(spaces.first)});
  rows.push_back({tr("Output channels"), QString::number(l.outputs) + spaceName(spaces.second)});
  if (l.version4) {
    QStringList steps;
    for (const std::string& s : l.elements) steps << QString::fromStdString(s);
    rows.push_back({tr("Elements"), steps.join(QStringLiteral(" \u2192 "))});
  }
  if (!l.gridPoints.empty()) {
    QStringList grid;
    for (int32_t g : l.gridPoints) grid << QString::number(g);
    rows.push_back({tr("Grid points"), grid.join(QStringLiteral(" \u00D7 "))});
    // 8 bits per byte of an entry: 1 byte gives 8-bit, 2 bytes give 16-bit.
    rows.push_back({tr("CLUT precision"), tr("%1-bit").arg(8 * l.bytesPerEntry)});
    rows.push_back({tr("CLUT values"), QString::number(l.clutValues)});
  } else {
    rows.push_back({tr("CLUT"), tr("none")});
  }
  if (!l.version4) {
    rows.push_back({tr("Input table entries"), QString::number(l.inputEntries)});
    rows.push_back({tr("Output table entries"), QString::number(l.outputEntries)});
  }
  // Only version 4 tables list their curve sets here; the others show their table entry counts
  // above instead.
  for (const TagCurveSet& set : l.curves)
    if (l.version4) rows.push_back({curveSetName(set.name), curveKinds(set)});
  if (!l.matrix.empty()) {
    rows.push_back({tr("Matrix"), matrixText(l.matrix)});
    // With 12 values, the last three are the offsets after the 3 × 3 matrix.
    if (l.matrix.size() == 12)
      rows.push_back({tr("Matrix offsets"),
                      QStringLiteral("%1  %2  %3")
                          .arg(tagtexts::number(l.matrix[9]), tagtexts::number(l.matrix[10]),
                               tagtexts::number(l.matrix[11]))});
  }
  setProperties(rows);

  chartSets_.clear();
  chartSpaces_.clear();
  curveSets_->clear();
  // Empty sets are skipped, so the combo's index, chartSets_ and chartSpaces_ always line up.
  for (const TagCurveSet& set : l.curves) {
    if (set.curves.empty()) continue;
    // Which side of the table a set's channels are on.
    const bool inputSide = set.name == "input" || (l.aToB ? set.name == "A" : set.name != "A");
    chartSets_.push_back(set);
    chartSpaces_.push_back(inputSide ? spaces.first : spaces.second);
    curveSets_->addItem(curveSetName(set.name));
  }
  curveSets_->setVisible(!chartSets_.empty());
  legend_->setVisible(!chartSets_.empty());
  // With no sets, drawCurveSet(0) takes its out-of-range branch and leaves an empty chart.
  curveSets_->setCurrentIndex(0);
  drawCurveSet(0);
  stack_->setCurrentIndex(CHART);
  detail_ = Detail::Chart;
}

// The index comes from the combo or from showCurve and showLut; outside chartSets_ the chart keeps
// one empty list.
void TagsTab::drawCurveSet(int index) {
  chart_->clearLists();
  chartNames_.clear();
  if (index < 0 || size_t(index) >= chartSets_.size()) {
    chart_->setNumLists(1);
    chart_->repaint();
    return;
  }
  const TagCurveSet& set = chartSets_[size_t(index)];
  // List 0 is the diagonal, so at most MAX_LISTS - 1 curves are drawn and further ones are left
  // out.
  const size_t curves = std::min<size_t>(set.curves.size(), Diagram::MAX_LISTS - 1);
  chart_->setNumLists(unsigned(curves + 1));
  // The diagonal, for a sense of how far each curve bends.
  chart_->setColor(0, IDENTITY_LINE);
  chart_->setLineWidth(0, 1);
  chart_->appendPoint(0, 0, 0, 0);
  chart_->appendPoint(0, 100, 100, 0);
  QStringList legend;
  for (size_t k = 0; k < curves; ++k) {
    const unsigned list = unsigned(k + 1);
    const Channel ch = channelOf(chartSpaces_[size_t(index)], unsigned(k));
    chart_->setColor(list, ch.color);
    chart_->setLineWidth(list, 2);
    chart_->setDataStyle(list, 1);
    const std::vector<double>& plot = set.curves[k].plot;
    // x spreads the samples evenly over 0..100 and y is the output in percent: with 256 samples,
    // sample 128 lies at x = 100 × 128 / 255 ≈ 50.2.
    for (size_t i = 0; i < plot.size(); ++i)
      chart_->appendPoint(list, 100.0 * double(i) / double(plot.size() - 1), 100.0 * plot[i], 0);
    chartNames_ << ch.name;
    // A square in the channel's colour before its name; the name is escaped because the legend is
    // rich text.
    legend << QStringLiteral("<span style=\"color:%1\">\u25A0</span>&nbsp;%2")
                  .arg(ch.color.name(), ch.name.toHtmlEscaped());
  }
  legend_->setText(legend.join(QStringLiteral("&nbsp;&nbsp;&nbsp;")));
  chart_->repaint();
}

void TagsTab::showBytes(const TagEntry& e) {
  // With no tag or no data the size is 0, and the message below replaces the dump.
  const uint8_t* data = e.tag ? e.tag->data() : nullptr;
  const size_t size = e.tag && data ? e.tag->size() : 0;
  // At most MAX_HEX_BYTES are dumped; a closing line counts the bytes left out.
  QString dump = hexDump(data, size, size_t(MAX_HEX_BYTES));
  if (size > size_t(MAX_HEX_BYTES))
    dump += tr("\n[%1 more bytes; only the first %2 are shown.]")
                .arg(size - size_t(MAX_HEX_BYTES))
                .arg(MAX_HEX_BYTES);
  if (size == 0) dump = tr("The tag's data block is empty.");
  // Only for tags kept undecoded; a refused tag has the reason label instead of this note.
  if (!e.refused && e.kind == TagEntry::Kind::Undecoded) {
    QStringList notes;
    if (!note_->text().isEmpty()) notes << note_->text();
    notes << tr(
        "This program keeps tags of this type as they are and does not decode them; "
        "their bytes:");
    note_->setText(notes.join(QLatin1Char('\n')));
    note_->show();
  }
  bytes_->setPlainText(dump);
  stack_->setCurrentIndex(BYTES);
  detail_ = Detail::Bytes;
}
