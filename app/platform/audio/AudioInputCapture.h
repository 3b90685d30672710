#pragma once
// The audio inputs the sound server offers, and the capture of one of them.
// An input is a source that is no monitor of an output: `id` is its name
// (stable across reconnections), `deviceID` its index, `name` its
// description; the list is sorted by name with numbers inside names
// compared by value.
//
// AudioRecorderInputCapture records one input in fragments of 1,024 frames
// at the source's own rate, as float32. A chosen input is held on to: the
// stream may not move to another source, and its source is read back once
// the stream is ready.
//
// Owner: whoever started it (the recorder, the level test, the
// synthesizer's microphone); stop() waits until no buffer handler runs.
// Thread: start and stop from one thread; the handler runs on the stream's
// own loop thread and must not block.
// Failures: start gives an AudioInputCaptureError and leaves the capture
// stopped; enumeration failures only leave inputs out.
#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/audio/AudioRecorderControlling.h"

namespace Orvanta {

class PulseAudioCapture;

std::vector<AudioInputDevice> availableInputDevices();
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
  struct Buffer {
    std::span<const float> interleaved;
    int channels = 0;
    int sampleRate = 0;
  };
  using BufferHandler = std::function<void(const Buffer&)>;

  AudioRecorderInputCapture();
  ~AudioRecorderInputCapture();
  AudioRecorderInputCapture(const AudioRecorderInputCapture&) = delete;
  AudioRecorderInputCapture& operator=(const AudioRecorderInputCapture&) = delete;

  // Without a device: the server's default source. `voiceProcessing` takes
  // effect only where usesVoiceProcessing() says so. Stops an earlier
  // capture first.
  std::expected<void, AudioInputCaptureError> start(const std::optional<AudioInputDevice>& device,
                                                    bool voiceProcessing, BufferHandler onBuffer);
  // Does nothing when stopped.
  void stop();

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
  std::unique_ptr<PulseAudioCapture> capture_;
  bool voiceProcessing_ = false;
};

}  // namespace Orvanta
