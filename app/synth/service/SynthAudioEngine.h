#pragma once
// The synthesizer's sound on the sound server: a 48 kHz stereo float output
// stream of the sound layer running the render engine. Started on demand;
// a pause corks it; a failed start keeps the server's text and leaves the
// stream paused until the next start, which also connects again to a
// server that went away.
//
// Owner: the synthesizer service (one per service). Thread: main thread;
// every connection to the server is made on the thread pool (it waits for
// the server's answers, up to the sound layer's time limit), and the
// stream's callback runs the engine on its own thread.
// Failures: start() never fails outright; once `connectionEnded` is called,
// errorDescription() holds why the stream could not be made, and is empty
// after a successful one.
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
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
  // stream that is not there yet is made on a worker: it plays once it is
  // made, and `connectionEnded` says so, or why it could not be made.
  void start();
  // Corks the stream; it stays connected for the next start.
  void pause();
  // False also while the stream's server is gone or a connection is made.
  bool isRunning() const;
  bool isConnecting() const { return connecting_; }
  const std::optional<QString>& errorDescription() const { return errorDescription_; }
  // Called on the main thread when a connection made on the worker ended,
  // made or not.
  std::function<void()> connectionEnded;

  // The engine as the streams see it: it can be let go while a stream made
  // on a worker still holds it, and then gives silence.
  class Link;

 private:
  void connected(std::unique_ptr<AudioOutputStream> stream, std::optional<QString> error);

  SynthRenderEngine& engine_;
  std::shared_ptr<Link> link_;
  std::unique_ptr<AudioOutputStream> stream_;
  bool running_ = false;
  // Started and not paused since.
  bool wanted_ = false;
  bool connecting_ = false;
  std::optional<QString> errorDescription_;
  // Goes first: a connection's answer after this object is dropped.
  QObject context_;
};

}  // namespace Orvanta
