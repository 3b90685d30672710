#pragma once
// The audio inputs the sound server offers, and the capture of one of them.
// An input is a source that is no monitor of an output: `id` is its name
// (stable across reconnections), `deviceID` its index, `name` its
// description; the list is sorted by name with numbers inside names
// compared by value.
//
// AudioRecorderInputCapture records one input in fragments of 1,024 frames
// and hands the recorder what it writes and shows: each buffer measured into
// a meter block, which goes to `onLevels` once it spans 0.1 s, and converted
// into a 16-bit chunk for `onChunk`, in room made at the start (no block
// allocates; the chunk is valid during the call). A chosen input is held on
// to: the stream may not move to another source, and its source is read
// back once the stream is ready. Without voice processing the stream runs
// at the source's own rate and channels, as float32; with it (noise
// suppression, gain control off) at 48 kHz in 16 bits on one or two
// channels, and the meters and chunks carry the processed audio, 10 ms late.
//
// Owner: whoever started it (the recorder, the level test, the
// synthesizer's microphone); stop() waits until no handler runs.
// Thread: start and stop from one thread; the voice processor is made in
// start(). Both handlers run on the stream's own loop thread, one buffer
// after another, possibly before start() returns, and must not block.
// Failures: start gives an AudioInputCaptureError and leaves the capture
// stopped; enumeration failures only leave inputs out.
#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/platform/audio/AudioInputDevice.h"
#include "app/platform/audio/PulseControl.h"
#include "app/platform/audio/RecorderLevelSample.h"
#include "app/platform/audio/RecorderPCMChunk.h"

namespace Orvanta {

class PulseAudioCapture;

std::vector<AudioInputDevice> availableInputDevices();
// The same, or why the server could not list them (a server that did not
// answer within the caller's deadline: soundServerNotAvailableText()).
std::expected<std::vector<AudioInputDevice>, QString> listedInputDevices();
// The computer's own microphone: the first input (by name) whose form factor
// is "internal", else the first on the "pci" bus, else the default source
// when it is an input; none otherwise or without a sound server. Asks the
// server: off the GUI thread.
std::optional<AudioInputDevice> builtInInputDevice();
// The choice over inputs already read.
std::optional<AudioInputDevice> chooseBuiltInInput(const std::vector<audio::PulseSourceRecord>& sources,
                                                   const QString& defaultSource);
// Sorted by `name` with ICU numeric collation; equal names keep their order.
void sortInputDevices(std::vector<AudioInputDevice>& devices);

struct AudioInputCaptureError {
  enum class Kind { audioInputUnavailable, audioInputSelectionFailed, noiseSuppressionUnavailable, soundServer };
  Kind kind = Kind::audioInputUnavailable;
  // For audioInputSelectionFailed: the device's name and the server's code.
  QString deviceName;
  int status = 0;
  // For soundServer: the server's own text.
  QString serverText;

  QString message() const;
};

class AudioRecorderInputCapture {
 public:
  using ChunkHandler = std::function<void(const RecorderPCMChunk&)>;
  using LevelHandler = std::function<void(const RecorderLevelSample&)>;

  AudioRecorderInputCapture();
  ~AudioRecorderInputCapture();
  AudioRecorderInputCapture(const AudioRecorderInputCapture&) = delete;
  AudioRecorderInputCapture& operator=(const AudioRecorderInputCapture&) = delete;

  // Without a device: the server's default source. `voiceProcessing` takes
  // effect only where usesVoiceProcessing() says so, and then records the
  // default source without selecting it. `onChunk` may be empty (levels
  // only); `onLevels` gets every finished block. Stops an earlier capture
  // first.
  std::expected<void, AudioInputCaptureError> start(const std::optional<AudioInputDevice>& device,
                                                    bool voiceProcessing, ChunkHandler onChunk, LevelHandler onLevels);
  // Does nothing when stopped.
  void stop();

  // The voice processing module later starts load; empty (the default): the
  // installed one.
  void setVoiceProcessingModule(const QString& modulePath) { voiceModulePath_ = modulePath; }

  bool isCapturing() const { return capture_ != nullptr; }
  // Capturing, and the stream still runs: a lost input reads false.
  bool isRunning() const;
  // Whether the running capture asked for voice processing and got it.
  bool isVoiceProcessing() const { return voiceProcessing_; }
  // Voice processing works on the default input only: asked for, with a
  // device that is the default source.
  static bool usesVoiceProcessing(bool requested, const std::optional<AudioInputDevice>& device,
                                  std::optional<std::uint32_t> defaultSourceIndex);

 private:
  struct Tap;

  // What the stream's handler works on; outlives the stream.
  std::unique_ptr<Tap> tap_;
  std::unique_ptr<PulseAudioCapture> capture_;
  bool voiceProcessing_ = false;
  QString voiceModulePath_;
};

}  // namespace Orvanta
