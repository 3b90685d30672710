/*
 * Opens a media file and turns its container and streams into a MediaAsset of plain values. load
 * hands probe to the thread pool; probe opens the input, has describeInput fill the asset, then
 * lets measureEstimatedDuration correct the length in place where FFmpeg only guessed it. The
 * track lookups return pointers into the asset's own list, so they last only as long as that list
 * stays alive and unchanged.
 */
#include "app/platform/media/MediaAsset.h"

#include <algorithm>

#include "app/platform/threads/ThreadPoolWork.h"
#include "app/platform/media/MediaAssetDescription.h"
#include "app/platform/media/MediaInput.h"

namespace Orvanta {

using namespace media;

namespace {

// A tagged matrix wins; height decides only for untagged or unlisted values, so an untagged
// 1080-line video gets bt709 and a 480-line one bt601.
MediaColorMatrix colorMatrix(AVColorSpace space, int height) {
  switch (space) {
    case AVCOL_SPC_BT709:
      return MediaColorMatrix::bt709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_FCC:
    case AVCOL_SPC_SMPTE240M:
      return MediaColorMatrix::bt601;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      return MediaColorMatrix::bt2020;
    default:
      // What players assume for untagged video.
      return height >= 720 ? MediaColorMatrix::bt709 : MediaColorMatrix::bt601;
  }
}

MediaTrackKind kindOf(const AVStream* stream) {
  // Tested before the codec type, since cover art is stored as a video stream. Otherwise a song
  // with a cover would seem to have a video track, and its estimated length would not be measured.
  if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) return MediaTrackKind::attachedPicture;
  switch (stream->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      return MediaTrackKind::video;
    case AVMEDIA_TYPE_AUDIO:
      return MediaTrackKind::audio;
    case AVMEDIA_TYPE_SUBTITLE:
      return MediaTrackKind::subtitle;
    default:
      return MediaTrackKind::data;
  }
}

MediaTrack describe(AVFormatContext* context, AVStream* stream, MediaTime fileDuration) {
  MediaTrack track;
  track.streamIndex = stream->index;
  track.kind = kindOf(stream);
  const AVCodecParameters* parameters = stream->codecpar;
  track.codecName = QString::fromUtf8(av().avcodec_get_name(parameters->codec_id));
  track.bitRate = parameters->bit_rate;
  if (const AVDictionaryEntry* language = av().av_dict_get(stream->metadata, "language", nullptr, 0)) {
    track.languageCode = QString::fromUtf8(language->value);
  }
  // AV_NOPTS_VALUE is the lowest 64-bit integer, so it must not be converted as if it were a time.
  const MediaTime start = stream->start_time == AV_NOPTS_VALUE ? MediaTime{} : mediaTime(stream->start_time, stream->time_base);
  // A stream without its own length borrows the file's, which may itself still be zero.
  MediaTime duration = stream->duration > 0 ? mediaTime(stream->duration, stream->time_base) : fileDuration;
  track.timeRange = {start, duration};
  if (track.kind == MediaTrackKind::video) {
    track.naturalSize = QSize(parameters->width, parameters->height);
    track.preferredTransform = displayTransform(stream);
    const AVRational rate = av().av_guess_frame_rate(context, stream, nullptr);
    // An unknown rate becomes 0 and never a division by zero; 30000/1001 gives about 29.97.
    track.nominalFrameRate = rate.num > 0 && rate.den > 0 ? static_cast<double>(rate.num) / rate.den : 0;
    track.colorMatrix = colorMatrix(parameters->color_space, parameters->height);
    track.fullRange = parameters->color_range == AVCOL_RANGE_JPEG;
  } else if (track.kind == MediaTrackKind::audio) {
    track.channelCount = parameters->ch_layout.nb_channels;
    track.sampleRate = parameters->sample_rate;
  }
  return track;
}

}  // namespace

// Uses the bounding rectangle of the transformed frame, so a 1920 × 1080 track with a quarter turn
// presents as 1080 × 1920 wherever the transform moves its origin.
QSize MediaTrack::presentationSize() const {
  return preferredTransform.mapRect(QRectF(QPointF(0, 0), QSizeF(naturalSize))).size().toSize();
}

std::vector<const MediaTrack*> MediaAsset::tracksOf(MediaTrackKind kind) const {
  std::vector<const MediaTrack*> found;
  for (const MediaTrack& candidate : tracks) {
    if (candidate.kind == kind) found.push_back(&candidate);
  }
  return found;
}

// The first in stream order, or null when the asset has no track of this kind.
const MediaTrack* MediaAsset::firstTrack(MediaTrackKind kind) const {
  const auto found = std::ranges::find(tracks, kind, &MediaTrack::kind);
  return found == tracks.end() ? nullptr : &*found;
}

const MediaTrack* MediaAsset::track(int streamIndex) const {
  const auto found = std::ranges::find(tracks, streamIndex, &MediaTrack::streamIndex);
  return found == tracks.end() ? nullptr : &*found;
}

MediaAsset media::describeInput(AVFormatContext* context, const QString& path) {
  MediaAsset asset;
  asset.path = path;
  asset.formatName = QString::fromUtf8(context->iformat->name);
  // FFmpeg states this in microseconds, so 2,500,000 is 2.5 seconds. An unknown duration is
  // negative and leaves the asset's default in place.
  if (context->duration > 0) asset.duration = mediaTime(context->duration, AVRational{1, AV_TIME_BASE});
  for (unsigned index = 0; index < context->nb_streams; ++index) {
    asset.tracks.push_back(describe(context, context->streams[index], asset.duration));
  }
  if (asset.duration.value <= 0) {
    // With no length from the container, the asset lasts until its latest track ends: tracks over
    // 0–4 s and 1–6 s give 6 s.
    for (const MediaTrack& track : asset.tracks) asset.duration = std::max(asset.duration, track.timeRange.end());
  }
  return asset;
}

namespace {

// A container without a length of its own (a VBR MP3 without a Xing header)
// gets one guessed from the bit rate, off by a factor of three or more: the
// audio stream's packets give the true length, without decoding. A file
// whose packets cannot be read to the end is not taken as a short clip.
std::expected<void, MediaError> measureEstimatedDuration(AVFormatContext* context, MediaAsset& asset) {
  // A remote file keeps its guess, because measuring means reading it through to the end.
  if (context->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE || isRemoteAddress(asset.path)) return {};
  const auto audio = std::ranges::find(asset.tracks, MediaTrackKind::audio, &MediaTrack::kind);
  // Cover art does not count as video here, as kindOf gives it a kind of its own.
  if (audio == asset.tracks.end() || asset.firstTrack(MediaTrackKind::video) != nullptr) return {};
  const AVStream* stream = context->streams[audio->streamIndex];
  Packet packet = makePacket();
  if (!packet) return std::unexpected(ffmpegError(AVERROR(ENOMEM)));
  // Both start at the lowest 64-bit value, so the first real timestamp always wins the maximum
  // below.
  std::int64_t first = AV_NOPTS_VALUE;
  std::int64_t end = AV_NOPTS_VALUE;
  for (;;) {
    // This runs the context to its end; a caller that wants packets afterwards has to seek back
    // first.
    const int read = av().av_read_frame(context, packet.get());
    if (read == AVERROR_EOF) break;
    if (read < 0) return std::unexpected(MediaError{MediaErrorKind::fileReadCorruptFile, {}});
    if (packet->stream_index == audio->streamIndex && packet->pts != AV_NOPTS_VALUE) {
      if (first == AV_NOPTS_VALUE) first = packet->pts;
      // The maximum holds even if timestamps step backwards, and a packet of unknown length adds
      // nothing.
      end = std::max(end, packet->pts + std::max<std::int64_t>(packet->duration, 0));
    }
    // Each packet's data must be let go before the next read fills the same packet.
    av().av_packet_unref(packet.get());
  }
  // No timestamps at all, or no span between them, gives no length to report.
  if (first == AV_NOPTS_VALUE || end <= first) {
    return std::unexpected(MediaError{MediaErrorKind::fileReadCorruptFile, {}});
  }
  const MediaTime start =
      stream->start_time == AV_NOPTS_VALUE ? MediaTime{} : mediaTime(stream->start_time, stream->time_base);
  // Changes the track inside the asset. With a time base of 1/1000, a start time of 50 and packets
  // from 50 to 180,050, the track lasts 180 s from 0.05 s, and the asset ends at 180.05 s.
  audio->timeRange = {start, mediaTime(end - first, stream->time_base)};
  asset.duration = audio->timeRange.end();
  return {};
}

}  // namespace

std::expected<MediaAsset, MediaError> MediaAsset::probe(const QString& path) {
  auto input = openInput(path);
  if (!input) return std::unexpected(input.error());
  MediaAsset asset = describeInput(input->get(), path);
  if (auto measured = measureEstimatedDuration(input->get(), asset); !measured) {
    return std::unexpected(measured.error());
  }
  return asset;
}

// The path is taken by value because the coroutine and the work outlive the caller's expression; a
// reference could dangle once the coroutine suspends.
QCoro::Task<std::expected<MediaAsset, MediaError>> MediaAsset::load(QString path) {
  // Named: GCC 12 destroys a temporary inside co_await twice.
  ThreadPoolWork<std::expected<MediaAsset, MediaError>> probing{[path] { return probe(path); }};
  co_return co_await probing;
}

}  // namespace Orvanta
