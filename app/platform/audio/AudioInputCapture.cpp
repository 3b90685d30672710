/*
 * Lists, orders and picks the sound server's inputs, and runs a recording stream on one of them.
 * start() settles on a source, fills a Tap with what the stream's handler needs, and only then
 * opens the stream; from there each fragment passes through Tap::receive() and Tap::take() to the
 * level and chunk handlers. The Tap is complete before the stream opens and freed after it is
 * gone, so the handler uses it without a lock. Failures come back as std::expected values, and
 * message() turns those of start() into translated text.
 */
#include "app/platform/audio/AudioInputCapture.h"

#include <QCoreApplication>
#include <QLocale>
#include <QLoggingCategory>

#include <pulse/def.h>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>

#include "app/platform/audio/AudioEngine.h"
#include "app/platform/audio/PulseAudioCapture.h"
#include "app/platform/audio/PulseControl.h"
#include "app/platform/audio/VoiceProcessor.h"

namespace Orvanta {

Q_LOGGING_CATEGORY(inputCaptureLog, "orvanta.audio")

namespace {

// At 48 kHz a fragment of 1,024 frames lasts about 21 ms, so the handlers run some 47 times a
// second.
constexpr int inputFragmentFrames = 1'024;
constexpr auto defaultSourceName = "@DEFAULT_SOURCE@";
// What the voice processor is run at: a rate it takes, and at most stereo.
constexpr int voiceProcessingRate = 48'000;
constexpr int voiceProcessingMaximumChannels = 2;

// QString and ICU both hold UTF-16, so the cast changes only the pointer's type. The length is
// passed along, so no terminator is relied on.
icu::UnicodeString collationString(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.constData()), static_cast<int32_t>(text.size()));
}

icu::Locale collationLocale() {
  // ICU functions do nothing when the status they are given already holds a failure, so it has to
  // start as U_ZERO_ERROR.
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(QLocale().bcp47Name().toStdString(), status);
  // A language tag that ICU rejects falls back to the root locale, so sorting still has a
  // collation to work with.
  return U_FAILURE(status) ? icu::Locale::getRoot() : locale;
}

}  // namespace

void sortInputDevices(std::vector<AudioInputDevice>& devices) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(collationLocale(), status));
  // With numeric collation "Mic 2" comes before "Mic 10"; compared character by character, "Mic
  // 10" would come first because '1' is below '2'. The attribute is set only after a successful
  // creation, since the collator may otherwise be null.
  if (U_SUCCESS(status)) collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
  // One check covers both steps: a collator that could not be made and one that refused numeric
  // order. Qt's comparison then sorts the list, and digits may no longer compare by value.
  if (U_FAILURE(status)) {
    std::ranges::stable_sort(devices,
                             [](const auto& a, const auto& b) { return a.name.localeAwareCompare(b.name) < 0; });
    return;
  }
  std::ranges::stable_sort(devices, [&](const AudioInputDevice& a, const AudioInputDevice& b) {
    // A fresh status for each comparison keeps an error in one from making ICU refuse the
    // following ones.
    UErrorCode compareStatus = U_ZERO_ERROR;
    return collator->compare(collationString(a.name), collationString(b.name), compareStatus) == UCOL_LESS;
  });
}

// Drops the reason for a failure: an unreachable server and a server without inputs both give an
// empty list. Callers that must tell them apart use listedInputDevices().
std::vector<AudioInputDevice> availableInputDevices() {
  return listedInputDevices().value_or(std::vector<AudioInputDevice>{});
}

std::expected<std::vector<AudioInputDevice>, QString> listedInputDevices() {
  const auto control = audio::PulseControl::shared();
  if (!control) return std::unexpected(control.error());
  const auto sources = (*control)->sources();
  if (!sources) return std::unexpected(sources.error());
  std::vector<AudioInputDevice> devices;
  for (const auto& source : *sources) {
    // A monitor is what an output plays, which system audio covers.
    if (source.isMonitor || source.channels == 0 || source.name.isEmpty() || source.description.isEmpty()) continue;
    devices.push_back({source.name, source.index, source.description});
  }
  sortInputDevices(devices);
  return devices;
}

// Makes one pass per criterion instead of scoring each source, so a better criterion wins wherever
// its source stands: with "a" on the pci bus and "b" marked internal, the result is "b". The
// pointers refer into `sources` and are used only during the call.
std::optional<AudioInputDevice> chooseBuiltInInput(const std::vector<audio::PulseSourceRecord>& sources,
                                                   const QString& defaultSource) {
  std::vector<const audio::PulseSourceRecord*> inputs;
  for (const auto& source : sources) {
    if (!source.isMonitor && source.channels > 0 && !source.name.isEmpty()) inputs.push_back(&source);
  }
  // Sorting makes the result independent of the order in which the server lists its sources.
  // QString's operator< ignores the locale, so the choice is the same in every language.
  std::ranges::stable_sort(inputs, [](const auto* a, const auto* b) { return a->name < b->name; });
  const auto device = [](const audio::PulseSourceRecord& source) {
    // Sources without a description are left out of listedInputDevices() but stay eligible here,
    // shown under their name.
    return AudioInputDevice{source.name, source.index, source.description.isEmpty() ? source.name : source.description};
  };
  for (const auto* source : inputs)
    if (source->formFactor == QLatin1StringView("internal")) return device(*source);
  for (const auto* source : inputs)
    if (source->bus == QLatin1StringView("pci")) return device(*source);
  // A default source that is a monitor was filtered out above and cannot match. An empty
  // `defaultSource` matches nothing either, as sources without a name were dropped.
  for (const auto* source : inputs)
    if (source->name == defaultSource) return device(*source);
  return std::nullopt;
}

std::optional<AudioInputDevice> builtInInputDevice() {
  const auto control = audio::PulseControl::shared();
  if (!control) return std::nullopt;
  const auto sources = (*control)->sources();
  if (!sources) return std::nullopt;
  const auto fallback = (*control)->source(QStringLiteral("@DEFAULT_SOURCE@"));
  // The outer layer tells whether the server answered, the inner one whether a default source
  // exists. Lacking either, only the last criterion of chooseBuiltInInput() is lost.
  const QString defaultName = fallback && *fallback ? (*fallback)->name : QString();
  return chooseBuiltInInput(*sources, defaultName);
}

QString AudioInputCaptureError::message() const {
  const auto text = [](const char* english) { return QCoreApplication::translate("Orvanta", english); };
  switch (kind) {
    case Kind::audioInputUnavailable:
      return text("The selected audio input is unavailable.");
    case Kind::audioInputSelectionFailed:
      return text("Orvanta could not use %1 as the audio input (sound server error %2).").arg(deviceName).arg(status);
    case Kind::noiseSuppressionUnavailable:
      return text("Natural Voice noise suppression is unavailable for this audio input.");
    case Kind::soundServer:
      return serverText;
  }
  return serverText;
}

// The stream handler's state: the running meter block, and with voice
// processing the processor, its frame cutter and the 16-bit scratch the
// server's fragments are processed in.
struct AudioRecorderInputCapture::Tap {
  RecorderStreamFormat format;
  ChunkHandler onChunk;
  LevelHandler onLevels;
  RecorderMeterAccumulator meter;
  std::unique_ptr<VoiceProcessor> processor;
  // Built on *processor, so it is declared after it: members are destroyed in reverse order, and
  // the cutter goes first.
  std::unique_ptr<VoiceFrameCutter> cutter;
  // Counted in samples, not frames. It stays empty without voice processing, where receive()
  // returns before using it.
  std::vector<std::int16_t> processed;
  // Converted into on the stream's thread: its room is made in start(), and
  // the handler only reads it, so no block allocates.
  RecorderPCMChunk chunk;

  std::size_t frameBytes() const { return format.bytesPerFrame; }

  // One fragment as the server delivered it.
  void receive(std::span<const std::byte> bytes) {
    if (!cutter) {
      take(bytes.data(), bytes.size());
      return;
    }
    // The processor works on a copy, in pieces the scratch holds.
    const std::size_t pieceBytes = processed.size() * sizeof(std::int16_t);
    // The scratch must not be empty, or the offset would never advance; start() sizes it whenever
    // it makes a cutter. With pieces of 4,096 bytes, a fragment of 10,000 is handled as 4,096,
    // 4,096 and 1,808.
    for (std::size_t offset = 0; offset < bytes.size(); offset += pieceBytes) {
      const std::size_t length = std::min(pieceBytes, bytes.size() - offset);
      const std::size_t samples = length / sizeof(std::int16_t);
      std::memcpy(processed.data(), bytes.data() + offset, samples * sizeof(std::int16_t));
      // A frame the processor refuses passes as it was captured.
      (void)cutter->processNearEnd(std::span(processed.data(), samples));
      take(processed.data(), samples * sizeof(std::int16_t));
    }
  }

  // One buffer: measured for the meters, then converted for the writer.
  void take(const void* data, std::size_t byteSize) {
    RecorderCapturedBuffer buffer;
    buffer.sampleRate = format.sampleRate;
    // Whole frames only, as the division rounds down: 8,192 bytes of stereo float32, at 8 bytes a
    // frame, are 1,024 frames.
    buffer.frameLength = static_cast<std::uint32_t>(byteSize / frameBytes());
    buffer.channelCount = format.channelsPerFrame;
    buffer.isInterleaved = true;
    // The server's blocks are aligned for any sample type.
    const float* const floats[] = {static_cast<const float*>(data)};
    // Interleaved audio has a single plane, hence arrays of one pointer. Both views name the same
    // memory, and the format flag decides which one is handed on.
    const std::int16_t* const integers[] = {static_cast<const std::int16_t*>(data)};
    if ((format.formatFlags & RecorderStreamFormat::isFloat) != 0) {
      buffer.floatChannels = floats;
    } else {
      buffer.int16Channels = integers;
    }
    // Each buffer is measured even without a level handler; add() gives a block only when one is
    // finished.
    if (const auto block = meter.add(RecorderLevelSample::measure(buffer)); block && onLevels) onLevels(*block);
    if (!onChunk) return;
    const RecorderAudioBuffer list{format.channelsPerFrame, data, static_cast<std::uint32_t>(byteSize)};
    // A buffer that does not convert still counted for the meters.
    if (chunk.assign({&list, 1}, format)) onChunk(chunk);
  }
};

// Constructor and destructor are defined here because the header only declares Tap and
// PulseAudioCapture, and the unique_ptr members need the complete types to delete them.
AudioRecorderInputCapture::AudioRecorderInputCapture() = default;

AudioRecorderInputCapture::~AudioRecorderInputCapture() { stop(); }

void AudioRecorderInputCapture::stop() {
  // The stream first: once it is gone no handler runs on the tap.
  capture_.reset();
  tap_.reset();
  voiceProcessing_ = false;
}

bool AudioRecorderInputCapture::isRunning() const { return capture_ && capture_->isRunning(); }

// With device index 3 and default index 3 a request is granted; with default index 5 it is not,
// and start() records the chosen device unprocessed. A request without a device is also refused,
// even though the default source is then recorded.
bool AudioRecorderInputCapture::usesVoiceProcessing(bool requested, const std::optional<AudioInputDevice>& device,
                                                    std::optional<std::uint32_t> defaultSourceIndex) {
  return requested && device && defaultSourceIndex && *defaultSourceIndex == device->deviceID;
}

std::expected<void, AudioInputCaptureError> AudioRecorderInputCapture::start(
    const std::optional<AudioInputDevice>& device, bool voiceProcessing, ChunkHandler onChunk,
    LevelHandler onLevels) {
  using Kind = AudioInputCaptureError::Kind;
  // The earlier capture ends before the first check, so a failed start does not bring it back.
  stop();
  const auto control = audio::PulseControl::shared();
  if (!control) return std::unexpected(AudioInputCaptureError{Kind::soundServer, {}, 0, control.error()});
  const auto serverFailure = [](const QString& text) {
    return std::unexpected(AudioInputCaptureError{Kind::soundServer, {}, 0, text});
  };
  // Asked for even when a device is chosen, because usesVoiceProcessing() compares that device's
  // index with the default's.
  const auto defaultAnswer = (*control)->source(QString::fromLatin1(defaultSourceName));
  if (!defaultAnswer) return serverFailure(defaultAnswer.error());
  const auto& defaultRecord = *defaultAnswer;
  const bool processes =
      usesVoiceProcessing(voiceProcessing, device, defaultRecord ? std::optional(defaultRecord->index) : std::nullopt);
  // Voice processing works on the default input, so it never selects one.
  const bool selects = device && !processes;
  const auto answer = selects ? (*control)->source(device->id) : defaultAnswer;
  if (!answer) return serverFailure(answer.error());
  const auto& source = *answer;
  if (!source) {
    if (selects) {
      // The server answered but knows no such source, so there is no error code of its own to pass
      // on; PA_ERR_NOENTITY stands for that.
      return std::unexpected(
          AudioInputCaptureError{Kind::audioInputSelectionFailed, device->name, PA_ERR_NOENTITY, {}});
    }
    return std::unexpected(AudioInputCaptureError{Kind::audioInputUnavailable, {}, 0, {}});
  }

  PulseAudioCapture::Options options;
  options.streamName = QStringLiteral("Audio input");
  options.device = selects ? device->id : QString();
  options.staysOnDevice = selects;
  options.sampleFormat = PulseAudioCapture::SampleFormat::float32;
  options.sampleRate = source->sampleRate;
  options.channels = source->channels;
  options.fragmentFrames = inputFragmentFrames;
  auto tap = std::make_unique<Tap>();
  if (processes) {
    // The server converts the source to what the processor takes.
    options.sampleFormat = PulseAudioCapture::SampleFormat::signed16;
    options.sampleRate = voiceProcessingRate;
    // A source of six channels is recorded in stereo, and a count of 0 is raised to 1.
    options.channels = std::clamp(source->channels, 1, voiceProcessingMaximumChannels);
    const auto settings = VoiceProcessingSettings::recorder(options.sampleRate, options.channels);
    auto made = voiceModulePath_.isEmpty() ? VoiceProcessor::make(settings)
                                           : VoiceProcessor::make(settings, voiceModulePath_);
    if (!made) {
      qCWarning(inputCaptureLog) << "No noise suppression for the audio input:" << made.error().text();
      // There is no silent fallback to unprocessed audio. The tap is still local here and is freed
      // on return.
      return std::unexpected(AudioInputCaptureError{Kind::noiseSuppressionUnavailable, {}, 0, {}});
    }
    tap->processor = std::move(*made);
    tap->cutter = std::make_unique<VoiceFrameCutter>(*tap->processor);
    tap->processed.resize(AudioEngine::maximumBlockFrames * static_cast<std::size_t>(options.channels));
    tap->format = RecorderStreamFormat::interleavedSigned16(options.sampleRate, options.channels);
  } else {
    // A negative channel count becomes 0 instead of wrapping to a huge unsigned number.
    tap->format = RecorderStreamFormat::interleavedFloat32(options.sampleRate,
                                                           static_cast<std::uint32_t>(std::max(options.channels, 0)));
  }
  if (!RecorderPCMChunk::isSupportedFormat(tap->format)) {
    return std::unexpected(AudioInputCaptureError{Kind::audioInputUnavailable, {}, 0, {}});
  }
  tap->onChunk = std::move(onChunk);
  tap->onLevels = std::move(onLevels);
  // A second of audio: far above the fragments the server delivers.
  tap->chunk.pcm16Interleaved.reserve(static_cast<qsizetype>(
      std::min<std::size_t>(RecorderPCMChunk::maximumByteCount,
                            2U * tap->format.channelsPerFrame * static_cast<std::size_t>(tap->format.sampleRate))));

  // The stream may deliver before open() returns, so the tap is in place.
  tap_ = std::move(tap);
  // The lambda holds a plain pointer to the tap. It stays valid because stop() releases the stream
  // before the tap.
  auto opened = PulseAudioCapture::open(options, [tap = tap_.get()](std::span<const std::byte> bytes) {
    tap->receive(bytes);
  });
  if (!opened) {
    stop();
    const auto& failure = opened.error();
    // The chosen device is blamed only when opening failed at the device step; other failures are
    // reported with the server's text.
    if (selects && failure.step == PulseAudioCapture::Failure::Step::device) {
      return std::unexpected(
          AudioInputCaptureError{Kind::audioInputSelectionFailed, device->name, failure.serverError, {}});
    }
    return std::unexpected(AudioInputCaptureError{Kind::soundServer, {}, failure.serverError, failure.text});
  }
  capture_ = std::move(*opened);
  // Handlers may already have received buffers by the time this check fails.
  if (selects && capture_->deviceName() != device->id) {
    stop();
    return std::unexpected(AudioInputCaptureError{Kind::audioInputUnavailable, {}, 0, {}});
  }
  // Set last, so it reads true only after a start that succeeded with processing.
  voiceProcessing_ = processes;
  return {};
}

}  // namespace Orvanta
