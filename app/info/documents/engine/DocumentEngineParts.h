#pragma once
// The engine's own implementations behind DocumentEngine, one per source.
#include "app/info/documents/DocumentEngine.h"

namespace Orvanta {

DocumentResult<DocumentExtraction> readPDF(const std::filesystem::path& path, std::stop_token stop,
                                           const DocumentExtractionSettings& settings);
DocumentResult<RecognisedText> recognizeImageText(const QImage& image, const DocumentExtractionSettings& settings);
DocumentResult<QImage> renderPageOnWhite(const std::filesystem::path& path, int pageIndex, int longestSide);
DocumentResult<int> countPDFPages(const std::filesystem::path& path);
DocumentResult<void> drawPDFDraft(const std::filesystem::path& destination, const std::filesystem::path& source,
                                  const std::vector<DocumentFill>& fills, const std::vector<DocumentFact>& facts,
                                  const DocumentExtraction& extraction, std::stop_token stop);

}  // namespace Orvanta
