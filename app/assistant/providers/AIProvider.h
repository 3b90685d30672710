#pragma once
// The assistant's providers and reasoning levels, stored by their raw values,
// and the set of providers the model keeps for its key store view.
// Pure; any thread.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <cstdint>
#include <optional>
#include <set>

#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

// Raw values double as the keyring account names of the provider keys.
enum class AIProvider { openAI, anthropic, xAI };

template <>
struct RawValues<AIProvider> {
  static constexpr std::array<std::string_view, 3> values{"openAI", "anthropic", "xAI"};
};

using AIProviderSet = std::set<AIProvider>;

enum class AIReasoningLevel { low, medium, high, xhigh, max };

template <>
struct RawValues<AIReasoningLevel> {
  static constexpr std::array<std::string_view, 5> values{"low", "medium", "high", "xhigh", "max"};
};

// The levels a provider's models take, for personal keys and the hosted
// service alike.
constexpr bool acceptsReasoningLevel(AIProvider provider, AIReasoningLevel level) {
  switch (provider) {
    case AIProvider::openAI: return level != AIReasoningLevel::max;
    case AIProvider::anthropic: return true;
    case AIProvider::xAI:
      return level == AIReasoningLevel::low || level == AIReasoningLevel::medium || level == AIReasoningLevel::high;
  }
  return false;
}


// One selectable model of a provider; identified by `id`.
struct AIModelOption {
  QString id;
  QString name;
  QString detail;
  friend bool operator==(const AIModelOption&, const AIModelOption&) = default;
};

// What a provider offers for image generation, and the capability phrases
// the assistant lacks with it (in the manifest's order).
struct AIImageGenerationProfile {
  bool canGenerate = false;
  std::optional<QString> model;
  QStringList missingCapabilities;
  friend bool operator==(const AIImageGenerationProfile&, const AIImageGenerationProfile&) = default;
};

// The provider's chat interface: Chat Completions for OpenAI and xAI,
// Messages for Anthropic, on the host AIProviderEndpoints names.
QUrl chatEndpoint(AIProvider provider);
AIImageGenerationProfile imageGenerationModel(AIProvider provider);
QList<AIModelOption> modelOptions(AIProvider provider);
// Known windows only; the identifier is trimmed and lower-cased first.
std::optional<std::int64_t> contextWindowTokens(AIProvider provider, const QString& model);

// The English title, the key of the application's localisation table.
QString title(AIReasoningLevel level);

// The provider's own name: "OpenAI", "Anthropic", "xAI".
QString providerDisplayName(AIProvider provider);

}  // namespace Orvanta
