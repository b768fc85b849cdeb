// The slots of the three analysis tabs (tone value increase, gray separation,
// gamut mapping). Each one returns at once while its converter is absent, which
// is always the case until profiles can be loaded.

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

// The hue spin steps the hue field of every window; it needs the steppable hue
// field and arrives with the gamut mapping view.
void ProfileInfoForm::spinMap(bool on)
{
    Q_UNUSED(on);
}

void ProfileInfoForm::timerSpin()
{
}
