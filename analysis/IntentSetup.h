#ifndef GAMUTRY_INTENTSETUP_H
#define GAMUTRY_INTENTSETUP_H

// Setting a B2A converter to what an intent box index selects, shared by the
// gray separation and gamut mapping tabs and the report.

class csICCProfileConverter;

// Configures and prepares: index 3 is relative colorimetric on absolute white
// (intent 1, white mode 1), any other index that intent on relative white
// (white mode 0). Returns prepare()'s result; -1 for a null converter.
int prepareForIntent(csICCProfileConverter* conv, int index);

#endif
