#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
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

// QuickTime boxes: a 32-bit size (1: a 64-bit size follows the type; 0: up
// to the end of what holds it), then a four-letter type.
struct RemuxedBox {
  qint64 start = 0;
  qint64 body = 0;
  qint64 end = 0;
  QByteArray type;
};

std::uint64_t remuxerBigEndian(const char* bytes, int width) {
  return width == 8 ? qFromBigEndian<quint64>(bytes) : qFromBigEndian<quint32>(bytes);
}

void remuxerSetBigEndian(char* bytes, int width, std::uint64_t value) {
  if (width == 8) {
    qToBigEndian<quint64>(value, bytes);
  } else {
    qToBigEndian<quint32>(static_cast<quint32>(value), bytes);
  }
}

std::vector<RemuxedBox> remuxerBoxes(const QByteArray& data, qint64 from, qint64 to) {
  std::vector<RemuxedBox> boxes;
  for (qint64 at = from; to - at >= 8;) {
    std::uint64_t size = remuxerBigEndian(data.constData() + at, 4);
    qint64 header = 8;
    if (size == 1) {
      if (to - at < 16) break;
      size = remuxerBigEndian(data.constData() + at + 8, 8);
      header = 16;
    } else if (size == 0) {
      size = static_cast<std::uint64_t>(to - at);
    }
    if (size < static_cast<std::uint64_t>(header) || size > static_cast<std::uint64_t>(to - at)) break;
    boxes.push_back({at, at + header, at + static_cast<qint64>(size), data.mid(at + 4, 4)});
    at += static_cast<qint64>(size);
  }
  return boxes;
}

const RemuxedBox* remuxerChild(const std::vector<RemuxedBox>& boxes, const char* type) {
  const auto found = std::find_if(boxes.begin(), boxes.end(), [type](const RemuxedBox& box) { return box.type == type; });
  return found == boxes.end() ? nullptr : &*found;
}

// The duration field of a full box whose version-0 layout has `offset` bytes
// before it (after version and flags): answers its place and width.
std::optional<std::pair<qint64, int>> remuxerDurationField(const QByteArray& data, const RemuxedBox& box, int offset0,
                                                           int offset1) {
  if (box.end - box.body < 4) return std::nullopt;
  const bool wide = data[box.body] == 1;
  const qint64 at = box.body + 4 + (wide ? offset1 : offset0);
  const int width = wide ? 8 : 4;
  if (at + width > box.end) return std::nullopt;
  return std::pair{at, width};
}

// Ends every track's presentation at `seconds`: the last edit, the track's
// and the movie's durations. The muxer makes a track as long as its latest
// frame, and the frames kept past a cut's end only as references for frames
// shown before it would otherwise be shown too. Nothing is ever lengthened.
std::expected<void, MediaError> remuxerEndTracksAt(const QString& path, double seconds) {
  const auto failed = [] {
    return std::unexpected(MediaError{MediaErrorKind::fileWriteUnknown, QStringLiteral("movie index not found")});
  };
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) {
    return std::unexpected(MediaError{MediaErrorKind::fileSystem, file.errorString()});
  }
  // The top-level boxes: only their headers are read.
  std::optional<RemuxedBox> movie;
  for (qint64 at = 0; at + 8 <= file.size();) {
    file.seek(at);
    const QByteArray header = file.read(16);
    if (header.size() < 8) break;
    std::uint64_t size = remuxerBigEndian(header.constData(), 4);
    qint64 headerSize = 8;
    if (size == 1 && header.size() == 16) {
      size = remuxerBigEndian(header.constData() + 8, 8);
      headerSize = 16;
    } else if (size == 0) {
      size = static_cast<std::uint64_t>(file.size() - at);
    }
    if (size < static_cast<std::uint64_t>(headerSize) || size > static_cast<std::uint64_t>(file.size() - at)) break;
    if (header.mid(4, 4) == "moov") {
      movie = RemuxedBox{at, at + headerSize, at + static_cast<qint64>(size), "moov"};
      break;
    }
    at += static_cast<qint64>(size);
  }
  if (!movie) return failed();
  file.seek(movie->start);
  QByteArray data = file.read(movie->end - movie->start);
  if (data.size() != movie->end - movie->start) return failed();
  const auto inMovie = remuxerBoxes(data, movie->body - movie->start, data.size());
  const RemuxedBox* header = remuxerChild(inMovie, "mvhd");
  if (header == nullptr) return failed();
  // mvhd: creation and change times, then the time scale and the duration.
  const auto scaleField = remuxerDurationField(data, *header, 8, 16);
  const auto movieDuration = remuxerDurationField(data, *header, 12, 20);
  if (!scaleField || !movieDuration) return failed();
  const std::uint64_t timescale = remuxerBigEndian(data.constData() + scaleField->first, 4);
  if (timescale == 0) return failed();
  // The movie's time scale is coarse (milliseconds): a picture track ends at
  // or before the cut's end, so the first frame past it never shows; sound,
  // which the muxer already ends exactly, keeps its last partial step.
  const double steps = std::max(0.0, seconds) * double(timescale);
  const auto pictureLimit = static_cast<std::uint64_t>(std::floor(steps + 1e-6));
  const auto soundLimit = static_cast<std::uint64_t>(std::ceil(steps - 1e-6));
  std::uint64_t longest = 0;
  for (const RemuxedBox& track : inMovie) {
    if (track.type != "trak") continue;
    const auto inTrack = remuxerBoxes(data, track.body, track.end);
    const RemuxedBox* trackHeader = remuxerChild(inTrack, "tkhd");
    // tkhd: creation and change times, the track's number, a reserved word, the duration.
    const auto trackDuration = trackHeader ? remuxerDurationField(data, *trackHeader, 16, 24) : std::nullopt;
    if (!trackDuration) return failed();
    std::uint64_t shown = remuxerBigEndian(data.constData() + trackDuration->first, trackDuration->second);
    // mdia/hdlr: version and flags, a reserved word, then the handler type.
    const RemuxedBox* media = remuxerChild(inTrack, "mdia");
    const auto inMedia = media ? remuxerBoxes(data, media->body, media->end) : std::vector<RemuxedBox>{};
    const RemuxedBox* handler = remuxerChild(inMedia, "hdlr");
    const bool pictures = handler != nullptr && handler->end - handler->body >= 12 && data.mid(handler->body + 8, 4) == "vide";
    const std::uint64_t limit = pictures ? pictureLimit : soundLimit;
    const RemuxedBox* edits = remuxerChild(inTrack, "edts");
    const auto inEdits = edits ? remuxerBoxes(data, edits->body, edits->end) : std::vector<RemuxedBox>{};
    const RemuxedBox* list = remuxerChild(inEdits, "elst");
    if (list != nullptr && list->end - list->body >= 8) {
      const bool wide = data[list->body] == 1;
      const int width = wide ? 8 : 4;
      const qint64 entrySize = 2 * width + 4;
      const auto count = static_cast<qint64>(remuxerBigEndian(data.constData() + list->body + 4, 4));
      if (list->body + 8 + count * entrySize > list->end) return failed();
      std::uint64_t total = 0;
      for (qint64 entry = 0; entry < count; ++entry) {
        char* const at = data.data() + list->body + 8 + entry * entrySize;
        std::uint64_t duration = remuxerBigEndian(at, width);
        // A media time of -1 is an empty edit: a delay before the media.
        const bool empty = remuxerBigEndian(at + width, width) == (wide ? ~0ull : 0xffff'ffffull);
        if (!empty) {
          duration = std::min(duration, limit > total ? limit - total : 0);
          remuxerSetBigEndian(at, width, duration);
        }
        total += duration;
      }
      shown = std::min(shown, total);
      remuxerSetBigEndian(data.data() + trackDuration->first, trackDuration->second, shown);
    }
    longest = std::max(longest, shown);
  }
  const std::uint64_t wasLongest = remuxerBigEndian(data.constData() + movieDuration->first, movieDuration->second);
  remuxerSetBigEndian(data.data() + movieDuration->first, movieDuration->second, std::min(wasLongest, longest));
  file.seek(movie->start);
  if (file.write(data) != data.size() || !file.flush()) {
    return std::unexpected(MediaError{MediaErrorKind::fileSystem, file.errorString()});
  }
  return {};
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
  if (auto closed = closeOutputFile(output); !closed || !options.cut || options.container == MediaContainer::caf) {
    return closed;
  }
  return remuxerEndTracksAt(partialPath, options.cut->duration.seconds());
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
