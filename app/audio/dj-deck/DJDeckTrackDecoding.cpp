/*
 * Opens an audio file, checks its expected size against a byte budget, then reads it in chunks and
 * splits the interleaved samples into one array per channel. The size is first estimated from the
 * duration; the reader gets the same budget for files whose duration is missing or too short.
 * Errors come back as display text, and a returned track holds at least one frame.
 */
#include "app/audio/dj-deck/DJDeckTrackDecoding.h"

#include <QCoreApplication>

#include <vector>

#include "app/platform/media/MediaAsset.h"
#include "app/platform/media/MediaReaders.h"

namespace Orvanta {

namespace {

QString tooLongText() {
  return QCoreApplication::translate("DJDeck", "The track is too long: its decoded sound would pass %1 GiB.")
      .arg(2);
}

}  // namespace

std::expected<std::shared_ptr<const DJDeckPCM>, QString> decodeDJTrack(const QString& path, std::int64_t byteBudget) {
  auto asset = MediaAsset::probe(path);
  if (!asset) return std::unexpected(asset.error().description());
  const MediaTrack* track = asset->firstTrack(MediaTrackKind::audio);
  if (track == nullptr || track->sampleRate <= 0) {
    return std::unexpected(MediaError{MediaErrorKind::fileReadCorruptFile, {}, 0}.description());
  }
  const int channels = track->channelCount > 2 ? 2 : std::max(track->channelCount, 1);
  const double seconds = asset->duration.seconds();
  // Stereo at 48000 Hz takes 48000 · 2 · 4 = 384000 bytes a second, so the default 2 GiB lasts
  // about 5592 seconds. A duration of 0 skips this estimate.
  const double bytesPerSecond = static_cast<double>(track->sampleRate) * channels * sizeof(float);
  if (seconds > 0 && seconds * bytesPerSecond > static_cast<double>(byteBudget)) {
    return std::unexpected(tooLongText());
  }

  AudioSampleReader::Options options;
  options.streamIndex = track->streamIndex;
  options.channels = channels;
  options.decodedByteBudget = byteBudget;
  auto reader = AudioSampleReader::open(path, options);
  if (!reader) return std::unexpected(reader.error().description());
  auto pcm = std::make_shared<DJDeckPCM>();
  pcm->sampleRate = (*reader)->sampleRate();
  const int channelCount = (*reader)->channels();
  pcm->channels.resize(static_cast<std::size_t>(std::max(channelCount, 1)));
  if (seconds > 0) {
    // The 4096 spare frames let a file run slightly past its stated duration without the arrays
    // being moved.
    for (auto& channel : pcm->channels) channel.reserve(static_cast<std::size_t>(seconds * pcm->sampleRate) + 4096);
  }
  std::vector<float> chunk(4096 * pcm->channels.size());
  for (;;) {
    auto frames = (*reader)->read(chunk);
    if (!frames) {
      // Running out of budget midway gives the same text as the early estimate, and the part
      // already decoded is dropped.
      if (frames.error().kind == MediaErrorKind::budgetExceeded) return std::unexpected(tooLongText());
      return std::unexpected(frames.error().description());
    }
    if (*frames == 0) break;
    const std::size_t count = pcm->channels.size();
    for (std::size_t c = 0; c < count; ++c) {
      auto& channel = pcm->channels[c];
      // Samples are interleaved: in stereo, frame 3 of the second channel is at 3 · 2 + 1 = 7.
      for (std::size_t i = 0; i < *frames; ++i) channel.push_back(chunk[i * count + c]);
    }
  }
  if (pcm->frameCount() == 0) {
    return std::unexpected(MediaError{MediaErrorKind::fileReadCorruptFile, {}, 0}.description());
  }
  return std::shared_ptr<const DJDeckPCM>(std::move(pcm));
}

}  // namespace Orvanta
