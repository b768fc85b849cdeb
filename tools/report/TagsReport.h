#pragma once
// gamutry-report --tags: the profile's tag list (TagInventory) as the "tags"
// array of the JSON report, and as text.
//
// One object per directory entry, in directory order:
//   "signature", "type" (null for a block shorter than 4 bytes), "offset",
//   "size", "sharedWith" (signatures of the entries with the same block or a
//   byte-identical one), "summary" (the Tags tab's one-line description);
//   "reason" for a tag its class refused; "warnings" when building or
//   decoding it logged any; "truncated" when a text was cut at its cap; and
//   the decoded values by type:
//   text, desc, mluc  "text" (the text the tag carries, as the General tab
//                     reads it); desc also "ascii", "unicode",
//                     "unicodeLanguage", "scriptCode" {"code", "text"}; mluc
//                     also "records" [{"language", "country", "text"}]
//   XYZ               "xyz" [[X, Y, Z]...], "xy" [[x, y] or null...]
//   curv, para        "curve" {"kind" ("identity", "gamma", "table",
//                     "parametric"), "entries", "gamma", "function",
//                     "parameters" {"g", "a", ...}, "samples" (the curve at
//                     inputs 0, 0.1 ... 1, outputs 0..1)}
//   mft1, mft2,       "lut" {"inputs", "outputs", "gridPoints" [per input],
//   mAB, mBA          "precision" (bytes per CLUT entry), "clutValues",
//                     "matrix" [9 or 12]; lut8/lut16 "inputEntries",
//                     "outputEntries"; mAB/mBA "elements" (in the order
//                     applied) and "curves" {"A"|"M"|"B": [curve objects
//                     without samples]}}
//   pseq              "sequence" [{"manufacturer", "model", "attributes"
//                     (hexadecimal), "technology", "manufacturerDescription",
//                     "modelDescription", "problem"}]
//   psid              "sequenceIds" [{"profileId" (hexadecimal),
//                     "description", "problem"}]
//   Record lists are capped (TagInventory::MAX_RECORDS); "recordCount" then
//   gives the number the block claims.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class TagInventory;

QJsonArray tagsJson(const TagInventory& inventory);

// Adds "tags" (and "tagCount" when the directory holds more entries than are
// listed, "tagsError" when the file cannot be read again) to a report.
void addTags(QJsonObject& report, const QString& path);

// The "tags" part of a report as text; empty when the report has none.
QString tagsText(const QJsonObject& report);
