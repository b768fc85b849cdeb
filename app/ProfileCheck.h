#pragma once
// The words of a refused profile: the title and text of the warning box for
// each way ProfileSession can refuse one, for the window and the report tool
// alike. The session makes every decision; this only words it.
//
// Texts pass through the translation lookup with the window's class as
// context, so a translation of the window covers them.

#include <QCoreApplication>
#include <QString>

#include "ProfileSession.h"

class ProfileCheck {
  Q_DECLARE_TR_FUNCTIONS(ProfileInfoForm)

 public:
  struct Message {
    QString title;
    QString text;
  };

  // The message of a failed opening: `path` fills the open and read texts,
  // the outcome's signature text (as Latin-1) the class, space and
  // connection space texts. Both empty for an accepted outcome.
  static Message message(const ProfileSession::Outcome& outcome, const QString& path);
};
