/*
 * Answers fixed questions about a provider from switches over the enum: its chat URL, image model,
 * selectable models, known context windows and display name, and gives reasoning levels their
 * titles. Nothing is stored here, and the chat URL goes through providerEndpoint, so a replaced
 * base address applies to it too. The switches have no default label, which lets a compiler warn
 * about an unhandled new provider; the return after each one covers values outside the enum.
 */
#include "app/assistant/providers/AIProvider.h"

#include <QCoreApplication>

#include "app/assistant/providers/AIProviderEndpoints.h"

namespace Orvanta {

QUrl chatEndpoint(AIProvider provider) {
  switch (provider) {
    case AIProvider::openAI:
    case AIProvider::xAI: return providerEndpoint(provider, QStringLiteral("/v1/chat/completions"));
    case AIProvider::anthropic: return providerEndpoint(provider, QStringLiteral("/v1/messages"));
  }
  return {};
}

// A provider without image generation has no model, and its first missing phrase covers generating
// as well as editing; the others lack editing only. Comparing two profiles compares the phrases in
// order, so their order matters.
AIImageGenerationProfile imageGenerationModel(AIProvider provider) {
  const QString outsideFiles = QStringLiteral("reading arbitrary files outside Orvanta's AI Workspace");
  const QString shell = QStringLiteral("running shell commands");
  const QString web = QStringLiteral("browsing the web");
  switch (provider) {
    case AIProvider::openAI:
      return {true, QStringLiteral("gpt-image-2"), {QStringLiteral("editing an existing image"), outsideFiles, shell, web}};
    case AIProvider::anthropic:
      return {false, std::nullopt, {QStringLiteral("generating or editing images"), outsideFiles, shell, web}};
    case AIProvider::xAI:
      return {true, QStringLiteral("grok-imagine-image-2.0"),
              {QStringLiteral("editing an existing image"), outsideFiles, shell, web}};
  }
  return {};
}

// This list and contextWindowTokens are kept separately: gpt-6-astra can be selected here but has
// no window there, so a new model may need an entry in both.
QList<AIModelOption> modelOptions(AIProvider provider) {
  auto option = [](const char* id, const char* name, const char* detail) {
    return AIModelOption{QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(detail)};
  };
  switch (provider) {
    case AIProvider::openAI:
      return {option("gpt-6.1-sol", "Balanced", "Balanced"), option("gpt-6-astra", "Maximum", "Maximum"),
              option("gpt-6-sol", "Balanced", "Balanced"), option("gpt-6-ivra", "Efficient", "Efficient")};
    case AIProvider::anthropic:
      return {option("claude-fable-5", "Maximum", "Maximum"), option("claude-opus-5", "Advanced", "Advanced"),
              option("claude-sonnet-5", "Balanced", "Balanced")};
    case AIProvider::xAI:
      return {option("grok-4.5", "Standard", "Latest documented"), option("grok-4.3", "Efficient", "Efficient")};
  }
  return {};
}

std::optional<std::int64_t> contextWindowTokens(AIProvider provider, const QString& model) {
  const QString id = model.trimmed().toLower();
  switch (provider) {
    case AIProvider::openAI:
      // The prefix ends in a hyphen, so " GPT-5.6-Mini " is reduced to "gpt-5.6-mini" and gives
      // 1,050,000, while "gpt-5.65" does not match.
      if (id == u"gpt-6.1-sol" || id == u"gpt-5.6" || id.startsWith(u"gpt-5.6-")) return 1'050'000;
      break;
    case AIProvider::anthropic:
      if (id == u"claude-fable-5" || id == u"claude-opus-5" || id == u"claude-sonnet-5") return 1'000'000;
      break;
    case AIProvider::xAI:
      if (id == u"grok-4.5" || id == u"grok-4.5-latest") return 500'000;
      if (id == u"grok-4.3") return 1'000'000;
      break;
  }
  // No value means the window is unknown, not that it is zero.
  return std::nullopt;
}

QString providerDisplayName(AIProvider provider) {
  switch (provider) {
    case AIProvider::openAI: return QStringLiteral("OpenAI");
    case AIProvider::anthropic: return QStringLiteral("Anthropic");
    case AIProvider::xAI: return QStringLiteral("xAI");
  }
  return {};
}

QString title(AIReasoningLevel level) {
  const char* english = "";
  switch (level) {
    case AIReasoningLevel::low: english = "Low"; break;
    case AIReasoningLevel::medium: english = "Medium"; break;
    case AIReasoningLevel::high: english = "High"; break;
    case AIReasoningLevel::xhigh: english = "Extra High"; break;
    case AIReasoningLevel::max: english = "Maximum"; break;
  }
  // The context is empty, so the English word alone is the lookup key; without a matching
  // translation Qt returns that word itself.
  return QCoreApplication::translate("", english);
}

}  // namespace Orvanta
