/*
 * Reads and grows a profile sequence block in place. Descriptions have no stored lengths, so every
 * lookup walks from offset 12. measureDescription sizes one description as its 20 fixed bytes plus
 * two embedded blocks, using the description tag's checking constructor or csICCmlucTag::measure
 * for each. walk chains those sizes; findDescriptionOffset and getDescription build on walk.
 * appendDescription walks to the end of the last description, then copies the block into a larger
 * one.
 */
#include "csICCpseqTag.h"

#include <cstring>
#include <new>

#include "csICCLog.h"
#include "csICCdescTag.h"
#include "csICCmlucTag.h"

namespace {

constexpr uint32_t HEADER_SIZE = 12;
constexpr uint32_t FIXED_SIZE = 20;       // manufacturer, model, attributes, technology
constexpr uint32_t EMPTY_DESC_SIZE = 91;  // a desc block with the empty string

// Length of a desc block from its counts (90 + n + 2 m), checked against the
// `available` bytes at p by the description tag's checking constructor,
// which logs one error when it does not fit.
bool measureDesc(const uint8_t* p, uint32_t available, uint32_t* length) {
  // The tag is built only to measure the bytes at p; a size of 0 means the block did not fit in
  // `available`.
  const csICCdescTag desc(p, available);
  if (desc.size() == 0) return false;
  *length = desc.size();
  return true;
}

enum class Embedded { ok, notText, damaged };

// An embedded description: a complete desc or mluc block within `available`.
Embedded measureEmbedded(const uint8_t* p, uint32_t available, icSig* type, uint32_t* length) {
  *type = 0;
  // Fewer than 4 bytes cannot hold a type signature, so this counts as damaged rather than
  // wrong-typed, and *type stays 0.
  if (available < 4) return Embedded::damaged;
  *type = readSig(p);
  bool fits;
  if (*type == makeSig("desc"))
    fits = measureDesc(p, available, length);
  else if (*type == makeSig("mluc"))
    fits = csICCmlucTag::measure(p, available, length);
  else
    return Embedded::notText;
  // Damaged here means a recognised type whose own counts run past `available`.
  return fits ? Embedded::ok : Embedded::damaged;
}

// Indexed by role: 0 is the manufacturer block, which comes first, and 1 is the model block.
const char* const kRole[2] = {"manufacturer", "model"};

}  // namespace

csICCpseqTag::csICCpseqTag() : csICCTag() {
  // A zeroed header gives a count of 0 at offset 8, so the new tag holds an empty sequence.
  uint8_t block[HEADER_SIZE] = {0};
  writeSig(block, makeSig("pseq"));
  signature_ = makeSig("pseq");
  setData(HEADER_SIZE, block);
}

csICCpseqTag::csICCpseqTag(icSig signature, uint32_t size, const uint8_t* data)
    : csICCTag(signature, size, data) {}

csICCpseqTag::csICCpseqTag(const csICCpseqTag& other) : csICCTag(other) {}

csICCpseqTag& csICCpseqTag::operator=(const csICCpseqTag& other) {
  csICCTag::operator=(other);
  return *this;
}

csICCpseqTag::~csICCpseqTag() = default;

uint32_t csICCpseqTag::count() const {
  // The count comes straight from the block and is not checked; walk and measureDescription bound
  // every use of it.
  return data_ && size_ >= HEADER_SIZE ? readU32(data_ + 8) : 0;
}

int csICCpseqTag::measureDescription(uint32_t offset, uint32_t number, uint32_t* length) const {
  // Computed in 64 bits so offset + 20 cannot wrap. When at equals size_, the first embedded block
  // sees 0 bytes and is reported as damaged.
  uint64_t at = uint64_t(offset) + FIXED_SIZE;
  if (at > size_) {
    logWarning("corrupt tag data",
               "pseq: description #%u at offset %u reaches past the end of the tag (%u bytes)",
               number, offset, size_);
    return -1;
  }
  for (int role = 0; role < 2; ++role) {
    icSig type = 0;
    uint32_t blockLength = 0;
    const Embedded found =
        measureEmbedded(data_ + at, static_cast<uint32_t>(size_ - at), &type, &blockLength);
    if (found == Embedded::notText) {
      if (role == 0) {
        logWarning("illegal manufacturer description",
                   "pseq: wrong tag type %s in manufacturer description #%d", SigText(type).text,
                   static_cast<int>(number));
      } else {
        logWarning("illegal model description", "pseq: wrong tag type %s in model description #%d",
                   SigText(type).text, static_cast<int>(number));
      }
      return -1;
    }
    if (found == Embedded::damaged) {
      logWarning("corrupt tag data",
                 "pseq: %s description #%u at offset %u reaches past the end of the tag (%u "
                 "bytes)",
                 kRole[role], number, static_cast<uint32_t>(at), size_);
      return -1;
    }
    // blockLength fits inside size_ - at, so at never passes size_.
    at += blockLength;
  }
  *length = static_cast<uint32_t>(at - offset);
  return 0;
}

int csICCpseqTag::walk(uint32_t index, uint32_t* offset) const {
  uint32_t at = HEADER_SIZE;
  // Each description takes at least 20 + 2 x 16 bytes inside the block, so
  // the walk ends within size / 52 steps whatever the index says.
  for (uint32_t k = 0; k < index; ++k) {
    uint32_t length = 0;
    if (measureDescription(at, k, &length) != 0) return -1;
    at += length;
  }
  *offset = at;
  return 0;
}

uint32_t csICCpseqTag::findDescriptionOffset(uint32_t index) const {
  // Descriptions start at 12 or later, so 0 can double as the failure value.
  if (!data_ || index >= count()) return 0;
  uint32_t offset = 0;
  return walk(index, &offset) == 0 ? offset : 0;
}

int csICCpseqTag::getDescription(uint32_t index, icSig* manufacturer, icSig* model,
                                 uint64_t* attributes, icSig* technology) const {
  const uint32_t offset = findDescriptionOffset(index);
  uint32_t length = 0;
  if (offset == 0) {
    logWarning("could not find description", "pseq: findDescriptionOffset(%d) failed",
               static_cast<int>(index));
    return -1;
  }
  // walk checks only the descriptions before `index`, so this one is measured here before its
  // fields are read.
  if (measureDescription(offset, index, &length) != 0) return -1;
  const uint8_t* p = data_ + offset;
  if (manufacturer) *manufacturer = readSig(p);
  if (model) *model = readSig(p + 4);
  if (attributes) *attributes = readU64(p + 8);
  if (technology) *technology = readSig(p + 16);
  return 0;
}

int csICCpseqTag::appendDescription(const csICCProfileHeader& header, bool technology,
                                    const csICCTag* manufacturerDesc, const csICCTag* modelDesc) {
  if (!data_ || size_ < HEADER_SIZE || readSig(data_) != makeSig("pseq")) {
    logError("no tag data", "pseq: appendDescription on a tag without a pseq block");
    return -1;
  }
  const uint32_t described = count();
  uint32_t end = 0;
  // A count of 0xFFFFFFFF could not be increased. Walking past every description gives `end`, and
  // any bytes after it are not copied into the new block.
  if (described == 0xFFFFFFFFu || walk(described, &end) != 0) {
    logError("corrupt tag data", "pseq: cannot append to a damaged sequence of %u descriptions",
             described);
    return -1;
  }

  // Only the measured block of each description is stored: padding after it
  // would shift every later description.
  const csICCTag* given[2] = {manufacturerDesc, modelDesc};
  uint32_t lengths[2] = {EMPTY_DESC_SIZE, EMPTY_DESC_SIZE};
  for (int role = 0; role < 2; ++role) {
    const csICCTag* tag = given[role];
    if (!tag || !tag->data() || tag->size() == 0) {
      given[role] = nullptr;
      continue;
    }
    icSig type = 0;
    const Embedded found = measureEmbedded(tag->data(), tag->size(), &type, &lengths[role]);
    if (found != Embedded::ok) {
      logError("wrong tag type",
               "pseq: %s description must be a complete 'desc' or 'mluc' block, not '%4s' of %u "
               "bytes",
               kRole[role], SigText(type).text, tag->size());
      return -1;
    }
  }
  if (technology) logWarning("not implemented", "pseq: technology tag not implemented yet");

  // A missing description becomes the smallest one every reader accepts.
  const csICCdescTag emptyDesc("");
  if (emptyDesc.size() != EMPTY_DESC_SIZE) {
    logError("out of memory", "pseq: cannot build an empty description");
    return -1;
  }
  // Appending two missing descriptions to an empty sequence gives 12 + 20 + 91 + 91 = 214 bytes.
  const uint64_t newSize = uint64_t(end) + FIXED_SIZE + lengths[0] + lengths[1];
  if (newSize > 0xFFFFFFFFu) {
    logError("corrupt tag data", "pseq: appended description would grow the tag past 4 GiB");
    return -1;
  }
  uint8_t* block = new (std::nothrow) uint8_t[newSize];
  if (!block) {
    logError("out of memory", "pseq: cannot allocate %u bytes", static_cast<uint32_t>(newSize));
    return -1;
  }
  std::memcpy(block, data_, end);
  // The header copied at 331 still carries the old count, so it is overwritten here.
  writeU32(block + 8, described + 1);
  uint8_t* p = block + end;
  writeSig(p, header.manufacturer());
  writeSig(p + 4, header.model());
  const uint64_t attributes = header.attributes();
  // The 64-bit attributes are passed as their low and high 32-bit halves.
  writeU64(p + 8, static_cast<uint32_t>(attributes), static_cast<uint32_t>(attributes >> 32));
  // The technology signature is 0 whatever `technology` says.
  writeSig(p + 16, 0);
  p += FIXED_SIZE;
  for (int role = 0; role < 2; ++role) {
    const csICCTag* source = given[role] ? given[role] : &emptyDesc;
    std::memcpy(p, source->data(), lengths[role]);
    p += lengths[role];
  }
  // The old block is freed only once the new one is complete, so every earlier failure leaves the
  // tag unchanged.
  delete[] data_;
  data_ = block;
  size_ = static_cast<uint32_t>(newSize);
  return 0;
}
