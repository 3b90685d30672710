// OCR through Tesseract at text-line level.
#include <clocale>
#include <memory>
#include <mutex>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "app/info/documents/engine/DocumentEngineParts.h"

namespace Orvanta {

namespace {

constexpr int recognisedLinesPerImage = 600;

const char* noReadableText = "No readable text was found. Try a clearer scan or photo.";

}  // namespace

DocumentResult<RecognisedText> recognizeImageText(const QImage& image, const DocumentExtractionSettings& settings) {
  if (image.isNull() || image.width() < 1 || image.height() < 1) {
    return std::unexpected(DocumentError::message(QString::fromUtf8(noReadableText)));
  }
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  tesseract::TessBaseAPI api;
  {
    // Tesseract reads its data files with the C library's number forms.
    static std::mutex localeMutex;
    std::lock_guard lock(localeMutex);
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "C");
    const QByteArray languages = settings.recognitionLanguages.toUtf8();
    const int failed = api.Init(nullptr, languages.constData(), tesseract::OEM_DEFAULT);
    std::setlocale(LC_NUMERIC, previous.c_str());
    if (failed != 0) {
      return std::unexpected(DocumentError::message(
          QStringLiteral("Text recognition is unavailable for the languages \"%1\".").arg(settings.recognitionLanguages)));
    }
  }
  api.SetVariable("debug_file", "/dev/null");
  api.SetPageSegMode(tesseract::PSM_AUTO);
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
      if (!text) continue;
      const QString line = QString::fromUtf8(text.get()).trimmed();
      if (line.isEmpty()) continue;
      if (lines.size() == recognisedLinesPerImage) {
        recognised.lineLimitReached = true;
        break;
      }
      int left = 0, top = 0, right = 0, bottom = 0;
      iterator->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
      const double width = rgb.width();
      const double height = rgb.height();
      lines.append(positionedLine(left / width, top / height, (right - left) / width, (bottom - top) / height, line));
    } while (iterator->Next(tesseract::RIL_TEXTLINE));
  }
  api.End();
  recognised.text = lines.join(u'\n');
  if (recognised.text.isEmpty()) return std::unexpected(DocumentError::message(QString::fromUtf8(noReadableText)));
  return recognised;
}

}  // namespace Orvanta
