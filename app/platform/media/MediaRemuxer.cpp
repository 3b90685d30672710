#include <QFile>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "app/platform/media/MediaFileWriter.h"
#include "app/platform/media/MediaHandles.h"
#include "app/platform/media/MediaInput.h"
#include "app/platform/media/MediaWriting.h"

namespace Orvanta {

using namespace media;

namespace {

struct RemuxedStream {
  const AVStream* input = nullptr;
  AVStream* output = nullptr;
  bool isVideo = false;
  // Packets before the first keyframe after the seek cannot be decoded.
  bool sawKeyframe = false;
  bool ended = false;
  // The cut's start and end in the input stream's time base.
  std::int64_t startTimestamp = 0;
  std::int64_t endTimestamp = INT64_MAX;
  // Frames past the cut's end, written only if a frame before it follows.
  std::vector<Packet> heldBack;
};

bool remuxerKeepsByDefault(const AVStream* stream) {
  if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) return false;
  const AVMediaType type = stream->codecpar->codec_type;
  return type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO;
}

std::expected<void, MediaError> remuxerAddStream(AVFormatContext* output, const AVFormatContext* input,
                                                 const AVStream* source, RemuxedStream& remuxed) {
  remuxed.input = source;
  remuxed.isVideo = source->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
  remuxed.output = av().avformat_new_stream(output, nullptr);
  if (remuxed.output == nullptr) return std::unexpected(ffmpegError(AVERROR(ENOMEM)));
  if (const int copied = av().avcodec_parameters_copy(remuxed.output->codecpar, source->codecpar); copied < 0) {
    return std::unexpected(ffmpegError(copied));
  }
  // A QuickTime family tag ("hvc1") carries over; another family's means nothing here.
  if (std::strstr(input->iformat->name, "mov") == nullptr) remuxed.output->codecpar->codec_tag = 0;
  remuxed.output->time_base = source->time_base;
  remuxed.output->disposition = source->disposition;
  if (const AVDictionaryEntry* language = av().av_dict_get(source->metadata, "language", nullptr, 0)) {
    av().av_dict_set(&remuxed.output->metadata, "language", language->value, 0);
  }
  std::size_t size = 0;
  if (const std::uint8_t* matrix = av().av_stream_get_side_data(source, AV_PKT_DATA_DISPLAYMATRIX, &size)) {
    std::uint8_t* copy = av().av_stream_new_side_data(remuxed.output, AV_PKT_DATA_DISPLAYMATRIX, size);
    if (copy == nullptr) return std::unexpected(ffmpegError(AVERROR(ENOMEM)));
    std::memcpy(copy, matrix, size);
  }
  return {};
}

bool remuxerCancelled(const std::atomic<bool>* cancelled) {
  return cancelled != nullptr && cancelled->load(std::memory_order_relaxed);
}

std::expected<void, MediaError> remuxerCopy(const QString& source, const QString& partialPath,
                                            const MediaRemuxer::Options& options,
                                            const std::atomic<bool>* cancelled) {
  auto opened = openInput(source);
  if (!opened) return std::unexpected(opened.error());
  AVFormatContext* input = opened->get();
  auto created = openOutputFile(partialPath, options.container);
  if (!created) return std::unexpected(created.error());
  AVFormatContext* output = created->get();

  std::vector<int> chosen = options.streams;
  if (chosen.empty()) {
    for (unsigned index = 0; index < input->nb_streams; ++index) {
      if (remuxerKeepsByDefault(input->streams[index])) chosen.push_back(static_cast<int>(index));
    }
  }
  if (chosen.empty()) return std::unexpected(MediaError{MediaErrorKind::fileReadUnknown, QStringLiteral("no streams")});
  // By input index; null for a stream that is not copied.
  std::vector<RemuxedStream> streams(input->nb_streams);
  for (const int index : chosen) {
    if (index < 0 || index >= static_cast<int>(input->nb_streams) || streams[index].input != nullptr) {
      return std::unexpected(MediaError{MediaErrorKind::fileReadUnknown, QStringLiteral("stream %1").arg(index)});
    }
    if (auto added = remuxerAddStream(output, input, input->streams[index], streams[index]); !added) return added;
  }

  if (options.cut) {
    for (RemuxedStream& stream : streams) {
      if (stream.input == nullptr) continue;
      stream.startTimestamp = streamTimestamp(options.cut->start, stream.input->time_base);
      stream.endTimestamp = streamTimestamp(options.cut->end(), stream.input->time_base);
    }
    // Lands on the keyframe at or before the start; what lies before the
    // start is then hidden by the edit list the shifted timestamps make.
    const std::int64_t target = streamTimestamp(options.cut->start, AVRational{1, AV_TIME_BASE});
    if (target > 0) {
      if (const int sought = av().avformat_seek_file(input, -1, INT64_MIN, target, target, 0); sought < 0) {
        return std::unexpected(ffmpegError(sought));
      }
    }
  }
  if (auto header = writeOutputHeader(output, options.container, options.fastStart); !header) return header;

  Packet packet = makePacket();
  if (!packet) return std::unexpected(ffmpegError(AVERROR(ENOMEM)));
  std::size_t active = chosen.size();
  while (active > 0) {
    if (remuxerCancelled(cancelled)) return std::unexpected(MediaError{MediaErrorKind::cancelled, {}});
    const int read = av().av_read_frame(input, packet.get());
    if (read == AVERROR_EOF) break;
    if (read < 0) return std::unexpected(ffmpegError(read));
    RemuxedStream* stream = packet->stream_index < static_cast<int>(streams.size()) ? &streams[packet->stream_index]
                                                                                  : nullptr;
    bool keep = stream != nullptr && stream->input != nullptr && !stream->ended;
    if (keep && stream->isVideo && !stream->sawKeyframe) {
      stream->sawKeyframe = (packet->flags & AV_PKT_FLAG_KEY) != 0;
      keep = stream->sawKeyframe;
    }
    bool holdBack = false;
    if (keep && options.cut) {
      const std::int64_t decodeTime = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
      const std::int64_t showTime = packet->pts != AV_NOPTS_VALUE ? packet->pts : decodeTime;
      // Video keeps what frames shown before the end need to decode; sound,
      // whose packets stand alone, drops what lies wholly outside the cut.
      if (stream->isVideo ? decodeTime >= stream->endTimestamp : showTime >= stream->endTimestamp) {
        stream->ended = true;
        --active;
        keep = false;
      } else if (!stream->isVideo && showTime + packet->duration <= stream->startTimestamp) {
        keep = false;
      } else if (showTime >= stream->endTimestamp) {
        // Decoded before the end, shown after it: with no duration it adds
        // nothing to the track's length, and it is kept only when a frame
        // shown before the end follows it in decode order.
        packet->duration = 0;
        holdBack = true;
      } else {
        packet->duration = std::min<std::int64_t>(packet->duration, stream->endTimestamp - showTime);
      }
      if (keep) {
        if (packet->pts != AV_NOPTS_VALUE) packet->pts -= stream->startTimestamp;
        if (packet->dts != AV_NOPTS_VALUE) packet->dts -= stream->startTimestamp;
      }
    }
    if (!keep) {
      av().av_packet_unref(packet.get());
      continue;
    }
    packet->stream_index = stream->output->index;
    packet->pos = -1;
    av().av_packet_rescale_ts(packet.get(), stream->input->time_base, stream->output->time_base);
    if (holdBack) {
      stream->heldBack.push_back(std::exchange(packet, makePacket()));
      if (!packet) return std::unexpected(ffmpegError(AVERROR(ENOMEM)));
      continue;
    }
    for (Packet& held : stream->heldBack) {
      if (const int written = av().av_interleaved_write_frame(output, held.get()); written < 0) {
        return std::unexpected(ffmpegError(written));
      }
    }
    stream->heldBack.clear();
    const int written = av().av_interleaved_write_frame(output, packet.get());
    if (written < 0) return std::unexpected(ffmpegError(written));
  }
  return closeOutputFile(output);
}

}  // namespace

std::expected<void, MediaError> MediaRemuxer::remux(const QString& source, const QString& destination, Options options,
                                                    const std::atomic<bool>* cancelled) {
  if (options.cut && options.cut->isEmpty()) {
    return std::unexpected(MediaError{MediaErrorKind::featureUnsupported, QStringLiteral("empty cut")});
  }
  const QString partialPath = partialPathFor(destination);
  auto copied = remuxerCopy(source, partialPath, options, cancelled);
  if (copied && remuxerCancelled(cancelled)) copied = std::unexpected(MediaError{MediaErrorKind::cancelled, {}});
  if (!copied) {
    QFile::remove(partialPath);
    return copied;
  }
  return publishPartialFile(partialPath, destination);
}

}  // namespace Orvanta
