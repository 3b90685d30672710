#pragma once
// The small state the voice model keeps beside its phase: the transcript
// buffer of the current turn, the meters' smoothing, the light that follows
// the assistant's voice, and the idle timer that ends a silent session.
// Thread: main thread. Failures: none.
#include <QList>
#include <QString>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "app/platform/clocks/Clock.h"

namespace Orvanta {

struct XAIRealtimeTranscriptBuffer {
  QString liveUser;
  QString liveAssistant;
  QString latestUser;
  QString finalAssistant;

  std::optional<QString> takeFinalUserText();
  std::optional<QString> takeFinalAssistantText();
};

// Moves each band towards its target: 0.8 of the way up, 0.36 down; bands
// past the shorter list stay.
QList<double> smoothedLevels(const QList<double>& current, const QList<double>& target);

// A brightness that rises quickly and falls slowly with the voice's level.
struct VoiceLightEnvelope {
  double origin = 0;
  double target = 0;
  double changedAt = 0;
  double timeConstant = 0.22;

  static double targetLevel(const QList<double>& levels);
  double value(double time) const;
  void update(const QList<double>& levels, double time);
};

// Fires once after `timeout` of no restart while monitoring.
class XAIRealtimeVoiceIdleTimer {
 public:
  explicit XAIRealtimeVoiceIdleTimer(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

  std::function<void()> onTimeout;
  std::optional<double> timeout;  // seconds; none: never
  bool isMonitoring = false;

  void restart();
  void stop();
  bool isArmed() const { return timer_ != nullptr; }

 private:
  std::shared_ptr<Clock> clock_;
  std::unique_ptr<ClockTimer> timer_;
};

}  // namespace Orvanta
