#pragma once
// The assistant's saved music: finished scores kept as immutable versions
// with the user's feedback, in "Music Library" of the AI Workspace
// ("catalog.json" and one "<UUID>.json" per version, compact with sorted
// keys). At most 500 versions; nothing is ever changed or removed. Every
// read is bounded by its file's limit + 1 byte and opens regular files only
// (a FIFO in a file's place is refused at once). A linked library folder is
// refused before anything is read. A catalog entry that does not decode is
// left out of the listing (and kept as it is on the next save); a catalog
// that does not parse or is past its limit is moved aside and rebuilt from
// the work files, each of which carries its own entry; a link or FIFO in
// its place stays, the listing comes from the work files and saves write
// only their work files. A rebuild reads only each work's leading entry
// (64 KB at most) and no more than one work's limit over all of them.
//
// Thread: the operations do blocking file work and decode up to 32 MB, so
// the score command runs them on its own one-thread pool (one writer);
// the value holds only its folder.
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/assistant/providers/AIAppControl.h"
#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

inline constexpr std::size_t aiMusicLibraryVersionLimit = 500;
inline constexpr std::size_t aiMusicCatalogByteLimit = 4'000'000;
inline constexpr std::size_t aiMusicWorkByteLimit = 32'000'000;

struct AISynthLibraryEntry {
  QUuid id;
  QString title;
  QDateTime savedAt;
  std::optional<QUuid> parentID;
  QString feedback;
  std::int64_t noteCount = 0;
  double duration = 0;
  QString key;
  QString instrument;
};

struct AISynthLibraryWork {
  std::int64_t version = 1;
  AISynthLibraryEntry entry;
  AISynthScore score;
};

class AISynthLibrary {
 public:
  explicit AISynthLibrary(std::filesystem::path root) : root_(std::move(root)) {}

  const std::filesystem::path& root() const { return root_; }

  AIAppControlResult<AISynthLibraryEntry> save(const AISynthScore& score, const QString& feedback) const;
  // "Saved music: N matches. Offset …" and a line break, then the page as a
  // compact JSON array of entries.
  AIAppControlResult<QString> list(const QString& query, std::int64_t offset, std::int64_t limit) const;
  AIAppControlResult<AISynthLibraryWork> load(const QUuid& id) const;

 private:
  struct Catalog {
    std::vector<AISynthLibraryEntry> entries;
    // Every stored entry as it was, the undecodable ones too.
    std::vector<AIJSONValue> stored;
    // False while something other than a regular file holds the catalog's
    // name: saves then write their work files only.
    bool writable = true;
  };
  AIAppControlResult<Catalog> readCatalog() const;
  // From the work files; `writes`: and stored as the catalog.
  AIAppControlResult<Catalog> rebuildCatalog(bool writes) const;

  std::filesystem::path root_;
};

// The library under an AI Workspace folder.
std::filesystem::path aiMusicLibraryFolder(const std::filesystem::path& workspaceRoot);

// The whole file, refused past `maxBytes` without reading further.
AIAppControlResult<std::string> readBoundedFile(const std::filesystem::path& file, std::size_t maxBytes);

}  // namespace Orvanta
