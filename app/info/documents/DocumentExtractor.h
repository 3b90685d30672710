#pragma once
// Local extraction of one filed original: PDF (text layer, OCR of pages
// without one, text fields), images (OCR of the first frame), plain text,
// and word-processor files (docx, odt, RTF, .doc). Nothing is sent anywhere
// and the file is only read. The kind comes from the file name's extension.
//
// Thread: any (the archive calls it under its lock, off the main thread);
// no state is kept between calls. Failures: the module's fixed texts; a
// stop request ends it with a cancellation.
#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <filesystem>
#include <stop_token>

#include "app/info/documents/DocumentError.h"
#include "app/info/documents/DocumentExtraction.h"

namespace Orvanta {

struct DocumentExtractionSettings {
  // Tesseract detects no language, so the languages are a setting.
  QString recognitionLanguages = QStringLiteral("eng+jpn");
};

inline constexpr std::size_t documentTextBudgetBytes = 16'000;

// Hashes before and after reading; a file that changed in between fails.
DocumentResult<DocumentExtraction> extractVerifiedDocument(const std::filesystem::path& path, const QString& filename,
                                                           std::stop_token stop,
                                                           const DocumentExtractionSettings& settings = {});
DocumentResult<DocumentExtraction> extractDocument(const std::filesystem::path& path, const QString& filename,
                                                   std::stop_token stop,
                                                   const DocumentExtractionSettings& settings = {});
DocumentResult<QString> documentSHA256Hex(const std::filesystem::path& path, std::stop_token stop = {});
// At most 16,000 bytes of UTF-8, never splitting a character.
QString truncatedToTextBudget(const QString& text);

// The line prefix of positioned text: fractions of the page from its top-left.
QString positionedLine(double x, double y, double width, double height, const QString& text);

// Recognised lines of an image ("[x=… y=… w=… h=…] text", at most 600);
// `lineLimitReached` when more were found.
struct RecognisedText {
  QString text;
  bool lineLimitReached = false;
};
DocumentResult<RecognisedText> recognizeText(const QImage& image, const DocumentExtractionSettings& settings);

// The first frame, oriented and at most 1,800 pixels on its longer side,
// and the file's frame count.
struct LoadedImage {
  QImage image;
  int frameCount = 1;
};
DocumentResult<LoadedImage> loadImageForOCR(const std::filesystem::path& path);

// The ZIP container check of docx and odt files, before anything inflates.
DocumentResult<void> validateOfficeArchive(QByteArrayView bytes);
// The text of a word-processor file by its lower-cased extension.
DocumentResult<QString> wordProcessorText(const std::filesystem::path& path, const QString& extension,
                                          std::stop_token stop);
QString rtfPlainText(QByteArrayView rtf);

DocumentResult<DocumentExtraction> extractPDF(const std::filesystem::path& path, std::stop_token stop,
                                              const DocumentExtractionSettings& settings);

}  // namespace Orvanta
