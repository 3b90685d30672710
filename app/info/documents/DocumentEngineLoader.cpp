// Opens libOrvantaDocumentEngine.so beside the executable (or where it is
// installed) once, and hands the calls on to it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>

#include "app/info/documents/DocumentDraftWriter.h"
#include "app/platform/runtime/InstalledFiles.h"
#include "app/info/documents/DocumentEngine.h"

namespace Orvanta {

namespace {

using EngineEntry = const DocumentEngine* (*)();

struct LoadedEngine {
  const DocumentEngine* engine = nullptr;
  QString failure;
};

// Loaded once for the process and never unloaded: records and images it made
// may outlive any one call.
const LoadedEngine& loadedEngine() {
  // The static makes concurrent first callers wait for a single load. A failed load is remembered
  // as well, so later calls report it without searching again.
  static const LoadedEngine loaded = [] {
    LoadedEngine result;
    const QStringList candidates = installedFileCandidates(QStringLiteral("libOrvantaDocumentEngine.so"));
    for (const QString& path : candidates) {
      // A candidate path with no file is passed over without leaving a failure text.
      if (!QFile::exists(path)) continue;
      QLibrary library(path);
      // The hint has to be set before resolve, which loads the library. It keeps the engine's code
      // mapped after this local QLibrary object is gone.
      library.setLoadHints(QLibrary::PreventUnloadHint);
      if (const auto entry = reinterpret_cast<EngineEntry>(library.resolve(ORVANTA_DOCUMENT_ENGINE_ENTRY))) {
        result.engine = entry();
        // A library whose entry point hands back null does not end the search; the next candidate
        // is tried.
        if (result.engine) return result;
      }
      if (result.failure.isEmpty()) result.failure = library.errorString();
    }
    return result;
  }();
  return loaded;
}

}  // namespace

// The pointer is borrowed: callers must not delete it, and it stays valid for the rest of the
// process. After the first call this costs only a look at the stored result.
DocumentResult<const DocumentEngine*> documentEngine() {
  const LoadedEngine& loaded = loadedEngine();
  if (loaded.engine) return loaded.engine;
  return std::unexpected(DocumentError::message(
      QStringLiteral("PDF reading and text recognition are unavailable: the document engine could not be loaded.")));
}

DocumentResult<DocumentExtraction> extractPDF(const std::filesystem::path& path, std::stop_token stop,
                                              const DocumentExtractionSettings& settings) {
  // The load failure is passed on unchanged, so extractDocument can treat a missing engine like
  // any other failed extraction.
  auto engine = documentEngine();
  if (!engine) return std::unexpected(engine.error());
  // This is a virtual call on the loaded object, so the executable needs no link-time symbol from
  // the engine library.
  return (*engine)->extractPDF(path, std::move(stop), settings);
}

// No stop token is passed here, so a stop request cannot interrupt recognition through this call;
// callers notice it at their next own check.
DocumentResult<RecognisedText> recognizeText(const QImage& image, const DocumentExtractionSettings& settings) {
  auto engine = documentEngine();
  if (!engine) return std::unexpected(engine.error());
  return (*engine)->recognizeText(image, settings);
}

DocumentResult<QImage> renderPDFPage(const std::filesystem::path& path, int pageIndex, int longestSide) {
  auto engine = documentEngine();
  if (!engine) return std::unexpected(engine.error());
  return (*engine)->renderPDFPage(path, pageIndex, longestSide);
}

DocumentResult<int> pdfPageCount(const std::filesystem::path& path) {
  auto engine = documentEngine();
  if (!engine) return std::unexpected(engine.error());
  return (*engine)->pdfPageCount(path);
}

DocumentResult<void> drawFilledDraft(const std::filesystem::path& destination, const std::filesystem::path& source,
                                      const std::vector<DocumentFill>& fills, const std::vector<DocumentFact>& facts,
                                      const DocumentExtraction& extraction, std::stop_token stop) {
  auto engine = documentEngine();
  if (!engine) return std::unexpected(engine.error());
  return (*engine)->drawFilledDraft(destination, source, fills, facts, extraction, std::move(stop));
}

}  // namespace Orvanta
