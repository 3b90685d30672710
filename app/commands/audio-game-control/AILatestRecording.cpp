/*
 * Finds the audio file behind a recorder source so that it can be imported. The source word is
 * turned into an enum value, the first recording in the recorder's list is taken, and its manifest
 * is decoded to find the track of that source. The file name is checked before it is joined to the
 * folder, and the result is a local file URL or an error text.
 */
#include "app/commands/audio-game-control/AILatestRecording.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/audio/recorder/AudioRecordingStorage.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// A manifest is a few hundred bytes; anything far larger is no manifest.
constexpr qint64 manifestByteLimit = 1 << 20;

}  // namespace

AIAppControlResult<AudioRecorderSource> recorderSourceArgument(const AIControlArguments& arguments) {
  const auto name = optionalStringArgument("source", arguments);
  if (!name) return std::unexpected(name.error());
  const QString chosen = name->value_or(QStringLiteral("system-audio"));
  if (chosen == QLatin1String("system-audio")) return AudioRecorderSource::systemAudio;
  if (chosen == QLatin1String("audio-input")) return AudioRecorderSource::audioInput;
  if (chosen == QLatin1String("audio-input-2")) return AudioRecorderSource::secondAudioInput;
  return std::unexpected(
      AIAppControlError::invalid(QStringLiteral("source must be system-audio, audio-input, or audio-input-2")));
}

AIAppControlResult<QUrl> latestRecordingTrackURL(AudioRecorderSource source, const AppModel& model) {
  const auto* recorder = model.audioRecorder();
  // A model without a recorder is treated like an empty list, so both give the same answer.
  const auto recordings = recorder ? recorder->status().recordings : std::vector<AudioRecordingSummary>{};
  if (recordings.empty()) {
    return std::unexpected(AIAppControlError::unavailable(QStringLiteral("No saved audio recording is available.")));
  }
  // Takes the first entry as the newest, so this depends on the recorder listing its newest
  // recording first.
  return recordingTrackURL(source, recordings.front());
}

AIAppControlResult<QUrl> recordingTrackURL(AudioRecorderSource source, const AudioRecordingSummary& recording) {
  const QString folder = recording.folderURL.toLocalFile();
  const auto noTrack = [source] {
    return std::unexpected(AIAppControlError::unavailable(
        QStringLiteral("The latest recording has no %1 track.").arg(displayName(source).toLower())));
  };
  QFile file(QDir(folder).filePath(QString::fromLatin1(AudioRecordingStorage::manifestFileName)));
  // The size is tested before readAll, so an oversized file is never loaded into memory. The limit
  // is 1,048,576 bytes.
  if (!file.open(QIODevice::ReadOnly) || file.size() > manifestByteLimit) return noTrack();
  const QByteArray bytes = file.readAll();
  const auto manifest = AudioRecordingStorage::decodeManifest(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (!manifest) return noTrack();
  const auto track = std::ranges::find(manifest->tracks, source, &AudioRecordingTrack::source);
  if (track == manifest->tracks.end()) return noTrack();
  // Only a file of the recording's own folder.
  const QString name = track->fileName;
  // A name such as "../other/track" would lead out of the folder, and "." would name the folder
  // itself.
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String("..")) {
    return noTrack();
  }
  const QFileInfo trackFile(QDir(folder).filePath(name));
  // Here the manifest does name a track but its file is gone, hence a different text from noTrack.
  if (!trackFile.isFile()) {
    return std::unexpected(AIAppControlError::unavailable(QStringLiteral("The latest recording track is missing.")));
  }
  return QUrl::fromLocalFile(trackFile.filePath());
}

}  // namespace Orvanta
