#pragma once
// The words of a refused profile: the title and text of the warning box for
// each way ProfileSession can refuse one, and a detail that names the file,
// says why in plain words and what the program opens; for the window and the
// report tool alike. The session makes every decision; this only words it.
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
    // "<file name>: <reason>." and, after a blank line, what the program
    // opens; empty for an accepted outcome.
    QString detail;

    // The text and the detail, a blank line between them.
    QString fullText() const;
  };

  // The message of a failed opening: `path` fills the open and read texts,
  // the outcome's signature text (as Latin-1) the class, space and
  // connection space texts. All empty for an accepted outcome. The reason of
  // a read or prepare failure comes from the engine's log, which must still
  // hold the failing load's entries.
  static Message message(const ProfileSession::Outcome& outcome, const QString& path);

  // Why the file was refused, in plain words, without the file's name
  // ("the file is empty", "it is truncated at byte 1200: ...").
  static QString reason(const ProfileSession::Outcome& outcome, const QString& path);

  // What the program opens, one sentence.
  static QString whatOpens();

  // After a refusal: records the reason in the engine's log as the load's
  // last entry, writes the log (the failing load's entries, if the caller
  // cleared it before the load) to standard error and empties it.
  static void dumpRefusal(const QString& path, const QString& reason);
};
