#pragma once
// What the local extractor reports of one original: its text, how much of it
// was covered, its existing form fields and whether drafts can be filled.
// Plain values; any thread.
#include <QString>

#include <vector>

namespace Orvanta {

// One fillable field of a PDF; frames are fractions of the page's media
// box from its top-left corner, the coordinates fills use too.
struct DocumentField {
  QString id;
  QString label;
  int page = 1;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool widget = true;
  friend bool operator==(const DocumentField&, const DocumentField&) = default;
};

struct DocumentExtraction {
  QString text;
  QString notice;  // one line on how much of the document was covered
  int pageCount = 0;
  std::vector<DocumentField> fields;
  bool canFill = false;
  bool isPartial = false;
  QString sourceDigest;  // SHA-256 of the original, lower-case hex
};

}  // namespace Orvanta
