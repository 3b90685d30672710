#pragma once
// What the application model asks of the chat session and of the realtime
// voice, which it owns. Their models implement these; until then the model
// holds none and skips the calls.
// Thread: main thread only. Neither call fails.
#include <chrono>
#include <optional>

namespace Orvanta {

class AIChatSessionControlling {
 public:
  virtual ~AIChatSessionControlling() = default;
  // Switches the local history on or off; an unchanged value does nothing.
  virtual void setLocalHistoryEnabled(bool enabled) = 0;
  // True while the saved chat history is being loaded.
  virtual bool isLoadingHistory() const = 0;
  // True while a request waits for its reply.
  virtual bool isSending() const = 0;
  // Cancels and drops the request in flight and leaves the sending state.
  virtual void cancelRequest() = 0;
};

class XAIRealtimeVoiceControlling {
 public:
  virtual ~XAIRealtimeVoiceControlling() = default;
  // Ends a running voice session; harmless when none runs.
  virtual void stop() = 0;
  // Sets the idle timer's timeout (none: never) and restarts the timer, so
  // that a running session's countdown follows at once.
  virtual void applyIdleTimeout(std::optional<std::chrono::seconds> timeout) = 0;
};

}  // namespace Orvanta
