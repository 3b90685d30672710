#pragma once
// The documents module's on-disk store: under its root, one item folder per
// filed document (the original, Record.json, Review.md, Extraction.md and
// filled drafts), the archive-wide summaries and Personal/Information.md.
// Every path is walked from the root's descriptor with openat and
// O_NOFOLLOW, so a symbolic link at or below the root is refused while one
// above it (a linked home folder) is allowed: the root's parent is made
// canonical once, at construction. Folders are made 0700, files 0600, and
// every file is replaced atomically (temporary file, fsync, rename).
//
// Owner: the documents model. Thread: any; operations run one at a time
// under the archive's own lock (the model calls them from a worker).
// Failures: the module's fixed texts, the system's file errors, or a
// cancellation when the stop token fires at the points the operations name.
#include <QString>

#include <filesystem>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string_view>
#include <vector>

#include "app/interfaces/info/DocumentsAssistant.h"
#include "app/info/documents/DocumentError.h"
#include "app/info/documents/DocumentExtraction.h"

namespace Orvanta {

class DocumentArchive {
 public:
  // Reads the original at `path` locally (a path that names an already
  // opened descriptor, so no link can be swapped in); `filename` gives its kind.
  using Extractor = std::function<DocumentResult<DocumentExtraction>(const std::filesystem::path& path,
                                                                     const QString& filename, std::stop_token stop)>;
  // Writes a filled copy of `original` at `draft`.
  using DraftDrawing = std::function<DocumentResult<void>(
      const std::filesystem::path& draft, const std::filesystem::path& original, const std::vector<DocumentFill>& fills,
      const std::vector<DocumentFact>& facts, const DocumentExtraction& extraction, std::stop_token stop)>;

  static constexpr std::uintmax_t maximumImportBytes = 52'428'800;
  static constexpr std::size_t maximumItems = 200;
  static constexpr std::size_t maximumRecordBytes = 200'000;
  static constexpr int maximumDrafts = 20;

  DocumentArchive(std::filesystem::path root, Extractor extractor, DraftDrawing drawing = {});

  const std::filesystem::path& root() const { return root_; }

  // The absolute path of a file or folder inside the archive; refuses an
  // absolute path, empty, "." and ".." parts, and links on the way. Parts
  // that do not exist yet resolve to themselves.
  DocumentResult<std::filesystem::path> resolvedPath(const QString& relativePath) const;

  DocumentResult<void> prepareFolders();
  DocumentResult<void> preparePersonalInformation(std::stop_token stop = {});
  DocumentResult<void> write(std::string_view bytes, const QString& relativePath);
  struct Listing {
    std::vector<DocumentRecord> records;  // newest import first
    std::vector<DocumentDamagedItem> damaged;
  };
  // Every item folder: a record that reads is listed, one that does not is
  // a damaged item (a record that read but did not decode, or is over its
  // size or of another item, renamed "Record.json.corrupt" first, never over
  // an earlier copy), so one bad record never locks the archive.
  DocumentResult<Listing> listing();
  // The records of listing().
  DocumentResult<std::vector<DocumentRecord>> records();
  DocumentResult<DocumentRecord> importFile(const std::filesystem::path& source, std::stop_token stop = {});
  DocumentResult<void> save(const DocumentRecord& record);
  DocumentResult<std::vector<DocumentFact>> personalFacts();
  DocumentResult<void> savePersonalFacts(const std::vector<DocumentFact>& facts, std::stop_token stop = {});
  DocumentResult<DocumentExtraction> extractText(const DocumentRecord& record, std::stop_token stop = {});
  // The new draft's file name; the record itself is not changed.
  DocumentResult<QString> writeFilledDraft(const DocumentRecord& record, const std::vector<DocumentFill>& fills,
                                           const std::vector<DocumentFact>& facts,
                                           const DocumentExtraction& extraction, std::stop_token stop = {});

 private:
  DocumentResult<Listing> listingLocked();
  DocumentResult<std::vector<DocumentRecord>> recordsLocked();
  DocumentResult<void> saveLocked(const DocumentRecord& record);
  DocumentResult<std::vector<DocumentFact>> personalFactsLocked();
  DocumentResult<DocumentExtraction> extractTextLocked(const DocumentRecord& record, std::stop_token stop);
  DocumentResult<void> prepareFoldersLocked();

  std::filesystem::path root_;
  Extractor extractor_;
  DraftDrawing drawing_;
  std::recursive_mutex mutex_;
};

// The stored original's name for an imported file's last path component:
// "Original-" + the base without "/", ":" and line breaks (first 100
// characters, "document" when none remain) + "." + the extension's ASCII
// letters and numbers (first 16), when any.
QString storedOriginalName(const QString& lastPathComponent);

}  // namespace Orvanta
