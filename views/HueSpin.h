#ifndef GAMUTRY_VIEWS_HUESPIN_H
#define GAMUTRY_VIEWS_HUESPIN_H

// The hue spin of the gamut mapping tab, one for the whole process: one timer
// and one checked state, shared by every window. A window takes part through
// its gamut mapping tab, which joins the spin and is told what to do; the
// spin never touches a window's widgets itself.
//
// Checking Spin in one window checks it in every other window and gives them
// that window's hue text; each tick of the timer (every 100 ms) steps the hue
// field of every window by one degree. Unchecking it anywhere unchecks it
// everywhere and stops the timer.

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

class HueSpin : public QObject {
  Q_OBJECT

 public:
  static constexpr int INTERVAL_MS = 100;

  // What a window does for the spin.
  class Member {
   public:
    virtual ~Member() = default;
    // Shows the spin's state in the Spin box without reporting it back; when
    // `on`, also takes `hueText` as the hue.
    virtual void mirrorSpin(bool on, const QString& hueText) = 0;
    // Steps the hue field by one degree.
    virtual void stepHue() = 0;
  };

  // The process's spin, made when the first window asks for it and gone with
  // the last window that holds it.
  static std::shared_ptr<HueSpin> shared();

  HueSpin();

  void join(Member* member);
  // A member that leaves is never called again; the spin goes on for the others.
  void leave(Member* member);

  // The Spin box of `from` was set to `on`; its hue text is `hueText`.
  void setSpinning(Member* from, bool on, const QString& hueText);
  bool isSpinning() const { return spinning_; }

  // One tick: every member steps its hue.
  void step();

  const QTimer& timer() const { return timer_; }

 private:
  QTimer timer_;
  bool spinning_ = false;
  std::vector<Member*> members_;
};

#endif
