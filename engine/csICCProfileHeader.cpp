/*
 * Holds a profile header as its 128 raw bytes and reads or writes each field at its fixed offset
 * through the codec helpers, so no accessor keeps a decoded copy that could go stale. The default
 * constructor zeroes the block and then sets the fields a new profile needs. Copying,
 * setFromMemory and copyToMemory move the whole block at once. The major version at byte 8 is
 * binary-coded decimal, and minor and bug-fix share the two nibbles of byte 9. isValid layers its
 * checks, so each higher level adds to the ones below it.
 */
#include "csICCProfileHeader.h"

#include <cassert>
#include <cstring>
#include <ctime>

namespace {
constexpr icSig SIG_ACSP = makeSig("acsp");
constexpr icSig SIG_LAB = makeSig("Lab ");
constexpr icSig SIG_XYZ = makeSig("XYZ ");

// The two signatures isValid accepts as a connection space, for both the PCS and the colour space
// of an abst profile.
bool isPcsSig(icSig s) { return s == SIG_LAB || s == SIG_XYZ; }

// Checks the half-open range [from, to); an empty range counts as all zero.
bool allZero(const uint8_t* p, int from, int to) {
  for (int i = from; i < to; ++i)
    if (p[i]) return false;
  return true;
}
}  // namespace

csICCProfileHeader::csICCProfileHeader() {
  // Zeroing first leaves every field the setters below do not touch at zero, including the
  // reserved bytes and the profile ID.
  std::memset(data_, 0, SIZE);
  setCmmType(makeSig("APPL"));
  setVersion(2, 1, 0);
  setDateTimeNow();
  setMagic(SIG_ACSP);
  setPlatform(makeSig("MSFT"));
  setIlluminantRaw(63190, 65536, 54061);
  setCreator(makeSig("Qvrn"));
}

csICCProfileHeader::csICCProfileHeader(const csICCProfileHeader& other) {
  std::memcpy(data_, other.data_, SIZE);
}

csICCProfileHeader& csICCProfileHeader::operator=(const csICCProfileHeader& other) {
  // The self-check avoids calling memcpy with identical source and destination, which memcpy does
  // not allow.
  if (this != &other) std::memcpy(data_, other.data_, SIZE);
  return *this;
}

csICCProfileHeader::~csICCProfileHeader() = default;

void csICCProfileHeader::setFromMemory(const uint8_t* data) {
  assert(data != 0 && "data != 0");
  std::memcpy(data_, data, SIZE);
}

void csICCProfileHeader::copyToMemory(uint8_t* data) const {
  assert(data != 0 && "data != 0");
  std::memcpy(data, data_, SIZE);
}

uint32_t csICCProfileHeader::size() const { return readU32(data_); }
void csICCProfileHeader::setSize(uint32_t size) { writeU32(data_, size); }
icSig csICCProfileHeader::cmmType() const { return readSig(data_ + 4); }
void csICCProfileHeader::setCmmType(icSig sig) { writeSig(data_ + 4, sig); }

void csICCProfileHeader::version(int* major, int* minor, int* bugfix) const {
  *major = majorVersion();
  *minor = data_[9] >> 4;
  *bugfix = data_[9] & 0x0F;
}

// Decodes the two BCD nibbles of byte 8: 0x12 gives 1 * 10 + 2 = 12, and 0x02 gives 2.
int csICCProfileHeader::majorVersion() const { return (data_[8] >> 4) * 10 + (data_[8] & 0x0F); }

void csICCProfileHeader::setVersion(unsigned major, unsigned minor, unsigned bugfix) {
  // Two decimal digits per byte, so 21 becomes (2 << 4) | 1 = 0x21.
  data_[8] = major < 100 ? static_cast<uint8_t>(((major / 10) << 4) | (major % 10)) : 0x99;
  unsigned mi = minor > 9 ? 9 : minor;
  unsigned bf = bugfix > 9 ? 9 : bugfix;
  // Minor goes in the high nibble and bug-fix in the low one, so 2.1.0 stores 0x10 here.
  data_[9] = static_cast<uint8_t>((mi << 4) | bf);
  // Clearing bytes 10 and 11 lets a header built with this setter pass the level 2 check of
  // isValid.
  data_[10] = 0;
  data_[11] = 0;
}

icSig csICCProfileHeader::deviceClass() const { return readSig(data_ + 12); }
void csICCProfileHeader::setDeviceClass(icSig sig) { writeSig(data_ + 12, sig); }
icSig csICCProfileHeader::colorSpace() const { return readSig(data_ + 16); }
void csICCProfileHeader::setColorSpace(icSig sig) { writeSig(data_ + 16, sig); }
icSig csICCProfileHeader::pcs() const { return readSig(data_ + 20); }
void csICCProfileHeader::setPcs(icSig sig) { writeSig(data_ + 20, sig); }

const char* csICCProfileHeader::colorSpaceName() const {
  static char name[5];
  std::memcpy(name, data_ + 16, 4);
  name[4] = 0;
  return name;
}

const char* csICCProfileHeader::pcsName() const {
  static char name[5];
  std::memcpy(name, data_ + 20, 4);
  name[4] = 0;
  return name;
}

void csICCProfileHeader::dateTime(uint16_t* year, uint16_t* month, uint16_t* day, uint16_t* hours,
                                  uint16_t* minutes, uint16_t* seconds) const {
  readDateTime(data_ + 24, year, month, day, hours, minutes, seconds);
}

void csICCProfileHeader::setDateTime(uint16_t year, uint16_t month, uint16_t day, uint16_t hours,
                                     uint16_t minutes, uint16_t seconds) {
  writeDateTime(data_ + 24, year, month, day, hours, minutes, seconds);
}

void csICCProfileHeader::setDateTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills a caller-owned tm. tm_year counts from 1900 and tm_mon from 0, hence the
  // +1900 and +1 below.
  localtime_r(&now, &local);
  setDateTime(static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
              static_cast<uint16_t>(local.tm_mday), static_cast<uint16_t>(local.tm_hour),
              static_cast<uint16_t>(local.tm_min), static_cast<uint16_t>(local.tm_sec));
}

icSig csICCProfileHeader::magic() const { return readSig(data_ + 36); }
void csICCProfileHeader::setMagic(icSig sig) { writeSig(data_ + 36, sig); }
icSig csICCProfileHeader::platform() const { return readSig(data_ + 40); }
void csICCProfileHeader::setPlatform(icSig sig) { writeSig(data_ + 40, sig); }
uint32_t csICCProfileHeader::flags() const { return readU32(data_ + 44); }
void csICCProfileHeader::setFlags(uint32_t flags) { writeU32(data_ + 44, flags); }
icSig csICCProfileHeader::manufacturer() const { return readSig(data_ + 48); }
void csICCProfileHeader::setManufacturer(icSig sig) { writeSig(data_ + 48, sig); }
icSig csICCProfileHeader::model() const { return readSig(data_ + 52); }
void csICCProfileHeader::setModel(icSig sig) { writeSig(data_ + 52, sig); }
uint64_t csICCProfileHeader::attributes() const { return readU64(data_ + 56); }
void csICCProfileHeader::setAttributes(uint64_t attributes) {
  writeU64(data_ + 56, static_cast<uint32_t>(attributes), static_cast<uint32_t>(attributes >> 32));
}
uint32_t csICCProfileHeader::renderingIntent() const { return readU32(data_ + 64); }
void csICCProfileHeader::setRenderingIntent(uint32_t intent) { writeU32(data_ + 64, intent); }

void csICCProfileHeader::illuminant(float* x, float* y, float* z) const {
  readXYZNumber(data_ + 68, x, y, z);
}
void csICCProfileHeader::setIlluminant(float x, float y, float z) {
  writeXYZNumber(data_ + 68, x, y, z);
}
void csICCProfileHeader::illuminantRaw(int32_t* x, int32_t* y, int32_t* z) const {
  readXYZNumberRaw(data_ + 68, x, y, z);
}
void csICCProfileHeader::setIlluminantRaw(int32_t x, int32_t y, int32_t z) {
  writeXYZNumberRaw(data_ + 68, x, y, z);
}

icSig csICCProfileHeader::creator() const { return readSig(data_ + 80); }
void csICCProfileHeader::setCreator(icSig sig) { writeSig(data_ + 80, sig); }
const uint8_t* csICCProfileHeader::profileId() const { return data_ + 84; }
void csICCProfileHeader::setProfileId(const uint8_t* id16) { std::memcpy(data_ + 84, id16, 16); }

bool csICCProfileHeader::isValid(int level) const {
  // Every level, including zero and negative ones, requires these two checks; a level below 1
  // returns true right here.
  if (magic() != SIG_ACSP || size() < 128) return false;
  if (level < 1) return true;

  // Because majorVersion decodes BCD, a byte of 0x10 counts as version 10 and passes this check.
  if (majorVersion() < 2) return false;
  const icSig cls = deviceClass();
  if ((cls == makeSig("scnr") || cls == makeSig("mntr") || cls == makeSig("prtr")) &&
      !isPcsSig(pcs()))
    return false;
  if (cls == makeSig("abst") && !(isPcsSig(colorSpace()) && isPcsSig(pcs()))) return false;
  if (renderingIntent() > 3) return false;
  if (level < 2) return true;

  // Level 2 adds only the two reserved bytes after the version, which setVersion always zeroes.
  if (data_[10] || data_[11]) return false;
  if (level < 3) return true;

  // Bytes 44-45 and 56-59 are the high-order halves of the big-endian flags and attributes fields.
  if (data_[44] || data_[45]) return false;
  if (!allZero(data_, 56, 60)) return false;
  // data_[8] is compared raw, so at level 3 only major versions 2 and 4 can pass; any other
  // version, such as 3 (byte 0x03), reaches the final return false. For version 4 the check skips
  // bytes 84..99, which can then hold the profileId.
  if (data_[8] == 2) return allZero(data_, 84, 128);
  if (data_[8] == 4) return allZero(data_, 100, 128);
  return false;
}
