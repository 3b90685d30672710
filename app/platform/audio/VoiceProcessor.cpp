/*
 * Opens the voice processing module at run time, looks up its C functions and wraps each processor
 * it creates in an owning object. The installed module is opened once and the outcome shared,
 * while a module given by path is opened on each make(). Either way the processor gets its own
 * copy of the function pointers, and the library is kept loaded so that they stay valid. Frames go
 * to the module as float; 16-bit ones are converted through buffers sized at construction.
 * VoiceFrameCutter sits on top and turns fragments of any length into whole frames, at the price
 * of one frame of delay.
 */
#include "app/platform/audio/VoiceProcessor.h"
#include "app/platform/runtime/InstalledFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "app/platform/audio/voice-processing/VoiceProcessingEntry.h"

namespace Orvanta {

std::string_view message(VoiceProcessingError error) {
  switch (error) {
    case VoiceProcessingError::moduleMissing: return "The voice processing module is not installed.";
    case VoiceProcessingError::moduleUnusable: return "The voice processing module could not be loaded.";
    case VoiceProcessingError::unsupportedSettings:
      return "Voice processing does not support this sample rate, channel count or setting.";
    case VoiceProcessingError::startFailed: return "Voice processing could not start.";
    case VoiceProcessingError::wrongFrameSize: return "Voice processing takes frames of exactly 10 ms.";
    case VoiceProcessingError::processingFailed: return "Voice processing failed on a frame.";
  }
  // Reached only by a value outside the enumeration; the switch has no default, so a compiler can
  // warn about an enumerator left out.
  return "Voice processing failed.";
}

QString VoiceProcessingFailure::text() const {
  // The views returned by message() are of string literals, so data() ends in the zero byte that
  // fromUtf8() needs when given no length.
  const QString fixed = QString::fromUtf8(message(error).data());
  return detail.isEmpty() ? fixed : fixed + QStringLiteral(" (") + detail + u')';
}

VoiceProcessingSettings VoiceProcessingSettings::recorder(int sampleRate, int channels) {
  VoiceProcessingSettings settings;
  settings.sampleRate = sampleRate;
  settings.nearChannels = channels;
  settings.farChannels = channels;
  settings.noiseSuppression = NoiseSuppressionLevel::high;
  settings.gainControl = false;
  settings.echoCancellation = false;
  return settings;
}

// Defined here so that the header does not need the module's entry header. The creation call is
// needed only by make(); the calls part is what each processor copies.
struct audio::LoadedVoiceModule {
  decltype(&::orvantaVoiceCreate) create = nullptr;
  VoiceModuleCalls calls;
};

// The header spells these signatures by hand, and the cast in resolveVoiceCall() would accept a
// mismatch silently. These checks stop the build if the two drift apart.
static_assert(std::is_same_v<decltype(audio::VoiceModuleCalls::processNearEnd), decltype(&::orvantaVoiceProcessNearEnd)>);
static_assert(std::is_same_v<decltype(audio::VoiceModuleCalls::feedFarEnd), decltype(&::orvantaVoiceFeedFarEnd)>);
static_assert(std::is_same_v<decltype(audio::VoiceModuleCalls::destroy), decltype(&::orvantaVoiceDestroy)>);

namespace {

using VoiceModuleLoad = std::expected<audio::LoadedVoiceModule, VoiceProcessingFailure>;

// The pointer type is deduced from the variable that receives the address, so the cast always
// matches the variable's declaration.
template <typename Function>
bool resolveVoiceCall(QLibrary& library, Function& function, const char* name) {
  function = reinterpret_cast<Function>(library.resolve(name));
  return function != nullptr;
}

// Never unloaded: processors hold the module's functions for their life.
VoiceModuleLoad openVoiceModule(const QString& path) {
  // Tested apart from loading, so that an absent file is reported as missing and one that is
  // present but cannot be loaded as unusable.
  if (!QFile::exists(path)) return std::unexpected(VoiceProcessingFailure{VoiceProcessingError::moduleMissing, path});
  QLibrary library(path);
  // Must come before load(), as hints have no effect on a library already loaded.
  library.setLoadHints(QLibrary::PreventUnloadHint);
  if (!library.load()) {
    return std::unexpected(VoiceProcessingFailure{VoiceProcessingError::moduleUnusable, library.errorString()});
  }
  decltype(&::orvantaVoiceProcessingABI) abi = nullptr;
  audio::LoadedVoiceModule module;
  const bool complete = resolveVoiceCall(library, abi, "orvantaVoiceProcessingABI") &&
                        resolveVoiceCall(library, module.create, "orvantaVoiceCreate") &&
                        resolveVoiceCall(library, module.calls.processNearEnd, "orvantaVoiceProcessNearEnd") &&
                        resolveVoiceCall(library, module.calls.feedFarEnd, "orvantaVoiceFeedFarEnd") &&
                        resolveVoiceCall(library, module.calls.destroy, "orvantaVoiceDestroy");
  if (!complete) {
    return std::unexpected(VoiceProcessingFailure{VoiceProcessingError::moduleUnusable, library.errorString()});
  }
  // Checked before the module is handed out, so create is never called with a settings structure
  // of another layout.
  if (abi() != ORVANTA_VOICE_PROCESSING_ABI) {
    return std::unexpected(VoiceProcessingFailure{
        VoiceProcessingError::moduleUnusable,
        QStringLiteral("%1 is of another version (%2, not %3)").arg(path).arg(abi()).arg(ORVANTA_VOICE_PROCESSING_ABI)});
  }
  return module;
}

const VoiceModuleLoad& installedVoiceModule() {
  // A function static is initialised once even when several threads arrive together. A failure is
  // kept as well: a module installed later is not noticed until the program restarts.
  static const VoiceModuleLoad loaded = []() -> VoiceModuleLoad {
    const QStringList candidates = VoiceProcessor::installedModulePaths();
    for (const QString& path : candidates) {
      // The first candidate that exists decides. If it cannot be loaded, its error is returned and
      // the later paths are not tried.
      if (QFile::exists(path)) return openVoiceModule(path);
    }
    return std::unexpected(VoiceProcessingFailure{VoiceProcessingError::moduleMissing, candidates.join(u", ")});
  }();
  return loaded;
}

std::expected<void, VoiceProcessingError> voiceStatus(int status) {
  switch (status) {
    case orvantaVoiceOk: return {};
    case orvantaVoiceWrongFrameSize: return std::unexpected(VoiceProcessingError::wrongFrameSize);
    case orvantaVoiceUnsupportedSettings: return std::unexpected(VoiceProcessingError::unsupportedSettings);
    // A status not listed above, including one this code does not know, counts as a failed frame.
    default: return std::unexpected(VoiceProcessingError::processingFailed);
  }
}

constexpr float pcm16Scale = 32'768.0F;

void pcm16ToFloat(std::span<const std::int16_t> pcm, std::vector<float>& samples) {
  // Writes into existing elements and never grows the vector, so callers must first check that
  // both lengths agree. The range -32768 to 32767 becomes -1.0 to just under 1.0.
  std::transform(pcm.begin(), pcm.end(), samples.begin(),
                 [](std::int16_t sample) { return static_cast<float>(sample) / pcm16Scale; });
}

std::int16_t floatToPCM16(float sample) {
  const float scaled = std::nearbyint(sample * pcm16Scale);
  // A sample of 1.0 scales to 32768, one more than 16 bits hold, and becomes 32767. The clamp has
  // to precede the cast, since converting an out-of-range float to an integer is undefined.
  return static_cast<std::int16_t>(std::clamp(scaled, -32'768.0F, 32'767.0F));
}

}  // namespace

QStringList VoiceProcessor::installedModulePaths() {
  return installedFileCandidates(QStringLiteral("libOrvantaVoiceProcessing.so"));
}

std::expected<std::unique_ptr<VoiceProcessor>, VoiceProcessingFailure> VoiceProcessor::make(
    const VoiceProcessingSettings& settings) {
  const VoiceModuleLoad& module = installedVoiceModule();
  if (!module) return std::unexpected(module.error());
  return make(settings, *module);
}

std::expected<std::unique_ptr<VoiceProcessor>, VoiceProcessingFailure> VoiceProcessor::make(
    const VoiceProcessingSettings& settings, const QString& modulePath) {
  // The local result may go at the end of this call: the processor copies the pointers, and the
  // library stays loaded.
  const VoiceModuleLoad module = openVoiceModule(modulePath);
  if (!module) return std::unexpected(module.error());
  return make(settings, *module);
}

std::expected<std::unique_ptr<VoiceProcessor>, VoiceProcessingFailure> VoiceProcessor::make(
    const VoiceProcessingSettings& settings, const audio::LoadedVoiceModule& module) {
  OrvantaVoiceSettings entry{};
  entry.abi = ORVANTA_VOICE_PROCESSING_ABI;
  entry.sampleRate = settings.sampleRate;
  entry.nearChannels = settings.nearChannels;
  entry.farChannels = settings.farChannels;
  // The module counts levels from one lower than the enumeration: off becomes -1, low 0 and
  // veryHigh 3. Reordering the enumerators would change what is sent.
  entry.noiseSuppression = static_cast<int>(settings.noiseSuppression) - 1;
  entry.gainControl = settings.gainControl ? 1 : 0;
  entry.echoCancellation = settings.echoCancellation ? 1 : 0;
  entry.echoDelayMilliseconds = settings.echoDelayMilliseconds;
  // Starts as a failure, so a create call that returns null without setting a status is reported
  // as startFailed.
  int status = orvantaVoiceProcessingFailed;
  OrvantaVoiceProcessor* processor = module.create(&entry, &status);
  if (!processor) {
    const auto error = status == orvantaVoiceUnsupportedSettings ? VoiceProcessingError::unsupportedSettings
                                                                 : VoiceProcessingError::startFailed;
    return std::unexpected(VoiceProcessingFailure{
        error, QStringLiteral("%1 Hz, %2 near and %3 far channels")
                   .arg(settings.sampleRate)
                   .arg(settings.nearChannels)
                   .arg(settings.farChannels)});
  }
  // The constructor is private, which std::make_unique could not reach.
  return std::unique_ptr<VoiceProcessor>(new VoiceProcessor(module.calls, processor, settings));
}

// Each buffer holds exactly one 10 ms frame and its size doubles as the reported frame length:
// 48000 Hz stereo gives 480 * 2 = 960 samples, 44100 Hz mono 441. Allocating here keeps the frame
// calls free of allocation.
VoiceProcessor::VoiceProcessor(const audio::VoiceModuleCalls& module, OrvantaVoiceProcessor* processor,
                               const VoiceProcessingSettings& settings)
    : module_(module),
      processor_(processor),
      settings_(settings),
      nearScratch_(static_cast<std::size_t>(settings.sampleRate / 100 * settings.nearChannels)),
      farScratch_(static_cast<std::size_t>(settings.sampleRate / 100 * settings.farChannels)) {}

VoiceProcessor::~VoiceProcessor() { module_.destroy(processor_); }

std::expected<void, VoiceProcessingError> VoiceProcessor::processNearEnd(std::span<float> interleaved) {
  // The module works directly in the caller's buffer and is given its length, so a wrong size is
  // answered through its status.
  return voiceStatus(module_.processNearEnd(processor_, interleaved.data(), interleaved.size()));
}

std::expected<void, VoiceProcessingError> VoiceProcessor::processNearEnd(std::span<std::int16_t> interleaved) {
  // The scratch buffer has a fixed size, so a longer frame would be written past its end.
  if (interleaved.size() != nearScratch_.size()) return std::unexpected(VoiceProcessingError::wrongFrameSize);
  pcm16ToFloat(interleaved, nearScratch_);
  const auto processed = voiceStatus(module_.processNearEnd(processor_, nearScratch_.data(), nearScratch_.size()));
  // Returning before the conversion back leaves the caller's samples untouched, which
  // VoiceFrameCutter relies on to pass a refused frame through.
  if (!processed) return processed;
  std::transform(nearScratch_.begin(), nearScratch_.end(), interleaved.begin(), floatToPCM16);
  return {};
}

std::expected<void, VoiceProcessingError> VoiceProcessor::feedFarEnd(std::span<const float> interleaved) {
  return voiceStatus(module_.feedFarEnd(processor_, interleaved.data(), interleaved.size()));
}

std::expected<void, VoiceProcessingError> VoiceProcessor::feedFarEnd(std::span<const std::int16_t> interleaved) {
  if (interleaved.size() != farScratch_.size()) return std::unexpected(VoiceProcessingError::wrongFrameSize);
  pcm16ToFloat(interleaved, farScratch_);
  return voiceStatus(module_.feedFarEnd(processor_, farScratch_.data(), farScratch_.size()));
}

// Both buffers are one frame long and start as zeros; those in ready_ are the silence heard first.
VoiceFrameCutter::VoiceFrameCutter(VoiceProcessor& processor)
    : processor_(processor), pending_(processor.nearFrameSamples()), ready_(processor.nearFrameSamples()) {}

// With 480-sample frames, a first fragment of 700 gets 480 samples of silence, then the first 220
// processed ones. filled_ stays at 220, and the next fragment continues from there.
std::expected<void, VoiceProcessingError> VoiceFrameCutter::processNearEnd(std::span<std::int16_t> interleaved) {
  std::expected<void, VoiceProcessingError> outcome;
  for (std::int16_t& sample : interleaved) {
    // ready_[filled_] left the processor one frame ago.
    const std::int16_t captured = sample;
    sample = ready_[filled_];
    pending_[filled_] = captured;
    if (++filled_ < pending_.size()) continue;
    filled_ = 0;
    const auto processed = processor_.processNearEnd(std::span(pending_));
    // Only the first failure is kept, and the loop goes on so that the rest of the fragment is
    // still exchanged.
    if (!processed && outcome) outcome = processed;
    // Done after a failure too, which keeps the delay constant. The old ready_ has been handed out
    // completely, so its storage can take the next captured frame without an allocation.
    pending_.swap(ready_);
  }
  return outcome;
}

}  // namespace Orvanta
