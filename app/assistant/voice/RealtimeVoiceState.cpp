/*
 * Works out three kinds of live voice state: a turn's final text, eased levels and brightness, and
 * the silence timer. Taking a transcript also empties its buffers, so the next turn starts clean.
 * The envelope stores only the start, goal and time of its latest change, and works out the
 * brightness in between on request.
 */
#include "app/assistant/voice/RealtimeVoiceState.h"

#include <algorithm>

namespace Orvanta {

namespace {

std::optional<QString> trimmedNonEmpty(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

}  // namespace

std::optional<QString> XAIRealtimeTranscriptBuffer::takeFinalUserText() {
  const QString text = latestUser.isEmpty() ? liveUser : latestUser;
  liveUser.clear();
  latestUser.clear();
  return trimmedNonEmpty(text);
}

std::optional<QString> XAIRealtimeTranscriptBuffer::takeFinalAssistantText() {
  const QString text = finalAssistant.isEmpty() ? liveAssistant : finalAssistant;
  liveAssistant.clear();
  finalAssistant.clear();
  return trimmedNonEmpty(text);
}

QList<double> smoothedLevels(const QList<double>& current, const QList<double>& target) {
  QList<double> result = current;
  const qsizetype count = std::min(current.size(), target.size());
  for (qsizetype index = 0; index < count; ++index) {
    const double difference = target[index] - current[index];
    // Going from 0.5 to 1.0 gives 0.9 in one step, while going from 1.0 to 0.5 gives 0.82.
    result[index] = current[index] + difference * (target[index] > current[index] ? 0.8 : 0.36);
  }
  return result;
}

double VoiceLightEnvelope::targetLevel(const QList<double>& levels) {
  const qsizetype count = std::min<qsizetype>(levels.size(), 32);
  if (count == 0) return 0;
  double sum = 0;
  for (qsizetype index = 0; index < count; ++index) {
    const double level = levels[index];
    sum += !std::isfinite(level) || level < 0 ? 0 : std::min(level, 1.0);
  }
  // Levels all at 0.5 give 0.61; from about 0.82 upward the result stays at 1.
  return std::min(1.0, 1.22 * std::sqrt(sum / static_cast<double>(count)));
}

double VoiceLightEnvelope::value(double time) const {
  if (!std::isfinite(time)) return 0;
  return target + (origin - target) * std::exp(-std::max(0.0, time - changedAt) / timeConstant);
}

void VoiceLightEnvelope::update(const QList<double>& levels, double time) {
  if (!std::isfinite(time)) return;
  // Sampled before the fields change, so the new curve starts at the brightness now showing and
  // does not jump.
  const double current = value(time);
  const double next = targetLevel(levels);
  origin = current;
  changedAt = time;
  timeConstant = current < next ? 0.22 : 0.7;
  target = next;
}

// The running wait is dropped first, so with monitoring off or no timeout this only disarms.
void XAIRealtimeVoiceIdleTimer::restart() {
  timer_.reset();
  if (!isMonitoring || !timeout) return;
  timer_ = clock_->startTimer(*timeout, [this] {
    timer_.reset();
    if (onTimeout) onTimeout();
  });
}

void XAIRealtimeVoiceIdleTimer::stop() {
  isMonitoring = false;
  timer_.reset();
}

}  // namespace Orvanta
