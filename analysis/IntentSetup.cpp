/*
 * Sets white mode and intent from an intent index and prepares; index 3 is intent 1 on absolute
 * white.
 */
#include "IntentSetup.h"

#include "csICCProfileConverter.h"

int prepareForIntent(csICCProfileConverter* conv, int index) {
  if (!conv) return -1;
  if (index == 3) {
    conv->setWhiteMode(csICCProfileConverter::ABSOLUTE);
    conv->setIntent(1);
  } else {
    conv->setWhiteMode(csICCProfileConverter::RELATIVE);
    conv->setIntent(index);
  }
  return conv->prepare();
}
