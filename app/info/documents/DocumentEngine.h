#pragma once
// The document work that needs Poppler, Tesseract and qpdf: PDF text and
// fields, OCR, page pictures and filled drafts. It lives in
// libOrvantaDocumentEngine.so, opened on first use, so that a start maps
// none of those libraries nor the dozen they pull in (NSS, openjpeg,
// Leptonica…). Only this header is shared between the two sides.
//
// Owner: the module; the engine lives for the process once loaded.
// Thread: any; no state is kept between calls. Failures: the module's fixed
// texts; a library that does not load gives `engineUnavailable`.
#include <QImage>
#include <QString>

#include <filesystem>
#include <stop_token>
#include <vector>

#include "app/interfaces/info/DocumentsAssistant.h"
#include "app/info/documents/DocumentError.h"
#include "app/info/documents/DocumentExtraction.h"
#include "app/info/documents/DocumentExtractor.h"

namespace Orvanta {

class DocumentEngine {
 public:
  virtual ~DocumentEngine() = default;

  virtual DocumentResult<DocumentExtraction> extractPDF(const std::filesystem::path& path, std::stop_token stop,
                                                        const DocumentExtractionSettings& settings) const = 0;
  virtual DocumentResult<RecognisedText> recognizeText(const QImage& image,
                                                       const DocumentExtractionSettings& settings) const = 0;
  // Page `pageIndex` (from 0) on white, `longestSide` pixels on its longer side.
  virtual DocumentResult<QImage> renderPDFPage(const std::filesystem::path& path, int pageIndex,
                                               int longestSide) const = 0;
  virtual DocumentResult<int> pdfPageCount(const std::filesystem::path& path) const = 0;
  virtual DocumentResult<void> drawFilledDraft(const std::filesystem::path& destination,
                                               const std::filesystem::path& source,
                                               const std::vector<DocumentFill>& fills,
                                               const std::vector<DocumentFact>& facts,
                                               const DocumentExtraction& extraction, std::stop_token stop) const = 0;
};

// The loaded engine, or the reason it could not be loaded.
DocumentResult<const DocumentEngine*> documentEngine();

// Page pictures for the preview, through the engine.
DocumentResult<QImage> renderPDFPage(const std::filesystem::path& path, int pageIndex, int longestSide);
DocumentResult<int> pdfPageCount(const std::filesystem::path& path);

}  // namespace Orvanta

// The module's one exported symbol.
#define ORVANTA_DOCUMENT_ENGINE_ENTRY "orvantaDocumentEngine"
