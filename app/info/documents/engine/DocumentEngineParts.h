#pragma once
// The engine's own implementations behind DocumentEngine, one per source.
#include "app/info/documents/DocumentEngine.h"

#include <memory>
#include <optional>
#include <vector>

namespace Poppler {
class FormField;
class Page;
}  // namespace Poppler

namespace Orvanta {

// Where each form field's widget stands in its page's annotation list (the
// index a field id names), or none for a field with no widget there.
std::vector<std::optional<std::size_t>> formFieldAnnotationIndexes(
    const Poppler::Page& page, const std::vector<std::unique_ptr<Poppler::FormField>>& fields);

DocumentResult<DocumentExtraction> readPDF(const std::filesystem::path& path, std::stop_token stop,
                                           const DocumentExtractionSettings& settings);
DocumentResult<RecognisedText> recognizeImageText(const QImage& image, const DocumentExtractionSettings& settings);
DocumentResult<QImage> renderPageOnWhite(const std::filesystem::path& path, int pageIndex, int longestSide);
DocumentResult<int> countPDFPages(const std::filesystem::path& path);
DocumentResult<void> drawPDFDraft(const std::filesystem::path& destination, const std::filesystem::path& source,
                                  const std::vector<DocumentFill>& fills, const std::vector<DocumentFact>& facts,
                                  const DocumentExtraction& extraction, std::stop_token stop);

}  // namespace Orvanta
