#pragma once
// The recorder's files: one session folder per recording with its manifest
// (recording.json) and numbered WAV parts per source; the manifest's JSON
// form, part names and their order, durations, and the start-up scan that
// repairs sessions a crash cut off.
//
// Thread: stateless; callable from any thread (the scan runs on a worker).
// Failures: decoding and file errors come back as values; the scan never
// fails as a whole, it skips what it cannot read.
#include "app/interfaces/audio/AudioRecorderControlling.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace Orvanta {

struct AudioRecordingTrack {
  AudioRecorderSource source = AudioRecorderSource::systemAudio;
  QString fileName;
  std::uint32_t sampleRate = 0;
  std::uint16_t channelCount = 0;
  std::uint64_t dataBytes = 0;

  friend bool operator==(const AudioRecordingTrack&, const AudioRecordingTrack&) = default;
};

struct AudioRecordingManifest {
  QUuid id;
  QDateTime startedAt;
  std::optional<QDateTime> endedAt;
  AudioRecordingStatus status = AudioRecordingStatus::recording;
  std::vector<AudioRecorderSource> requestedSources;
  std::vector<AudioRecordingTrack> tracks;
  std::optional<double> recordedDuration;

  friend bool operator==(const AudioRecordingManifest&, const AudioRecordingManifest&) = default;
};

struct AudioRecordingPartInfo {
  AudioRecorderSource source = AudioRecorderSource::systemAudio;
  std::int64_t partNumber = 0;

  friend bool operator==(const AudioRecordingPartInfo&, const AudioRecordingPartInfo&) = default;
};

namespace AudioRecordingStorage {

inline constexpr std::string_view manifestFileName = "recording.json";
inline constexpr std::uint64_t maximumPartDataBytes = 268'435'456;

std::string_view rawValue(AudioRecorderSource source);
std::optional<AudioRecorderSource> sourceFromRawValue(std::string_view raw);
std::string_view rawValue(AudioRecordingStatus status);
std::optional<AudioRecordingStatus> statusFromRawValue(std::string_view raw);

// "Orvanta Recording yyyy-MM-dd_HH-mm-ss XXXXXX" in local time, with the
// first six characters of the upper-case id.
QString sessionFolderName(const QDateTime& startedAt, const QUuid& id);
// "<source>-part-NNN.wav", at least three digits.
QString partFileName(AudioRecorderSource source, std::int64_t partNumber);
std::optional<AudioRecordingPartInfo> partFileInfo(const QString& name);
// By part number within one source, plain string order otherwise.
bool partFileNamePrecedes(const QString& left, const QString& right);

// A regular file that is not a symbolic link.
bool isRegularFile(const std::filesystem::path& path);

// The longest source's seconds; parallel sources are not added up.
double recordedDuration(const std::vector<AudioRecordingTrack>& tracks);

// Pretty-printed, sorted keys, ISO 8601 dates in whole seconds: equal
// manifests give equal bytes.
std::string encodeManifest(const AudioRecordingManifest& manifest);
std::optional<AudioRecordingManifest> decodeManifest(std::string_view bytes);
std::expected<void, std::error_code> writeManifest(const std::filesystem::path& folder,
                                                    const AudioRecordingManifest& manifest);

// The sources among the tracks, each once, in canonical order.
std::vector<AudioRecorderSource> sources(const std::vector<AudioRecordingTrack>& tracks);

// Later starts first; equal starts keep their order.
void sortForLibrary(std::vector<AudioRecordingSummary>& summaries);

// The start-up scan: reads every session under `root`, repairs stale part
// headers of cut-off sessions and rebuilds their manifests. Skips links,
// hidden and foreign entries; deletes and moves nothing. A link in place of
// `root` is refused (ELOOP) and nothing is read through it.
using Scan = std::expected<std::vector<AudioRecordingSummary>, std::error_code>;
Scan loadRecordings(const std::filesystem::path& root);

// The part files of one source in a session folder, in part order: those the
// manifest names and those found on disk, regular files only.
std::vector<std::filesystem::path> partPaths(const std::filesystem::path& folder, AudioRecorderSource source);

}  // namespace AudioRecordingStorage

}  // namespace Orvanta
