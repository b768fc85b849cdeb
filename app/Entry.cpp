/*
 * Turns the command line into a first window and runs the event loop. runGamutry builds the
 * QApplication, which first takes its own options out of argv, selects the settings store and
 * calls startUp. startUp scans the remaining arguments and writes the usage text once per request.
 * It then shows the window before the profile is loaded, so a refusal message appears over it. The
 * window is destroyed before the application object.
 */
#include "Entry.h"

#include "AppSettings.h"
#include "ProfileInfoForm.h"
#include "QvrnFramework.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <memory>

ArgumentScan scanArguments(int argc, const char* const* argv) {
  ArgumentScan scan;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!arg) continue;
    // A leading '?' counts a request; because the argument does not start with '-', the next check
    // skips it, so "?x" adds one request and nothing else.
    if (arg[0] == '?') ++scan.usageRequests;
    if (arg[0] != '-') continue;
    if (arg[1] == 'i') {
      // "-ifoo.icc" takes "foo.icc" as the path, with no separate argument.
      if (arg[2] != '\0') {
        scan.path = QFile::decodeName(arg + 2);
      } else if (i + 1 < argc && argv[i + 1]) {
        scan.path = QFile::decodeName(argv[++i]);
      } else {
        // A trailing -i steps past the end and clears any earlier path: "-i a.icc -i" leaves a
        // null path.
        ++i;
        scan.path = QString();
      }
    } else if (arg[1] == '?') {
      ++scan.usageRequests;
    } else {
      // A bare "-" also lands here, since its second character is the terminator, and ends the
      // scan.
      break;
    }
  }
  return scan;
}

QByteArray usageText() {
  return QByteArrayLiteral(
      "\nGamutry, ICC output and display profile inspector, version 1.0.1"
      " \t\nGamutry -i pathtoICCprofile");
}

void writeUsage() {
  const QByteArray text = usageText();
  std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
  std::fflush(stderr);
}

std::unique_ptr<ProfileInfoForm> startUp(int argc, char** argv) {
  // argc has already lost the QApplication options, so "-style fusion" alone counts as starting
  // without arguments.
  const bool withoutArguments = argc == 1;
  if (withoutArguments) Qvrn_splashPanel();

  auto window = std::make_unique<ProfileInfoForm>();
  QString path;
  if (withoutArguments) {
    window->show();
    window->chooseProfile(true);
  } else {
    const ArgumentScan scan = scanArguments(argc, argv);
    for (int n = 0; n < scan.usageRequests; ++n) writeUsage();
    path = scan.path;
    // The window first: a message about a refused profile appears over it.
    window->show();
    window->setParams(path);
  }
  return window;
}

int runGamutry(int& argc, char** argv) {
  // QApplication takes its own options (-platform, -style, ...) out of argv
  // first; what is left is the program's command line.
  QApplication app(argc, argv);
  AppSettings::useStore();
  std::unique_ptr<ProfileInfoForm> window = startUp(argc, argv);
  QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
  const int result = app.exec();
  // Widgets must go before the QApplication they belong to, which is destroyed when this function
  // returns.
  window.reset();
  return result;
}
