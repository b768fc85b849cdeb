// Loading a profile into the window and filling the General tab.

#include "ProfileInfoForm.h"

#include "AppSettings.h"
#include "ProfileCheck.h"
#include "taghelper.h"

#include "csICCLog.h"
#include "csICCProfile.h"
#include "csICCProfileConverter.h"

#include <QFileInfo>

void ProfileInfoForm::releaseProfile() {
  // The converters borrow the profile: they go first.
  delete grayConverter_;
  grayConverter_ = nullptr;
  delete mapConverter_;
  mapConverter_ = nullptr;
  delete tviConverter_;
  tviConverter_ = nullptr;
  delete profile_;
  profile_ = nullptr;
}

void ProfileInfoForm::setParams(const QString& path) {
  if (!path.isNull()) setProfile(path);
}

// Everything that can fail runs on the new profile before anything of the
// held one is touched: a file refused at any step, converter preparation
// included, leaves the window with the profile, converters, tabs and title it
// had.
void ProfileInfoForm::setProfile(const QString& path) {
  ProfileCheck::Result loaded = ProfileCheck::load(path);
  if (!loaded.accepted()) {
    showWarning(loaded.title, loaded.text);
    if (loaded.dumpLog) {
      dumpLog();
      clearLog();
    }
    return;
  }

  ProfileCheck::Converters converters =
      ProfileCheck::prepareConverters(loaded.profile.get(), ui.comboBoxGrayIntent->currentIndex(),
                                      ui.comboBoxMapIntent->currentIndex());
  if (!converters.ready()) {
    showWarning(converters.title, converters.text);
    dumpLog();
    clearLog();
    return;  // the new profile goes with `loaded`
  }

  releaseProfile();
  profile_ = loaded.profile.release();
  grayConverter_ = converters.gray.release();
  mapConverter_ = converters.map.release();
  tviConverter_ = converters.tvi.release();

  updateDeviceSpace();
  updateGeneralTexts();
  updateTableList();
  setWindowTitle(QFileInfo(path).fileName());
  AppSettings::setLastProfilePath(path);

  updateTVI();
  grayIntentChange();
  mapIntentChange();
}

void ProfileInfoForm::updateDeviceSpace() {
  if (!profile_) return;
  const icSig space = profile_->header().colorSpace();
  QString name;
  if (space == makeSig("CMYK")) {
    name = QStringLiteral("CMYK");
    numChannels_ = 4;
  } else if (space == makeSig("CMY ")) {
    name = QStringLiteral("CMY");
    numChannels_ = 3;
  } else if (space == makeSig("RGB ")) {
    // The analysis tabs treat an RGB device as the complement of CMY.
    name = QStringLiteral("RGB");
    numChannels_ = 3;
  } else {
    return;  // refused by the checks before it gets here
  }
  ui.textLabelDeviceSpace->setText(name);

  QCheckBox* const boxes[4] = {ui.checkBoxTVIDev1, ui.checkBoxTVIDev2, ui.checkBoxTVIDev3,
                               ui.checkBoxTVIDev4};
  QLineEdit* const fields[4] = {ui.lineEditCorrTVIDev1, ui.lineEditCorrTVIDev2,
                                ui.lineEditCorrTVIDev3, ui.lineEditCorrTVIDev4};
  const QString captions[4] = {tr("Cyan"), tr("Magenta"), tr("Yellow"), tr("Black")};
  for (int n = 0; n < 4; ++n) {
    if (n < numChannels_) boxes[n]->setText(captions[n]);
    boxes[n]->setVisible(n < numChannels_);
    fields[n]->setVisible(n < numChannels_);
  }
}

void ProfileInfoForm::updateGeneralTexts() {
  // Texts come from the file: shown as they are, never as markup.
  for (QLabel* label : {ui.textLabelInternalName, ui.textLabelDMDD, ui.textLabelDMND,
                        ui.textLabelDMED, ui.textLabelDINK, ui.textLabelDNOT})
    label->setTextFormat(Qt::PlainText);
  ui.textLabelInternalName->setText(QString());
  if (!profile_) return;
  const csICCTagTable& tags = profile_->tagTable();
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
    const taghelper::TableRows rows = taghelper::tableRows(profile_, block == 1);
    for (int r = 0; r < 3; ++r) {
      names[block][r]->setText(rows.rows[r].name);
      sizes[block][r]->setText(rows.rows[r].size);
    }
  }
}
