// Loading a profile into the window and filling the General tab.

#include "ProfileInfoForm.h"

#include "AccuracyTab.h"
#include "AppSettings.h"
#include "GamutTab.h"
#include "GraySeparationTab.h"
#include "LookupTab.h"
#include "ProfileCheck.h"
#include "TagsTab.h"
#include "ToneValueTab.h"
#include "taghelper.h"

#include "csICCLog.h"

#include <QFileInfo>

void ProfileInfoForm::setParams(const QString& path) {
  if (!path.isNull()) setProfile(path);
}

// Everything that can fail runs in the session before anything of the held
// profile is touched: a file refused at any step, converter preparation
// included, leaves the window with the profile, converters, tabs and title it
// had.
void ProfileInfoForm::setProfile(const QString& path) {
  const ProfileSession::Outcome outcome =
      session_.openFile(path.toUtf8().toStdString(), ui.comboBoxGrayIntent->currentIndex(),
                        ui.comboBoxMapIntent->currentIndex());
  if (!outcome.accepted()) {
    const ProfileCheck::Message message = ProfileCheck::message(outcome, path);
    showWarning(message.title, message.text);
    if (outcome.logExplains()) {
      dumpLog();
      clearLog();
    }
    return;
  }
  // The load's notes (one per tag) explain nothing once it succeeded, and the
  // log's store is fixed: a long session of loads would fill it, and a full
  // log ends the process.
  clearLog();

  updateDeviceSpace();
  updateGeneralTexts();
  updateTableList();
  setWindowTitle(QFileInfo(path).fileName());
  AppSettings::setLastProfilePath(path);

  updateTVI();
  grayIntentChange();
  mapIntentChange();
  gamutTab_->profileLoaded(path);
  accuracyTab_->profileChanged();
  tagsTab_->profileLoaded(path);
  lookupTab_->profileChanged();
}

// The device space's name, and the tabs' parts that follow the device (the
// channel captions and rows of the tone value tab among them).
void ProfileInfoForm::updateDeviceSpace() {
  const DeviceKind* device = session_.device();
  if (!device) return;
  ui.textLabelDeviceSpace->setText(QString::fromLatin1(device->name));
  ui.textLabelConnectionSpace->setText(taghelper::connectionSpaceText(session_.profile()));
  toneTab_->showDevice();
  grayTab_->showDevice();
}

void ProfileInfoForm::updateGeneralTexts() {
  // Texts come from the file: shown as they are, never as markup.
  for (QLabel* label : {ui.textLabelInternalName, ui.textLabelDMDD, ui.textLabelDMND,
                        ui.textLabelDMED, ui.textLabelDINK, ui.textLabelDNOT})
    label->setTextFormat(Qt::PlainText);
  ui.textLabelInternalName->setText(QString());
  const csICCProfile* profile = session_.profile();
  if (!profile) return;
  const csICCTagTable& tags = profile->tagTable();
  ui.textLabelInternalName->setText(taghelper::tagText(tags.findTag(makeSig("desc"))));

  // A row whose tag is absent is hidden, its old value kept; it comes back
  // with the next profile that has the tag. The tag's own type decides how
  // it is read (desc, text or mluc; anything else shows nothing).
  struct Row {
    const char* sig;
    QLabel* caption;
    QLabel* value;
  };
  const Row rows[] = {
      {"dmdd", ui.textDMDD, ui.textLabelDMDD}, {"dmnd", ui.textDMND, ui.textLabelDMND},
      {"Dmed", ui.textDMED, ui.textLabelDMED}, {"Dink", ui.textDINK, ui.textLabelDINK},
      {"Dnot", ui.textDNOT, ui.textLabelDNOT},
  };
  for (const Row& row : rows) {
    const csICCTag* tag = tags.findTag(readSig(reinterpret_cast<const uint8_t*>(row.sig)));
    if (tag) row.value->setText(taghelper::tagText(tag));
    row.caption->setVisible(tag != nullptr);
    row.value->setVisible(tag != nullptr);
  }
}

void ProfileInfoForm::updateTableList() {
  QLabel* const names[2][3] = {{ui.textLabelHasA2B1, ui.textLabelHasA2B0, ui.textLabelHasA2B2},
                               {ui.textLabelHasB2A1, ui.textLabelHasB2A0, ui.textLabelHasB2A2}};
  QLabel* const sizes[2][3] = {{ui.textLabelSizeA2B1, ui.textLabelSizeA2B0, ui.textLabelSizeA2B2},
                               {ui.textLabelSizeB2A1, ui.textLabelSizeB2A0, ui.textLabelSizeB2A2}};
  for (int block = 0; block < 2; ++block) {
    const taghelper::TableRows rows = taghelper::tableRows(session_.profile(), block == 1);
    for (int r = 0; r < 3; ++r) {
      names[block][r]->setText(rows.rows[r].name);
      sizes[block][r]->setText(rows.rows[r].size);
    }
  }
}
