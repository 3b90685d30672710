#pragma once
// A provider request made with the user's own key, and where a request goes
// (the user's key or the hosted service). Plain values; the session pointer
// belongs to the main thread.
#include <QNetworkAccessManager>
#include <QString>

#include <optional>

#include "app/assistant/providers/AIProvider.h"

namespace Orvanta {

struct PersonalAIConnection {
  AIProvider provider = AIProvider::openAI;
  QString model;
  AIReasoningLevel reasoning = AIReasoningLevel::low;
  QString apiKey;
  // The network session to send with (not owned).
  QNetworkAccessManager* session = nullptr;

  friend bool operator==(const PersonalAIConnection&, const PersonalAIConnection&) = default;
};

// One request: with the user's key when `connection` is present (its model
// and level are the ones to send), else to the hosted service with
// `reasoning`.
struct AIRequestRoute {
  std::optional<PersonalAIConnection> connection;
  AIReasoningLevel reasoning = AIReasoningLevel::low;
};

// The application's one network session for provider requests, made on
// first use and owned by the application object; none (null) once the
// application is going. Main thread only.
QNetworkAccessManager* sharedURLSession();

}  // namespace Orvanta
