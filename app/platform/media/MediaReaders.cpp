#include "app/platform/media/MediaReaders.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "app/platform/threads/ThreadPoolWork.h"
#include "app/platform/media/MediaAssetDescription.h"
#include "app/platform/media/MediaInput.h"

namespace Orvanta {

using namespace media;

namespace {

Q_LOGGING_CATEGORY(mediaReadersLog, "orvanta.media")

// A seek that lands after the asked time (some demuxers seek by bitrate) is
// retried this much further back each time, then from the stream's start.
constexpr double readerSeekBackoffSeconds[] = {1.0, 5.0, 30.0};

// Lossy audio decoders get their first frame after a seek wrong (MP3's bit
// reservoir, overlapped transforms); decoding from this much earlier and
// trimming by the timestamps makes the seek exact.
constexpr double readerAudioPrerollSeconds = 0.2;

MediaError readerNoTrack(const QString& what) { return MediaError{MediaErrorKind::fileReadUnknown, what}; }
MediaError readerCancelled() { return MediaError{MediaErrorKind::cancelled, {}}; }

// One stream of an open file with its decoder: packets in, frames out.
struct ReaderDecoder {
  InputContext input;
  MediaAsset asset;
  MediaTrack track;
  AVStream* stream = nullptr;
  CodecContext codec;
  Packet packet;
  Frame frame;
  bool draining = false;
  bool ended = false;
  // Asked: the next packet is not read.
  std::stop_token stop;

  // The file opened, `streamIndex` (or the first track of `kind`) chosen and
  // its decoder ready; every other stream is skipped by the demuxer.
  std::expected<void, MediaError> open(const QString& path, int streamIndex, MediaTrackKind kind,
                                       int decoderThreads = 0) {
    auto opened = openInput(path);
    if (!opened) return std::unexpected(opened.error());
    return open(std::move(*opened), path, streamIndex, kind, decoderThreads);
  }

  std::expected<void, MediaError> open(InputContext opened, const QString& path, int streamIndex, MediaTrackKind kind,
                                       int decoderThreads = 0) {
    input = std::move(opened);
    asset = describeInput(input.get(), path);
    const MediaTrack* chosen = streamIndex < 0 ? asset.firstTrack(kind) : asset.track(streamIndex);
    if (chosen == nullptr || chosen->kind != kind) {
      return std::unexpected(readerNoTrack(kind == MediaTrackKind::video ? QStringLiteral("no video track")
                                                                         : QStringLiteral("no audio track")));
    }
    track = *chosen;
    stream = input->streams[track.streamIndex];
    for (unsigned index = 0; index < input->nb_streams; ++index) {
      if (static_cast<int>(index) != track.streamIndex) input->streams[index]->discard = AVDISCARD_ALL;
    }
    auto decoder = openDecoder(stream, decoderThreads);
    if (!decoder) return std::unexpected(decoder.error());
    codec = std::move(*decoder);
    packet = makePacket();
    frame = makeFrame();
    if (!packet || !frame) return std::unexpected(ffmpegError(AVERROR(ENOMEM)));
    return {};
  }

  // The next decoded frame into `frame`; false at the end of the stream.
  std::expected<bool, MediaError> receive() {
    while (!ended) {
      const int received = av().avcodec_receive_frame(codec.get(), frame.get());
      if (received == 0) return true;
      if (received == AVERROR_EOF) {
        ended = true;
        break;
      }
      if (received != AVERROR(EAGAIN)) return std::unexpected(ffmpegError(received));
      if (draining) {
        ended = true;
        break;
      }
      if (stop.stop_requested()) return std::unexpected(readerCancelled());
      const int read = av().av_read_frame(input.get(), packet.get());
      if (read == AVERROR_EOF) {
        draining = true;
        av().avcodec_send_packet(codec.get(), nullptr);
        continue;
      }
      if (read < 0) return std::unexpected(ffmpegError(read));
      if (packet->stream_index != track.streamIndex) {
        av().av_packet_unref(packet.get());
        continue;
      }
      const int sent = av().avcodec_send_packet(codec.get(), packet.get());
      av().av_packet_unref(packet.get());
      // A damaged packet costs its frame, as in any player, not the file.
      if (sent == AVERROR_INVALIDDATA) {
        qCDebug(mediaReadersLog) << "skipped a damaged packet in" << asset.path;
        continue;
      }
      if (sent < 0) return std::unexpected(ffmpegError(sent));
    }
    return false;
  }

  // To the keyframe at or before `time` less `preroll` (the stream's start
  // for nullopt), with the decoder emptied. A demuxer that cannot seek there
  // is asked once more without a lower bound, then for its start.
  std::expected<void, MediaError> seekTo(std::optional<MediaTime> time, MediaTime preroll = {}) {
    const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    // From the start: by byte where the format allows, since a search by
    // timestamp (MPEG program streams) can land a keyframe late.
    if (!time && !(input->iformat->flags & AVFMT_NO_BYTE_SEEK) &&
        av().av_seek_frame(input.get(), track.streamIndex, 0, AVSEEK_FLAG_BYTE) >= 0) {
      av().avcodec_flush_buffers(codec.get());
      draining = false;
      ended = false;
      return {};
    }
    std::int64_t timestamp = start;
    if (time) timestamp = std::max(streamTimestamp(*time - preroll, stream->time_base), start);
    int sought = av().avformat_seek_file(input.get(), track.streamIndex, INT64_MIN, timestamp, timestamp, 0);
    if (sought < 0) sought = av().av_seek_frame(input.get(), track.streamIndex, timestamp, AVSEEK_FLAG_BACKWARD);
    if (sought < 0 && timestamp != start) {
      sought = av().av_seek_frame(input.get(), track.streamIndex, start, AVSEEK_FLAG_BACKWARD);
    }
    if (sought < 0) return std::unexpected(ffmpegError(sought));
    av().avcodec_flush_buffers(codec.get());
    draining = false;
    ended = false;
    return {};
  }

  MediaTime frameTime() const { return mediaTime(frame->best_effort_timestamp, stream->time_base); }
  bool hasFrameTime() const { return frame->best_effort_timestamp != AV_NOPTS_VALUE; }
};

// The time to seek to for the retry after `attempt` seeks that landed late;
// nullopt: from the stream's start.
std::optional<MediaTime> readerRetryTime(MediaTime target, std::size_t attempt, MediaTime trackStart) {
  if (attempt >= std::size(readerSeekBackoffSeconds)) return std::nullopt;
  const MediaTime earlier = target - MediaTime::fromSeconds(readerSeekBackoffSeconds[attempt]);
  if (earlier <= trackStart) return std::nullopt;
  return earlier;
}

std::expected<void, MediaError> readerSpend(std::int64_t& spent, std::int64_t bytes, std::int64_t budget) {
  if (budget > 0 && spent + bytes > budget) {
    return std::unexpected(
        MediaError{MediaErrorKind::budgetExceeded, QStringLiteral("more than %1 bytes decoded").arg(budget)});
  }
  spent += bytes;
  return {};
}

int readerColorSpace(MediaColorMatrix matrix) {
  switch (matrix) {
    case MediaColorMatrix::bt709:
      return SWS_CS_ITU709;
    case MediaColorMatrix::bt2020:
      return SWS_CS_BT2020;
    case MediaColorMatrix::bt601:
    case MediaColorMatrix::unspecified:
      break;
  }
  return SWS_CS_ITU601;
}

bool readerIsJPEGRange(AVPixelFormat format) {
  return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
         format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
}

// Scaled down to fit inside `maximum`, aspect kept; never scaled up.
QSize readerFittedSize(QSize size, QSize maximum) {
  if (maximum.isEmpty() || (size.width() <= maximum.width() && size.height() <= maximum.height())) return size;
  return size.scaled(maximum, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

}  // namespace

// ---------------------------------------------------------------------------
// VideoFrameReader

struct VideoFrameReader::State {
  struct Decoded {
    Frame frame;
    MediaTime time;
  };

  Options options;
  ReaderDecoder decoder;
  Scaler scaler;
  // What the scaler was last set up for, so that its colour tables are
  // rebuilt only when a frame differs.
  SwsContext* configuredScaler = nullptr;
  int configuredColorSpace = -1;
  int configuredRange = -1;
  MediaTime frameDuration;
  std::optional<MediaTime> lastTime;
  // Frames decoded ahead by a seek, handed out by next() first.
  std::deque<Decoded> ahead;
  std::int64_t spentBytes = 0;

  // The decoder's current frame moved out, with its time (the previous
  // frame's end when the file gives none).
  std::expected<std::optional<Decoded>, MediaError> decodeOne() {
    auto received = decoder.receive();
    if (!received) return std::unexpected(received.error());
    if (!*received) return std::nullopt;
    MediaTime time = decoder.hasFrameTime() ? decoder.frameTime()
                                            : (lastTime ? *lastTime + frameDuration : decoder.track.timeRange.start);
    lastTime = time;
    Frame taken = makeFrame();
    if (!taken) return std::unexpected(ffmpegError(AVERROR(ENOMEM)));
    std::swap(taken, decoder.frame);
    return Decoded{std::move(taken), time};
  }

  MediaTime durationOf(const AVFrame* frame) const {
    if (frameDuration.value > 0) return frameDuration;
    if (frame->pkt_duration > 0) return mediaTime(frame->pkt_duration, decoder.stream->time_base);
    return {};
  }

  std::expected<MediaVideoFrame, MediaError> convert(Decoded decoded) {
    const AVFrame* frame = decoded.frame.get();
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const QSize source(frame->width, frame->height);
    const QSize target = readerFittedSize(source, options.maximumSize);
    if (auto spent =
            readerSpend(spentBytes, std::int64_t(target.width()) * target.height() * 4, options.decodedByteBudget);
        !spent) {
      return std::unexpected(spent.error());
    }
    const AVPixFmtDescriptor* descriptor = av().av_pix_fmt_desc_get(format);
    if (descriptor == nullptr) return std::unexpected(ffmpegError(AVERROR(EINVAL)));
    const bool hasAlpha = (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    // QImage's 32-bit formats are words 0xAARRGGBB in host order.
    constexpr AVPixelFormat outputFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;
    // Plain bicubic keeps libswscale's vectorised YUV-to-RGB path: exact
    // rounding and full chroma interpolation cost some 35 ms a 1080p frame,
    // which would make playback and export fall behind.
    scaler.reset(swscale().sws_getCachedContext(scaler.release(), source.width(), source.height(), format,
                                                target.width(), target.height(), outputFormat, SWS_BICUBIC | SWS_FULL_CHR_H_INT, nullptr,
                                                nullptr, nullptr));
    if (!scaler) {
      configuredScaler = nullptr;
      return std::unexpected(
          MediaError{MediaErrorKind::featureUnsupported,
                     QStringLiteral("cannot convert %1 pictures").arg(QString::fromUtf8(descriptor->name))});
    }
    if ((descriptor->flags & AV_PIX_FMT_FLAG_RGB) == 0) {
      const int colorSpace = readerColorSpace(decoder.track.colorMatrix);
      const bool fullRange = readerIsJPEGRange(format) ||
                             (frame->color_range == AVCOL_RANGE_UNSPECIFIED ? decoder.track.fullRange
                                                                            : frame->color_range == AVCOL_RANGE_JPEG);
      if (scaler.get() != configuredScaler || colorSpace != configuredColorSpace || int(fullRange) != configuredRange) {
        swscale().sws_setColorspaceDetails(scaler.get(), swscale().sws_getCoefficients(colorSpace), fullRange ? 1 : 0,
                                           swscale().sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        configuredScaler = scaler.get();
        configuredColorSpace = colorSpace;
        configuredRange = fullRange ? 1 : 0;
      }
    }
    QImage image(target, hasAlpha ? QImage::Format_ARGB32 : QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return std::unexpected(ffmpegError(AVERROR(ENOMEM)));
    std::uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    const int rows =
        swscale().sws_scale(scaler.get(), frame->data, frame->linesize, 0, source.height(), planes, strides);
    if (rows <= 0) return std::unexpected(ffmpegError(rows < 0 ? rows : AVERROR(EINVAL)));
    // The scaler writes straight alpha; the readers' pictures are premultiplied.
    if (hasAlpha) image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return MediaVideoFrame{std::move(image), decoded.time, durationOf(frame)};
  }

  // Leaves in `ahead` the frame to show for `time`, followed by the frame
  // after it when that was decoded to find it. A frame starting inside
  // [time - before, time + after] is taken as soon as it is decoded.
  std::expected<void, MediaError> seek(MediaTime time, MediaTime before, MediaTime after) {
    ahead.clear();
    const MediaTime earliest = time - before;
    const MediaTime latest = time + after;
    for (std::size_t attempt = 0;; ++attempt) {
      const std::optional<MediaTime> seekTime = attempt == 0
                                                    ? std::optional<MediaTime>(time)
                                                    : readerRetryTime(time, attempt - 1, decoder.track.timeRange.start);
      if (auto sought = decoder.seekTo(seekTime); !sought) return std::unexpected(sought.error());
      lastTime.reset();
      std::optional<Decoded> shown;
      bool first = true;
      bool retry = false;
      while (true) {
        auto decoded = decodeOne();
        if (!decoded) return std::unexpected(decoded.error());
        if (!*decoded) break;
        Decoded& candidate = **decoded;
        if (candidate.time >= earliest && candidate.time <= latest) {
          ahead.push_back(std::move(candidate));
          return {};
        }
        // Landed past the time: go further back, unless the time lies
        // before the stream's first frame anyway.
        if (first && candidate.time > time && seekTime && candidate.time > decoder.track.timeRange.start) {
          retry = true;
          break;
        }
        first = false;
        if (candidate.time > time) {
          if (shown) ahead.push_back(std::move(*shown));
          ahead.push_back(std::move(candidate));
          return {};
        }
        shown = std::move(candidate);
      }
      // Nothing after the landing point (a time past the end): the last
      // frame lies further back.
      if (first && seekTime) retry = true;
      if (!retry) {
        // The end came first: the last frame is shown from then on.
        if (shown) ahead.push_back(std::move(*shown));
        return {};
      }
    }
  }
};

VideoFrameReader::VideoFrameReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
VideoFrameReader::~VideoFrameReader() = default;

std::expected<std::unique_ptr<VideoFrameReader>, MediaError> VideoFrameReader::open(const QString& path,
                                                                                    Options options) {
  if (auto loaded = requireSwscale(); !loaded) return std::unexpected(loaded.error());
  auto state = std::make_unique<State>();
  state->options = options;
  if (auto opened = state->decoder.open(path, options.streamIndex, MediaTrackKind::video, options.decoderThreads);
      !opened) {
    return std::unexpected(opened.error());
  }
  state->decoder.stop = options.stop;
  const AVRational rate = av().av_guess_frame_rate(state->decoder.input.get(), state->decoder.stream, nullptr);
  if (rate.num > 0 && rate.den > 0) {
    state->frameDuration = mediaTime(1, AVRational{rate.den, rate.num});
  }
  return std::unique_ptr<VideoFrameReader>(new VideoFrameReader(std::move(state)));
}

const MediaTrack& VideoFrameReader::track() const { return state_->decoder.track; }

std::expected<std::optional<MediaVideoFrame>, MediaError> VideoFrameReader::next() {
  if (!state_->ahead.empty()) {
    State::Decoded decoded = std::move(state_->ahead.front());
    state_->ahead.pop_front();
    auto converted = state_->convert(std::move(decoded));
    if (!converted) return std::unexpected(converted.error());
    return std::optional<MediaVideoFrame>(std::move(*converted));
  }
  auto decoded = state_->decodeOne();
  if (!decoded) return std::unexpected(decoded.error());
  if (!*decoded) return std::optional<MediaVideoFrame>();
  auto converted = state_->convert(std::move(**decoded));
  if (!converted) return std::unexpected(converted.error());
  return std::optional<MediaVideoFrame>(std::move(*converted));
}

std::expected<void, MediaError> VideoFrameReader::seek(MediaTime time) { return state_->seek(time, {}, {}); }

void VideoFrameReader::setMaximumSize(QSize maximumSize) { state_->options.maximumSize = maximumSize; }

std::expected<void, MediaError> VideoFrameReader::seek(MediaTime time, MediaTime toleranceBefore,
                                                       MediaTime toleranceAfter) {
  return state_->seek(time, toleranceBefore, toleranceAfter);
}

// ---------------------------------------------------------------------------
// AudioSampleReader

struct AudioSampleReader::State {
  Options options;
  ReaderDecoder decoder;
  int outputRate = 0;
  int outputChannels = 0;
  bool spreadsMono = false;
  Resampler resampler;
  // The input the resampler was made for.
  int inputFormat = -1;
  int inputRate = 0;
  AVChannelLayout inputLayout{};
  // Resampled samples not yet read, from `pendingOffset` on (in floats).
  std::vector<float> pending;
  std::size_t pendingOffset = 0;
  // The output frame index of the next frame read, on the stream's timeline.
  std::int64_t nextFrame = 0;
  bool positionKnown = false;
  // After a seek: the output frame the next read starts at.
  std::optional<std::int64_t> trimTarget;
  // The output frame the track ends at, where the file states it exactly:
  // an encoder's padding after it is not part of the track.
  std::optional<std::int64_t> endFrame;
  bool tailFlushed = false;
  std::int64_t spentBytes = 0;

  // Only a layout that was set holds anything (and FFmpeg may not have loaded).
  ~State() {
    if (inputLayout.nb_channels > 0) av().av_channel_layout_uninit(&inputLayout);
  }

  std::size_t pendingFrames() const { return (pending.size() - pendingOffset) / std::size_t(outputChannels); }

  std::expected<void, MediaError> makeResampler(const AVFrame* frame) {
    resampler.reset();
    av().av_channel_layout_uninit(&inputLayout);
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0) {
      av().av_channel_layout_default(&inputLayout, std::max(frame->ch_layout.nb_channels, 1));
    } else if (const int copied = av().av_channel_layout_copy(&inputLayout, &frame->ch_layout); copied < 0) {
      return std::unexpected(ffmpegError(copied));
    }
    // A mono source is heard whole on every side, as players play mono:
    // libswresample's own upmix puts it 3 dB down on each, so it is
    // resampled as mono and copied to every channel here.
    spreadsMono = inputLayout.nb_channels == 1 && outputChannels > 1;
    AVChannelLayout outputLayout{};
    av().av_channel_layout_default(&outputLayout, spreadsMono ? 1 : outputChannels);
    SwrContext* raw = nullptr;
    int made = av().swr_alloc_set_opts2(&raw, &outputLayout, AV_SAMPLE_FMT_FLT, outputRate, &inputLayout,
                                        static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    av().av_channel_layout_uninit(&outputLayout);
    resampler.reset(raw);
    if (made >= 0) made = av().swr_init(resampler.get());
    if (made < 0) {
      resampler.reset();
      return std::unexpected(ffmpegError(made));
    }
    inputFormat = frame->format;
    inputRate = frame->sample_rate;
    return {};
  }

  bool resamplerFits(const AVFrame* frame) const {
    return resampler && frame->format == inputFormat && frame->sample_rate == inputRate &&
           frame->ch_layout.nb_channels == inputLayout.nb_channels &&
           (frame->ch_layout.order != AV_CHANNEL_ORDER_NATIVE || inputLayout.order != AV_CHANNEL_ORDER_NATIVE ||
            frame->ch_layout.u.mask == inputLayout.u.mask);
  }

  // Appends what the resampler gives for `count` input frames (its tail
  // when `input` is null).
  std::expected<void, MediaError> resample(const std::uint8_t** input, int count) {
    const std::int64_t delay = av().swr_get_delay(resampler.get(), outputRate);
    const std::int64_t room = delay + av().av_rescale_rnd(count, outputRate, std::max(inputRate, 1), AV_ROUND_UP) + 16;
    if (pendingOffset == pending.size()) {
      pending.clear();
      pendingOffset = 0;
    }
    const std::size_t used = pending.size();
    pending.resize(used + std::size_t(room) * std::size_t(outputChannels));
    auto* out = reinterpret_cast<std::uint8_t*>(pending.data() + used);
    const int made = av().swr_convert(resampler.get(), &out, static_cast<int>(room), input, count);
    if (made < 0) {
      pending.resize(used);
      return std::unexpected(ffmpegError(made));
    }
    if (spreadsMono) {
      // Backwards, so each mono sample is read before its frame covers it.
      const auto channels = std::size_t(outputChannels);
      for (std::size_t frame = std::size_t(made); frame-- > 0;) {
        const float sample = pending[used + frame];
        for (std::size_t channel = channels; channel-- > 0;) pending[used + frame * channels + channel] = sample;
      }
    }
    pending.resize(used + std::size_t(made) * std::size_t(outputChannels));
    return readerSpend(spentBytes, std::int64_t(made) * outputChannels * std::int64_t(sizeof(float)),
                       options.decodedByteBudget);
  }

  // Decodes until samples are pending or the stream has ended.
  std::expected<void, MediaError> fill() {
    while (pendingFrames() == 0 && !tailFlushed) {
      auto received = decoder.receive();
      if (!received) return std::unexpected(received.error());
      if (!*received) {
        if (resampler) {
          if (auto tail = resample(nullptr, 0); !tail) return tail;
        }
        tailFlushed = true;
        break;
      }
      const AVFrame* frame = decoder.frame.get();
      if (frame->nb_samples <= 0 || frame->sample_rate <= 0) continue;
      if (!resamplerFits(frame)) {
        if (auto made = makeResampler(frame); !made) return made;
      }
      int skip = 0;
      std::int64_t frameStart = nextFrame;
      if (decoder.hasFrameTime()) {
        frameStart =
            av().av_rescale_q(frame->best_effort_timestamp, decoder.stream->time_base, AVRational{1, outputRate});
      }
      if (trimTarget) {
        if (decoder.hasFrameTime()) {
          const std::int64_t startIn = av().av_rescale_q(frame->best_effort_timestamp, decoder.stream->time_base,
                                                         AVRational{1, frame->sample_rate});
          const std::int64_t targetIn =
              av().av_rescale_rnd(*trimTarget, frame->sample_rate, outputRate, AV_ROUND_NEAR_INF);
          if (targetIn - startIn >= frame->nb_samples) continue;
          skip = static_cast<int>(std::max<std::int64_t>(targetIn - startIn, 0));
        }
        nextFrame = skip > 0 ? *trimTarget : frameStart;
        positionKnown = true;
        trimTarget.reset();
      } else if (!positionKnown) {
        nextFrame = frameStart;
        positionKnown = true;
      }
      const std::uint8_t* planes[AV_NUM_DATA_POINTERS] = {};
      const int bytesPerSample = av().av_get_bytes_per_sample(static_cast<AVSampleFormat>(frame->format));
      const bool planar = av().av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format)) != 0;
      const int planeCount = planar ? frame->ch_layout.nb_channels : 1;
      if (planeCount > AV_NUM_DATA_POINTERS) {
        return std::unexpected(MediaError{MediaErrorKind::featureUnsupported, QStringLiteral("too many channels")});
      }
      const std::size_t skipBytes =
          std::size_t(skip) * std::size_t(bytesPerSample) * std::size_t(planar ? 1 : frame->ch_layout.nb_channels);
      for (int plane = 0; plane < planeCount; ++plane) planes[plane] = frame->extended_data[plane] + skipBytes;
      if (auto made = resample(planes, frame->nb_samples - skip); !made) return made;
      if (endFrame && positionKnown) {
        const std::int64_t left = std::max<std::int64_t>(*endFrame - nextFrame, 0);
        if (std::int64_t(pendingFrames()) >= left) {
          pending.resize(pendingOffset + std::size_t(left) * std::size_t(outputChannels));
          tailFlushed = true;
        }
      }
    }
    return {};
  }

  void resetForSeek() {
    pending.clear();
    pendingOffset = 0;
    positionKnown = false;
    tailFlushed = false;
    // A fresh resampler: its history belongs to the old position.
    resampler.reset();
    inputFormat = -1;
  }

  std::expected<void, MediaError> seek(MediaTime time) {
    const std::int64_t target = time.convertedTo(outputRate).value;
    MediaTime preroll = MediaTime::fromSeconds(readerAudioPrerollSeconds);
    if (const AVCodecParameters* parameters = decoder.stream->codecpar;
        parameters->seek_preroll > 0 && parameters->sample_rate > 0) {
      preroll = std::max(preroll, MediaTime{parameters->seek_preroll, parameters->sample_rate});
    }
    const std::int64_t trackStart = decoder.track.timeRange.start.convertedTo(outputRate).value;
    for (std::size_t attempt = 0;; ++attempt) {
      const std::optional<MediaTime> seekTime = attempt == 0
                                                    ? std::optional<MediaTime>(time)
                                                    : readerRetryTime(time, attempt - 1, decoder.track.timeRange.start);
      if (auto sought = decoder.seekTo(seekTime, preroll); !sought) return sought;
      resetForSeek();
      trimTarget = target;
      if (auto filled = fill(); !filled) return filled;
      // Landed past the time: go further back, unless the time lies before
      // the stream's first sample anyway.
      const bool late = positionKnown && nextFrame > target && nextFrame > trackStart;
      if (!late || !seekTime) break;
    }
    if (!positionKnown) nextFrame = std::max(target, trackStart);
    return {};
  }
};

AudioSampleReader::AudioSampleReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
AudioSampleReader::~AudioSampleReader() = default;

std::expected<std::unique_ptr<AudioSampleReader>, MediaError> AudioSampleReader::open(const QString& path,
                                                                                      Options options) {
  auto state = std::make_unique<State>();
  state->options = options;
  if (auto opened = state->decoder.open(path, options.streamIndex, MediaTrackKind::audio); !opened) {
    return std::unexpected(opened.error());
  }
  return start(std::move(state));
}

std::expected<std::unique_ptr<AudioSampleReader>, MediaError> AudioSampleReader::openMP3(QByteArray clip,
                                                                                         Options options) {
  auto state = std::make_unique<State>();
  state->options = options;
  auto input = openMemoryInput(std::move(clip), "mp3");
  if (!input) return std::unexpected(input.error());
  if (auto opened = state->decoder.open(std::move(*input), QStringLiteral("clip.mp3"), options.streamIndex,
                                        MediaTrackKind::audio);
      !opened) {
    return std::unexpected(opened.error());
  }
  return start(std::move(state));
}

std::expected<std::unique_ptr<AudioSampleReader>, MediaError> AudioSampleReader::start(std::unique_ptr<State> state) {
  const Options& options = state->options;
  const MediaTrack& track = state->decoder.track;
  state->outputRate = options.sampleRate > 0 ? options.sampleRate : track.sampleRate;
  state->outputChannels = options.channels > 0 ? options.channels : track.channelCount;
  if (state->outputRate <= 0 || state->outputChannels <= 0 || state->outputChannels > 64) {
    return std::unexpected(
        MediaError{MediaErrorKind::featureUnsupported,
                   QStringLiteral("%1 Hz, %2 channels").arg(state->outputRate).arg(state->outputChannels)});
  }
  state->nextFrame = track.timeRange.start.convertedTo(state->outputRate).value;
  const AVStream* stream = state->decoder.stream;
  if (stream->duration > 0 && state->decoder.input->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
    state->endFrame =
        state->nextFrame + mediaTime(stream->duration, stream->time_base).convertedTo(state->outputRate).value;
  }
  // Decoding the first samples now tells position() where the track begins.
  if (auto filled = state->fill(); !filled) return std::unexpected(filled.error());
  return std::unique_ptr<AudioSampleReader>(new AudioSampleReader(std::move(state)));
}

const MediaTrack& AudioSampleReader::track() const { return state_->decoder.track; }
int AudioSampleReader::sampleRate() const { return state_->outputRate; }
int AudioSampleReader::channels() const { return state_->outputChannels; }

std::expected<std::size_t, MediaError> AudioSampleReader::read(std::span<float> interleaved) {
  State& state = *state_;
  const auto channels = std::size_t(state.outputChannels);
  const std::size_t wanted = interleaved.size() / channels;
  std::size_t written = 0;
  while (written < wanted) {
    if (state.pendingFrames() == 0) {
      if (auto filled = state.fill(); !filled) return std::unexpected(filled.error());
      if (state.pendingFrames() == 0) break;
    }
    const std::size_t count = std::min(wanted - written, state.pendingFrames());
    std::memcpy(interleaved.data() + written * channels, state.pending.data() + state.pendingOffset,
                count * channels * sizeof(float));
    state.pendingOffset += count * channels;
    state.nextFrame += std::int64_t(count);
    written += count;
  }
  return written;
}

std::expected<void, MediaError> AudioSampleReader::seek(MediaTime time) { return state_->seek(time); }

MediaTime AudioSampleReader::position() const { return MediaTime{state_->nextFrame, state_->outputRate}; }

// ---------------------------------------------------------------------------
// MediaImageGenerator

MediaImageGenerator::MediaImageGenerator(QString path) : MediaImageGenerator(std::move(path), Options{}) {}
MediaImageGenerator::MediaImageGenerator(QString path, Options options) : path_(std::move(path)), options_(options) {}

std::expected<MediaVideoFrame, MediaError> MediaImageGenerator::image(MediaTime time, std::stop_token stop) const {
  if (stop.stop_requested()) return std::unexpected(readerCancelled());
  VideoFrameReader::Options readerOptions;
  readerOptions.decodedByteBudget = options_.decodedByteBudget;
  readerOptions.stop = stop;
  auto reader = VideoFrameReader::open(path_, readerOptions);
  if (!reader) return std::unexpected(reader.error());
  const QTransform transform =
      options_.appliesPreferredTransform ? (*reader)->track().preferredTransform : QTransform();
  // Decode at the size that fits once turned, so a quarter turn of a wide
  // picture is not scaled twice.
  if (!options_.maximumSize.isEmpty()) {
    const QSize natural = (*reader)->track().naturalSize;
    const QSize turned = transform.mapRect(QRect(QPoint(0, 0), natural)).size();
    const QSize fitted = readerFittedSize(turned, options_.maximumSize);
    const QSize decoded = transform.inverted().mapRect(QRect(QPoint(0, 0), fitted)).size();
    (*reader)->setMaximumSize(decoded);
  }
  if (auto sought = (*reader)->seek(time, options_.toleranceBefore, options_.toleranceAfter); !sought) {
    return std::unexpected(sought.error());
  }
  auto frame = (*reader)->next();
  if (!frame) return std::unexpected(frame.error());
  if (!*frame) return std::unexpected(readerNoTrack(QStringLiteral("no frame at that time")));
  MediaVideoFrame result = std::move(**frame);
  if (!transform.isIdentity()) {
    result.image = result.image.transformed(transform, Qt::SmoothTransformation);
  }
  const QSize fitted = readerFittedSize(result.image.size(), options_.maximumSize);
  if (fitted != result.image.size()) {
    result.image = result.image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  if (result.image.format() != QImage::Format_ARGB32_Premultiplied) {
    result.image.convertTo(QImage::Format_ARGB32_Premultiplied);
  }
  return result;
}

QCoro::Task<std::expected<MediaVideoFrame, MediaError>> MediaImageGenerator::load(MediaTime time) const {
  MediaImageGenerator copy = *this;
  ThreadPoolWork<std::expected<MediaVideoFrame, MediaError>> work{[copy, time] { return copy.image(time); }};
  co_return co_await work;
}

}  // namespace Orvanta
