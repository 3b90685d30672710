/*
 * Encodes pictures and interleaved float samples with FFmpeg into a hidden partial file, which
 * takes the requested name only once it is complete. create() opens that file, sets up the
 * encoders and streams and writes the header; the append calls then convert input, feed an encoder
 * and pass its packets to the muxer, and finish() flushes, writes the trailer and renames. One
 * State owns the output context and both tracks, and its discard() is the common way out for
 * success, failure, cancel and destruction. A failure inside conversion, encoding or muxing is
 * final, while rejected input leaves the writer usable. No lock guards the state, so calls on one
 * writer must not overlap.
 */
#include "app/platform/media/MediaFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUuid>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <thread>
#include <utility>

#include "app/platform/threads/ParallelBands.h"
#include "app/platform/media/MediaHandles.h"
#include "app/platform/media/MediaInput.h"
#include "app/platform/media/MediaWriting.h"

Q_LOGGING_CATEGORY(mediaWriterLog, "orvanta.media")

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "QImage's 32-bit pixels are read as BGRA bytes");

namespace Orvanta {

using namespace media;

namespace media {

const char* containerFormatName(MediaContainer container) {
  switch (container) {
    case MediaContainer::mov:
      return "mov";
    case MediaContainer::mp4:
      return "mp4";
    case MediaContainer::ipod:
      return "ipod";
    case MediaContainer::caf:
      return "caf";
    case MediaContainer::wav:
      return "wav";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // still warn when a new container is not handled.
  return "mov";
}

// Decides whether "+faststart" is passed to the muxer: caf and wav do not take the option, so it
// is left out for them even when the caller asks for it.
bool containerMovesIndex(MediaContainer container) {
  return container != MediaContainer::caf && container != MediaContainer::wav;
}

// The partial file sits in the target's own directory so that the later rename stays within one
// file system. For "movie.mp4" the name is ".movie.mp4.", 32 hex digits and ".partial". Both
// values go into one arg() call, so a "%2" inside the file name is not itself replaced.
QString partialPathFor(const QString& path) {
  const QFileInfo target(path);
  return target.dir().filePath(QStringLiteral(".%1.%2.partial")
                                   .arg(target.fileName(), QUuid::createUuid().toString(QUuid::Id128)));
}

// Allocates the muxer, creates the file with its own permissions, then lets FFmpeg open it by
// path. If the last step fails the empty file is still there: the caller must remove it, which
// create() leaves to State's destructor.
std::expected<OutputContext, MediaError> openOutputFile(const QString& partialPath, MediaContainer container) {
  if (auto loaded = requireAV(); !loaded) return std::unexpected(loaded.error());
  // The explicit "file:" prefix and absolute path keep a colon in a name from being taken for
  // another protocol. The format is passed by name, because the ".partial" suffix says nothing
  // about the container.
  const QByteArray url = "file:" + QFile::encodeName(QFileInfo(partialPath).absoluteFilePath());
  AVFormatContext* raw = nullptr;
  if (const int made = av().avformat_alloc_output_context2(&raw, nullptr, containerFormatName(container), url.constData());
      made < 0) {
    return std::unexpected(ffmpegError(made));
  }
  OutputContext context(raw);
  // The engine would create the file under the umask, readable by others
  // while it is written; it finds this owner-only one and keeps its mode.
  const int made = ::open(QFile::encodeName(partialPath).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (made < 0) return std::unexpected(ffmpegError(AVERROR(errno)));
  ::close(made);
  // The dictionary belongs to this function throughout: FFmpeg takes out the entries it uses and
  // leaves the rest, so it is freed before the result is looked at.
  AVDictionary* options = nullptr;
  av().av_dict_set(&options, "protocol_whitelist", "file", 0);
  const int opened = av().avio_open2(&context->pb, url.constData(), AVIO_FLAG_WRITE, nullptr, &options);
  av().av_dict_free(&options);
  if (opened < 0) return std::unexpected(ffmpegError(opened));
  return context;
}

// Must run after every stream has been added and before the first packet. The muxer may replace a
// stream's time_base here, which is why writePacket() reads it anew for each packet.
std::expected<void, MediaError> writeOutputHeader(AVFormatContext* context, MediaContainer container, bool fastStart) {
  AVDictionary* options = nullptr;
  if (fastStart && containerMovesIndex(container)) av().av_dict_set(&options, "movflags", "+faststart", 0);
  const int written = av().avformat_write_header(context, &options);
  av().av_dict_free(&options);
  if (written < 0) return std::unexpected(ffmpegError(written));
  return {};
}

// All three steps run even if the first fails, so the descriptor is closed in any case; the
// earliest failure is the one reported. The I/O error has to be read before avio_closep(), which
// frees the context and sets pb to null.
std::expected<void, MediaError> closeOutputFile(AVFormatContext* context) {
  const int trailer = av().av_write_trailer(context);
  const int ioError = context->pb ? context->pb->error : 0;
  const int closed = av().avio_closep(&context->pb);
  for (const int code : {trailer, ioError, closed}) {
    if (code < 0) return std::unexpected(ffmpegError(code));
  }
  return {};
}

std::expected<void, MediaError> publishPartialFile(const QString& partialPath, const QString& path) {
  // rename() replaces an existing file at once, so a reader never sees half a movie.
  if (std::rename(QFile::encodeName(partialPath).constData(), QFile::encodeName(path).constData()) != 0) {
    // errno is saved first because removing the partial file can overwrite it.
    const int code = errno;
    QFile::remove(partialPath);
    if (code == ENOSPC) return std::unexpected(MediaError{MediaErrorKind::fileWriteOutOfSpace, {}});
    return std::unexpected(MediaError{MediaErrorKind::fileSystem, QString::fromLocal8Bit(std::strerror(code))});
  }
  return {};
}

}  // namespace media

namespace {

// What one video stream needs between appendVideo() calls. The stream pointer is borrowed from the
// output context, so a track must not be used after that context is freed.
struct WriterVideoTrack {
  MediaVideoEncoding encoding;
  CodecContext encoder;
  AVStream* stream = nullptr;
  // One scaler per band of rows, kept from picture to picture so that its tables are not rebuilt.
  std::vector<Scaler> scalers;
  Frame frame;
  // Time of the latest accepted frame in writerVideoTimeBase ticks; absent until the first one. It
  // enforces rising times and gives the previous frame its duration.
  std::optional<std::int64_t> lastPts;
  // Each frame's display time, known once the next frame (or the end) is;
  // packets wait in decode order until theirs is known, so the last frame
  // can be given exactly the time left to the track's end.
  std::map<std::int64_t, std::int64_t> durations;
  std::deque<Packet> waiting;
};

// The sound counterpart: samples collect in the FIFO until they fill an encoder frame, then pass
// through the converter to the encoder. The stream is borrowed from the output context here too.
struct WriterAudioTrack {
  MediaAudioEncoding encoding;
  CodecContext encoder;
  AVStream* stream = nullptr;
  Resampler converter;
  Frame frame;
  // Interleaved samples not yet a whole encoder frame.
  std::vector<float> fifo;
  int frameSize = 0;
  // Whether the final frame may be shorter than frameSize; if not, finish() pads it with silence.
  bool acceptsShortLastFrame = false;
  // Samples per channel handed to the encoder so far, padding included. As the encoder's time base
  // is one sample, this is also the next frame's pts.
  std::int64_t samplesSent = 0;
};

// Shared by the encoder, the frames and the duration map, so a packet's pts can be looked up as
// the exact key its frame was stored under.
constexpr AVRational writerVideoTimeBase{1, mediaTimescale};
// PCM encoders take frames of any size; this many per packet.
constexpr int writerPCMFrameSize = 4096;

MediaError writerUnsupported(const QString& what) { return MediaError{MediaErrorKind::featureUnsupported, what}; }

std::expected<const AVCodec*, MediaError> writerFindEncoder(const QString& name, const AVOutputFormat* format) {
  const AVCodec* codec = av().avcodec_find_encoder_by_name(name.toUtf8().constData());
  if (codec == nullptr) return std::unexpected(writerUnsupported(name));
  // Only a plain 0 means that the container cannot hold the codec. A negative answer means FFmpeg
  // has no information, and that is let through.
  if (av().avformat_query_codec(format, codec->id, FF_COMPLIANCE_NORMAL) == 0) {
    return std::unexpected(writerUnsupported(
        QStringLiteral("%1 in %2").arg(name, QString::fromUtf8(format->name))));
  }
  return codec;
}

// Needs at least four characters; the caller checks for exactly four. The first goes in the lowest
// byte, so "hvc1" becomes 0x31637668.
std::uint32_t writerFourCC(const QString& tag) {
  const QByteArray bytes = tag.toLatin1();
  return MKTAG(bytes[0], bytes[1], bytes[2], bytes[3]);
}

// The display matrix as FFmpeg keeps it: a, b, c, d and the translation in
// 16.16, w in 2.30; the reverse of what displayTransform() reads.
std::array<std::int32_t, 9> writerDisplayMatrix(const QTransform& transform) {
  // 16.16 fixed point: 1.0 becomes 65536 and -1.0 becomes -65536. Rounding rather than truncating
  // keeps a cosine of 0.9999999 at 65536.
  const auto fixed = [](double value) { return static_cast<std::int32_t>(std::lround(value * 65536.0)); };
  return {fixed(transform.m11()), fixed(transform.m12()), 0, fixed(transform.m21()), fixed(transform.m22()), 0,
          fixed(transform.dx()),  fixed(transform.dy()),  1 << 30};
}

// The cores this process may run on, as libx264 counts them: a CPU limit
// narrows them, where the machine's own count would not.
int writerEncoderThreads() {
  // Pid 0 asks about the calling thread. The call can fail, for instance when the machine has more
  // processors than cpu_set_t holds, and then the machine's count is used; that may be 0, which
  // the clamp raises to 1.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int cores = sched_getaffinity(0, sizeof(allowed), &allowed) == 0
                        ? CPU_COUNT(&allowed)
                        : static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores, 1, 16);
}

// Opens the encoder first, then copies its parameters into a new stream, then allocates the one
// frame that every picture is converted into. The order matters: extradata exists only after
// avcodec_open2(). On an early return the track's handles free themselves, and the stream stays
// with the output context.
std::expected<WriterVideoTrack, MediaError> writerOpenVideo(AVFormatContext* output, const MediaVideoEncoding& encoding) {
  if (auto scaling = requireSwscale(); !scaling) return std::unexpected(scaling.error());
  auto codec = writerFindEncoder(encoding.encoder, output->oformat);
  if (!codec) return std::unexpected(codec.error());
  const QSize size = encoding.size;
  // 4:2:0 stores one chroma sample for each 2×2 block, so both sides must be even. The product is
  // taken in 64 bits so that large sides cannot overflow before the comparison.
  if (size.width() < 2 || size.height() < 2 || size.width() % 2 != 0 || size.height() % 2 != 0 ||
      static_cast<std::int64_t>(size.width()) * size.height() > maximumDecodedPixels) {
    return std::unexpected(writerUnsupported(QStringLiteral("%1×%2").arg(size.width()).arg(size.height())));
  }
  // The duration is turned upside down to give the frame rate below, so zero would become a zero
  // denominator. A duration of 1001/30000 gives 30000/1001 frames a second.
  if (encoding.frameDuration.value <= 0) return std::unexpected(writerUnsupported(QStringLiteral("frame rate")));
  WriterVideoTrack track;
  track.encoding = encoding;
  track.encoder.reset(av().avcodec_alloc_context3(*codec));
  if (!track.encoder) return std::unexpected(ffmpegError(AVERROR(ENOMEM)));
  AVCodecContext* context = track.encoder.get();
  context->width = size.width();
  context->height = size.height();
  context->pix_fmt = AV_PIX_FMT_YUV420P;
  context->time_base = writerVideoTimeBase;
  // The nominal rate steers rate control; timestamps stay exact in time_base.
  context->framerate = AVRational{encoding.frameDuration.timescale, static_cast<int>(encoding.frameDuration.value)};
  context->sample_aspect_ratio = AVRational{1, 1};
  if (encoding.keyframeInterval > 0) context->gop_size = encoding.keyframeInterval;
  // Constant quality wins: with a crf of 0 or more the bit rate is ignored. With neither set, the
  // encoder's own default applies.
  if (encoding.crf < 0 && encoding.bitRate > 0) context->bit_rate = encoding.bitRate;
  if (encoding.bt709) {
    context->color_primaries = AVCOL_PRI_BT709;
    context->color_trc = AVCOL_TRC_BT709;
    context->colorspace = AVCOL_SPC_BT709;
  }
  // Limited range, matching the destination range that writerConvert() asks of the scaler; the two
  // must change together or blacks and whites shift.
  context->color_range = AVCOL_RANGE_MPEG;
  // Containers with this flag keep the codec headers once, in the stream description, instead of
  // in the packets. It has to be set before the encoder is opened to have an effect.
  if (output->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  // One frame thread a core: libx264's own count, one and a half a core,
  // holds a frame's encoding state more per thread and gains no speed for it.
  av().av_dict_set_int(&options, "threads", writerEncoderThreads(), 0);
  if (!encoding.preset.isEmpty()) av().av_dict_set(&options, "preset", encoding.preset.toUtf8().constData(), 0);
  if (encoding.crf >= 0) av().av_dict_set_int(&options, "crf", encoding.crf, 0);
  if (!encoding.allowsFrameReordering) {
    context->max_b_frames = 0;
  }
  // x265 prints its own lines to stderr, past FFmpeg's log: errors only.
  if (encoding.encoder == QLatin1String("libx265")) {
    const char* parameters = encoding.allowsFrameReordering ? "log-level=error" : "bframes=0:log-level=error";
    av().av_dict_set(&options, "x265-params", parameters, 0);
  }
  const int opened = av().avcodec_open2(context, *codec, &options);
  av().av_dict_free(&options);
  if (opened < 0) return std::unexpected(ffmpegError(opened));

  track.stream = av().avformat_new_stream(output, nullptr);
  if (track.stream == nullptr) return std::unexpected(ffmpegError(AVERROR(ENOMEM)));
  track.stream->time_base = writerVideoTimeBase;
  if (const int copied = av().avcodec_parameters_from_context(track.stream->codecpar, context); copied < 0) {
    return std::unexpected(ffmpegError(copied));
  }
  // Set after the parameters are copied, because the copy would overwrite it with the encoder's
  // own tag.
  if (encoding.codecTag.size() == 4) track.stream->codecpar->codec_tag = writerFourCC(encoding.codecTag);
  // The pixels are not turned; players apply the matrix. The side data is allocated by the stream
  // and freed with it, so only its contents are copied in.
  if (!encoding.preferredTransform.isIdentity()) {
    const auto matrix = writerDisplayMatrix(encoding.preferredTransform);
    auto* data = av().av_stream_new_side_data(track.stream, AV_PKT_DATA_DISPLAYMATRIX, sizeof matrix);
    if (data == nullptr) return std::unexpected(ffmpegError(AVERROR(ENOMEM)));
    std::memcpy(data, matrix.data(), sizeof matrix);
  }
  track.frame = makeFrame();
  if (!track.frame) return std::unexpected(ffmpegError(AVERROR(ENOMEM)));
  track.frame->format = AV_PIX_FMT_YUV420P;
  track.frame->width = size.width();
  track.frame->height = size.height();
  track.frame->color_primaries = context->color_primaries;
  track.frame->color_trc = context->color_trc;
  track.frame->colorspace = context->colorspace;
  track.frame->color_range = context->color_range;
  if (const int allocated = av().av_frame_get_buffer(track.frame.get(), 0); allocated < 0) {
    return std::unexpected(ffmpegError(allocated));
  }
  return track;
}

// Same order as for video: encoder, stream, then the helpers. Input is taken to be at the
// encoding's own rate and channel count already; nothing here resamples.
std::expected<WriterAudioTrack, MediaError> writerOpenAudio(AVFormatContext* output, const MediaAudioEncoding& encoding) {
  auto codec = writerFindEncoder(encoding.encoder, output->oformat);
  if (!codec) return std::unexpected(codec.error());
  if (encoding.sampleRate <= 0 || encoding.channels <= 0 || encoding.channels > 8) {
    return std::unexpected(writerUnsupported(QStringLiteral("%1 Hz, %2 channels").arg(encoding.sampleRate).arg(encoding.channels)));
  }
  // The list ends with 0; a null list means that the encoder states no restriction, so any
  // positive rate goes on to avcodec_open2().
  if (const int* rates = (*codec)->supported_samplerates) {
    bool supported = false;
    for (; *rates != 0; ++rates) supported = supported || *rates == encoding.sampleRate;
    if (!supported) return std::unexpected(writerUnsupported(QStringLiteral("%1 at %2 Hz").arg(encoding.encoder).arg(encoding.sampleRate)));
  }
  WriterAudioTrack track;
  track.encoding = encoding;
  track.encoder.reset(av().avcodec_alloc_context3(*codec));
  if (!track.encoder) return std::unexpected(ffmpegError(AVERROR(ENOMEM)));
  AVCodecContext* context = track.encoder.get();
  context->sample_rate = encoding.sampleRate;
  context->time_base = AVRational{1, encoding.sampleRate};
  // The encoder's first listed format is used, planar float if it lists none. The converter below
  // bridges from the interleaved floats callers supply.
  context->sample_fmt = (*codec)->sample_fmts ? (*codec)->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  av().av_channel_layout_default(&context->ch_layout, encoding.channels);
  if (encoding.bitRate > 0) context->bit_rate = encoding.bitRate;
  if (output->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (const int opened = av().avcodec_open2(context, *codec, nullptr); opened < 0) {
    return std::unexpected(ffmpegError(opened));
  }
  // frame_size is known only once the encoder is open. An encoder that takes frames of any size
  // gets writerPCMFrameSize and can also take a short last frame.
  const bool variable = ((*codec)->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || context->frame_size <= 0;
  track.frameSize = variable ? writerPCMFrameSize : context->frame_size;
  track.acceptsShortLastFrame = variable || ((*codec)->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);

  track.stream = av().avformat_new_stream(output, nullptr);
  if (track.stream == nullptr) return std::unexpected(ffmpegError(AVERROR(ENOMEM)));
  track.stream->time_base = context->time_base;
  if (const int copied = av().avcodec_parameters_from_context(track.stream->codecpar, context); copied < 0) {
    return std::unexpected(ffmpegError(copied));
  }
  // Layout and rate are the same on both sides, so the converter changes only sample format and
  // packing. It therefore holds no samples back: 1024 frames in give 1024 out, which
  // encodeAudioFrames() relies on.
  AVChannelLayout interleavedLayout{};
  av().av_channel_layout_default(&interleavedLayout, encoding.channels);
  SwrContext* converter = nullptr;
  const int made = av().swr_alloc_set_opts2(&converter, &context->ch_layout, context->sample_fmt, encoding.sampleRate,
                                            &interleavedLayout, AV_SAMPLE_FMT_FLT, encoding.sampleRate, 0, nullptr);
  av().av_channel_layout_uninit(&interleavedLayout);
  // Ownership is taken before either result is checked, so a converter that fails to initialise is
  // freed with the track.
  track.converter.reset(converter);
  if (made < 0) return std::unexpected(ffmpegError(made));
  if (const int ready = av().swr_init(converter); ready < 0) return std::unexpected(ffmpegError(ready));
  track.frame = makeFrame();
  if (!track.frame) return std::unexpected(ffmpegError(AVERROR(ENOMEM)));
  return track;
}

// Bands of rows converted at once, each by its own scaler: one scaler on a
// 1080p picture is slower than the encoder it feeds.
int writerBandCount(int height) {
  // The count may be reported as 0, hence the floor of 1. Half the cores are used, up to 8: 12
  // cores give 6 bands and 32 give 8, while a picture under 128 rows stays in one piece.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return height < 128 ? 1 : std::clamp(cores / 2, 1, 8);
}

// Converts a picture already at the encoding's size into the frame's three planes. Scalers are all
// prepared on the calling thread first; the parallel part then only uses them, each band touching
// its own scaler and its own rows.
std::expected<void, MediaError> writerConvert(WriterVideoTrack& track, const QImage& source, AVFrame* frame) {
  const int width = source.width();
  const int height = source.height();
  const int bands = writerBandCount(height);
  // Even band heights keep each band's chroma rows its own.
  const int bandHeight = (height / bands + 1) / 2 * 2;
  if (track.scalers.size() != static_cast<std::size_t>(bands)) track.scalers.resize(static_cast<std::size_t>(bands));
  const int* coefficients = swscale().sws_getCoefficients(track.encoding.bt709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT);
  std::vector<std::pair<int, int>> rows;
  for (int band = 0; band < bands; ++band) {
    const int top = band * bandHeight;
    // The last band takes whatever is left. With 1080 rows and 8 bands, 1080 / 8 = 135 is rounded
    // to 136, so seven bands of 136 cover 952 rows and the last has 128.
    const int rowCount = band == bands - 1 ? height - top : std::min(bandHeight, height - top);
    if (rowCount <= 0) break;
    Scaler& scaler = track.scalers[static_cast<std::size_t>(band)];
    // sws_getCachedContext() either returns the context it was given or frees it and returns
    // another, so ownership is released to it and the result taken back. Without release() the old
    // pointer could be freed twice.
    scaler.reset(swscale().sws_getCachedContext(scaler.release(), width, rowCount, AV_PIX_FMT_BGRA, width, rowCount,
                                                AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler) return std::unexpected(writerUnsupported(QStringLiteral("picture conversion")));
    // The 1 and 0 are the ranges: full-range RGB in, limited-range YUV out. Brightness, contrast
    // and saturation stay neutral.
    swscale().sws_setColorspaceDetails(scaler.get(), coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
    rows.emplace_back(top, rowCount);
  }
  const auto convertBand = [&](std::size_t band) {
    const auto [top, rowCount] = rows[band];
    const std::uint8_t* planes[4] = {source.constScanLine(top), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(source.bytesPerLine()), 0, 0, 0};
    // Each scaler sees its band as a whole picture starting at row 0, so the plane pointers are
    // moved instead. Chroma has half the rows, hence top / 2, which is exact because top is even.
    std::uint8_t* destination[4] = {frame->data[0] + static_cast<std::ptrdiff_t>(top) * frame->linesize[0],
                                    frame->data[1] + static_cast<std::ptrdiff_t>(top / 2) * frame->linesize[1],
                                    frame->data[2] + static_cast<std::ptrdiff_t>(top / 2) * frame->linesize[2], nullptr};
    swscale().sws_scale(track.scalers[band].get(), planes, strides, 0, rowCount, destination, frame->linesize);
  };
  runBandsInParallel(rows.size(), convertBand);
  return {};
}

}  // namespace

// Everything the writer owns. `closed` means that the handles are gone, `finished` that the file
// was published, and `failure` keeps the first error for later calls to return.
struct MediaFileWriter::State {
  QString path;
  QString partialPath;
  Options options;
  OutputContext output;
  std::optional<WriterVideoTrack> video;
  std::optional<WriterAudioTrack> audio;
  Packet packet;
  bool finished = false;
  bool closed = false;
  std::optional<MediaError> failure;

  // Also covers the early returns in create(): a State dropped halfway closes and removes its
  // partial file.
  ~State() { discard(); }

  // Frees FFmpeg's handles (closing the file) and removes what was written.
  void discard() {
    if (closed) return;
    // Set first, so a later call, such as the destructor's after finish(), does nothing. The
    // tracks go before the output because they point at streams it owns.
    closed = true;
    video.reset();
    audio.reset();
    output.reset();
    if (!finished) QFile::remove(partialPath);
  }

  // Records the error, tears everything down and hands the error back. Track references held by
  // the caller dangle afterwards, so it must return at once.
  std::expected<void, MediaError> fail(MediaError error) {
    if (!failure) failure = error;
    discard();
    return std::unexpected(std::move(error));
  }

  std::expected<void, MediaError> usable() const {
    // The recorded failure comes first, so calls after a cancel report the cancellation; "closed"
    // is what remains after a successful finish().
    if (failure) return std::unexpected(*failure);
    if (closed) return std::unexpected(MediaError{MediaErrorKind::fileWriteUnknown, QStringLiteral("closed")});
    return {};
  }

  // `from` is the time base the packet's pts, dts and duration are in.
  std::expected<void, MediaError> writePacket(AVPacket* written, AVStream* stream, AVRational from) {
    written->stream_index = stream->index;
    av().av_packet_rescale_ts(written, from, stream->time_base);
    // The muxer takes over the packet's data and leaves the packet blank, on failure as well, so
    // no field of it may be read after this.
    const int muxed = av().av_interleaved_write_frame(output.get(), written);
    if (muxed < 0) return std::unexpected(ffmpegError(muxed));
    return {};
  }

  // Sends packets from the front for as long as their durations are known. If the decode order is
  // pts 0, 200, 100, the packet for 200 holds back the one for 100 until the frame after 200
  // arrives or finish() sets the end: sending 100 first would break decode order.
  std::expected<void, MediaError> writeWaitingVideo() {
    WriterVideoTrack& track = *video;
    while (!track.waiting.empty()) {
      AVPacket* front = track.waiting.front().get();
      const auto known = track.durations.find(front->pts);
      if (known == track.durations.end()) break;
      front->duration = known->second;
      track.durations.erase(known);
      if (auto written = writePacket(front, track.stream, writerVideoTimeBase); !written) return written;
      track.waiting.pop_front();
    }
    return {};
  }

  // A null frame starts the flush. All output is drained after each send, so the encoder has room
  // for the next frame. Each packet is newly allocated because it may stay in the queue across
  // calls.
  std::expected<void, MediaError> sendVideo(const AVFrame* frame) {
    WriterVideoTrack& track = *video;
    if (const int sent = av().avcodec_send_frame(track.encoder.get(), frame); sent < 0) {
      return std::unexpected(ffmpegError(sent));
    }
    for (;;) {
      Packet received = makePacket();
      if (!received) return std::unexpected(ffmpegError(AVERROR(ENOMEM)));
      const int got = av().avcodec_receive_packet(track.encoder.get(), received.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) break;
      if (got < 0) return std::unexpected(ffmpegError(got));
      track.waiting.push_back(std::move(received));
    }
    return writeWaitingVideo();
  }

  // Like sendVideo(), but durations need no waiting, so one shared packet is written at once and
  // reused.
  std::expected<void, MediaError> sendAudio(const AVFrame* frame) {
    WriterAudioTrack& track = *audio;
    if (const int sent = av().avcodec_send_frame(track.encoder.get(), frame); sent < 0) {
      return std::unexpected(ffmpegError(sent));
    }
    for (;;) {
      const int got = av().avcodec_receive_packet(track.encoder.get(), packet.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) break;
      if (got < 0) return std::unexpected(ffmpegError(got));
      auto written = writePacket(packet.get(), track.stream, track.encoder->time_base);
      av().av_packet_unref(packet.get());
      if (!written) return written;
    }
    return {};
  }

  // Encodes `frames` interleaved frames from the front of the FIFO, padded
  // with silence to `padded` frames.
  std::expected<void, MediaError> encodeAudioFrames(int frames, int padded) {
    WriterAudioTrack& track = *audio;
    AVFrame* frame = track.frame.get();
    // A fresh buffer is taken for each frame, since the encoder may still hold a reference to the
    // last one.
    av().av_frame_unref(frame);
    frame->nb_samples = padded;
    frame->format = track.encoder->sample_fmt;
    frame->sample_rate = track.encoding.sampleRate;
    if (const int copied = av().av_channel_layout_copy(&frame->ch_layout, &track.encoder->ch_layout); copied < 0) {
      return std::unexpected(ffmpegError(copied));
    }
    if (const int allocated = av().av_frame_get_buffer(frame, 0); allocated < 0) {
      return std::unexpected(ffmpegError(allocated));
    }
    const int channels = track.encoding.channels;
    // With 300 stereo frames left and a frame size of 1024, 724 × 2 = 1448 zeros are appended.
    // Afterwards the FIFO holds at least `padded` frames, as the conversion and the erase below
    // require.
    if (padded > frames) track.fifo.resize(track.fifo.size() + static_cast<std::size_t>(padded - frames) * channels, 0.0f);
    const auto* source = reinterpret_cast<const std::uint8_t*>(track.fifo.data());
    const int converted = av().swr_convert(track.converter.get(), frame->data, padded, &source, padded);
    if (converted < 0) return std::unexpected(ffmpegError(converted));
    track.fifo.erase(track.fifo.begin(), track.fifo.begin() + static_cast<std::ptrdiff_t>(padded) * channels);
    frame->pts = track.samplesSent;
    track.samplesSent += padded;
    return sendAudio(frame);
  }
};

MediaFileWriter::MediaFileWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
MediaFileWriter::~MediaFileWriter() = default;

// Both tracks must exist before the header is written, since it describes the streams. Any early
// return drops the State, which cleans up.
std::expected<std::unique_ptr<MediaFileWriter>, MediaError> MediaFileWriter::create(const QString& path,
                                                                                      Options options) {
  if (!options.video && !options.audio) return std::unexpected(writerUnsupported(QStringLiteral("no tracks")));
  auto state = std::make_unique<State>();
  state->path = path;
  // Stored before the file is opened, so that State's destructor knows what to remove if a later
  // step fails.
  state->partialPath = partialPathFor(path);
  state->options = options;
  auto output = openOutputFile(state->partialPath, options.container);
  if (!output) return std::unexpected(output.error());
  state->output = std::move(*output);
  // The muxer holds a packet back only while the packets it holds span
  // more than this (0 would wait for every track without bound).
  if (!options.interleaves) state->output->max_interleave_delta = 1;
  if (options.video) {
    auto video = writerOpenVideo(state->output.get(), *options.video);
    if (!video) return std::unexpected(video.error());
    state->video = std::move(*video);
  }
  if (options.audio) {
    auto audio = writerOpenAudio(state->output.get(), *options.audio);
    if (!audio) return std::unexpected(audio.error());
    state->audio = std::move(*audio);
  }
  state->packet = makePacket();
  if (!state->packet) return std::unexpected(ffmpegError(AVERROR(ENOMEM)));
  if (auto header = writeOutputHeader(state->output.get(), options.container, options.fastStart); !header) {
    return std::unexpected(header.error());
  }
  return std::unique_ptr<MediaFileWriter>(new MediaFileWriter(std::move(state)));
}

// A null picture or a time that does not increase is refused without ending the session. From the
// conversion on, an error goes through fail(), because frame and encoder may be left half fed.
std::expected<void, MediaError> MediaFileWriter::appendVideo(const QImage& picture, MediaTime presentationTime) {
  State& state = *state_;
  if (auto usable = state.usable(); !usable) return usable;
  if (!state.video) return std::unexpected(writerUnsupported(QStringLiteral("no video track")));
  WriterVideoTrack& track = *state.video;
  if (picture.isNull()) return std::unexpected(writerUnsupported(QStringLiteral("empty picture")));
  // The comparison is made after rounding to ticks, so two different times that fall on the same
  // tick count as equal and the second is refused.
  const std::int64_t pts = av().av_rescale_q(presentationTime.value, AVRational{1, presentationTime.timescale},
                                             writerVideoTimeBase);
  if (track.lastPts && pts <= *track.lastPts) {
    return std::unexpected(MediaError{MediaErrorKind::fileWriteUnknown, QStringLiteral("video times must increase")});
  }
  // Premultiplied pixels are the picture over black, which is what a frame shows.
  QImage source = picture;
  // Both formats are laid out as B, G, R, A bytes on a little-endian machine, which is what the
  // scaler is told to read.
  if (source.format() != QImage::Format_RGB32 && source.format() != QImage::Format_ARGB32_Premultiplied) {
    source = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  const QSize size = track.encoding.size;
  // Stretches to the encoded size without keeping the aspect ratio; a caller that wants bars has
  // to draw them.
  if (source.size() != size) source = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  AVFrame* frame = track.frame.get();
  // The encoder may still refer to this frame's pixels from an earlier call; this gives the frame
  // its own copy then, so that pending pictures are not overwritten.
  if (const int writable = av().av_frame_make_writable(frame); writable < 0) return state.fail(ffmpegError(writable));
  if (auto converted = writerConvert(track, source, frame); !converted) return state.fail(converted.error());
  frame->pts = pts;
  // Entered before the frame is sent, so that the previous frame's packet, if it is waiting, can
  // leave during this very call.
  if (track.lastPts) track.durations[*track.lastPts] = pts - *track.lastPts;
  track.lastPts = pts;
  if (auto sent = state.sendVideo(frame); !sent) return state.fail(sent.error());
  return {};
}

// Takes blocks of any length in whole frames. With stereo and a frame size of 1024, 5000 floats
// are 2500 frames: two encoder frames go out and 452 frames wait in the FIFO for the next call or
// finish().
std::expected<void, MediaError> MediaFileWriter::appendAudio(std::span<const float> interleaved) {
  State& state = *state_;
  if (auto usable = state.usable(); !usable) return usable;
  if (!state.audio) return std::unexpected(writerUnsupported(QStringLiteral("no audio track")));
  WriterAudioTrack& track = *state.audio;
  const std::size_t channels = static_cast<std::size_t>(track.encoding.channels);
  if (interleaved.size() % channels != 0) {
    return std::unexpected(MediaError{MediaErrorKind::fileWriteUnknown, QStringLiteral("partial audio frame")});
  }
  track.fifo.insert(track.fifo.end(), interleaved.begin(), interleaved.end());
  while (track.fifo.size() >= static_cast<std::size_t>(track.frameSize) * channels) {
    if (auto encoded = state.encodeAudioFrames(track.frameSize, track.frameSize); !encoded) {
      return state.fail(encoded.error());
    }
  }
  return {};
}

// Settles the last picture's duration, flushes both encoders, closes the file and only then
// renames it. A track that received nothing is just flushed.
std::expected<void, MediaError> MediaFileWriter::finish(std::optional<MediaTime> videoEnd) {
  State& state = *state_;
  if (auto usable = state.usable(); !usable) return usable;
  if (state.video) {
    WriterVideoTrack& track = *state.video;
    if (track.lastPts) {
      std::int64_t duration = av().av_rescale_q(track.encoding.frameDuration.value,
                                                AVRational{1, track.encoding.frameDuration.timescale},
                                                writerVideoTimeBase);
      if (videoEnd) {
        const std::int64_t end = av().av_rescale_q(videoEnd->value, AVRational{1, videoEnd->timescale},
                                                   writerVideoTimeBase);
        duration = end - *track.lastPts;
      }
      // Has to be stored before the flush, or the last packet would stay in the queue. If the last
      // frame is at tick 900 and the end at 1000, it lasts 100; an end at or before 900 still
      // gives 1 tick.
      track.durations[*track.lastPts] = std::max<std::int64_t>(duration, 1);
    }
    if (auto flushed = state.sendVideo(nullptr); !flushed) return state.fail(flushed.error());
    // After the flush every duration is known, so a packet still waiting carries a pts that no
    // appended frame had.
    if (!track.waiting.empty()) {
      return state.fail(MediaError{MediaErrorKind::fileWriteUnknown, QStringLiteral("unmatched video packet")});
    }
  }
  if (state.audio) {
    WriterAudioTrack& track = *state.audio;
    const int left = static_cast<int>(track.fifo.size() / static_cast<std::size_t>(track.encoding.channels));
    if (left > 0) {
      if (auto encoded = state.encodeAudioFrames(left, track.acceptsShortLastFrame ? left : track.frameSize);
          !encoded) {
        return state.fail(encoded.error());
      }
    }
    if (auto flushed = state.sendAudio(nullptr); !flushed) return state.fail(flushed.error());
  }
  // Closing comes before publishing, so a failed trailer or final write never replaces an existing
  // file at the target path.
  if (auto closed = closeOutputFile(state.output.get()); !closed) return state.fail(closed.error());
  if (auto published = publishPartialFile(state.partialPath, state.path); !published) {
    return state.fail(published.error());
  }
  // Set before discard(), which removes the partial file of an unfinished writer.
  state.finished = true;
  state.discard();
  return {};
}

// An earlier failure is kept in preference to the cancellation. After a successful finish() the
// published file stays, because discard() returns at once.
void MediaFileWriter::cancel() {
  if (!state_->failure) state_->failure = MediaError{MediaErrorKind::cancelled, {}};
  state_->discard();
}

const QString& MediaFileWriter::path() const { return state_->path; }

}  // namespace Orvanta
