/*
 * Opens media for demuxing and decoding, and converts times and display matrices between FFmpeg's
 * units and the program's. A path goes through openInput, which narrows protocols and demuxers by
 * options before FFmpeg probes; bytes go through openMemoryInput, whose callbacks read a heap-held
 * source that closeMemoryInput deletes. Both return a context with its stream information read,
 * whose streams openDecoder and displayTransform take. Only the two open functions check that
 * FFmpeg is loaded, so the decoder and conversion functions, which call av() directly, rely on
 * that having happened.
 */
#include "app/platform/media/MediaInput.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace Orvanta::media {

namespace {

// Demuxers that read other files or addresses named inside the file.
constexpr std::array<std::string_view, 8> refusedDemuxers{"hls",         "concat", "dash", "webm_dash_manifest",
                                                          "sdp",         "rtp",    "rtsp", "image2"};
// Compared with a lower-cased suffix, so entries are written in lower case and without the dot.
constexpr std::array<std::string_view, 8> refusedExtensions{"m3u", "m3u8", "pls", "ffconcat",
                                                            "concat", "mpd", "sdp", "xspf"};

bool isRefusedDemuxer(std::string_view name) {
  for (const std::string_view refused : refusedDemuxers) {
    if (name == refused) return true;
  }
  return false;
}

// Every demuxer FFmpeg has except the refused ones, as FFmpeg's
// format_whitelist reads it: FFmpeg itself then never probes into them.
const std::string& allowedDemuxers() {
  // Built once, under the static's guard, on the first local open; openInput has called
  // requireAV() by then, which av() needs.
  static const std::string list = [] {
    std::string joined;
    void* state = nullptr;
    while (const AVInputFormat* format = av().av_demuxer_iterate(&state)) {
      // A demuxer may carry several comma-separated names.
      std::string_view names(format->name);
      bool refused = false;
      // Each pass tests the text before the first comma and then cuts it off: "mov,mp4,m4a" is
      // tested as mov, mp4 and m4a. One refused name drops the whole demuxer.
      for (std::size_t start = 0; start <= names.size();) {
        const std::size_t comma = std::min(names.find(','), names.size());
        if (isRefusedDemuxer(names.substr(start, comma - start))) refused = true;
        if (comma == names.size()) break;
        names = names.substr(comma + 1);
        start = 0;
      }
      if (refused) continue;
      if (!joined.empty()) joined += ',';
      joined += format->name;
    }
    return joined;
  }();
  return list;
}

// Text playlists and lists are refused by what they say, whatever the name.
bool looksLikeAList(const QString& path) {
  const QString extension = QFileInfo(path).suffix().toLower();
  for (const std::string_view refused : refusedExtensions) {
    if (extension == QLatin1String(refused.data(), static_cast<qsizetype>(refused.size()))) return true;
  }
  // A file that cannot be opened is not called a list; FFmpeg's own open then reports the error.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QByteArray head = file.read(512).trimmed();
  if (head.startsWith("\xEF\xBB\xBF")) head = head.mid(3);
  // "<MPD" is searched for anywhere in the 512 bytes, since an XML declaration may stand before
  // it; the other marks must come first.
  return head.startsWith("#EXTM3U") || head.startsWith("#EXTINF") || head.startsWith("ffconcat") ||
         head.startsWith("[playlist]") || head.startsWith("file '") || head.startsWith("file \"") ||
         head.contains("<MPD") || head.startsWith("v=0");
}

// A streamed episode may only be sound in one file: a playlist, a list or a
// manifest at an address would make FFmpeg fetch what it names.
constexpr const char* remoteAudioDemuxers = "mp3,aac,mov,mp4,m4a,3gp,3g2,mj2,ogg,flac,wav,matroska,webm";

// Redirects stay within these protocols; the certificate is checked, and
// silence for 20 s ends the read.
void setRemoteOptions(AVDictionary** options) {
  // http and https open tcp and tls underneath, and the whitelist covers those nested protocols
  // too, so all four are named.
  av().av_dict_set(options, "protocol_whitelist", "http,https,tls,tcp", 0);
  av().av_dict_set(options, "format_whitelist", remoteAudioDemuxers, 0);
  av().av_dict_set(options, "tls_verify", "1", 0);
  // The option counts microseconds: 20,000,000 is 20 s.
  av().av_dict_set(options, "rw_timeout", "20000000", 0);
}

}  // namespace

// Only the prefix decides, in any case of letters. Everything else, other schemes included, counts
// as a local path.
bool isRemoteAddress(const QString& path) {
  return path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
         path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
}

std::expected<InputContext, MediaError> openInput(const QString& path) {
  if (auto loaded = requireAV(); !loaded) return std::unexpected(loaded.error());
  const bool remote = isRemoteAddress(path);
  if (!remote && looksLikeAList(path)) return std::unexpected(MediaError{MediaErrorKind::refused, path});
  AVDictionary* options = nullptr;
  if (remote) {
    setRemoteOptions(&options);
  } else {
    av().av_dict_set(&options, "protocol_whitelist", "file", 0);
    av().av_dict_set(&options, "format_whitelist", allowedDemuxers().c_str(), 0);
  }
  // Takes ownership only after the open, because FFmpeg replaces the dictionary with one holding
  // the options it did not use.
  std::unique_ptr<AVDictionary, DictionaryDeleter> ownedOptions;
  AVFormatContext* raw = nullptr;
  // With the explicit "file:" prefix, a colon in a name is not read as a protocol: "a:b.mp3" in
  // /tmp becomes "file:/tmp/a:b.mp3".
  const QByteArray url =
      remote ? path.toUtf8() : "file:" + QFile::encodeName(QFileInfo(path).absoluteFilePath());
  const int opened = av().avformat_open_input(&raw, url.constData(), nullptr, &options);
  ownedOptions.reset(options);
  if (opened < 0) return std::unexpected(ffmpegError(opened));
  InputContext context(raw);
  if (context->iformat && isRefusedDemuxer(context->iformat->name)) {
    return std::unexpected(MediaError{MediaErrorKind::refused, path});
  }
  // Reads packets, and may decode some, to fill in what the header leaves out.
  if (const int found = av().avformat_find_stream_info(context.get(), nullptr); found < 0) {
    return std::unexpected(ffmpegError(found));
  }
  return context;
}

namespace {

// What the callbacks below work on, reached through the I/O context's opaque pointer. position
// stays between 0 and the size: reads stop at the end and seeks outside are refused.
struct MemoryInputSource {
  QByteArray bytes;
  qsizetype position = 0;
};

constexpr int memoryInputBufferBytes = 32 * 1024;

// Hands over at most what is left: with 100 bytes remaining and 32,768 asked for, it returns 100,
// and the next call returns AVERROR_EOF, which is how FFmpeg expects the end to be told.
int readMemoryInput(void* opaque, std::uint8_t* buffer, int size) {
  auto* source = static_cast<MemoryInputSource*>(opaque);
  const qsizetype left = source->bytes.size() - source->position;
  if (left <= 0) return AVERROR_EOF;
  const int count = static_cast<int>(std::min<qsizetype>(left, size));
  std::memcpy(buffer, source->bytes.constData() + source->position, static_cast<std::size_t>(count));
  source->position += count;
  return count;
}

// Moving within the bytes already in memory: the MP3 demuxer looks at the
// end for its tags and the length.
std::int64_t seekMemoryInput(void* opaque, std::int64_t offset, int whence) {
  auto* source = static_cast<MemoryInputSource*>(opaque);
  const auto size = static_cast<std::int64_t>(source->bytes.size());
  // AVSEEK_SIZE is a question about the length and must not move the position. AVSEEK_FORCE is a
  // flag added to whence, so it is masked off before the switch.
  if (whence & AVSEEK_SIZE) return size;
  std::int64_t target = offset;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: break;
    case SEEK_CUR: target += source->position; break;
    case SEEK_END: target += size; break;
    default: return AVERROR(EINVAL);
  }
  // A target equal to the size is valid; the next read then reports the end.
  if (target < 0 || target > size) return AVERROR(EINVAL);
  source->position = static_cast<qsizetype>(target);
  return target;
}

}  // namespace

// The I/O context is remembered first, since closing frees the format context but leaves custom
// I/O to its owner. The source goes only after the demuxer that reads from it is closed. The
// buffer is taken from io, not from the first allocation, because FFmpeg may have replaced it
// meanwhile.
void closeMemoryInput(AVFormatContext* context) {
  AVIOContext* io = context->pb;
  av().avformat_close_input(&context);
  if (io == nullptr) return;
  delete static_cast<MemoryInputSource*>(io->opaque);
  av().av_free(io->buffer);
  av().avio_context_free(&io);
}

std::expected<InputContext, MediaError> openMemoryInput(QByteArray bytes, const char* demuxer) {
  if (auto loaded = requireAV(); !loaded) return std::unexpected(loaded.error());
  const AVInputFormat* format = av().av_find_input_format(demuxer);
  if (format == nullptr) return std::unexpected(MediaError{MediaErrorKind::featureUnsupported, QString::fromUtf8(demuxer)});
  auto* buffer = static_cast<std::uint8_t*>(av().av_malloc(memoryInputBufferBytes));
  if (buffer == nullptr) return std::unexpected(ffmpegError(AVERROR(ENOMEM)));
  // From here until InputContext takes over, each failure path frees the source, buffer and I/O
  // context by hand.
  auto* source = new MemoryInputSource{std::move(bytes), 0};
  AVIOContext* io = av().avio_alloc_context(buffer, memoryInputBufferBytes, 0, source, readMemoryInput, nullptr,
                                                 seekMemoryInput);
  if (io == nullptr) {
    delete source;
    av().av_free(buffer);
    return std::unexpected(ffmpegError(AVERROR(ENOMEM)));
  }
  AVFormatContext* raw = av().avformat_alloc_context();
  if (raw == nullptr) {
    delete source;
    av().av_free(io->buffer);
    av().avio_context_free(&io);
    return std::unexpected(ffmpegError(AVERROR(ENOMEM)));
  }
  raw->pb = io;
  // InputContextDeleter looks at this flag to choose closeMemoryInput.
  raw->flags |= AVFMT_FLAG_CUSTOM_IO;
  // No address and a fixed format: FFmpeg does not probe, and the named demuxer alone sees the
  // bytes.
  const int opened = av().avformat_open_input(&raw, nullptr, format, nullptr);
  if (opened < 0) {
    // A failed open frees the context but never a caller's I/O context.
    delete source;
    av().av_free(io->buffer);
    av().avio_context_free(&io);
    return std::unexpected(ffmpegError(opened));
  }
  InputContext context(raw);
  if (const int found = av().avformat_find_stream_info(context.get(), nullptr); found < 0) {
    return std::unexpected(ffmpegError(found));
  }
  return context;
}

std::expected<CodecContext, MediaError> openDecoder(const AVStream* stream, int threads) {
  const AVCodec* codec = av().avcodec_find_decoder(stream->codecpar->codec_id);
  if (codec == nullptr) return std::unexpected(MediaError{MediaErrorKind::featureUnsupported,
                                                          QString::fromUtf8(av().avcodec_get_name(stream->codecpar->codec_id))});
  CodecContext context(av().avcodec_alloc_context3(codec));
  if (!context) return std::unexpected(ffmpegError(AVERROR(ENOMEM)));
  if (const int copied = av().avcodec_parameters_to_context(context.get(), stream->codecpar); copied < 0) {
    return std::unexpected(ffmpegError(copied));
  }
  // The unit of the packets' timestamps, which the decoder needs when it adjusts them, as when it
  // drops priming samples.
  context->pkt_timebase = stream->time_base;
  AVDictionary* options = nullptr;
  // Limits the area, not a side: 8192 x 8192 and 16384 x 4096 both come to 67,108,864 and pass.
  av().av_dict_set_int(&options, "max_pixels", maximumDecodedPixels, 0);
  if (threads > 0) {
    av().av_dict_set_int(&options, "threads", threads, 0);
  } else {
    av().av_dict_set(&options, "threads", "auto", 0);
  }
  const int opened = av().avcodec_open2(context.get(), codec, &options);
  // Holds the options the decoder did not use; freed before the result is looked at, so both
  // outcomes release it.
  av().av_dict_free(&options);
  if (opened < 0) return std::unexpected(ffmpegError(opened));
  return context;
}

// Rounds to the nearest unit: 3003 at 1/90000 s becomes 20,020 at 1/600000 s. A missing timestamp
// gives a default MediaTime.
MediaTime mediaTime(std::int64_t timestamp, AVRational timeBase) {
  if (timestamp == AV_NOPTS_VALUE) return {};
  return {av().av_rescale_q(timestamp, timeBase, AVRational{1, mediaTimescale}), mediaTimescale};
}

// The timescale must be positive. 10,001 at 1/600000 s is 1500.15 at 1/90000 s and gives 1500;
// negative times go down as well, to -1501. PASS_MINMAX lets the two extreme int64 values through
// unchanged.
std::int64_t streamTimestamp(MediaTime time, AVRational timeBase) {
  return av().av_rescale_q_rnd(time.value, AVRational{1, time.timescale}, timeBase,
                               static_cast<AVRounding>(AV_ROUND_DOWN | AV_ROUND_PASS_MINMAX));
}

QTransform displayTransform(const AVStream* stream) {
  const auto* matrix = reinterpret_cast<const std::int32_t*>(
      av().av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
  if (matrix == nullptr) return {};
  // 16.16 fixed point for a, b, c, d; the translation is recomputed below,
  // as the picture's own size decides it.
  const auto fixed = [](std::int32_t value) { return value / 65536.0; };
  // The matrix is stored in rows of three, so indices 2 and 5, the perspective column, are
  // skipped. With a, b, c, d = 0, 1, -1, 0, a 1920 x 1080 picture lands at x from -1080 to 0, and
  // the translation, applied after the turn, moves it right by 1080.
  QTransform turn(fixed(matrix[0]), fixed(matrix[1]), fixed(matrix[3]), fixed(matrix[4]), 0, 0);
  const QRectF picture(0, 0, stream->codecpar->width, stream->codecpar->height);
  const QRectF turned = turn.mapRect(picture);
  return turn * QTransform::fromTranslate(-turned.left(), -turned.top());
}

}  // namespace Orvanta::media
