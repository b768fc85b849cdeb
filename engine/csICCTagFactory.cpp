#include "csICCLog.h"
#include "csICCTag.h"
#include "csICCXYZTag.h"
#include "csICCcurvTag.h"
#include "csICCdescTag.h"
#include "csICCmABTag.h"
#include "csICCmft1Tag.h"
#include "csICCmft2Tag.h"
#include "csICCmlucTag.h"
#include "csICCparaTag.h"
#include "csICCpseqTag.h"
#include "csICCpsidTag.h"
#include "csICCtextTag.h"

// Tag classes, one include and one case each. A type without a class of its
// own stays a plain csICCTag: its bytes are kept and written back unchanged.

csICCTag* tagFactory(icSig signature, uint32_t size, const uint8_t* data) {
  if (!data) {
    logError("null pointer", "tagFactory called with null pointer to data block!");
    return nullptr;
  }
  // Blocks shorter than a type signature have no type; keep their bytes.
  const icSig type = size >= 4 ? readSig(data) : 0;
  switch (type) {
    case makeSig("XYZ "):
      return new csICCXYZTag(signature, size, data);
    case makeSig("desc"):
      return new csICCdescTag(signature, size, data);
    case makeSig("text"):
      return new csICCtextTag(signature, size, data);
    case makeSig("curv"):
      return new csICCcurvTag(signature, size, data);
    case makeSig("mft1"):
      return new csICCmft1Tag(signature, size, data);
    case makeSig("mft2"):
      return new csICCmft2Tag(signature, size, data);
    case makeSig("mAB "):
    case makeSig("mBA "):
      return new csICCmABTag(signature, size, data);
    case makeSig("para"):
      // The forward table waits for the first evaluation: many profiles are
      // read without converting through their curves (and converters build
      // it when they prepare).
      return new csICCparaTag(signature, size, data, false);
    case makeSig("mluc"):
      return new csICCmlucTag(signature, size, data);
    case makeSig("pseq"):
      return new csICCpseqTag(signature, size, data);
    case makeSig("psid"):
      return new csICCpsidTag(signature, size, data);
    default:
      break;
  }
  return new csICCTag(signature, size, data);
}
