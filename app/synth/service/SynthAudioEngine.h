#pragma once
// The synthesizer's sound on the sound server: a 48 kHz stereo float output
// stream of the sound layer running the render engine. Started on demand;
// a pause corks it; a failed start keeps the server's text, and a server
// that went away is connected again.
//
// Owner: the synthesizer service (one per service). Thread: main thread;
// the stream's callback runs the engine on its own thread.
// Failures: start() never fails outright; errorDescription() holds why the
// last start could not play, and is empty after a successful one.
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "app/platform/audio/AudioOutputStream.h"
#include "app/synth/engine/SynthRenderEngine.h"

namespace Orvanta {

class SynthAudioEngine {
 public:
  explicit SynthAudioEngine(SynthRenderEngine& engine);
  ~SynthAudioEngine();

  // Makes sure the stream runs; nothing changes while it already does. A
  // stream whose server went away is replaced by a new connection.
  void start();
  // Corks the stream; it stays connected for the next start.
  void pause();
  // While started but not playing (the server went away or never
  // answered): connects again, at most once a second. True when it tried.
  bool recover();
  // False also while the stream's server is gone.
  bool isRunning() const;
  const std::optional<QString>& errorDescription() const { return errorDescription_; }

 private:
  SynthRenderEngine& engine_;
  std::unique_ptr<AudioOutputStream> stream_;
  bool running_ = false;
  // Started and not paused since.
  bool wanted_ = false;
  std::chrono::steady_clock::time_point lastAttempt_;
  std::optional<QString> errorDescription_;
};

}  // namespace Orvanta
