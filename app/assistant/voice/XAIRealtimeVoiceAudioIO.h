#pragma once
// The sound side of a realtime voice session: the default input captured
// through the sound server, cleaned by the voice processor (echo
// cancellation against the reply being played, gain control, noise
// suppression) in 10 ms frames, resampled to the voice format and measured;
// and the assistant's reply played on a 24 kHz mono output stream fed
// through a queue, each chunk reported once its last frame has been heard.
//
// The microphone permission lives here too. Linux has none: the sound
// server grants every local client the default source, so the answer is
// always `authorized` (a source that cannot be opened is the capture's own
// failure).
//
// Owner: the voice model, one per session. Thread: main thread; the capture
// callbacks run on the capture stream's thread and must not block; a
// chunk's completion runs on the main thread. Failures: the text to show.
#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <span>

namespace Orvanta {

class XAIRealtimeVoiceAudioIO {
 public:
  enum class MicrophoneAccess { authorized, denied, restricted };
  static QCoro::Task<MicrophoneAccess> requestMicrophoneAccess();

  // Capture callbacks, on the capture's thread: 28 levels of each chunk,
  // then the chunk (16-bit little-endian PCM, mono, 24 kHz), as views valid
  // during the call. They must neither lock nor allocate.
  using LevelsHandler = std::function<void(std::span<const double> levels)>;
  using AudioHandler = std::function<void(std::span<const std::byte> chunk)>;

  // The sound server's implementation.
  static std::unique_ptr<XAIRealtimeVoiceAudioIO> make();

  virtual ~XAIRealtimeVoiceAudioIO() = default;

  // Stops an earlier capture first; a failure leaves nothing running.
  virtual std::expected<void, QString> startCapture(LevelsHandler onLevels, AudioHandler onAudio) = 0;
  // Ends the capture; harmless when none runs. Playback stays.
  virtual void stop() = 0;
  // Queues one chunk behind the ones playing, however many wait (up to ten
  // minutes of audio); `completion` runs once its last frame has played. A
  // chunk under two bytes, or one past that limit, completes at once; a
  // stream that cannot start fails.
  virtual std::expected<void, QString> play(const QByteArray& chunk, std::function<void()> completion) = 0;
  // Cuts the reply off at once; the dropped chunks never complete.
  virtual void stopPlayer() = 0;
  // The processor runs with echo cancellation on and its far end fed.
  virtual bool echoCancellationIsActive() const = 0;
};

}  // namespace Orvanta
