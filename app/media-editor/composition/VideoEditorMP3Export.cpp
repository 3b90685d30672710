/*
 * Pulls a composition's mix through a reader block by block, encodes each block with LAME and
 * writes the bytes to the destination. encodeMP3 drives it: encoder and reader are set up before
 * the destination is opened, so a refusal at that stage leaves a file already there as it was.
 * After the blocks come the flush, the tag and the sync to disk, in that order, since the tag
 * describes the finished stream. The encoder hands out views of one reused buffer, so its bytes
 * must be written before the next encoder call.
 */
#include "app/media-editor/composition/VideoEditorMP3Export.h"

#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <lame/lame.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "app/platform/runtime/RuntimeLibrary.h"
#include "app/platform/media/MediaMixdownReader.h"

namespace Orvanta {

namespace {

// Calls into LAME go through the table built from this list, so a function used below has to be
// named here too.
#define ORVANTA_LAME_FUNCTIONS(X)                                                                           \
  X(lame_init) X(lame_close) X(lame_encode_buffer_interleaved_ieee_float) X(lame_encode_buffer_ieee_float) \
  X(lame_encode_flush) X(lame_get_lametag_frame) X(lame_set_in_samplerate) X(lame_set_out_samplerate)      \
  X(lame_set_num_channels) X(lame_set_mode) X(lame_set_VBR) X(lame_set_brate) X(lame_set_quality)           \
  X(lame_init_params)
ORVANTA_RUNTIME_FUNCTIONS(LameFunctions, lameFunctions, "libmp3lame.so.0", ORVANTA_LAME_FUNCTIONS)
#undef ORVANTA_LAME_FUNCTIONS

constexpr int mp3Rate = 44'100;
// Sample frames per read, about 93 ms of sound at 44.1 kHz; cancellation is looked at once per
// block.
constexpr std::size_t mp3Block = 4'096;
constexpr int mp3TagCapacity = 7'200;

MediaError mp3WriteError() { return MediaError{MediaErrorKind::fileWriteUnknown, {}}; }

// One encoder state; closed with the job.
class LameEncoder {
 public:
  // Takes over `state`, but borrows the function table, which has to outlive the encoder. Copying
  // is deleted because two copies would close the same state twice.
  LameEncoder(const LameFunctions& lame, lame_global_flags* state) : lame_(lame), state_(state) {}
  ~LameEncoder() { lame_.lame_close(state_); }
  LameEncoder(const LameEncoder&) = delete;
  LameEncoder& operator=(const LameEncoder&) = delete;

  // The buffer allows 1.25 bytes a frame plus a fixed slack: 4,096 frames give 5,120 + 7,200 =
  // 12,320 bytes. An empty result is no failure, since LAME may hold samples back for a later
  // call. The span is valid until the next encode, flush or tag.
  std::expected<std::span<const unsigned char>, MediaError> encode(std::span<float> samples, int channels) {
    const int frames = static_cast<int>(samples.size()) / channels;
    output_.assign(static_cast<std::size_t>(5 * frames / 4 + mp3TagCapacity), 0);
    const int capacity = static_cast<int>(output_.size());
    // The mono call takes a left and a right pointer, so the one channel is passed as both.
    const int written =
        channels == 1
            ? lame_.lame_encode_buffer_ieee_float(state_, samples.data(), samples.data(), frames, output_.data(), capacity)
            : lame_.lame_encode_buffer_interleaved_ieee_float(state_, samples.data(), frames, output_.data(), capacity);
    if (written < 0) return std::unexpected(mp3WriteError());
    return std::span<const unsigned char>(output_.data(), static_cast<std::size_t>(written));
  }
  std::expected<std::span<const unsigned char>, MediaError> flush() {
    output_.assign(mp3TagCapacity, 0);
    const int written = lame_.lame_encode_flush(state_, output_.data(), mp3TagCapacity);
    if (written < 0) return std::unexpected(mp3WriteError());
    return std::span<const unsigned char>(output_.data(), static_cast<std::size_t>(written));
  }
  // Call it after the flush, when the whole stream is known. Zero means there is no tag, and a
  // size above the capacity means LAME only reported the room it needs; both come back as an empty
  // span.
  std::span<const unsigned char> tag() {
    output_.assign(mp3TagCapacity, 0);
    const std::size_t size = lame_.lame_get_lametag_frame(state_, output_.data(), mp3TagCapacity);
    if (size == 0 || size > mp3TagCapacity) return {};
    return std::span<const unsigned char>(output_.data(), size);
  }

 private:
  const LameFunctions& lame_;
  lame_global_flags* state_;
  std::vector<unsigned char> output_;
};

std::expected<std::unique_ptr<LameEncoder>, MediaError> makeLameEncoder(const MP3ExportSettings& settings) {
  QString failure;
  const LameFunctions* lame = lameFunctions(&failure);
  if (!lame) return std::unexpected(lameLoadError(failure));
  lame_global_flags* state = lame->lame_init();
  if (!state) return std::unexpected(mp3WriteError());
  // Owned from here on, so a refused setting below still closes the state.
  auto encoder = std::make_unique<LameEncoder>(*lame, state);
  const bool mono = settings.channels == MP3ExportSettings::Channels::mono;
  // The chain stops at the first refusal, and lame_init_params comes last because it applies the
  // values set before it. The enum values are the real numbers, so kb192 passes as 192.
  const bool configured = lame->lame_set_in_samplerate(state, mp3Rate) == 0 &&
                          lame->lame_set_out_samplerate(state, mp3Rate) == 0 &&
                          lame->lame_set_num_channels(state, static_cast<int>(settings.channels)) == 0 &&
                          lame->lame_set_mode(state, mono ? MONO : JOINT_STEREO) == 0 &&
                          lame->lame_set_VBR(state, vbr_off) == 0 &&
                          lame->lame_set_brate(state, static_cast<int>(settings.bitrate)) == 0 &&
                          lame->lame_set_quality(state, 2) == 0 && lame->lame_init_params(state) == 0;
  if (!configured) return std::unexpected(mp3WriteError());
  return encoder;
}

// One write may take part of the bytes: if 3,000 of 5,000 go out, the loop continues with the
// other 2,000. A signal's interruption is retried; on failure errno is left for the caller to
// read.
bool writeAll(int descriptor, std::span<const unsigned char> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

// Matches against the `bitrates` array, so 192 gives kb192 and 160 gives none; a new enum case is
// not found until it is listed there as well.
std::optional<MP3ExportSettings::Bitrate> MP3ExportSettings::bitrateFromRaw(int kilobits) {
  for (const Bitrate bitrate : bitrates) {
    if (static_cast<int>(bitrate) == kilobits) return bitrate;
  }
  return std::nullopt;
}

std::optional<MP3ExportSettings::Channels> MP3ExportSettings::channelsFromRaw(int count) {
  for (const Channels channels : channelChoices) {
    if (static_cast<int>(channels) == count) return channels;
  }
  return std::nullopt;
}

MediaError lameLoadError(const QString& detail) {
  QString text = QCoreApplication::translate("VideoEditor", "The MP3 encoder (LAME) could not be loaded.");
  if (!detail.isEmpty()) text += QLatin1Char(' ') + detail;
  return MediaError{MediaErrorKind::fileSystem, text};
}

std::expected<void, MediaError> encodeMP3(const MP3ExportRequest& request, const std::function<void(double)>& progress,
                                          const std::atomic<bool>* cancelled) {
  const auto stopped = [cancelled] { return cancelled && cancelled->load(); };
  const MediaError cancellation{MediaErrorKind::cancelled, {}};
  if (stopped()) return std::unexpected(cancellation);
  // The count of frames is taken from it, so it must be a real length.
  const double seconds = request.duration.seconds();
  if (!std::isfinite(seconds)) return std::unexpected(mp3WriteError());
  auto encoder = makeLameEncoder(request.settings);
  if (!encoder) return std::unexpected(encoder.error());
  if (request.composition.tracksOf(MediaTrackKind::audio).empty()) {
    return std::unexpected(MediaError{MediaErrorKind::fileReadCorruptFile, {}});
  }
  const int channels = static_cast<int>(request.settings.channels);
  MediaMixdownReader reader(request.composition, request.mix, MediaMixdownReader::Options{mp3Rate, channels, mp3Block});
  if (request.start.value > 0) {
    if (auto sought = reader.seek(request.start); !sought) return std::unexpected(sought.error());
  }
  // From here the old content is gone, so later failures leave through `fail`. A symbolic link as
  // the last path component is refused instead of followed.
  const int descriptor =
      ::open(request.destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) return std::unexpected(mp3WriteError());
  const auto fail = [&](MediaError error) {
    ::close(descriptor);
    QFile::remove(QString::fromStdString(request.destination.string()));
    return std::unexpected(std::move(error));
  };
  // 1.5 s gives 66,150 frames: sixteen full blocks and a last one of 614. A negative length counts
  // as zero, which skips the loop and its division by `total`.
  const auto total = static_cast<std::int64_t>(std::round(std::max(seconds, 0.0) * mp3Rate));
  std::vector<float> block(mp3Block * static_cast<std::size_t>(channels));
  auto lastReport = std::chrono::steady_clock::now();
  for (std::int64_t written = 0; written < total;) {
    if (stopped()) return fail(cancellation);
    const auto frames = static_cast<std::size_t>(std::min<std::int64_t>(total - written, mp3Block));
    std::span<float> samples(block.data(), frames * static_cast<std::size_t>(channels));
    auto read = reader.read(samples);
    if (!read) return fail(read.error());
    // Past the sound's end the file goes on in silence.
    std::fill(samples.begin() + static_cast<std::ptrdiff_t>(*read * static_cast<std::size_t>(channels)), samples.end(),
              0.0f);
    auto bytes = (*encoder)->encode(samples, channels);
    if (!bytes) return fail(bytes.error());
    // The error text is built before `fail` runs, so closing and removing the file cannot change
    // errno first.
    if (!writeAll(descriptor, *bytes)) return fail(MediaError{MediaErrorKind::fileSystem, QString::fromLocal8Bit(std::strerror(errno))});
    written += static_cast<std::int64_t>(frames);
    const auto now = std::chrono::steady_clock::now();
    if (progress && now - lastReport >= std::chrono::milliseconds(100)) {
      lastReport = now;
      // Held below 1 because the flush, the tag and the sync are still to come and can fail.
      progress(std::min(static_cast<double>(written) / static_cast<double>(total), 0.99));
    }
  }
  // The last look at the flag; a cancellation after this point no longer stops the job.
  if (stopped()) return fail(cancellation);
  auto flushed = (*encoder)->flush();
  if (!flushed) return fail(flushed.error());
  if (!writeAll(descriptor, *flushed)) return fail(mp3WriteError());
  // Overwrites the file's start in place, without truncating, so the audio after it stays. Without
  // a tag the stream is kept as written.
  if (const auto tag = (*encoder)->tag(); !tag.empty()) {
    if (::lseek(descriptor, 0, SEEK_SET) != 0 || !writeAll(descriptor, tag)) return fail(mp3WriteError());
  }
  if (::fsync(descriptor) != 0) return fail(mp3WriteError());
  ::close(descriptor);
  if (progress) progress(1.0);
  return {};
}

}  // namespace Orvanta
