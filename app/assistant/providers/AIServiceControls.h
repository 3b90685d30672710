#pragma once
// What the application model asks of the chat session and of the realtime
// voice, which it owns. Their models implement these; until then the model
// holds none and skips the calls.
// Thread: main thread only; the waiting calls resume on it. Only the
// conversation save reports a failure.
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <functional>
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
  // Returns once a running history load has finished (at once without one).
  virtual QCoro::Task<void> waitForHistoryLoad() = 0;
  // The composer's unsent text and the open conversation.
  virtual QString draft() const = 0;
  virtual void setDraft(const QString& draft) = 0;
  virtual QUuid activeConversationID() const = 0;
  // Saves the open conversation; a failure is also shown in the session.
  virtual std::expected<void, QString> saveActiveConversation() = 0;
  virtual void openConversation(const QUuid& id) = 0;
  // Deletes every local conversation, summary, structured memory and the
  // history file; keeps the user memory and project files.
  virtual QCoro::Task<void> resetLocalHistory() = 0;
};

enum class XAIRealtimeVoicePhase {
  idle, connecting, startingMicrophone, listening, userSpeaking, assistantSpeaking, failed
};

// Busy in every phase but idle and failed.
constexpr bool isBusy(XAIRealtimeVoicePhase phase) {
  return phase != XAIRealtimeVoicePhase::idle && phase != XAIRealtimeVoicePhase::failed;
}

class XAIRealtimeVoiceControlling {
 public:
  virtual ~XAIRealtimeVoiceControlling() = default;
  // Ends a running voice session; harmless when none runs.
  virtual void stop() = 0;
  // Sets the idle timer's timeout (none: never) and restarts the timer, so
  // that a running session's countdown follows at once.
  virtual void applyIdleTimeout(std::optional<std::chrono::seconds> timeout) = 0;
  virtual XAIRealtimeVoicePhase phase() const = 0;
  // Called whenever the voice's activity changes; replaces an earlier handler.
  virtual void setActivityDidChange(std::function<void()> handler) = 0;
};

}  // namespace Orvanta
