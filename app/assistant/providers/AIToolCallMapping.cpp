/*
 * Maps a tool name and its JSON arguments to an action, the action to envelope text, and that text
 * to a chat reply. Each later stage calls the one before it and passes its error on, so the
 * mapping rules stand in toolCallAction alone. The overloads that take text decode it first and
 * fail if it is not an object, whereas toolCallAction itself treats a value that is not an object
 * as an empty one. The tool names compared here must match those in the tool catalogue.
 */
#include "app/assistant/providers/AIToolCallMapping.h"

#include "app/assistant/providers/AIAppControl.h"
#include "app/assistant/providers/AIMemoryToolArguments.h"
#include "app/assistant/providers/AIToolDependencies.h"

namespace Orvanta {

namespace {

using Action = AIWorkspaceToolCall::Action;

AIWorkspaceToolCall call(Action action) {
  AIWorkspaceToolCall result;
  result.action = action;
  return result;
}

// Takes either "scope" with one name or "scopes" with one to six, and fills the result's member of
// the same name; a list of one still goes to scopes. Names are checked against the installed
// dependencies, so without them the call fails as unavailable before its arguments are looked at.
AIAppControlResult<AIWorkspaceToolCall> appDataScopes(const AIJSONValue& arguments) {
  const auto installed = installedAIToolDependencies();
  if (!installed) return std::unexpected(AIAppControlError::unavailable(QStringLiteral("App data is not available yet.")));
  const AIToolDependencies& scopes = *installed;
  AIWorkspaceToolCall result = call(Action::readAppData);
  if (!arguments.contains("scopes")) {
    const auto scope = stringMember(arguments, "scope");
    if (!scope || !scopes.isKnownAppDataScope(qtext(*scope))) {
      return std::unexpected(
          AIAppControlError::invalid(QStringLiteral("Supply scope or scopes from the available app-data scopes")));
    }
    result.scope = qtext(*scope);
    return result;
  }
  // The contains test above has to come first: indexing a const JSON object with an absent key is
  // undefined.
  const AIJSONValue& list = arguments["scopes"];
  // Presence alone counts, so a null "scope" beside a valid list is refused too. The array test is
  // needed because size() also answers for other types, giving 1 for a string.
  if (arguments.contains("scope") || !list.is_array() || list.empty() || list.size() > 6) {
    return std::unexpected(
        AIAppControlError::invalid(QStringLiteral("Supply scope OR scopes (1\u20136 scope names), not both")));
  }
  QStringList names;
  for (const auto& element : list) {
    // The type is tested before get, which throws on anything but a string. One unknown name
    // refuses the whole list; repeated names are kept.
    if (!element.is_string() || !scopes.isKnownAppDataScope(qtext(element.get<std::string>()))) {
      return std::unexpected(
          AIAppControlError::invalid(QStringLiteral("Unknown app-data scope; use the listed scope names")));
    }
    names.append(qtext(element.get<std::string>()));
  }
  result.scopes = names;
  return result;
}

// Carries a result over from the app control error type to the client's, since toolCallAction can
// return only the latter.
template <typename T>
AIClientResult<AIWorkspaceToolCall> fromControl(AIAppControlResult<T> result) {
  if (!result) return std::unexpected(AIClientError(result.error()));
  return std::move(*result);
}

}  // namespace

AIClientResult<AIWorkspaceToolCall> toolCallAction(const QString& name, const AIJSONValue& givenArguments) {
  // With an empty object in place of null or an array, the member lookups below need no type
  // checks: list_user_memories still succeeds, and tools with required members fail with their own
  // errors.
  const AIJSONValue arguments = givenArguments.is_object() ? givenArguments : AIJSONValue::object();
  const auto invalid = std::unexpected(AIClientError(AIChatError::invalidResponse));
  if (name == u"recall_user_memory") {
    auto query = memorySearchQuery(arguments);
    if (!query) return std::unexpected(AIClientError(query.error()));
    auto result = call(Action::recallUserMemory);
    result.query = *query;
    return result;
  }
  if (name == u"learn_user_memory") {
    const auto accepted = validateMemoryCandidate(arguments);
    if (!accepted) return std::unexpected(AIClientError(accepted.error()));
    auto result = call(Action::learnUserMemory);
    // The whole object is kept, including members that validateMemoryCandidate does not look at.
    result.arguments = arguments;
    return result;
  }
  if (name == u"append_user_memory") {
    const auto content = stringMember(arguments, "content");
    if (!content) return invalid;
    auto result = call(Action::appendUserMemory);
    result.content = qtext(*content);
    // A title that is missing or not a string is left out and does not fail the call.
    if (const auto title = stringMember(arguments, "title")) result.title = qtext(*title);
    return result;
  }
  if (name == u"list_user_memories") return call(Action::listUserMemories);
  if (name == u"search_user_memories") {
    const auto query = stringMember(arguments, "query");
    if (!query) return invalid;
    auto result = call(Action::searchUserMemories);
    // Unlike recall_user_memory, this search sets no limit on length and accepts a blank query at
    // this point.
    result.query = qtext(*query);
    return result;
  }
  if (name == u"read_tessarine_data") return fromControl(appDataScopes(arguments));
  if (name == u"control_tessarine_module") {
    const auto module = stringMember(arguments, "module");
    if (!module) return invalid;
    const auto command = stringMember(arguments, "command");
    if (!command) return invalid;
    // The helper is given the complete call, not just its "arguments" member, and its result is
    // what the action carries.
    auto controlArguments = controlCallArguments(qtext(*module), qtext(*command), arguments);
    if (!controlArguments) return std::unexpected(AIClientError(controlArguments.error()));
    return controlCall(qtext(*module), qtext(*command), std::move(*controlArguments));
  }
  if (name == u"play_tessarine_synth_sequence") return fromControl(synthSequenceToolCall(arguments));
  if (name == u"play_tessarine_synth_preset") return fromControl(playSynthPresetAction(arguments));
  if (name == u"play_tessarine_podcast") return playPodcastAction(arguments);
  if (name == u"inspect_tessarine_video_timeline") return inspectVideoTimelineAction(arguments);
  if (name == u"align_tessarine_video_to_beats") return alignVideoToBeatsAction(arguments);
  return invalid;
}

AIClientResult<QString> toolCallEnvelope(const QString& name, const AIJSONValue& arguments) {
  auto action = toolCallAction(name, arguments);
  if (!action) return std::unexpected(action.error());
  auto text = encodeWireJSON(toolEnvelopeJSON(*action));
  if (!text) return std::unexpected(AIClientError(text.error()));
  return QString::fromUtf8(*text);
}

AIClientResult<QString> toolCallEnvelope(const QString& name, const QString& argumentsJSON) {
  // The bytes need a name of their own because the string_view points into them while the decoder
  // reads.
  const QByteArray bytes = argumentsJSON.toUtf8();
  auto arguments = decodeAIJSONObject(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (!arguments) return std::unexpected(AIClientError(arguments.error()));
  return toolCallEnvelope(name, *arguments);
}

AIClientResult<AIChatReply> toolCallReply(const QString& name, const AIJSONValue& arguments) {
  auto envelope = toolCallEnvelope(name, arguments);
  if (!envelope) return std::unexpected(envelope.error());
  // Only the text is set; the reply's other members keep their defaults.
  AIChatReply reply;
  reply.text = std::move(*envelope);
  return reply;
}

AIClientResult<AIChatReply> toolCallReply(const QString& name, const QString& argumentsJSON) {
  const QByteArray bytes = argumentsJSON.toUtf8();
  auto arguments = decodeAIJSONObject(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (!arguments) return std::unexpected(AIClientError(arguments.error()));
  return toolCallReply(name, *arguments);
}

}  // namespace Orvanta
