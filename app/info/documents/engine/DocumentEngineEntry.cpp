/*
 * Presents the free functions declared in DocumentEngineParts.h as one DocumentEngine object,
 * handed out through a single C-named function. Each override passes its arguments straight to the
 * matching function and returns that function's result, so the object holds no state of its own.
 */
#include "app/info/documents/engine/DocumentEngineParts.h"

namespace Orvanta {

namespace {

class LoadedDocumentEngine final : public DocumentEngine {
 public:
  DocumentResult<DocumentExtraction> extractPDF(const std::filesystem::path& path, std::stop_token stop,
                                                const DocumentExtractionSettings& settings) const override {
    return readPDF(path, std::move(stop), settings);
  }
  DocumentResult<RecognisedText> recognizeText(const QImage& image,
                                               const DocumentExtractionSettings& settings) const override {
    return recognizeImageText(image, settings);
  }
  DocumentResult<QImage> renderPDFPage(const std::filesystem::path& path, int pageIndex,
                                       int longestSide) const override {
    return renderPageOnWhite(path, pageIndex, longestSide);
  }
  DocumentResult<int> pdfPageCount(const std::filesystem::path& path) const override { return countPDFPages(path); }
  DocumentResult<void> drawFilledDraft(const std::filesystem::path& destination, const std::filesystem::path& source,
                                       const std::vector<DocumentFill>& fills, const std::vector<DocumentFact>& facts,
                                       const DocumentExtraction& extraction, std::stop_token stop) const override {
    return drawPDFDraft(destination, source, fills, facts, extraction, std::move(stop));
  }
};

}  // namespace

}  // namespace Orvanta

// C linkage keeps the symbol name unmangled and default visibility keeps it exported even in a
// build that hides symbols. The object stays owned here, so a caller must not delete the pointer.
extern "C" __attribute__((visibility("default"))) const Orvanta::DocumentEngine* orvantaDocumentEngine() {
  // Built once, on the first call, even with several threads calling.
  static const Orvanta::LoadedDocumentEngine engine;
  return &engine;
}
