// Stand-ins for the slots of the three analysis tabs (tone value increase, gray
// separation, gamut mapping): each returns at once while its converter is
// absent, which is always the case until profiles can be loaded. Remove a
// stand-in here when its real slot is added to the views.

#include "ProfileInfoForm.h"

#include <QTimer>

void ProfileInfoForm::updateTVI()
{
    if (!tviConverter_)
        return;
}

void ProfileInfoForm::grayIntentChange()
{
    if (!grayConverter_)
        return;
}

void ProfileInfoForm::updateTotalInkBlackMax()
{
    if (!grayConverter_)
        return;
}

void ProfileInfoForm::updateGray()
{
    if (!grayConverter_)
        return;
}

void ProfileInfoForm::mapIntentChange()
{
    if (!mapConverter_)
        return;
}

void ProfileInfoForm::updateMap()
{
    if (!mapConverter_ || !tviConverter_)
        return;
}

// The hue spin steps the hue field of every window and arrives with the gamut
// mapping view. Note for it: checking the other windows' Spin boxes emits their
// toggled(bool), which re-enters spinMap in those windows (and copies their hue
// back); block those signals while mirroring the box.
void ProfileInfoForm::spinMap(bool on)
{
    Q_UNUSED(on);
}

void ProfileInfoForm::timerSpin()
{
}
