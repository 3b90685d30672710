#pragma once
// One audio input's capture as the recorder drives it, so that tests can
// feed chunks and meter blocks by hand; the sound layer's capture is the
// standard one.
//
// Thread: start and stop from the main thread; the handlers run on the
// capture's own thread and must not block, lock or allocate; the chunk is
// the capture's own, valid during the call. stop() waits until none runs.
// Failures: start answers the text to show.
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "app/interfaces/audio/AudioRecorderControlling.h"
#include "app/platform/audio/RecorderLevelSample.h"
#include "app/platform/audio/RecorderPCMChunk.h"

namespace Orvanta {

class RecorderInputCapturing {
 public:
  using ChunkHandler = std::function<void(const RecorderPCMChunk&)>;
  using LevelHandler = std::function<void(const RecorderLevelSample&)>;

  virtual ~RecorderInputCapturing() = default;
  virtual std::expected<void, QString> start(const std::optional<AudioInputDevice>& device, bool voiceProcessing,
                                             ChunkHandler onChunk, LevelHandler onLevels) = 0;
  virtual void stop() = 0;
  // Capturing, and the stream still runs.
  virtual bool isRunning() const = 0;
};

// The sound layer's capture of one input.
std::unique_ptr<RecorderInputCapturing> makeSoundServerInputCapture();

}  // namespace Orvanta
