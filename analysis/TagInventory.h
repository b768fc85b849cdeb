#ifndef GAMUTRY_TAGINVENTORY_H
#define GAMUTRY_TAGINVENTORY_H

// Every tag of a profile as an inspector lists it: the directory entry
// (signature, type, offset, size) in directory order, the other entries that
// share its data, and what the engine makes of its block: decoded values, or
// the reason the tag's class refused it.
//
// The inventory reads the profile's bytes with the engine (csICCProfile),
// so it lists exactly the tags the engine holds and decodes them through the
// engine's own tag classes and accessors. Why a tag was refused comes from
// building that tag again from its bytes with the diagnostic log captured
// (LogCapture); the log is left as it was.
//
// Sharing: two entries share data when they point at the same block (same
// offset and size) or when their blocks are byte-identical (a copy stored
// twice). Blocks are compared up to MAX_COMPARED_BYTES in all; past that,
// copies are no longer looked for (bytesCompared() false) while blocks at
// the same offset still are.
//
// Hostile files: only the first MAX_TAGS entries are listed, and each decoded
// view is capped (MAX_RECORDS records, MAX_TEXT characters of a text,
// MAX_RECORD_TEXT of a record's text, MAX_PLOT_POINTS points of a curve);
// the counts the block claims are kept beside what was decoded. No Qt.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "csICCCodec.h"

class csICCProfile;
class csICCTag;

// A text as the file stores it; the display side decodes it (the ScriptCode
// part is Mac OS Roman).
struct TagText {
  std::string latin1;            // single-byte text: a text tag, a desc ASCII part
  std::u16string unicode;        // UTF-16 units, zero units left out
  bool hasUnicode = false;       // a Unicode part with a count above 0 (desc), or an mluc record
  uint32_t unicodeLanguage = 0;  // desc: the Unicode language code
  uint16_t scriptCode = 0;       // desc: the ScriptCode code
  std::string scriptBytes;       // desc: the ScriptCode bytes (count of them)
  bool truncated = false;        // cut at the cap
};

// One record of a localized text (mluc).
struct TagLocalized {
  std::string language;  // two characters, such as "en"; "" for none (code 0)
  std::string country;   // two characters, such as "US"; "" for none
  std::u16string text;   // zero units left out
  bool truncated = false;
  bool missing = false;  // the string does not lie within the block
};

struct TagXYZ {
  double X = 0, Y = 0, Z = 0;
  bool hasXy = false;  // false when X + Y + Z is 0
  double x = 0, y = 0;
};

// A tone curve: a curv or para tag, a curve of a lutAtoB/lutBtoA table, or an
// input or output table of a lut8/lut16. Values on 0..1.
struct TagCurve {
  enum class Kind { Identity, Gamma, Table, Parametric };
  Kind kind = Kind::Identity;
  uint32_t entries = 0;            // table entries (curv count, lut table entries)
  double gamma = 1.0;              // Gamma kind
  int function = -1;               // Parametric kind: the function type 0..4
  std::vector<double> parameters;  // Parametric: g, a, b, c, d, e, f, as many as the type uses
  // The curve at evenly spaced inputs from 0 to 1 (first at 0, last at 1).
  std::vector<double> plot;
  // curv and para tags only: the engine's double evaluation at inputs 0, 0.1,
  // ..., 1 (11 values).
  std::vector<double> samples;
};

// A set of curves of a lookup table: "input" and "output" (lut8/lut16), or
// "A", "M", "B" (lutAtoB/lutBtoA).
struct TagCurveSet {
  std::string name;
  std::vector<TagCurve> curves;
};

// Header of a lookup table.
struct TagLut {
  bool version4 = false;  // mAB / mBA rather than mft1 / mft2
  bool aToB = true;       // version 4: mAB
  uint32_t inputs = 0, outputs = 0;
  std::vector<int32_t> gridPoints;               // per input; empty without a CLUT
  uint32_t bytesPerEntry = 0;                    // CLUT precision (1 or 2 bytes), 0 without a CLUT
  uint64_t clutValues = 0;                       // values in the CLUT: grid points x outputs
  uint32_t inputEntries = 0, outputEntries = 0;  // version 2 table entries per channel
  std::vector<double> matrix;  // version 2: 3x3; version 4: 3x3 then 3 offsets (empty without)
  // Version 4: the elements in the order they are applied: "A", "CLUT", "M",
  // "matrix", "B" (mAB) or "B", "matrix", "M", "CLUT", "A" (mBA), those present.
  std::vector<std::string> elements;
  std::vector<TagCurveSet> curves;
};

// One description of a profile sequence (pseq).
struct TagSequenceEntry {
  icSig manufacturer = 0, model = 0, technology = 0;
  uint64_t attributes = 0;
  TagText manufacturerText, modelText;
  std::string problem;  // why the description cannot be read (then the sequence ends)
};

// One record of a profile sequence identifier tag (psid).
struct TagSequenceId {
  uint8_t profileId[16] = {};
  TagText text;         // the en/US record of its mluc, else its first
  std::string problem;  // why the record cannot be read
};

struct TagEntry {
  enum class Kind {
    Undecoded,    // a type the engine keeps as bytes
    Text,         // text
    Description,  // desc
    Localized,    // mluc
    XYZ,          // XYZ
    Curve,        // curv, para
    Lut,          // mft1, mft2, mAB, mBA
    Sequence,     // pseq
    SequenceIds   // psid
  };
  struct Share {
    int index;       // the other entry
    bool sameBlock;  // same offset and size (else identical bytes elsewhere)
  };

  icSig signature = 0;
  icSig type = 0;  // 0 for a block shorter than 4 bytes
  uint32_t offset = 0, size = 0;
  std::vector<Share> sharedWith;

  bool refused = false;
  std::string reason;  // refused: what the tag's class logged ("title: text" lines)
  // Warnings logged while the tag was built or decoded ("title: text").
  std::vector<std::string> warnings;

  Kind kind = Kind::Undecoded;
  // Decoded values, by kind (empty for a refused tag).
  TagText text;  // Text, Description; Localized: the en/US record, else the first
  std::vector<TagLocalized> localized;
  std::vector<TagXYZ> xyz;
  TagCurve curve;
  TagLut lut;
  std::vector<TagSequenceEntry> sequence;
  std::vector<TagSequenceId> sequenceIds;
  // Records the block claims (XYZ numbers, mluc records, sequence entries);
  // more than are decoded when capped.
  uint64_t records = 0;

  // The engine's tag object (owned by the inventory), null when missing.
  const csICCTag* tag = nullptr;
};

class TagInventory {
 public:
  static constexpr size_t MAX_TAGS = 1024;
  static constexpr size_t MAX_RECORDS = 256;
  static constexpr size_t MAX_TEXT = size_t(1) << 20;
  static constexpr size_t MAX_RECORD_TEXT = 4096;
  static constexpr size_t MAX_PLOT_POINTS = 1024;
  static constexpr uint64_t MAX_COMPARED_BYTES = uint64_t(256) << 20;

  TagInventory();
  ~TagInventory();
  TagInventory(TagInventory&&) noexcept;
  TagInventory& operator=(TagInventory&&) noexcept;

  // Reads the `length` bytes of a profile. False when the engine refuses it;
  // failure() then says why (the engine's log, captured).
  bool read(const uint8_t* data, size_t length);
  // The same on a file (at most csICCProfile::MAX_FILE_SIZE bytes).
  bool readFile(const std::string& path);

  bool readable() const { return profile_ != nullptr; }
  const std::string& failure() const { return failure_; }
  // Entries in the directory; entries() lists the first MAX_TAGS of them.
  uint64_t directoryCount() const { return directoryCount_; }
  const std::vector<TagEntry>& entries() const { return entries_; }
  // Copies were looked for among every listed block.
  bool bytesCompared() const { return bytesCompared_; }
  // The profile as the engine read it (null when unreadable).
  const csICCProfile* profile() const { return profile_.get(); }

  // The entries with a tag signature equal to `signature` (usually one).
  std::vector<int> find(icSig signature) const;

 private:
  void findSharing(const uint8_t* data);

  std::unique_ptr<csICCProfile> profile_;
  std::string failure_;
  uint64_t directoryCount_ = 0;
  std::vector<TagEntry> entries_;
  bool bytesCompared_ = true;
};

#endif
