#pragma once
// A search tracker's lookup with the user's own OpenAI key: one Responses
// request with web search, an answer in a fixed JSON shape, and every cited
// address checked against the search service's own records of that search.
//
// Thread: `searchTrackerWithOpenAI` on the main thread (the connection's
// network session lives there); the body and the reply parser are pure.
// Failures: ModuleConnectionFailure: the fixed messages below, the result
// check's, the JSON parser's and the transport's, or a cancellation.
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <expected>
#include <stop_token>

#include <QCoro/QCoroTask>

#include "app/assistant/providers/PersonalAIConnection.h"
#include "app/created-modules/trackers/ModuleConnectionTransfer.h"
#include "app/created-modules/trackers/ModuleTrackerResult.h"
#include "core/Date.h"

namespace Orvanta {

namespace ModuleTrackerWebSearch {
inline constexpr qsizetype replyByteLimit = 131'072;
inline constexpr qsizetype answerByteLimit = 16'384;
inline constexpr int timeoutSeconds = 120;
inline constexpr const char* providerMessage =
    "Search trackers need a personal connection with web search support. Select an OpenAI personal key for search; "
    "no managed fallback was charged. API and local modules remain available.";
inline constexpr const char* statusMessage =
    "Your selected personal model could not perform web search. Check its search support and billing. No managed "
    "fallback was used.";
inline constexpr const char* budgetMessage = "Search response exceeds its budget.";
inline constexpr const char* incompleteMessage = "Search did not complete. The previous value was preserved.";
inline constexpr const char* refusalMessage = "The search request could not be answered.";
inline constexpr const char* invalidAnswerMessage = "Invalid search answer.";
inline constexpr const char* unverifiedMessage =
    "Search returned a source that was not verified by the search service.";
}  // namespace ModuleTrackerWebSearch

// The Responses request body for `query` at `now`, compact JSON.
QByteArray trackerSearchRequestBody(const QString& model, const QString& query, KestrelwoodCore::Date now);

// The reply body to a checked result whose every source the search cited.
std::expected<ModuleTrackerResult, ModuleConnectionFailure> parseTrackerSearchResponse(const QByteArray& body);

// `base` is the provider's address ("https://api.openai.com"), a test's
// loopback server in tests.
QCoro::Task<std::expected<ModuleTrackerResult, ModuleConnectionFailure>> searchTrackerWithOpenAI(
    PersonalAIConnection connection, QString query, KestrelwoodCore::Date now, std::stop_token stop = {},
    QUrl base = QUrl(QStringLiteral("https://api.openai.com")));

}  // namespace Orvanta
