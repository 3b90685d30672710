/*
 * Converts assistant actions to and from their JSON envelope and finds such an envelope in a
 * model's reply text. Encoding leaves out absent fields, and strict decoding checks the action
 * first, then the text fields, then the scopes and arguments, stopping at the first error. Reply
 * parsing tries up to two slices of the text. Each slice that parses as JSON goes first to the
 * control-call path, and reaches the strict decoder only if that path does not claim it.
 */
#include "app/assistant/providers/AIWorkspaceToolCall.h"

#include "app/assistant/providers/AIAppControl.h"

namespace Orvanta {

using KestrelwoodCore::DecodingError;

bool operator==(const AIWorkspaceToolCall& left, const AIWorkspaceToolCall& right) {
  // Presence is compared first, so when the left side holds arguments but the right does not, the
  // && stops before the right is dereferenced. Absent arguments and an empty object therefore
  // count as different.
  const bool sameArguments = left.arguments.has_value() == right.arguments.has_value() &&
                             (!left.arguments || equalJSONValues(*left.arguments, *right.arguments));
  return left.action == right.action && left.project == right.project && left.path == right.path &&
         left.content == right.content && left.summary == right.summary && left.scope == right.scope &&
         left.scopes == right.scopes && left.destinationPath == right.destinationPath && left.prompt == right.prompt &&
         left.filename == right.filename && left.module == right.module && left.command == right.command &&
         sameArguments && left.title == right.title && left.query == right.query;
}

AIJSONValue encodeJSON(const AIWorkspaceToolCall& call) {
  AIJSONValue json = AIJSONValue::object();
  json["action"] = std::string(rawValue(call.action));
  // Tests presence, not emptiness: a field holding an empty string is still written as "", and
  // only an absent one loses its key.
  auto text = [&json](const char* key, const std::optional<QString>& value) {
    if (value) json[key] = utf8(*value);
  };
  text("project", call.project);
  text("path", call.path);
  text("content", call.content);
  text("summary", call.summary);
  text("scope", call.scope);
  // An empty list is written as [], which decodes back to an empty list and not to an absent one.
  if (call.scopes) {
    AIJSONValue list = AIJSONValue::array();
    for (const QString& scope : *call.scopes) list.push_back(utf8(scope));
    json["scopes"] = std::move(list);
  }
  text("destinationPath", call.destinationPath);
  text("prompt", call.prompt);
  text("filename", call.filename);
  text("module", call.module);
  text("command", call.command);
  if (call.arguments) json["arguments"] = *call.arguments;
  text("title", call.title);
  text("query", call.query);
  return json;
}

AIJSONValue toolEnvelopeJSON(const AIWorkspaceToolCall& call) {
  AIJSONValue envelope = AIJSONValue::object();
  envelope["tessarine_tool"] = encodeJSON(call);
  return envelope;
}

namespace {

// Absent and null both leave the field empty.
const AIJSONValue* presentMember(const AIJSONValue& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

std::expected<void, DecodingError> readText(const AIJSONValue& object, const char* key, std::optional<QString>& field) {
  // Absent or null is success with the field left untouched; only a present value of another type
  // is an error.
  const AIJSONValue* value = presentMember(object, key);
  if (value == nullptr) return {};
  if (!value->is_string()) return std::unexpected(KestrelwoodCore::typeMismatch(key, "a string"));
  field = qtext(value->get_ref<const std::string&>());
  return {};
}

}  // namespace

std::expected<AIWorkspaceToolCall, DecodingError> decodeAIWorkspaceToolCall(const AIJSONValue& json) {
  if (!json.is_object()) return std::unexpected(KestrelwoodCore::typeMismatch({}, "an object"));
  AIWorkspaceToolCall call;
  // Looked up directly and not through presentMember, so a null action is reported as a type
  // mismatch and only a missing one as a missing key.
  const auto action = json.find("action");
  if (action == json.end()) return std::unexpected(KestrelwoodCore::keyNotFound("action"));
  if (!action->is_string()) return std::unexpected(KestrelwoodCore::typeMismatch("action", "a string"));
  const auto known = fromRawValue<AIWorkspaceToolCall::Action>(std::string_view(action->get_ref<const std::string&>()));
  if (!known) {
    return std::unexpected(
        KestrelwoodCore::dataCorrupted("action", "Cannot initialize Action from invalid String value."));
  }
  call.action = *known;

  // Pairs each JSON key with the field it fills. The order decides which error is reported: if
  // both "project" and "query" hold numbers, the caller sees the one for "project". A new text
  // field needs an entry here as well as in encodeJSON and operator==.
  const std::pair<const char*, std::optional<QString>*> texts[] = {
      {"project", &call.project}, {"path", &call.path},         {"content", &call.content},
      {"summary", &call.summary}, {"scope", &call.scope},       {"destinationPath", &call.destinationPath},
      {"prompt", &call.prompt},   {"filename", &call.filename}, {"module", &call.module},
      {"command", &call.command}, {"title", &call.title},       {"query", &call.query},
  };
  for (const auto& [key, field] : texts) {
    auto read = readText(json, key, *field);
    if (!read) return std::unexpected(read.error());
  }
  if (const AIJSONValue* scopes = presentMember(json, "scopes")) {
    if (!scopes->is_array()) return std::unexpected(KestrelwoodCore::typeMismatch("scopes", "an array of strings"));
    QStringList list;
    for (const AIJSONValue& scope : *scopes) {
      // Null is tolerated for the member as a whole but not inside the list: ["a", null] fails the
      // entire call.
      if (!scope.is_string()) return std::unexpected(KestrelwoodCore::typeMismatch("scopes", "an array of strings"));
      list.append(qtext(scope.get_ref<const std::string&>()));
    }
    call.scopes = std::move(list);
  }
  if (const AIJSONValue* arguments = presentMember(json, "arguments")) {
    if (!arguments->is_object()) return std::unexpected(KestrelwoodCore::typeMismatch("arguments", "an object"));
    call.arguments = *arguments;
  }
  return call;
}

AIJSONValue encodeJSON(const AIWorkspaceToolEnvelope& envelope) { return toolEnvelopeJSON(envelope.tool); }

std::expected<AIWorkspaceToolEnvelope, DecodingError> decodeAIWorkspaceToolEnvelope(const AIJSONValue& json) {
  if (!json.is_object()) return std::unexpected(KestrelwoodCore::typeMismatch({}, "an object"));
  const auto inner = json.find("tessarine_tool");
  if (inner == json.end()) return std::unexpected(KestrelwoodCore::keyNotFound("tessarine_tool"));
  // The inner decoder also checks the type, so a null "tessarine_tool" fails there as not being an
  // object.
  auto call = decodeAIWorkspaceToolCall(*inner);
  if (!call) return std::unexpected(call.error());
  return AIWorkspaceToolEnvelope{std::move(*call)};
}

namespace {

// Only the control call's own shape takes the lenient argument merge.
std::optional<std::optional<AIWorkspaceToolCall>> controlCallFastPath(const AIJSONValue& value) {
  // The nested optional has three outcomes. An empty outer one means this is not a complete
  // control call and the strict decoder should try it; a filled outer one with an empty inner one
  // means a control call whose arguments were refused; both filled is the finished call.
  if (!value.is_object()) return std::nullopt;
  const auto inner = value.find("tessarine_tool");
  if (inner == value.end() || !inner->is_object()) return std::nullopt;
  const auto action = stringMember(*inner, "action");
  const auto module = stringMember(*inner, "module");
  const auto command = stringMember(*inner, "command");
  // A control_app action without a string module or command falls through to the strict decoder,
  // which requires only the action and can still accept it with those fields absent.
  if (action != "control_app" || !module || !command) return std::nullopt;
  auto arguments = controlCallArguments(qtext(*module), qtext(*command), *inner);
  // Typed as the inner optional on purpose: std::nullopt here would empty the outer one and send
  // the refused call on to the strict decoder.
  if (!arguments) return std::optional<AIWorkspaceToolCall>();
  return std::optional<AIWorkspaceToolCall>(controlCall(qtext(*module), qtext(*command), std::move(*arguments)));
}

}  // namespace

std::optional<AIWorkspaceToolCall> AIWorkspaceToolEnvelope::toolCall(const QString& text) {
  const QString trimmed = text.trimmed();
  // The whole reply goes first, then the brace slice. For `Sure: {"a":1} ok` first is 6 and last
  // is 12, so mid(6, 7) yields `{"a":1}`. Two separate objects in one reply give a slice spanning
  // both, which does not parse as one value.
  QList<QString> candidates{trimmed};
  const qsizetype first = trimmed.indexOf(u'{');
  const qsizetype last = trimmed.lastIndexOf(u'}');
  // Covers a missing brace, where indexOf gives -1, and a closing brace that comes before the
  // first opening one, as in "} {".
  if (first >= 0 && last >= first) candidates.append(trimmed.mid(first, last - first + 1));

  for (const QString& candidate : candidates) {
    const std::string bytes = utf8(candidate);
    auto value = decodeAIJSONValue(bytes);
    if (!value) continue;
    if (auto fast = controlCallFastPath(*value)) {
      // A refused control call skips the strict decoder for this candidate, but the next candidate
      // still gets its turn.
      if (*fast) return *fast;
      continue;
    }
    auto envelope = decodeAIWorkspaceToolEnvelope(*value);
    if (envelope) return std::move(envelope->tool);
  }
  return std::nullopt;
}

}  // namespace Orvanta
