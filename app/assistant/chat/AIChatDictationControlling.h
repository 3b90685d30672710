#pragma once
// The chat composer's dictation as the application model stops it. The
// dictation model implements it; the model skips it while absent.
//
// Owner: the model, through PendingWorkServices.
// Thread: main thread only. No call fails.

namespace Orvanta {

class AIChatDictationControlling {
 public:
  virtual ~AIChatDictationControlling() = default;
  // Cancels a running dictation: the recognition, its capture and every
  // pending callback; nothing when none runs.
  virtual void stop() = 0;
};

}  // namespace Orvanta
