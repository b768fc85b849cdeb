#ifndef GAMUTRY_VIEWS_TAGSTAB_H
#define GAMUTRY_VIEWS_TAGSTAB_H

// The "Tags" tab, right after "General": every tag of the held profile as a
// table (signature, type, offset, size, the tags sharing its data, and what
// it holds in one line), and below it what the selected tag holds:
//
//   text                the text
//   desc, mluc          every part or record with its language and country
//   XYZ                 the XYZ numbers with their xy chromaticity
//   curv, para          the curve drawn, with its entries, gamma or parameters
//   lut8/16, mAB/mBA    the header (channels, grid points, precision, table
//                       entries, matrix, elements) and its curves drawn
//   pseq, psid          one row per profile of the sequence
//   anything else       the bytes in hexadecimal, with their ASCII
// A tag its class refused shows the engine's reason and its bytes instead.
//
// The list comes from TagInventory on the file the window accepted, read
// again when the profile is loaded and decoded when the tab is first shown.
// Caps for hostile files: the inventory's (TagInventory.h), and the first
// MAX_HEX_BYTES of a block in the hex view.

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <vector>

#include "TagInventory.h"

class Diagram;
class ProfileSession;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QWidget;

class TagsTab {
  Q_DECLARE_TR_FUNCTIONS(ProfileInfoForm)

 public:
  static constexpr int MAX_HEX_BYTES = 65536;

  // What the detail area shows.
  enum class Detail { Nothing, Text, Values, Chart, Bytes };

  // Adds the page ("tabTags") to `tabs` right after `after`.
  TagsTab(QTabWidget* tabs, QWidget* after, const ProfileSession& session);
  ~TagsTab();
  TagsTab(const TagsTab&) = delete;
  TagsTab& operator=(const TagsTab&) = delete;

  // The session accepted the profile at `path`: its bytes are read now and
  // listed when the tab is shown (at once when it is).
  void profileLoaded(const QString& path);

  // Shows entry `row` of the list (nothing for a row out of range).
  void select(int row);

  QWidget* page() const { return page_; }
  bool isStale() const { return stale_; }
  const TagInventory& inventory() const { return inventory_; }
  // The row shown in the detail area, -1 for none.
  int selectedRow() const { return selected_; }
  Detail detail() const { return detail_; }
  // The names of the curves on the chart (list 1 onwards; list 0 is the
  // diagonal), empty while it shows none.
  const QStringList& chartCurveNames() const { return chartNames_; }

 private:
  void buildPage();
  QWidget* buildChartPage();
  void tabShown();
  void list();
  void clearDetail();
  void showText(const TagEntry& e);
  void showValues(const TagEntry& e);
  void showCurve(const TagEntry& e);
  void showLut(const TagEntry& e);
  void showBytes(const TagEntry& e);
  void drawCurveSet(int index);
  void setProperties(const std::vector<std::pair<QString, QString>>& rows);

  QTabWidget* tabs_;
  const ProfileSession& session_;

  QWidget* page_ = nullptr;
  QLabel* summary_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* note_ = nullptr;
  QLabel* reason_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QTableWidget* values_ = nullptr;
  QTableWidget* properties_ = nullptr;
  QComboBox* curveSets_ = nullptr;
  QLabel* chartCaption_ = nullptr;
  Diagram* chart_ = nullptr;
  QLabel* legend_ = nullptr;
  QPlainTextEdit* bytes_ = nullptr;

  std::vector<QMetaObject::Connection> connections_;
  QByteArray file_;  // the accepted file's bytes until they are listed
  TagInventory inventory_;
  bool stale_ = false;
  int selected_ = -1;
  Detail detail_ = Detail::Nothing;
  // The curves on the chart: the selected tag's sets and their colours.
  std::vector<TagCurveSet> chartSets_;
  std::vector<icSig> chartSpaces_;  // colour space of each set's channels
  QStringList chartNames_;
};

#endif
