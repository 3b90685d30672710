#pragma once
// The hosted requests other than chat: the module creator's recipe draft and
// the trackers' live lookup (long requests whose replies are read under a
// byte budget), and the realtime voice session's short-lived grant.
//
// Thread: main thread.
// Failures: TessarineHostedError. A reply over its budget fails with the
// module creator's error, whatever its status.
#include <QString>

#include <optional>
#include <stop_token>

#include <qcoro/qcorotask.h>

#include "app/assistant/providers/AIJSONValue.h"
#include "app/assistant/providers/AIProvider.h"
#include "app/assistant/providers/AIRealtimeVoiceSelection.h"
#include "app/assistant/hosted/TessarineBillingClient.h"
#include "app/assistant/hosted/TessarineBillingClientError.h"
#include "app/assistant/hosted/TessarineHostedTransport.h"
#include "app/assistant/hosted/ModuleCreatorReply.h"

namespace Orvanta {

inline constexpr qint64 moduleCreatorReplyBudget = 300'000;
inline constexpr qint64 moduleTrackerReplyBudget = 32'768;
// A voice session's four fields (a secret, an address, a date, a number) with room to spare.
inline constexpr qint64 voiceSessionReplyBudget = 16'384;
inline constexpr int moduleRecipeVersion = 9;

// {"model", "recipe"}, both required strings; personalProvider stays empty.
std::expected<ModuleCreatorReply, KestrelwoodCore::DecodingError> decodeModuleCreatorReply(const AIJSONValue& value);

// The provider field of a voice session request: "xai", "openai" or
// "openai-live".
QString voiceSessionProviderName(AIRealtimeVoiceSelection selection);

// POST "/api/tessarine/ai/module-creator" (330 s): prompt, the draft in the
// recipe's own JSON form when given, recipeVersion 9, reasoningEffort above
// low. Reply capped at 300,000 bytes; a stop request wins even after the
// whole reply is in.
QCoro::Task<TessarineHostedResult<ModuleCreatorReply>> createModuleRecipe(TessarineBillingClient client, QString prompt,
                                                                         std::optional<AIJSONValue> draft,
                                                                         AIReasoningLevel reasoning,
                                                                         std::stop_token stop = {});

// POST "/api/tessarine/ai/module-tracker" (150 s) with trackerID and query;
// reply capped at 32,768 bytes, any failing status as the module creator's
// error. Returns the reply's JSON: the trackers' own record decodes and
// validates it.
QCoro::Task<TessarineHostedResult<TessarineHostedReply>> searchTracker(TessarineBillingClient client, QString query,
                                                             QString trackerID, std::stop_token stop = {});

// POST "/api/tessarine/ai/voice/session" (30 s) with the provider and, for
// onboarding only, purpose "onboarding".
QCoro::Task<TessarineHostedResult<TessarineManagedVoiceSession>> createVoiceSession(TessarineBillingClient client,
                                                                                   AIRealtimeVoiceSelection selection,
                                                                                   bool onboarding,
                                                                                   std::stop_token stop = {});

}  // namespace Orvanta
