/*
 * Records the default output's monitor and turns each block into a 16-bit chunk for the audio
 * handler, diagnostic counts and, at intervals, band levels. start() opens a capture whose
 * callback runs receive() on the stream's thread, and the diagnostic lines cross to the logging
 * side through a queue. The analysis keeps plain state between blocks, so SystemAudioTap resets it
 * only before the capture opens or after it has stopped. SystemAudioLatestLevels is a separate
 * hand-over that offers the newest set of levels to a reader.
 */
#include "app/platform/audio/SystemAudioTap.h"

#include <QLoggingCategory>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "app/platform/audio/PulseAudioCapture.h"
#include "app/platform/audio/FrequencyBandLevels.h"

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(systemAudioCaptureLog, "com.kestrelwood.Tessarine.SystemAudioCapture")

// The server's "access denied".
constexpr int pulseAccessDenied = 1;

// Each text has to read on after "could not" and after "waited 3 seconds to", because message()
// puts it into both sentences.
QString operationOf(PulseAudioCapture::Failure::Step step) {
  switch (step) {
    case PulseAudioCapture::Failure::Step::library:
      return QStringLiteral("load the sound server's library");
    case PulseAudioCapture::Failure::Step::server:
      return QStringLiteral("connect to the sound server");
    case PulseAudioCapture::Failure::Step::stream:
    case PulseAudioCapture::Failure::Step::device:
      return QStringLiteral("record the default output's monitor");
  }
  return {};
}

}  // namespace

QString diagnosticText(const SystemAudioDiagnosticLine& line) {
  // Each specifier has to match the type of its field, so change the two together.
  return QString::asprintf("System audio callbacks=%ld peak=%hd frames=%ld channels=%hu", line.callbacks, line.peak,
                           line.frames, line.channels);
}

QString message(const SystemAudioTapError& error) {
  switch (error.kind) {
    case SystemAudioTapError::Kind::unsupportedFormat:
      return QStringLiteral("The audio capture uses an unsupported PCM format.");
    case SystemAudioTapError::Kind::timedOut:
      return QStringLiteral("Orvanta waited 3 seconds to %1, but the sound server was not ready. Try again.")
          .arg(error.operation);
    case SystemAudioTapError::Kind::failed:
      // Leaves the switch for the texts below, where a refused permission gets its own sentence
      // before the general one.
      break;
  }
  if (isPermissionDenied(error)) return QStringLiteral("System audio recording permission was not granted.");
  // Passing both strings in one arg() call replaces both marks in a single pass, so a percent mark
  // inside the server's text is not taken for a placeholder.
  return QStringLiteral("Orvanta could not %1 (sound server error: %2).").arg(error.operation, error.statusText);
}

// The status counts only for a failure; a timeout is not reported as a refusal, whatever status it
// carries.
bool isPermissionDenied(const SystemAudioTapError& error) {
  return error.kind == SystemAudioTapError::Kind::failed && error.status == pulseAccessDenied;
}

SystemAudioBlockAnalysis::SystemAudioBlockAnalysis(SystemAudioLevelsHandler onLevels, SystemAudioChunkHandler onAudio)
    : onLevels_(std::move(onLevels)),
      onAudio_(std::move(onAudio)),
      bins_(spectrumBandBins(bandCount, sampleRate)) {
  // Room for one second of 16-bit frames, so that converting a block of up to that length on the
  // capture thread need not allocate.
  chunk_.pcm16Interleaved.reserve(2 * channelCount * sampleRate);
}

// Has to agree with the channels, rate and sample format that start() asks the server for, since
// receive() reads the bytes by this description.
RecorderStreamFormat SystemAudioBlockAnalysis::format() {
  return {sampleRate, RecorderStreamFormat::linearPCM, RecorderStreamFormat::isFloat | RecorderStreamFormat::isPacked,
          4 * channelCount, channelCount, 32};
}

// Makes the next block count as the first again, for both the level interval and the diagnostics.
// Lines already queued stay in the queue.
void SystemAudioBlockAnalysis::reset() {
  lastAnalysisNs_ = 0;
  analysedOnce_ = false;
  diagnosticCallbackCount_ = 0;
  diagnosticPeak_ = 0;
  didLogFirstDiagnosticCallback_ = false;
}

void SystemAudioBlockAnalysis::countForDiagnostics(const RecorderPCMChunk& chunk) {
  // The chunk's peak as a sample, -32768 counted as 32767.
  const auto largest = static_cast<std::int16_t>(std::min(std::lround(chunk.peak() * 32768), 32767L));
  diagnosticPeak_ = std::max(diagnosticPeak_, largest);
  ++diagnosticCallbackCount_;
  // The first block gives a line at once, later ones every diagnosticEvery blocks. Count and peak
  // cover all blocks since the last line, the frame and channel numbers only the current one.
  if (didLogFirstDiagnosticCallback_ && diagnosticCallbackCount_ < diagnosticEvery) return;
  // A full queue (nobody took the lines) keeps counting into the next one.
  if (!diagnostics_.push({diagnosticCallbackCount_, diagnosticPeak_, static_cast<long>(chunk.frameCount()),
                          static_cast<std::uint16_t>(chunk.channelCount)})) {
    // The counters are kept, so the next block tries again with a count one higher and the peak so
    // far.
    return;
  }
  didLogFirstDiagnosticCallback_ = true;
  diagnosticCallbackCount_ = 0;
  diagnosticPeak_ = 0;
}

std::vector<SystemAudioDiagnosticLine> SystemAudioBlockAnalysis::takeDiagnostics() {
  std::vector<SystemAudioDiagnosticLine> lines;
  while (auto line = diagnostics_.pop()) lines.push_back(*line);
  return lines;
}

void SystemAudioBlockAnalysis::receive(std::span<const std::byte> float32Interleaved, std::int64_t nowNs) {
  const RecorderAudioBuffer buffer{channelCount, float32Interleaved.data(),
                                   static_cast<std::uint32_t>(float32Interleaved.size())};
  // An empty block, one that ends inside a frame or one too long for a chunk is skipped whole: no
  // handler sees it and it is not counted.
  if (!chunk_.assign({&buffer, 1}, format())) return;
  const RecorderPCMChunk* chunk = &chunk_;
  // Runs for every converted block, ahead of the interval check that thins out the levels. The
  // next block overwrites chunk_, so a handler that needs the audio later must keep its own copy.
  if (onAudio_) onAudio_(*chunk);
  countForDiagnostics(*chunk);

  // The flag lets the first block through whatever the clock reads. The interval runs from the
  // last analysed block, and blocks in between are left out of the levels, not saved up.
  if (analysedOnce_ && nowNs - lastAnalysisNs_ < analysisIntervalNs) return;
  analysedOnce_ = true;
  lastAnalysisNs_ = nowNs;
  const std::size_t frames = chunk->frameCount();
  if (frames == 0 || !onLevels_) return;
  // The block's own newest frames, mixed to mono.
  const std::size_t analysed = std::min(frames, analysedFrames);
  const std::size_t channels = std::max<std::size_t>(chunk->channelCount, 1);
  const auto* pcm = chunk->pcm16Interleaved.constData();
  for (std::size_t index = 0; index < analysed; ++index) {
    // With 1000 frames of which 256 are analysed, index 0 reads frame 744 and the last index reads
    // frame 999.
    const std::size_t frame = frames - analysed + index;
    float sum = 0;
    for (std::size_t channel = 0; channel < channels; ++channel) {
      std::int16_t value;
      std::memcpy(&value, pcm + 2 * (frame * channels + channel), 2);
      // The factor is 1/32768, so -32768 becomes -1.0.
      sum += static_cast<float>(value) * 3.0517578125e-5F;
    }
    // Dividing by the channel count keeps the mix within -1 to 1: 0.5 and 0.3 give 0.4.
    mono_[index] = sum / static_cast<float>(channels);
  }
  spectrumBandLevels(std::span(mono_.data(), analysed), bins_, levels_);
  onLevels_(levels_);
}

void SystemAudioLatestLevels::keep(std::span<const double> levels) noexcept {
  Slot& slot = slots_.back();
  // Levels beyond the slot's size are dropped. The count is stored with them because slots are
  // reused and may hold older values past it.
  slot.count = std::min(levels.size(), slot.values.size());
  std::copy_n(levels.begin(), slot.count, slot.values.begin());
  // Comes last, so that the slot is complete before it is offered to the reader.
  slots_.publish();
}

std::optional<std::vector<double>> SystemAudioLatestLevels::take() {
  if (!slots_.takeNewest()) return std::nullopt;
  const Slot& slot = slots_.front();
  return std::vector<double>(slot.values.begin(), slot.values.begin() + static_cast<std::ptrdiff_t>(slot.count));
}

SystemAudioTap::SystemAudioTap(LevelsHandler onLevels, AudioHandler onAudio)
    : analysis_(std::make_unique<SystemAudioBlockAnalysis>(std::move(onLevels), std::move(onAudio))) {}

SystemAudioTap::~SystemAudioTap() { stop(); }

std::expected<void, SystemAudioTapError> SystemAudioTap::start() {
  // A second start() succeeds without doing anything. That includes a capture that has ended by
  // itself, so call stop() before starting again.
  if (capture_) return {};
  if (!RecorderPCMChunk::isSupportedFormat(SystemAudioBlockAnalysis::format())) {
    return std::unexpected(SystemAudioTapError{SystemAudioTapError::Kind::unsupportedFormat,
                                               QStringLiteral("read the system-audio format"), 0, {}});
  }
  PulseAudioCapture::Options options;
  options.streamName = QStringLiteral("System audio");
  options.device = QString::fromLatin1(PulseAudioCapture::defaultOutputMonitor);
  options.channels = SystemAudioBlockAnalysis::channelCount;
  options.sampleRate = SystemAudioBlockAnalysis::sampleRate;
  options.sampleFormat = PulseAudioCapture::SampleFormat::float32;
  options.readyWithin = readinessTimeout;
  const auto format = SystemAudioBlockAnalysis::format();
  qCInfo(systemAudioCaptureLog, "Tap format rate=%f channels=%u bits=%u flags=%u", static_cast<double>(format.sampleRate),
         static_cast<unsigned>(format.channelsPerFrame), static_cast<unsigned>(format.bitsPerChannel),
         static_cast<unsigned>(format.formatFlags));
  // Done before opening, because the stream's thread may call receive() before open() has
  // returned.
  analysis_->reset();
  // The stream's thread holds the analysis only through the capture, which
  // stop() ends before anything here goes.
  auto started = PulseAudioCapture::open(
      options, [analysis = analysis_.get()](std::span<const std::byte> interleaved) {
        // The steady clock never goes back, so setting the system time cannot upset the analysis
        // interval.
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        analysis->receive(interleaved, std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
      });
  // capture_ stays null on this path, so start() can be called again.
  if (!started) {
    const auto& failure = started.error();
    return std::unexpected(SystemAudioTapError{
        failure.timedOut ? SystemAudioTapError::Kind::timedOut : SystemAudioTapError::Kind::failed,
        operationOf(failure.step), failure.serverError, failure.text});
  }
  capture_ = std::move(*started);
  return {};
}

// True only for a capture that ended without stop(); false before start() and after stop().
bool SystemAudioTap::hasEnded() const { return capture_ != nullptr && !capture_->isRunning(); }

void SystemAudioTap::logDiagnostics() {
  // Writes the log here because the capture thread only queues its lines.
  for (const auto& line : analysis_->takeDiagnostics()) qCInfo(systemAudioCaptureLog, "%s", qUtf8Printable(diagnosticText(line)));
}

void SystemAudioTap::stop() {
  if (!capture_) return;
  // The capture ends first, so that receive() no longer runs when the last lines are taken and the
  // analysis is reset.
  capture_->stop();
  capture_.reset();
  logDiagnostics();
  analysis_->reset();
}

}  // namespace Orvanta
