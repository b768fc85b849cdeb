#pragma once
// Opening a profile file and deciding whether this program can analyse it, with
// no widget involved: the window, the report tool and the tests share it.
//
// A profile is accepted when it is an output ('prtr') or display ('mntr') class
// profile of a CMYK, CMY or RGB device with Lab as connection space and at
// least one A2B table. The checks run in a fixed order and the first failure
// is the one reported, with the title and text of the window's warning box.
// Texts pass through the translation lookup with the window's class as
// context, so a translation of the window covers them.
//
// The engine's diagnostic log is left as it is: after a failure whose result
// says dumpLog, the caller writes the log out and clears it (the window calls
// dumpLog() and clearLog()); logDump holds the same text for callers that
// want it elsewhere.

#include <QCoreApplication>
#include <QString>

#include "csICCProfile.h"
#include "csICCProfileConverter.h"

#include <memory>

class ProfileCheck {
  Q_DECLARE_TR_FUNCTIONS(ProfileInfoForm)

 public:
  // What stopped a load, in the order the checks run.
  enum Failure {
    Accepted = 0,
    OpenFailed,        // the file cannot be opened
    ReadFailed,        // the engine refused the file (log to be dumped)
    NotOutputClass,    // device class other than prtr / mntr
    UnsupportedSpace,  // device space other than CMYK / CMY / RGB
    UnsupportedPcs,    // connection space other than Lab
    NoA2BTables,       // none of A2B0, A2B1, A2B2
    PrepareFailed      // a converter refused the profile (log to be dumped)
  };

  struct Result {
    std::unique_ptr<csICCProfile> profile;  // set only when accepted
    Failure failure = Accepted;
    QString title;         // warning box title, empty when accepted
    QString text;          // warning box text, empty when accepted
    bool dumpLog = false;  // the engine's log explains the failure
    QString logDump;       // the log as dumpLog() writes it, when dumpLog

    bool accepted() const { return failure == Accepted; }
  };

  // Opens the file (path encoded as UTF-8, C library mode "rb"), reads it
  // whole and runs the checks. Never throws; any file, however damaged,
  // ends in a Result.
  static Result load(const QString& path);

  // Runs the class / space / connection space / A2B checks on a profile
  // that was read; fills failure, title and text (accepted when all pass).
  static void check(const csICCProfile& profile, Result& result);

  // The three converters the window works with, all prepared on one profile:
  // gray (B2A, gray intent, white mode 0), map (B2A, mapping intent, white
  // mode 0) and TVI (A2B, intent 1, white mode 0).
  struct Converters {
    std::unique_ptr<csICCProfileConverter> gray;
    std::unique_ptr<csICCProfileConverter> map;
    std::unique_ptr<csICCProfileConverter> tvi;
    Failure failure = Accepted;  // Accepted or PrepareFailed
    QString title;
    QString text;
    bool dumpLog = false;
    QString logDump;

    bool ready() const { return failure == Accepted; }
  };

  // Creates and prepares the three converters in the order gray, map, TVI;
  // stops at the first that fails to prepare, and then holds none of them.
  // The profile is borrowed and must outlive the converters. An intent
  // outside 0..9 (an unusable combo box index) is taken as 1.
  static Converters prepareConverters(csICCProfile* profile, int grayIntent, int mapIntent);

  // The engine's log, formatted as dumpLog() writes it.
  static QString logText();
};
