/*
 * Names, describes and reads back recordings on disk. One set of raw texts serves both part file
 * names and manifest JSON, with parsers that give nothing for unknown text. encodeManifest and
 * decodeManifest turn a manifest to and from JSON, and writeManifest puts it in the session
 * folder. loadRecordings goes through the folders under a root; for each, scanSession inspects the
 * part files, repairs those that were cut off and may rewrite the manifest. partPaths finds one
 * source's files in part order from the manifest and the folder listing together.
 */
#include "app/audio/recorder/AudioRecordingStorage.h"

#include "app/audio/recorder/CrashResilientWAVFile.h"
#include "core/AtomicFile.h"
#include "core/Date.h"
#include "core/JSONWriter.h"

#include <sys/stat.h>

#include <QTimeZone>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace Orvanta::AudioRecordingStorage {

namespace {

constexpr std::array canonicalSources{AudioRecorderSource::systemAudio, AudioRecorderSource::audioInput,
                                      AudioRecorderSource::secondAudioInput};

std::string storageISODate(const QDateTime& date) {
  return KestrelwoodCore::formatISO8601(KestrelwoodCore::dateFromUnixSeconds(date.toMSecsSinceEpoch() / 1000.0));
}

// Rounds to the nearest millisecond, since seconds held as a double can land just under a whole
// one and truncation would lose it. Text that does not parse gives nothing.
std::optional<QDateTime> storageParseDate(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  const auto date = KestrelwoodCore::parseISO8601(value.get_ref<const std::string&>());
  if (!date) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(std::llround(KestrelwoodCore::unixSeconds(*date) * 1000.0), Qt::UTC);
}

// Refuses a missing key, a negative number, a fraction and a value too large for the target type.
// A channelCount of 70000 gives nothing, where a bare cast to 16 bits would give 4464.
template <typename Integer>
std::optional<Integer> storageInteger(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  if (found->is_number_unsigned()) {
    const auto value = found->get<std::uint64_t>();
    if (value > std::numeric_limits<Integer>::max()) return std::nullopt;
    return static_cast<Integer>(value);
  }
  if (found->is_number_integer()) {
    const auto value = found->get<std::int64_t>();
    if (value < 0 || static_cast<std::uint64_t>(value) > std::numeric_limits<Integer>::max()) return std::nullopt;
    return static_cast<Integer>(value);
  }
  return std::nullopt;
}

std::optional<AudioRecorderSource> storageSource(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  return sourceFromRawValue(value.get_ref<const std::string&>());
}

// One bad field rejects the track, and decodeManifest then rejects the whole manifest. The file
// name is kept as it stands; partPaths checks it before using it in a path.
std::optional<AudioRecordingTrack> storageTrack(const nlohmann::json& object) {
  if (!object.is_object()) return std::nullopt;
  const auto source = object.find("source");
  const auto fileName = object.find("fileName");
  if (source == object.end() || fileName == object.end() || !fileName->is_string()) return std::nullopt;
  const auto parsedSource = storageSource(*source);
  const auto rate = storageInteger<std::uint32_t>(object, "sampleRate");
  const auto channels = storageInteger<std::uint16_t>(object, "channelCount");
  const auto bytes = storageInteger<std::uint64_t>(object, "dataBytes");
  if (!parsedSource || !rate || !channels || !bytes) return std::nullopt;
  return AudioRecordingTrack{*parsedSource, QString::fromStdString(fileName->get<std::string>()), *rate, *channels,
                             *bytes};
}

std::string storageName(const std::filesystem::path& path) { return path.filename().string(); }

}  // namespace

// These texts appear in both file names and manifests, so changing one leaves existing parts and
// manifests unrecognised.
std::string_view rawValue(AudioRecorderSource source) {
  switch (source) {
    case AudioRecorderSource::systemAudio: return "system-audio";
    case AudioRecorderSource::audioInput: return "audio-input";
    case AudioRecorderSource::secondAudioInput: return "audio-input-2";
  }
  return "system-audio";
}

std::optional<AudioRecorderSource> sourceFromRawValue(std::string_view raw) {
  for (const auto source : canonicalSources) {
    if (rawValue(source) == raw) return source;
  }
  return std::nullopt;
}

std::string_view rawValue(AudioRecordingStatus status) {
  switch (status) {
    case AudioRecordingStatus::recording: return "recording";
    case AudioRecordingStatus::complete: return "complete";
    case AudioRecordingStatus::recovered: return "recovered";
    case AudioRecordingStatus::interrupted: return "interrupted";
  }
  return "recording";
}

// A new status must be added to this list as well as to rawValue, or decodeManifest will refuse
// manifests that carry it.
std::optional<AudioRecordingStatus> statusFromRawValue(std::string_view raw) {
  for (const auto status : {AudioRecordingStatus::recording, AudioRecordingStatus::complete,
                            AudioRecordingStatus::recovered, AudioRecordingStatus::interrupted}) {
    if (rawValue(status) == raw) return status;
  }
  return std::nullopt;
}

// Uses only the first six hex digits of the id, so two sessions begun in the same second can
// clash; the session writer then tries a new id. The time in the name is local time.
QString sessionFolderName(const QDateTime& startedAt, const QUuid& id) {
  const QString uuid = id.toString(QUuid::WithoutBraces).toUpper();
  return QStringLiteral("Orvanta Recording %1 %2")
      .arg(startedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")), uuid.left(6));
}

// Pads to three digits: 7 becomes 007, while 1000 stays 1000, and from there text order and part
// order differ.
QString partFileName(AudioRecorderSource source, std::int64_t partNumber) {
  return QStringLiteral("%1-part-%2.wav")
      .arg(QString::fromLatin1(rawValue(source).data(), static_cast<qsizetype>(rawValue(source).size())))
      .arg(partNumber, 3, 10, QLatin1Char('0'));
}

// Reverses partFileName: audio-input-2-part-012.wav gives the second input and 12. Padding is not
// required, so part-7 and part-007 are both 7. Part zero, a sign, a slash or a number too large
// for 64 bits gives nothing.
std::optional<AudioRecordingPartInfo> partFileInfo(const QString& name) {
  const std::string text = name.toStdString();
  if (text.empty() || text.find('/') != std::string::npos || text == "." || text == "..") return std::nullopt;
  constexpr std::string_view suffix = ".wav";
  if (!text.ends_with(suffix)) return std::nullopt;
  for (const auto source : canonicalSources) {
    const std::string prefix = std::string(rawValue(source)) + "-part-";
    if (!text.starts_with(prefix)) continue;
    if (text.size() < prefix.size() + suffix.size()) return std::nullopt;
    const std::string_view digits(text.data() + prefix.size(), text.size() - prefix.size() - suffix.size());
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc{} || end != digits.data() + digits.size() || number < 1) return std::nullopt;
    return AudioRecordingPartInfo{source, number};
  }
  return std::nullopt;
}

// Compares numbers within one source, so part 999 goes before part 1000, which text order would
// reverse. Different sources, equal numbers and names that are not parts fall back to text.
bool partFileNamePrecedes(const QString& left, const QString& right) {
  const auto a = partFileInfo(left);
  const auto b = partFileInfo(right);
  if (a && b && a->source == b->source && a->partNumber != b->partNumber) return a->partNumber < b->partNumber;
  return left < right;
}

// lstat looks at a link and not its target, so a symbolic link to a regular file does not count as
// one. A path that cannot be examined gives false.
bool isRegularFile(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Sources record side by side, so the parts of one source are added up and the longest source
// wins: 30 s and 10 s of system audio beside 35 s of input give 40 s.
double recordedDuration(const std::vector<AudioRecordingTrack>& tracks) {
  double longest = 0;
  for (const auto source : canonicalSources) {
    double seconds = 0;
    for (const auto& track : tracks) {
      if (track.source != source || track.sampleRate == 0 || track.channelCount == 0) continue;
      // Two bytes per sample: 1,920,000 bytes of stereo at 48,000 Hz is 1,920,000 / 192,000, or 10
      // s. The check above keeps a zero rate or channel count out of the divisor.
      seconds += static_cast<double>(track.dataBytes) / (2.0 * track.channelCount * track.sampleRate);
    }
    longest = std::max(longest, seconds);
  }
  return longest;
}

std::vector<AudioRecorderSource> sources(const std::vector<AudioRecordingTrack>& tracks) {
  std::vector<AudioRecorderSource> result;
  for (const auto source : canonicalSources) {
    if (std::ranges::any_of(tracks, [source](const auto& track) { return track.source == source; })) {
      result.push_back(source);
    }
  }
  return result;
}

// Absent optional values are left out, not written as null. Sorted keys let equal manifests give
// equal bytes, which scanSession relies on when it compares. An empty result means the JSON could
// not be written.
std::string encodeManifest(const AudioRecordingManifest& manifest) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  if (manifest.endedAt) json["endedAt"] = storageISODate(*manifest.endedAt);
  json["id"] = manifest.id.toString(QUuid::WithoutBraces).toUpper().toStdString();
  if (manifest.recordedDuration) json["recordedDuration"] = *manifest.recordedDuration;
  json["requestedSources"] = nlohmann::ordered_json::array();
  for (const auto source : manifest.requestedSources) json["requestedSources"].push_back(std::string(rawValue(source)));
  json["startedAt"] = storageISODate(manifest.startedAt);
  json["status"] = std::string(rawValue(manifest.status));
  json["tracks"] = nlohmann::ordered_json::array();
  for (const auto& track : manifest.tracks) {
    json["tracks"].push_back({{"channelCount", track.channelCount},
                              {"dataBytes", track.dataBytes},
                              {"fileName", track.fileName.toStdString()},
                              {"sampleRate", track.sampleRate},
                              {"source", std::string(rawValue(track.source))}});
  }
  // A duration that is not finite cannot be written; it is left out.
  auto text = KestrelwoodCore::writeJSON(
      json, {KestrelwoodCore::JSONKeyOrder::sorted, KestrelwoodCore::JSONLayout::prettyPrinted});
  if (!text) {
    json.erase("recordedDuration");
    text = KestrelwoodCore::writeJSON(
        json, {KestrelwoodCore::JSONKeyOrder::sorted, KestrelwoodCore::JSONLayout::prettyPrinted});
  }
  return text ? *text : std::string();
}

// All or nothing: a missing required key, a wrong type or one unknown source or status loses the
// whole manifest, and scanSession then leaves the session out. Only endedAt and recordedDuration
// may be absent or null; keys not looked up here are ignored.
std::optional<AudioRecordingManifest> decodeManifest(std::string_view bytes) {
  const auto json = KestrelwoodCore::parseJSON(bytes);
  if (!json || !json->is_object()) return std::nullopt;
  AudioRecordingManifest manifest;
  const auto id = json->find("id");
  if (id == json->end() || !id->is_string()) return std::nullopt;
  manifest.id = QUuid::fromString(QString::fromStdString(id->get<std::string>()));
  // fromString gives a null id for text it cannot read, so a null id is accepted only when the
  // text spells it out.
  if (manifest.id.isNull() && id->get<std::string>() != "00000000-0000-0000-0000-000000000000") return std::nullopt;
  const auto started = json->find("startedAt");
  if (started == json->end()) return std::nullopt;
  const auto startedAt = storageParseDate(*started);
  if (!startedAt) return std::nullopt;
  manifest.startedAt = *startedAt;
  if (const auto ended = json->find("endedAt"); ended != json->end() && !ended->is_null()) {
    const auto endedAt = storageParseDate(*ended);
    if (!endedAt) return std::nullopt;
    manifest.endedAt = *endedAt;
  }
  const auto status = json->find("status");
  if (status == json->end() || !status->is_string()) return std::nullopt;
  const auto parsedStatus = statusFromRawValue(status->get_ref<const std::string&>());
  if (!parsedStatus) return std::nullopt;
  manifest.status = *parsedStatus;
  const auto requested = json->find("requestedSources");
  if (requested == json->end() || !requested->is_array()) return std::nullopt;
  for (const auto& value : *requested) {
    const auto source = storageSource(value);
    if (!source) return std::nullopt;
    manifest.requestedSources.push_back(*source);
  }
  const auto tracks = json->find("tracks");
  if (tracks == json->end() || !tracks->is_array()) return std::nullopt;
  for (const auto& value : *tracks) {
    auto track = storageTrack(value);
    if (!track) return std::nullopt;
    manifest.tracks.push_back(std::move(*track));
  }
  if (const auto duration = json->find("recordedDuration"); duration != json->end() && !duration->is_null()) {
    if (!duration->is_number()) return std::nullopt;
    manifest.recordedDuration = duration->get<double>();
  }
  return manifest;
}

std::expected<void, std::error_code> writeManifest(const std::filesystem::path& folder,
                                                    const AudioRecordingManifest& manifest) {
  const std::string bytes = encodeManifest(manifest);
  // Returns before writing, so a manifest that cannot be encoded does not replace the one already
  // on disk.
  if (bytes.empty()) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  return KestrelwoodCore::writeFileAtomically(folder / manifestFileName, bytes);
}

void sortForLibrary(std::vector<AudioRecordingSummary>& summaries) {
  std::ranges::stable_sort(summaries, [](const auto& a, const auto& b) { return a.startedAt > b.startedAt; });
}

namespace {

// The visible entries of a folder, in listing order; none when it cannot be listed.
std::vector<std::filesystem::directory_entry> storageListing(const std::filesystem::path& folder) {
  std::vector<std::filesystem::directory_entry> entries;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return entries;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    if (storageName(it->path()).starts_with('.')) continue;
    entries.push_back(*it);
  }
  return entries;
}

std::optional<AudioRecordingSummary> scanSession(const std::filesystem::directory_entry& entry) {
  std::error_code error;
  const auto status = entry.symlink_status(error);
  if (error || !std::filesystem::is_directory(status)) return std::nullopt;
  const auto folder = entry.path();
  const auto manifestPath = folder / manifestFileName;
  if (!isRegularFile(manifestPath)) return std::nullopt;
  const auto bytes = KestrelwoodCore::readRegularFile(manifestPath);
  if (!bytes) return std::nullopt;
  auto manifest = decodeManifest(*bytes);
  if (!manifest) return std::nullopt;
  const AudioRecordingStatus found = manifest->status;
  // Under either status a part may have been left unclosed, so the track list and duration are
  // rebuilt from the files.
  const bool cutOff = found == AudioRecordingStatus::recording || found == AudioRecordingStatus::interrupted;

  std::vector<AudioRecordingTrack> tracks;
  bool repairedComplete = false;
  // Tracks come from the files in the folder and not from the manifest's list, so a part the
  // manifest never recorded is found and one that is gone is not counted.
  for (const auto& part : storageListing(folder)) {
    const QString name = QString::fromStdString(storageName(part.path()));
    const auto info = partFileInfo(name);
    if (!info || !isRegularFile(part.path())) continue;
    // The first look does not change the file, so a complete session's part is opened for repair
    // only when it needs it.
    const auto first = CrashResilientWAVFile::inspect(part.path(), WAVInspectionMode::readOnly);
    if (!first || !*first) continue;
    std::optional<WAVPartInspection> result = **first;
    const bool stale = result->needsRepair;
    if (stale || cutOff) {
      // A stale part that cannot be repaired is dropped; one that was already consistent keeps its
      // first inspection even when the repair pass fails.
      const auto repaired = CrashResilientWAVFile::inspect(part.path(), WAVInspectionMode::repair);
      if (repaired && *repaired) {
        result = **repaired;
      } else if (stale) {
        continue;
      }
    }
    // A part without audio is no track and does not turn a complete session into a recovered one.
    if (result->dataBytes == 0) continue;
    if (stale && found == AudioRecordingStatus::complete) repairedComplete = true;
    tracks.push_back({info->source, name, result->sampleRate, result->channelCount, result->dataBytes});
  }

  // recording becomes recovered, and so does complete when a part needed repair; interrupted and
  // recovered stay as they are.
  const AudioRecordingStatus finalStatus =
      found == AudioRecordingStatus::recording || repairedComplete ? AudioRecordingStatus::recovered : found;
  if (repairedComplete || cutOff) {
    std::ranges::sort(tracks, [](const auto& a, const auto& b) { return partFileNamePrecedes(a.fileName, b.fileName); });
    manifest->tracks = tracks;
    manifest->recordedDuration = recordedDuration(tracks);
    manifest->status = finalStatus;
    if (!manifest->endedAt) {
      // With no recorded end, the longest source stands in: 40.25 s of audio puts the end 40,250
      // ms after the start.
      manifest->endedAt = manifest->startedAt.addMSecs(std::llround(*manifest->recordedDuration * 1000.0));
    }
    // Written only when it changed, so a healthy library costs no writes.
    const std::string rebuilt = encodeManifest(*manifest);
    // A failed write does not fail the scan, as the summary below is built from memory.
    if (!rebuilt.empty() && rebuilt != *bytes) {
      (void)KestrelwoodCore::writeFileAtomically(manifestPath, rebuilt);
    }
  }

  AudioRecordingSummary summary;
  summary.id = manifest->id;
  summary.folderURL = QUrl::fromLocalFile(QString::fromStdString(folder.string()));
  summary.startedAt = manifest->startedAt;
  summary.endedAt = manifest->endedAt;
  summary.status = finalStatus;
  summary.trackCount = static_cast<int>(tracks.size());
  summary.sources = sources(tracks);
  summary.recordedDuration = manifest->recordedDuration;
  return summary;
}

}  // namespace

Scan loadRecordings(const std::filesystem::path& root) {
  // Only a failure here reaches the caller; an entry that scanSession cannot read as a session is
  // passed over.
  if (auto made = KestrelwoodCore::createStoreFolder(root); !made) return std::unexpected(made.error());
  std::vector<AudioRecordingSummary> result;
  for (const auto& entry : storageListing(root)) {
    if (auto summary = scanSession(entry)) result.push_back(std::move(*summary));
  }
  sortForLibrary(result);
  return result;
}

// Joins the manifest's names with the folder's listing, so parts are found even when the manifest
// is missing, unreadable or behind.
std::vector<std::filesystem::path> partPaths(const std::filesystem::path& folder, AudioRecorderSource source) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
  std::vector<QString> names;
  const auto manifestPath = folder / manifestFileName;
  if (isRegularFile(manifestPath)) {
    if (const auto bytes = KestrelwoodCore::readRegularFile(manifestPath)) {
      if (const auto manifest = decodeManifest(*bytes)) {
        for (const auto& track : manifest->tracks) {
          if (track.source == source) names.push_back(track.fileName);
        }
      }
    }
  }
  for (const auto& entry : storageListing(folder)) {
    const QString name = QString::fromStdString(storageName(entry.path()));
    const auto parsed = partFileInfo(name);
    if (parsed && parsed->source == source) names.push_back(name);
  }
  std::ranges::sort(names, partFileNamePrecedes);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<std::filesystem::path> result;
  for (const auto& name : names) {
    // Names from the manifest have not been checked until here. partFileInfo refuses one with a
    // slash, so the joined path stays directly inside the folder.
    const auto parsed = partFileInfo(name);
    if (!parsed || parsed->source != source) continue;
    const auto path = folder / name.toStdString();
    if (isRegularFile(path)) result.push_back(path);
  }
  return result;
}

}  // namespace Orvanta::AudioRecordingStorage
