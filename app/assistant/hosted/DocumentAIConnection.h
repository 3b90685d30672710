#pragma once
// The connection the documents assistant sends with: the user's key for the
// selected provider, or the hosted service's client. Plain value; any thread.
#include <QString>

#include <optional>

#include "app/assistant/providers/AIProvider.h"
#include "app/assistant/hosted/TessarineBillingClient.h"

namespace Orvanta {

struct DocumentAIConnection {
  AIProvider provider = AIProvider::openAI;
  QString model;
  AIReasoningLevel reasoning = AIReasoningLevel::low;
  std::optional<QString> apiKey;                        // absent for the hosted service
  std::optional<TessarineBillingClient> managedClient;  // absent for a personal key

  friend bool operator==(const DocumentAIConnection&, const DocumentAIConnection&) = default;
};

}  // namespace Orvanta
