#ifndef CSICCPROFILEHEADER_H
#define CSICCPROFILEHEADER_H

// The 128-byte profile header, kept as its file bytes (big-endian) and decoded
// on every access, so a header that was read is written back unchanged.

#include <cstdint>

#include "csICCCodec.h"

class csICCProfileHeader {
 public:
  static constexpr int SIZE = 128;

  // A new-profile header: version 2.1.0, CMM APPL, platform MSFT, acsp, the D50
  // illuminant, creator Qvrn, the current date and time; everything else zero.
  csICCProfileHeader();
  csICCProfileHeader(const csICCProfileHeader& other);
  csICCProfileHeader& operator=(const csICCProfileHeader& other);
  virtual ~csICCProfileHeader();

  // Copy the 128 bytes in from / out to memory; the pointer must not be null.
  void setFromMemory(const uint8_t* data);
  void copyToMemory(uint8_t* data) const;
  const uint8_t* bytes() const { return data_; }

  uint32_t size() const;
  void setSize(uint32_t size);
  icSig cmmType() const;
  void setCmmType(icSig sig);

  void version(int* major, int* minor, int* bugfix) const;
  int majorVersion() const;
  // Major in BCD (0x99 from 100 on); minor and bug-fix saturate at 9.
  void setVersion(unsigned major, unsigned minor, unsigned bugfix);

  icSig deviceClass() const;
  void setDeviceClass(icSig sig);
  icSig colorSpace() const;
  void setColorSpace(icSig sig);
  icSig pcs() const;
  void setPcs(icSig sig);
  // The four characters plus a zero, in a static buffer per accessor that the
  // next call overwrites.
  const char* colorSpaceName() const;
  const char* pcsName() const;

  void dateTime(uint16_t* year, uint16_t* month, uint16_t* day, uint16_t* hours, uint16_t* minutes,
                uint16_t* seconds) const;
  void setDateTime(uint16_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes,
                   uint16_t seconds);
  void setDateTimeNow();

  icSig magic() const;
  void setMagic(icSig sig);
  icSig platform() const;
  void setPlatform(icSig sig);
  uint32_t flags() const;
  void setFlags(uint32_t flags);
  icSig manufacturer() const;
  void setManufacturer(icSig sig);
  icSig model() const;
  void setModel(icSig sig);
  uint64_t attributes() const;
  void setAttributes(uint64_t attributes);
  uint32_t renderingIntent() const;
  void setRenderingIntent(uint32_t intent);

  void illuminant(float* x, float* y, float* z) const;
  void setIlluminant(float x, float y, float z);
  void illuminantRaw(int32_t* x, int32_t* y, int32_t* z) const;
  void setIlluminantRaw(int32_t x, int32_t y, int32_t z);

  icSig creator() const;
  void setCreator(icSig sig);
  const uint8_t* profileId() const;
  void setProfileId(const uint8_t* id16);

  // Level 0: acsp and size >= 128. Level 1: version >= 2, a Lab or XYZ PCS for
  // scnr/mntr/prtr (both sides for abst), intent 0..3. Level 2: reserved bytes
  // 10 and 11 zero. Level 3+: upper halves of flags and attributes zero, and
  // the reserved tail zero for version 2 (84..127) or 4 (100..127).
  bool isValid(int level) const;

 private:
  uint8_t data_[SIZE];
};

#endif
