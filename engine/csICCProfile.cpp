/*
 * Loads an ICC profile from a file or a memory block into a parsed header and tag table, writes it
 * back as one block, and checks the tags each device class requires. Every load goes through
 * setProfile(data, length). The file form passes the file's true length, while the pointer-only
 * form takes the length from the header's size field. writeToMemory assembles the body from the
 * tag table and stamps the header into it, plus the MD5 profile ID for version 4 and above; write
 * sends that block to a file. Failures are logged and return -1, and success returns 0.
 */
#include "csICCProfile.h"

#include <md5.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "csICCLog.h"
#include "csICCSpace.h"

namespace {

constexpr icSig SIG_ACSP = makeSig("acsp");

// Each name's first four bytes are copied as a signature. The function returns false at the first
// missing tag, and true for an empty list.
bool hasAll(const csICCTagTable& table, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    icSig sig;
    std::memcpy(&sig, name, 4);
    if (!table.hasTag(sig)) return false;
  }
  return true;
}

// The array reference accepts only four-character literals.
bool has(const csICCTagTable& table, const char (&name)[5]) { return table.hasTag(makeSig(name)); }

// The matrix/TRC model of an RGB profile with an XYZ PCS.
bool hasMatrixModel(const csICCProfileHeader& header, const csICCTagTable& table) {
  // Both signatures must match, and all six colorant and curve tags must be present.
  return header.colorSpace() == makeSig("RGB ") && header.pcs() == makeSig("XYZ ") &&
         hasAll(table, {"rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"});
}

}  // namespace

// The channel counts stay 0 until a load succeeds.
csICCProfile::csICCProfile() : numColorChannels_(0), numPcsChannels_(0) {}

csICCProfile::~csICCProfile() = default;

int csICCProfile::setProfile(FILE* file) {
  if (!file) {
    logError("bad file", "setProfile: FILE pointer is zero");
    return -1;
  }
  // Seeking to the end gives the length; the file is rewound before reading.
  if (std::fseek(file, 0, SEEK_END) != 0) {
    logError("reading profile failed", "fseek() to the end of the profile failed");
    return -1;
  }
  const long length = std::ftell(file);
  if (length < 0) {
    logError("reading profile failed", "ftell() on profile returned %ld", length);
    return -1;
  }
  // The limit rejects a file too large to be a profile before anything is allocated.
  if (length > MAX_FILE_SIZE) {
    logError("reading profile failed",
             "profile file of %ld bytes is larger than the limit of %ld bytes", length,
             MAX_FILE_SIZE);
    return -1;
  }
  // An empty file is rejected here with the same message a failed read gives.
  if (length == 0) {
    logError("reading profile failed", "fread() of whole profile failed");
    return -1;
  }
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length)));
  if (!buffer) {
    logError("out of memory", "could not allocate %ld bytes to read the profile", length);
    return -1;
  }
  std::rewind(file);
  if (std::fread(buffer, static_cast<size_t>(length), 1, file) != 1) {
    logError("reading profile failed", "fread() of whole profile failed");
    std::free(buffer);
    return -1;
  }
  // The file's length wins over the size field (corrected in the memory load).
  const int result = setProfile(buffer, static_cast<size_t>(length));
  // The buffer is freed after the memory load returns, whatever its result.
  std::free(buffer);
  return result;
}

int csICCProfile::setProfile(const uint8_t* data) {
  // data must hold at least four readable bytes for the size field, and as many bytes as that
  // field states.
  if (!data) {
    logFatal("null pointer", "setProfile(mem) called with null pointer");
    return -1;
  }
  // The size field is trusted as the block's length.
  return setProfile(data, readU32(data));
}

int csICCProfile::setProfile(const uint8_t* data, size_t length) {
  if (!data) {
    logFatal("null pointer", "setProfile(mem) called with null pointer");
    return -1;
  }
  // The counts are reset first, so a failed load leaves both at 0.
  numColorChannels_ = 0;
  numPcsChannels_ = 0;
  if (length < MIN_SIZE) {
    logError("bad profile", "profile data of %zu bytes is too short for header and tag count (%zu)",
             length, MIN_SIZE);
    return -1;
  }
  // Offsets and sizes in a profile are 32-bit. The length wins over the size
  // field, as a file's length does; the warning comes before the acsp check,
  // as in the file load.
  const uint32_t actual = length > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(length);
  // A mismatch only warns. For example, a 3000-byte block whose field says 4000 loads with size
  // 3000.
  const uint32_t sizeField = readU32(data);
  if (sizeField != actual)
    logWarning("wrong size in profile",
               "size entry %u does not match actual file size %u (corrected)", sizeField, actual);
  // Offset 36 holds the file signature; without it, nothing from the header is taken.
  if (readSig(data + 36) != SIG_ACSP) {
    logError("bad profile", "no 'acsp' signature in profile header");
    return -1;
  }
  header_.setFromMemory(data);
  // Overrides the size field just copied from data with the actual length.
  header_.setSize(actual);
  if (tagTable_.setFromMemory(data, actual) != 0) {
    logError("bad profile", "could not create tag table from memory");
    return -1;
  }
  // The counts are set only after the tag table has parsed.
  numColorChannels_ = csICCSpace::channelsOf(header_.colorSpace());
  numPcsChannels_ = csICCSpace::channelsOf(header_.pcs());
  return 0;
}

void csICCProfile::computeProfileId(const uint8_t* profile, size_t size, uint8_t id[16]) {
  // Bytes 44 to 47 (flags), 64 to 67 (rendering intent) and 84 to 99 (the ID itself) are hashed as
  // zeros, so the ID does not depend on them. A null profile, or one under 128 bytes, gives the
  // digest of no data.
  static const uint8_t zeros[16] = {0};
  MD5_CTX context;
  MD5Init(&context);
  if (profile && size >= 128) {
    MD5Update(&context, profile, 44);       // up to the flags
    MD5Update(&context, zeros, 4);          // flags
    MD5Update(&context, profile + 48, 16);  // up to the rendering intent
    MD5Update(&context, zeros, 4);          // rendering intent
    MD5Update(&context, profile + 68, 16);  // up to the profile ID
    MD5Update(&context, zeros, 16);         // profile ID
    MD5Update(&context, profile + 100, size - 100);
  }
  MD5Final(id, &context);
}

int csICCProfile::writeToMemory(uint8_t** block, uint32_t* size) {
  if (!block) {
    logFatal("null pointer", "writeToMemory called with null pointer");
    return -1;
  }
  *block = nullptr;
  // The outputs are cleared first, so a failure returns a null block and a size of 0.
  if (size) *size = 0;
  uint8_t* body = nullptr;
  uint32_t total = 0;
  if (tagTable_.assembleBody(&body, &total) != 0) {
    logError("could not create profile", "tagTable failed to assemble profile body");
    return -1;
  }
  // The header is stamped into the body after its size is set, so the hashed bytes include the
  // final size.
  header_.setSize(total);
  header_.copyToMemory(body);
  // Only version 4 and above carry an ID. It is hashed after the header copy, then written at
  // offset 84 and into header_.
  if (header_.majorVersion() >= 4) {
    uint8_t id[16];
    computeProfileId(body, total, id);
    std::memcpy(body + 84, id, 16);
    header_.setProfileId(id);
  }
  *block = body;
  // The caller owns the block; write releases it with std::free.
  if (size) *size = total;
  return 0;
}

int csICCProfile::write(FILE* file) {
  if (!file) {
    logError("bad file", "write: FILE pointer is zero");
    return -1;
  }
  uint8_t* block = nullptr;
  uint32_t size = 0;
  if (writeToMemory(&block, &size) != 0) {
    logError("failed to write profile", "writeToMemory failed");
    return -1;
  }
  // The byte count comes from the block's own size field.
  const size_t written = std::fwrite(block, readU32(block), 1, file);
  std::free(block);
  if (written != 1) {
    logError("failed to write profile", "fwrite() failed");
    return -1;
  }
  return 0;
}

// Each device class has its own tag requirements, and any class not listed below is invalid.
bool csICCProfile::isValid() const {
  const csICCTagTable& t = tagTable_;
  const icSig cls = header_.deviceClass();
  const bool gray = header_.colorSpace() == makeSig("GRAY");

  if (cls == makeSig("scnr")) {
    if (!hasAll(t, {"desc", "wtpt", "cprt"})) return false;
    // A gray profile needs only its gray curve beyond the common tags.
    if (gray) return has(t, "kTRC");
    return has(t, "A2B0") || hasMatrixModel(header_, t);
  }
  if (cls == makeSig("mntr")) {
    if (!hasAll(t, {"desc", "wtpt", "cprt"})) return false;
    if (gray) return has(t, "kTRC");
    // Monitors need both LUT directions or the full matrix model.
    return (has(t, "A2B0") && has(t, "B2A0")) || hasMatrixModel(header_, t);
  }
  if (cls == makeSig("prtr")) {
    if (!hasAll(t, {"desc", "wtpt", "cprt"})) return false;
    if (gray) return has(t, "kTRC");
    // Printers need all three intents in both directions plus the gamut tag.
    return hasAll(t, {"A2B0", "A2B1", "A2B2", "B2A0", "B2A1", "B2A2", "gamt"});
  }
  if (cls == makeSig("spac")) return hasAll(t, {"desc", "A2B0", "B2A0", "wtpt", "cprt"});
  if (cls == makeSig("abst")) return hasAll(t, {"desc", "A2B0", "cprt"});
  if (cls == makeSig("link")) return hasAll(t, {"desc", "A2B0", "pseq", "cprt"});
  if (cls == makeSig("nmcl")) {
    if (!hasAll(t, {"desc", "wtpt", "cprt"})) return false;
    // Before version 4 either named-color tag is accepted; from version 4 on, only ncl2 is.
    if (header_.majorVersion() < 4) return has(t, "ncl2") || has(t, "nmcl");
    return has(t, "ncl2");
  }
  return false;
}
