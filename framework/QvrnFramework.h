#pragma once
// Stand-in for the vendor framework library: the splash, about, help, update and
// support panels and the named style elements (window title texts, whether an
// update service exists).
//
// The program reaches it only through the six Qvrn_* glue calls below. Each call
// makes sure the process-wide context object exists, then forwards to the context
// method of the same name and returns its result unchanged. The panels are
// modeless: the calls return at once and the program never reads an outcome.
// Every call needs a QApplication.

#include <QObject>
#include <QPointer>

#include <QWidget>

class QvrnFramework : public QObject {
  Q_OBJECT

 public:
  // The context; created by the first call and kept until the process ends.
  static QvrnFramework* context();
  // True once a glue call has created the context.
  static bool exists();

  int splashPanel();
  int aboutPanel(const char* version);
  int showHelp();
  int searchUpdate();
  int showSupport(const char* version);
  // Text of a style element, or null for an unknown name (or a null name).
  const char* findStyleElement(const char* name) const;

  // Panels now open, null when closed (each panel exists at most once).
  QWidget* splash() const { return splash_; }
  QWidget* aboutWindow() const { return about_; }
  QWidget* helpWindow() const { return help_; }
  QWidget* updateWindow() const { return update_; }
  QWidget* supportWindow() const { return support_; }

  // Texts shown by the panels, also used by tests.
  static QString licenceText();
  static QString helpHtml();
  static QString noUpdateServiceText();
  static QString supportHtml(const QString& version);

 protected:
  // Closes the splash panel when the first main window is shown.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QvrnFramework();
  void closeSplash();
  // Shows an already open panel again; false when there is none.
  static bool raise(QWidget* panel);

  QPointer<QWidget> splash_;
  QPointer<QWidget> about_;
  QPointer<QWidget> help_;
  QPointer<QWidget> update_;
  QPointer<QWidget> support_;
};

// The six glue calls. Strings are NUL-terminated 8-bit texts; the results of the
// panel calls are 0 and carry no meaning for the program.
int Qvrn_splashPanel();
int Qvrn_aboutPanel(const char* version);
int Qvrn_showHelp();
int Qvrn_searchUpdate();
int Qvrn_showSupport(const char* version);
const char* Qvrn_findStyleElement(const char* name);
