/*
 * Keeps conversations on disk with the files as the truth and the index as data derived from them.
 * Listing reuses an index entry when size and modification time match the file and otherwise
 * decodes the file again. Saving and deleting change the file first and the index second, so an
 * index that lags behind costs a re-read. loadSummaries, save and deleteConversation hold one
 * process-wide lock for their read-change-write of the index, and the folder checks come before
 * any file is touched.
 */
#include "app/assistant/workspace/AIConversationStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "app/assistant/workspace/AIConversationFile.h"
#include "app/assistant/providers/AIJSONValue.h"
#include "app/platform/settings/SettingsJSON.h"
#include "core/AtomicFile.h"

namespace Orvanta {

namespace fs = std::filesystem;
using KestrelwoodCore::DateCodingStrategy;
using KestrelwoodCore::DecodingError;
using KestrelwoodCore::KeyedDecoder;

namespace {

constexpr std::int64_t referenceDateUnixSeconds = 978'307'200;

// A save may run on the thread pool while the main thread lists or deletes:
// the files and their summary index change under one lock.
std::mutex& storeChanges() {
  // Shared by every store in the process, because copies of a store work on the same folder; a
  // mutex per object would not keep them apart.
  static std::mutex changes;
  return changes;
}

// The two values that decide whether an index entry still describes its file.
struct FileAttributes {
  std::int64_t size = 0;
  double modifiedAt = 0;  // seconds since 2001-01-01
};

// The item itself, never what a link points to: only a regular file counts.
std::optional<FileAttributes> regularFileAttributes(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // The whole seconds are subtracted as integers before the fraction is added: 978307210 s and
  // 500000000 ns give 10.5. The result is rounded to a double, but the same file time gives the
  // same double each time, which the exact comparison in loadSummaries relies on.
  const double seconds = static_cast<double>(static_cast<std::int64_t>(info.st_mtim.tv_sec) - referenceDateUnixSeconds) +
                         static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
  return FileAttributes{static_cast<std::int64_t>(info.st_size), seconds};
}

// Also keeps the index out of listings and out of the loop in deleteAll, since its own name ends
// in .json but begins with a dot.
bool isHidden(const fs::path& name) { return name.string().starts_with('.'); }

// Ignores case, so "A.JSON" counts as well. The lambda takes unsigned char because std::tolower is
// undefined for negative values, which bytes of non-ASCII names can be.
bool hasJSONExtension(const fs::path& name) {
  std::string extension = name.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".json";
}

// The visible children of the folder; a failure to list is the caller's error.
std::expected<std::vector<fs::path>, std::error_code> visibleChildren(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator iterator(folder, error);
  if (error) return std::unexpected(error);
  std::vector<fs::path> children;
  for (const fs::directory_iterator end; iterator != end; iterator.increment(error)) {
    if (error) return std::unexpected(error);
    const fs::path name = iterator->path().filename();
    if (!isHidden(name)) children.push_back(iterator->path());
  }
  // An increment that fails turns the iterator into the end iterator, so the loop stops without
  // reaching its own check. Without this one a partial listing would pass for a complete one.
  if (error) return std::unexpected(error);
  return children;
}

AIJSONValue encodeSummary(const AIConversationSummary& summary) {
  AIJSONValue json = AIJSONValue::object();
  json["id"] = uuidText(summary.id);
  json["title"] = utf8(summary.title);
  json["createdAt"] = encodeDateTime(summary.createdAt);
  json["updatedAt"] = encodeDateTime(summary.updatedAt);
  return json;
}

// Separate from decodeAIConversationFileSummary because the index holds dates as numbers, while a
// conversation file holds ISO 8601 text. The first member that fails ends the decoding.
std::expected<AIConversationSummary, DecodingError> decodeIndexSummary(const nlohmann::json& value) {
  auto decoder = KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  AIConversationSummary summary;
  auto id = requiredUUID(*decoder, "id");
  if (!id) return std::unexpected(id.error());
  summary.id = *id;
  auto title = requiredText(*decoder, "title");
  if (!title) return std::unexpected(title.error());
  summary.title = *title;
  for (auto [key, field] : {std::pair{"createdAt", &summary.createdAt}, std::pair{"updatedAt", &summary.updatedAt}}) {
    auto date = decoder->requiredDate(key, DateCodingStrategy::deferredToDate);
    if (!date) return std::unexpected(date.error());
    *field = qtDateTime(*date);
  }
  return summary;
}

std::expected<AIConversationStore::SummaryIndexEntry, DecodingError> decodeIndexEntry(const nlohmann::json& value) {
  auto decoder = KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  // Checked before find, whose result is dereferenced on the next line; a null summary is reported
  // like an absent one.
  if (decoder->isNullOrAbsent("summary")) return std::unexpected(KestrelwoodCore::keyNotFound("summary"));
  auto summary = decodeIndexSummary(*decoder->find("summary"));
  if (!summary) return std::unexpected(summary.error());
  if (decoder->isNullOrAbsent("size")) return std::unexpected(KestrelwoodCore::keyNotFound("size"));
  const nlohmann::json& size = *decoder->find("size");
  // Fractional numbers are refused, and so is an unsigned value too large for the signed field:
  // 9223372036854775807 passes, 9223372036854775808 does not. Converted unchecked, the latter
  // would turn negative.
  if (!size.is_number_integer() ||
      (size.is_number_unsigned() && size.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))) {
    return std::unexpected(KestrelwoodCore::typeMismatch("size", "Int64"));
  }
  auto modifiedAt = decoder->requiredDouble("modifiedAt");
  if (!modifiedAt) return std::unexpected(modifiedAt.error());
  return AIConversationStore::SummaryIndexEntry{std::move(*summary), size.get<std::int64_t>(), *modifiedAt};
}

}  // namespace

// std::visit needs an overload for each alternative of the error variant, so a new alternative
// must get its text here before the code compiles.
QString message(const AIConversationStoreError& error) {
  struct Visitor {
    QString operator()(const std::error_code& e) const { return QString::fromStdString(e.message()); }
    QString operator()(const DecodingError& e) const { return qtext(e.message()); }
    QString operator()(const KestrelwoodCore::JSONWriteError&) const {
      return QStringLiteral("The data couldn\u2019t be written because a number is not finite.");
    }
  };
  return std::visit(Visitor{}, error);
}

fs::path AIConversationStore::fileURL(const QUuid& id) const { return conversationsURL_ / conversationFileName(id); }

// A link in the place of the folder or of the workspace that holds it would
// carry every conversation elsewhere.
std::expected<void, std::error_code> AIConversationStore::refuseLinkedFolders() const {
  struct stat info {};
  // Only the folder and its direct parent are examined. A relative path of one component has an
  // empty parent, which is skipped. A folder that does not exist passes, so that
  // ensureConversationsFolder can still create it.
  for (const fs::path& folder : {conversationsURL_.parent_path(), conversationsURL_}) {
    if (!folder.empty() && ::lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      return std::unexpected(std::make_error_code(std::errc::too_many_symbolic_link_levels));
    }
  }
  return {};
}

// Accepts an existing real folder, creates a missing one and refuses anything else in its place.
// An existing folder keeps its permissions; the owner-only mode 0700 is passed only on creation.
std::expected<void, std::error_code> AIConversationStore::ensureConversationsFolder() const {
  if (auto unlinked = refuseLinkedFolders(); !unlinked) return unlinked;
  struct stat info {};
  if (::lstat(conversationsURL_.c_str(), &info) == 0) {
    if (S_ISLNK(info.st_mode)) return std::unexpected(std::make_error_code(std::errc::too_many_symbolic_link_levels));
    if (!S_ISDIR(info.st_mode)) return std::unexpected(std::make_error_code(std::errc::not_a_directory));
    return {};
  }
  // errno still belongs to the failed lstat, so no other call may come between them. Only a
  // missing folder leads to creation; a denied access, for instance, is returned as it is.
  if (errno != ENOENT) return std::unexpected(KestrelwoodCore::lastErrno());
  return KestrelwoodCore::createDirectories(conversationsURL_, 0700);
}

std::expected<std::string, KestrelwoodCore::JSONWriteError> AIConversationStore::summaryIndexText(
    const SummaryIndex& index) {
  AIJSONValue json = AIJSONValue::object();
  for (const auto& [name, entry] : index) {
    AIJSONValue object = AIJSONValue::object();
    object["summary"] = encodeSummary(entry.summary);
    object["size"] = entry.size;
    object["modifiedAt"] = entry.modifiedAt;
    json[name] = std::move(object);
  }
  return KestrelwoodCore::writeJSON(json);
}

// All or nothing: one bad entry rejects the whole index. readSummaryIndex then returns an empty
// one, and the next listing decodes every conversation file again.
std::expected<AIConversationStore::SummaryIndex, DecodingError> AIConversationStore::decodeSummaryIndex(
    std::string_view bytes) {
  auto json = parseConversationJSON(bytes);
  if (!json) return std::unexpected(json.error());
  if (!json->is_object()) return std::unexpected(KestrelwoodCore::typeMismatch({}, "Dictionary"));
  SummaryIndex index;
  for (const auto& [name, value] : json->items()) {
    auto entry = decodeIndexEntry(value);
    if (!entry) return std::unexpected(entry.error());
    index.emplace(name, std::move(*entry));
  }
  return index;
}

AIConversationStore::SummaryIndex AIConversationStore::readSummaryIndex() const {
  auto bytes = KestrelwoodCore::readRegularFile(indexURL());
  if (!bytes) return {};
  auto index = decodeSummaryIndex(*bytes);
  if (!index) return {};
  return std::move(*index);
}

// Both failures are dropped. Entries left from an earlier index do no harm, since loadSummaries
// compares them with the files before use.
void AIConversationStore::writeSummaryIndex(const SummaryIndex& index) const {
  auto text = summaryIndexText(index);
  if (!text) return;
  (void)KestrelwoodCore::writeFileAtomically(indexURL(), *text);
}

AIConversationStoreResult<QList<AIConversationSummary>> AIConversationStore::loadSummaries() const {
  if (auto folder = ensureConversationsFolder(); !folder) return std::unexpected(folder.error());
  auto children = visibleChildren(conversationsURL_);
  if (!children) return std::unexpected(children.error());

  const std::lock_guard lock(storeChanges());
  const SummaryIndex oldIndex = readSummaryIndex();
  // Built afresh from the files found, so entries of files that are gone disappear without a
  // separate cleanup.
  SummaryIndex newIndex;
  for (const fs::path& path : *children) {
    const fs::path name = path.filename();
    if (!hasJSONExtension(name)) continue;
    // Taken before the file is read. If the file is replaced in between, the entry carries the old
    // attributes and the next listing reads the file again; the other order could tie an old
    // summary to the new file's attributes.
    const auto attributes = regularFileAttributes(path);
    if (!attributes) continue;
    const std::string key = name.string();
    if (const auto old = oldIndex.find(key);
        old != oldIndex.end() && old->second.size == attributes->size && old->second.modifiedAt == attributes->modifiedAt) {
      newIndex.emplace(key, old->second);
      continue;
    }
    auto bytes = KestrelwoodCore::readRegularFile(path);
    // A file that cannot be read, parsed or decoded gets no entry, so each listing tries it again,
    // and it appears once it is readable.
    if (!bytes) continue;
    auto json = parseConversationJSON(*bytes);
    if (!json) continue;
    auto summary = decodeAIConversationFileSummary(*json);
    if (!summary) continue;
    newIndex.emplace(key, SummaryIndexEntry{std::move(*summary), attributes->size, attributes->modifiedAt});
  }
  // An unchanged folder causes no write.
  if (newIndex != oldIndex) writeSummaryIndex(newIndex);

  QList<AIConversationSummary> summaries;
  summaries.reserve(static_cast<qsizetype>(newIndex.size()));
  for (const auto& [name, entry] : newIndex) summaries.append(entry.summary);
  std::sort(summaries.begin(), summaries.end(), [](const AIConversationSummary& a, const AIConversationSummary& b) {
    // The UUID text decides only between equal dates, which are likely with whole seconds; without
    // it their order would be unspecified, as std::sort is not stable.
    if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
    return uuidText(a.id) < uuidText(b.id);
  });
  return summaries;
}

// Takes no lock and creates no folder. It depends on save replacing the file atomically, and a
// missing file comes back as the read error.
AIConversationStoreResult<AIConversationRecord> AIConversationStore::load(const QUuid& id) const {
  if (auto unlinked = refuseLinkedFolders(); !unlinked) return std::unexpected(unlinked.error());
  auto bytes = KestrelwoodCore::readRegularFile(fileURL(id));
  if (!bytes) return std::unexpected(bytes.error());
  auto json = parseConversationJSON(*bytes);
  if (!json) return std::unexpected(json.error());
  auto record = decodeAIConversationRecord(*json);
  if (!record) return std::unexpected(record.error());
  return std::move(*record);
}

AIConversationStoreResult<void> AIConversationStore::save(const AIConversationRecord& record) const {
  // Encoded before the lock is taken and before anything is written, so a record that cannot be
  // encoded leaves the stored file as it was and does not hold up other operations.
  auto text = conversationFileText(record);
  if (!text) return std::unexpected(text.error());
  const std::lock_guard lock(storeChanges());
  if (auto folder = ensureConversationsFolder(); !folder) return std::unexpected(folder.error());
  const fs::path target = fileURL(record.id);
  if (auto written = KestrelwoodCore::writeFileAtomically(target, *text); !written) {
    return std::unexpected(written.error());
  }
  // Without the attributes the entry could not be trusted; the next listing
  // repairs it.
  const auto attributes = regularFileAttributes(target);
  if (!attributes) return {};
  // Read again under the lock, since the store keeps no index in memory. Two saves of different
  // conversations therefore keep each other's entries.
  SummaryIndex index = readSummaryIndex();
  // conversationSummary drops fractions of a second as the file does: 12:00:05.700 is listed as
  // 12:00:05 whether the entry comes from here or from decoding the file.
  index[target.filename().string()] = SummaryIndexEntry{conversationSummary(record), attributes->size,
                                                         attributes->modifiedAt};
  writeSummaryIndex(index);
  return {};
}

AIConversationStoreResult<void> AIConversationStore::deleteConversation(const QUuid& id) const {
  const std::lock_guard lock(storeChanges());
  if (auto unlinked = refuseLinkedFolders(); !unlinked) return std::unexpected(unlinked.error());
  const fs::path target = fileURL(id);
  std::error_code error;
  // The type is tested before the error because a missing file may set the error too; in the
  // reverse order, deleting an absent conversation would fail.
  if (fs::symlink_status(target, error).type() == fs::file_type::not_found) return {};
  if (error) return std::unexpected(error);
  // A link is removed itself; what it points to stays.
  fs::remove(target, error);
  if (error) return std::unexpected(error);
  // Reached only after the file is removed, so a failed removal leaves the index entry in place.
  SummaryIndex index = readSummaryIndex();
  index.erase(target.filename().string());
  writeSummaryIndex(index);
  return {};
}

AIConversationStoreResult<void> AIConversationStore::deleteAll() const {
  if (auto folder = ensureConversationsFolder(); !folder) return std::unexpected(folder.error());
  auto children = visibleChildren(conversationsURL_);
  if (!children) return std::unexpected(children.error());
  // Gives the removal a fixed order, so a failure stops at a predictable point.
  std::sort(children->begin(), children->end());
  for (const fs::path& path : *children) {
    // Other files in the folder are left alone.
    if (!hasJSONExtension(path.filename())) continue;
    std::error_code error;
    // remove_all never follows a link: a folder named *.json goes with its
    // contents, a link goes without its target.
    fs::remove_all(path, error);
    if (error) return std::unexpected(error);
  }
  std::error_code error;
  // The index goes last. If the loop returned early, its leftover entries are ignored by
  // loadSummaries, which starts from the files on disk.
  if (fs::symlink_status(indexURL(), error).type() == fs::file_type::not_found) return {};
  if (error) return std::unexpected(error);
  fs::remove(indexURL(), error);
  if (error) return std::unexpected(error);
  return {};
}

}  // namespace Orvanta
