#pragma once
// Texts of profile tags for the window and the tools: the description text of
// a textDescription tag, Mac OS Roman decoding for its ScriptCode part, any
// text-bearing tag as the General tab shows it, and the size text of a colour
// lookup table.
//
// Every function takes a tag as the engine made it and looks at its real
// class: a tag of another type under a given signature is never read through
// the wrong class.

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdint>

class csICCProfile;
class csICCTag;
class csICCdescTag;
class csICCmftTag;

namespace taghelper {

// Description text of a textDescription tag, by the first rule that applies:
// none -> ""; a Unicode part -> its units, each non-zero unit one character
// (zero units skipped, not terminating); an ASCII part longer than its NUL ->
// the characters up to the first NUL as Latin-1; a ScriptCode part -> Mac OS
// Roman; otherwise "".
QString descriptionText(const csICCdescTag* tag);

// At most `count` bytes up to the first NUL, decoded as Mac OS Roman (bytes
// below 0x80 as themselves, the others through Apple's published table with
// 0xDB the euro sign and 0xF0 the Apple logo, U+F8FF). Any other script code
// writes a debug note and is decoded as Mac OS Roman all the same.
QString macRomanText(int scriptCode, const uint8_t* bytes, int count);

// The text a description-like tag carries, whatever its type: a desc tag by
// descriptionText, a text tag's characters as Latin-1, an mluc tag's en/US
// record (else its first record) as UTF-16 without zero units. Any other type,
// or no tag, gives "".
QString tagText(const csICCTag* tag);

// "CLUT (17x17x17x17) 16 bit": the grid points of every input dimension, then
// "8 bit" for a lut8 ('mft1') and "16 bit" for any other type. A version 4
// table is named before it, its precision that of its CLUT entries:
// "lutAtoB, CLUT (17x17x17) 16 bit", "lutBtoA, CLUT (33x33x33) 8 bit"; one
// without a CLUT says what it holds instead ("lutBtoA, curves", "lutAtoB,
// matrix and curves"). A tag that is not a lookup table of a known layout,
// or a damaged one, gives a short note instead.
QString clutSizeText(const csICCTag* tag);

// The table type of a table tag: "lut8", "lut16", "lutAtoB", "lutBtoA"; the
// type signature of any other tag; "" for none.
QString tableType(const csICCTag* tag);

// The profile's connection space: "Lab", "XYZ" (any other signature as it
// stands, without trailing blanks); "" without a profile.
QString connectionSpaceText(const csICCProfile* profile);

// True when both tags are present and their data blocks, in file byte order,
// have the same size and the same bytes.
bool sameTable(const csICCTag* a, const csICCTag* b);

// One row of a table block of the General tab: the table's role, its CLUT
// size text and its type (tableType, or "Matrix/TRC", "Gray TRC"), all empty
// for a row without a table.
struct TableRow {
  QString name;
  QString size;
  QString type;
  // The tags that hold the table: its own signature and those of the tags
  // byte-identical to it ("A2B0", "A2B1"); empty for tone curves.
  QStringList signatures;
};

// The three rows of the proofing block (A2B tables) or of the separation block
// (B2A tables), top to bottom. Tables byte-identical to another of the block
// are dropped first: intent 2 when equal to intent 0, then intent 2 when equal
// to intent 1, then intent 0 when equal to intent 1. A single remaining table
// is shown in the first row as "Single table"; otherwise the first row holds
// the colorimetric table (intent 1), the second the perceptual one (intent 0)
// and the third the saturation one (intent 2), each row only when its table
// remains. A block without tables whose direction the converters take
// through tone curves (ProfileSession::toneCurves) shows them in its first
// row, "All intents", as "Matrix/TRC" or "Gray TRC" (the separation block
// "Matrix/TRC, inverted", "Gray TRC, inverted"). No profile, or no way at
// all, gives three empty rows.
struct TableRows {
  TableRow rows[3];
};
TableRows tableRows(const csICCProfile* profile, bool separation);

// The header facts of the General tab and the report: version ("4.3.0"),
// class ("Output (prtr)"), creation date ("2024-05-01 12:00:00", empty when
// the header holds none), copyright (the cprt tag's text), media white point
// and black point (wtpt, bkpt: XYZ with their xy chromaticity; absent when
// the tag is missing or not an XYZ tag).
struct HeaderFacts {
  struct Point {
    bool present = false;
    double X = 0, Y = 0, Z = 0, x = 0, y = 0;
  };
  QString version;
  QString deviceClass;
  QString created;
  QString copyright;
  Point whitePoint;
  Point blackPoint;
};
HeaderFacts headerFacts(const csICCProfile* profile);
// "X 0.9642  Y 1.0000  Z 0.8249   (x 0.3457  y 0.3585)"; empty when absent.
QString pointText(const HeaderFacts::Point& point);

// Ink limits of a separation (gray separation tab) belong here as well.

}  // namespace taghelper
