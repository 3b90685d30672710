#include "app/platform/audio/AudioInputCapture.h"

#include <QCoreApplication>
#include <QLocale>

#include <pulse/def.h>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "app/platform/audio/PulseAudioCapture.h"
#include "app/platform/audio/PulseControl.h"

namespace Orvanta {

namespace {

constexpr int inputFragmentFrames = 1'024;
constexpr auto defaultSourceName = "@DEFAULT_SOURCE@";

icu::UnicodeString collationString(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.constData()), static_cast<int32_t>(text.size()));
}

icu::Locale collationLocale() {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(QLocale().bcp47Name().toStdString(), status);
  return U_FAILURE(status) ? icu::Locale::getRoot() : locale;
}

}  // namespace

void sortInputDevices(std::vector<AudioInputDevice>& devices) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(collationLocale(), status));
  if (U_SUCCESS(status)) collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
  if (U_FAILURE(status)) {
    std::ranges::stable_sort(devices,
                             [](const auto& a, const auto& b) { return a.name.localeAwareCompare(b.name) < 0; });
    return;
  }
  std::ranges::stable_sort(devices, [&](const AudioInputDevice& a, const AudioInputDevice& b) {
    UErrorCode compareStatus = U_ZERO_ERROR;
    return collator->compare(collationString(a.name), collationString(b.name), compareStatus) == UCOL_LESS;
  });
}

std::vector<AudioInputDevice> availableInputDevices() {
  const auto control = audio::PulseControl::shared();
  if (!control) return {};
  std::vector<AudioInputDevice> devices;
  for (const auto& source : (*control)->sources()) {
    // A monitor is what an output plays, which system audio covers.
    if (source.isMonitor || source.channels == 0 || source.name.isEmpty() || source.description.isEmpty()) continue;
    devices.push_back({source.name, source.index, source.description});
  }
  sortInputDevices(devices);
  return devices;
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

AudioRecorderInputCapture::AudioRecorderInputCapture() = default;

AudioRecorderInputCapture::~AudioRecorderInputCapture() { stop(); }

void AudioRecorderInputCapture::stop() {
  capture_.reset();
  voiceProcessing_ = false;
}

bool AudioRecorderInputCapture::isRunning() const { return capture_ && capture_->isRunning(); }

bool AudioRecorderInputCapture::usesVoiceProcessing(bool requested, const std::optional<AudioInputDevice>& device,
                                                    std::optional<std::uint32_t> defaultSourceIndex) {
  return requested && device && defaultSourceIndex && *defaultSourceIndex == device->deviceID;
}

std::expected<void, AudioInputCaptureError> AudioRecorderInputCapture::start(
    const std::optional<AudioInputDevice>& device, bool voiceProcessing, BufferHandler onBuffer) {
  using Kind = AudioInputCaptureError::Kind;
  stop();
  const auto control = audio::PulseControl::shared();
  if (!control) return std::unexpected(AudioInputCaptureError{Kind::soundServer, {}, 0, control.error()});
  const auto defaultRecord = (*control)->source(QString::fromLatin1(defaultSourceName));
  const bool processes =
      usesVoiceProcessing(voiceProcessing, device, defaultRecord ? std::optional(defaultRecord->index) : std::nullopt);
  // Voice processing works on the default input, so it never selects one.
  const bool selects = device && !processes;
  const auto source = selects ? (*control)->source(device->id) : defaultRecord;
  if (!source) {
    if (selects) {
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
  const int channels = source->channels;
  const int sampleRate = source->sampleRate;
  auto opened = PulseAudioCapture::open(
      options, [handler = std::move(onBuffer), channels, sampleRate](std::span<const std::byte> bytes) {
        if (!handler) return;
        // The server's blocks are aligned for any sample type.
        const std::span samples(reinterpret_cast<const float*>(bytes.data()), bytes.size() / sizeof(float));
        handler(Buffer{samples, channels, sampleRate});
      });
  if (!opened) {
    const auto& failure = opened.error();
    if (selects && failure.step == PulseAudioCapture::Failure::Step::device) {
      return std::unexpected(
          AudioInputCaptureError{Kind::audioInputSelectionFailed, device->name, failure.serverError, {}});
    }
    return std::unexpected(AudioInputCaptureError{Kind::soundServer, {}, failure.serverError, failure.text});
  }
  if (selects && (*opened)->deviceName() != device->id) {
    return std::unexpected(AudioInputCaptureError{Kind::audioInputUnavailable, {}, 0, {}});
  }
  capture_ = std::move(*opened);
  voiceProcessing_ = processes;
  return {};
}

}  // namespace Orvanta
