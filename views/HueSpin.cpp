/*
 * Keeps one HueSpin per process through a weak_ptr: shared() returns the live instance, or makes a
 * new one once every holder has dropped it. Members join and leave; setSpinning mirrors the new
 * state to every member except the sender and starts or stops the timer, whose timeouts call step.
 */
#include "HueSpin.h"

#include <algorithm>

std::shared_ptr<HueSpin> HueSpin::shared() {
  static std::weak_ptr<HueSpin> current;
  std::shared_ptr<HueSpin> spin = current.lock();
  if (!spin) {
    spin = std::make_shared<HueSpin>();
    current = spin;
  }
  return spin;
}

HueSpin::HueSpin() {
  timer_.setObjectName(QStringLiteral("spinTimer"));
  connect(&timer_, &QTimer::timeout, this, &HueSpin::step);
}

// Null and duplicate members are ignored, so a member is stepped at most once per tick.
void HueSpin::join(Member* member) {
  if (member && std::find(members_.begin(), members_.end(), member) == members_.end())
    members_.push_back(member);
}

void HueSpin::leave(Member* member) {
  members_.erase(std::remove(members_.begin(), members_.end(), member), members_.end());
}

void HueSpin::setSpinning(Member* from, bool on, const QString& hueText) {
  for (Member* m : members_)
    if (m != from) m->mirrorSpin(on, hueText);
  spinning_ = on;
  if (!on)
    timer_.stop();
  else if (!timer_.isActive())
    timer_.start(INTERVAL_MS);
}

void HueSpin::step() {
  // Indexed, so that a member leaving during a step never leaves the walk
  // on a stale entry.
  for (size_t i = 0; i < members_.size(); ++i) members_[i]->stepHue();
}
