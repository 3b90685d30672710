// OCR through Tesseract at text-line level.
#include <locale.h>

#include <memory>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "app/info/documents/engine/DocumentEngineParts.h"

namespace Orvanta {

namespace {

// Counts only lines that still hold text after trimming; blank ones don't use up the limit.
constexpr int recognisedLinesPerImage = 600;

const char* noReadableText = "No readable text was found. Try a clearer scan or photo.";

}  // namespace

// Runs one image through Tesseract and returns its text lines joined by newlines, each built with
// its place on the page. An unusable image, a failed run and a page without text all give the same
// message; only a failed Init names the languages.
DocumentResult<RecognisedText> recognizeImageText(const QImage& image, const DocumentExtractionSettings& settings) {
  if (image.isNull() || image.width() < 1 || image.height() < 1) {
    return std::unexpected(DocumentError::message(QString::fromUtf8(noReadableText)));
  }
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  tesseract::TessBaseAPI api;
  {
    // Tesseract reads its data files with the C library's number forms; the
    // C numbers are this thread's alone, so no other thread sees them.
    const QByteArray languages = settings.recognitionLanguages.toUtf8();
    // The program's locale with C numbers (newlocale takes over the copy).
    const locale_t global = duplocale(LC_GLOBAL_LOCALE);
    const locale_t cNumbers = global ? newlocale(LC_NUMERIC_MASK, "C", global) : static_cast<locale_t>(nullptr);
    // A failed newlocale leaves the copy untouched, so it must be freed here.
    if (global && !cNumbers) freelocale(global);
    const locale_t previous = cNumbers ? uselocale(cNumbers) : static_cast<locale_t>(nullptr);
    const int failed = api.Init(nullptr, languages.constData(), tesseract::OEM_DEFAULT);
    if (cNumbers) {
      // The thread must leave this locale before it is freed, and both happen before the failure
      // return below.
      uselocale(previous);
      freelocale(cNumbers);
    }
    if (failed != 0) {
      return std::unexpected(DocumentError::message(
          QStringLiteral("Text recognition is unavailable for the languages \"%1\".").arg(settings.recognitionLanguages)));
    }
  }
  api.SetVariable("debug_file", "/dev/null");
  api.SetPageSegMode(tesseract::PSM_AUTO);
  // QImage pads rows to four bytes, so the real stride is passed: 5 pixels take 15 bytes but
  // occupy 16.
  api.SetImage(rgb.constBits(), rgb.width(), rgb.height(), 3, static_cast<int>(rgb.bytesPerLine()));
  if (api.Recognize(nullptr) != 0) {
    return std::unexpected(DocumentError::message(QString::fromUtf8(noReadableText)));
  }
  RecognisedText recognised;
  QStringList lines;
  std::unique_ptr<tesseract::ResultIterator> iterator(api.GetIterator());
  if (iterator) {
    do {
      std::unique_ptr<char[]> text(iterator->GetUTF8Text(tesseract::RIL_TEXTLINE));
      // In a do-while, continue still evaluates Next, so skipping a line can't loop forever.
      if (!text) continue;
      const QString line = QString::fromUtf8(text.get()).trimmed();
      if (line.isEmpty()) continue;
      // Tested before appending: exactly 600 lines leave the flag unset, and a 601st sets it.
      if (lines.size() == recognisedLinesPerImage) {
        recognised.lineLimitReached = true;
        break;
      }
      int left = 0, top = 0, right = 0, bottom = 0;
      iterator->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
      const double width = rgb.width();
      const double height = rgb.height();
      // Pixels become fractions of the image: left 100 in a width of 400 gives 0.25.
      lines.append(positionedLine(left / width, top / height, (right - left) / width, (bottom - top) / height, line));
    } while (iterator->Next(tesseract::RIL_TEXTLINE));
  }
  api.End();
  recognised.text = lines.join(u'\n');
  // Also catches a null iterator, which leaves the list empty.
  if (recognised.text.isEmpty()) return std::unexpected(DocumentError::message(QString::fromUtf8(noReadableText)));
  return recognised;
}

}  // namespace Orvanta
