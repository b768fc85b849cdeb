// Loading a profile into the window and filling the General tab.

#include "ProfileInfoForm.h"

#include "csICCProfile.h"
#include "csICCProfileConverter.h"

#include <QDebug>

#include <cstdio>

void ProfileInfoForm::releaseProfile()
{
    // The converters refer to the profile: they go first.
    delete grayConverter_;
    delete mapConverter_;
    delete tviConverter_;
    delete profile_;
    grayConverter_ = mapConverter_ = tviConverter_ = nullptr;
    profile_ = nullptr;
}

void ProfileInfoForm::setParams(const QString &path)
{
    if (!path.isNull())
        setProfile(path);
}

void ProfileInfoForm::setProfile(const QString &path)
{
    FILE *file = std::fopen(path.toUtf8().constData(), "rb");
    if (!file) {
        showWarning(tr("Failed to open file"), tr("Failed to open profile %1").arg(path));
        return;
    }
    std::fclose(file);
    // Reading and checking the profile needs the engine's profile class, which
    // this build does not have yet: the window keeps showing what it showed.
    qDebug("setProfile: reading profiles is not available yet, %s not loaded",
           qPrintable(path));
}
