#pragma once
// Snapshots of the live application model: every scope, or the scopes asked
// for, rendered at one instant in a fixed order. Nothing is cached between
// captures.
//
// Owner: the application installs one AppModelAppDataCapturing over its
// model and takes it back before the model goes.
// Thread: main thread only. Failures: none; a scope whose source is not
// built has no section.
#include <QDateTime>
#include <QTimeZone>

#include "app/assistant/prompts/AIAppDataCapturing.h"
#include "app/assistant/prompts/AIAppDataTextSources.h"

namespace Orvanta {

class AppModel;

// `localZone` is the system's current zone outside tests. A capture whose
// set names divadera_arena or rada_rozev makes that game's session when the
// game's status text is available; a full capture never does.
AIAppDataSnapshot captureAIAppDataSnapshot(AppModel& model, const QDateTime& capturedAt,
                                           const std::optional<AIAppDataScopeSet>& scopes, const QTimeZone& localZone,
                                           const AIAppDataTextSources* sources);

class AppModelAppDataCapturing final : public AIAppDataCapturing {
 public:
  explicit AppModelAppDataCapturing(AppModel& model) : model_(model) {}
  AIAppDataSnapshot captureAIAppDataSnapshot(const QDateTime& capturedAt,
                                             const std::optional<AIAppDataScopeSet>& scopes) const override;
  AIAppDataSnapshot capturePromptSnapshot(const QDateTime& capturedAt) const override;

 private:
  AppModel& model_;
};

}  // namespace Orvanta
