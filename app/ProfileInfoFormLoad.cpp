// Loading a profile into the window and filling the General tab.

#include "ProfileInfoForm.h"

#include "AccuracyTab.h"
#include "AppSettings.h"
#include "GamutTab.h"
#include "GraySeparationTab.h"
#include "LookupTab.h"
#include "ProfileCheck.h"
#include "QvrnFramework.h"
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
  // The log then holds this load's entries alone: a refusal's dump shows
  // nothing of earlier profiles or of the tabs' work.
  clearLog();
  const ProfileSession::Outcome outcome =
      session_.openFile(path.toUtf8().toStdString(), ui.comboBoxGrayIntent->currentIndex(),
                        ui.comboBoxMapIntent->currentIndex());
  if (!outcome.accepted()) {
    const ProfileCheck::Message message = ProfileCheck::message(outcome, path);
    // Every refusal leaves its reason on standard error, before the modal box.
    ProfileCheck::dumpRefusal(path, ProfileCheck::reason(outcome, path));
    showWarning(message.title, message.fullText());
    return;
  }
  // The load's notes (one per tag) explain nothing once it succeeded, and the
  // log's store is fixed: a long session of loads would fill it, and a full
  // log ends the process.
  clearLog();

  updateDeviceSpace();
  updateGeneralTexts();
  updateTableList();
  updateHeaderFacts(path);
  currentPath_ = path;
  setWindowTitle(
      tr("%1 \u2014 %2")
          .arg(QFileInfo(path).fileName(), QString::fromLatin1(Qvrn_findStyleElement("product"))));
  reloadAction_->setEnabled(true);
  AppSettings::setLastProfilePath(path);
  AppSettings::addRecentFile(QFileInfo(path).absoluteFilePath());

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
      // The role with the tags that hold the table: "Colorimetric table (A2B1)".
      const taghelper::TableRow& row = rows.rows[r];
      names[block][r]->setText(
          row.signatures.isEmpty()
              ? row.name
              : tr("%1 (%2)").arg(row.name, row.signatures.join(QStringLiteral(", "))));
      sizes[block][r]->setText(row.size);
    }
  }
}

void ProfileInfoForm::updateHeaderFacts(const QString& path) {
  const taghelper::HeaderFacts f = taghelper::headerFacts(session_.profile());
  const QString none = QStringLiteral("-");
  auto orNone = [&](const QString& t) { return t.isEmpty() ? none : t; };
  for (QLabel* label : {ui.textLabelCopyright, ui.textLabelPath})
    label->setTextFormat(Qt::PlainText);
  ui.textLabelVersion->setText(orNone(f.version));
  ui.textLabelClass->setText(orNone(f.deviceClass));
  ui.textLabelCreated->setText(orNone(f.created));
  ui.textLabelCopyright->setText(orNone(f.copyright));
  ui.textLabelWhitePoint->setText(orNone(taghelper::pointText(f.whitePoint)));
  // The black point row only where the profile has one.
  ui.textLabelBlackPoint->setText(taghelper::pointText(f.blackPoint));
  ui.textBlackPoint->setVisible(f.blackPoint.present);
  ui.textLabelBlackPoint->setVisible(f.blackPoint.present);
  ui.textLabelPath->setText(QFileInfo(path).absoluteFilePath());
}
