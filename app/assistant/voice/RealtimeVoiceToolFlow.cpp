/*
 * Collects function calls from two kinds of event and releases each response's calls when that
 * response finishes. Calls announced early wait in a table keyed by response id; the finishing
 * event merges them with its own output items and filters out ids already handled. The set of seen
 * ids and the list of their order change together, the list deciding which id is forgotten first.
 */
#include "app/assistant/voice/RealtimeVoiceToolFlow.h"

namespace Orvanta {

namespace {

QString stringOr(const AIJSONValue& object, std::string_view key, QString fallback = {}) {
  const auto text = object.is_object() ? stringMember(object, key) : std::nullopt;
  return text ? qtext(*text) : fallback;
}

}  // namespace

std::optional<RealtimeVoiceToolFlow::Call> RealtimeVoiceToolFlow::Call::from(const AIJSONValue& item) {
  if (!item.is_object()) return std::nullopt;
  const auto name = stringMember(item, "name");
  const auto callID = stringMember(item, "call_id");
  if (!name || name->empty() || !callID || callID->empty()) return std::nullopt;
  // A missing status is accepted, but one that is present must be the string "completed".
  if (item.contains("status") && stringMember(item, "status") != std::optional<std::string>("completed")) {
    return std::nullopt;
  }
  const auto arguments = stringMember(item, "arguments");
  if (!arguments) return std::nullopt;
  return Call{qtext(*name), qtext(*callID), qtext(*arguments)};
}

bool RealtimeVoiceToolFlow::Call::isSynthCall() const {
  if (name == u"play_tessarine_synth_sequence" || name == u"play_tessarine_synth_preset") return true;
  if (name != u"control_tessarine_module") return false;
  const QByteArray bytes = arguments.toUtf8();
  auto object = decodeAIJSONObject(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (!object) return false;
  const auto module = stringMember(*object, "module");
  if (!module) return false;
  const QString lowered = qtext(*module).toLower();
  if (lowered == u"synthesizer") return true;
  // With underscores removed, "audio_recorder" and "audiorecorder" both match; of the recorder's
  // commands, only the synth sequence counts.
  QString compact = lowered;
  compact.remove(u'_');
  return compact == u"audiorecorder" && stringMember(*object, "command") == std::optional<std::string>("record_synth_sequence");
}

void RealtimeVoiceToolFlow::record(const AIJSONValue& event) {
  const auto call = Call::from(event);
  if (!call || seenIDs.contains(call->callID)) return;
  const QString responseID = stringOr(event, "response_id");
  // With eight responses waiting, a ninth id is turned away while those already held can still
  // gain calls. A call dropped here can still arrive in the finished response's output.
  if (!pending.contains(responseID) && pending.size() >= maximumPendingResponses) return;
  QList<Call>& calls = pending[responseID];
  if (calls.size() >= maximumCallsPerResponse) return;
  for (const Call& held : calls) {
    if (held.callID == call->callID) return;
  }
  calls.append(*call);
}

QList<RealtimeVoiceToolFlow::Call> RealtimeVoiceToolFlow::completedCalls(const AIJSONValue& event) {
  const AIJSONValue response =
      event.is_object() && event.contains("response") && event["response"].is_object() ? event["response"]
                                                                                        : AIJSONValue::object();
  const QString responseID = stringOr(response, "id");
  // Output items come before held calls, so when both carry the same call id the output's copy is
  // used.
  QList<Call> candidates;
  if (response.contains("output") && response["output"].is_array()) {
    for (const auto& item : response["output"]) {
      if (stringMember(item, "type") != std::optional<std::string>("function_call")) continue;
      if (auto call = Call::from(item)) candidates.append(*call);
    }
  }
  const auto take = [&](const QString& id) {
    if (!pending.contains(id)) return;
    candidates.append(pending.take(id));
  };
  take(responseID);
  // Calls announced without a response id are held under the empty key and go to the next response
  // that finishes.
  if (!responseID.isEmpty()) take(QString());
  const QString status = stringOr(response, "status", QStringLiteral("completed"));
  QList<Call> due;
  for (const Call& call : candidates) {
    if (seenIDs.contains(call.callID)) continue;
    // Ids are marked before the status is checked, so calls of an unfinished response are used up
    // too and a repeated event does not run them while the id is remembered.
    seenIDs.insert(call.callID);
    seenOrder.append(call.callID);
    if (status == u"completed") due.append(call);
  }
  if (seenOrder.size() > maximumSeenIDs) {
    const qsizetype surplus = seenOrder.size() - maximumSeenIDs;
    // The oldest ids go first: with 4100 remembered, the first 4 are removed from both containers.
    for (qsizetype index = 0; index < surplus; ++index) seenIDs.remove(seenOrder.at(index));
    seenOrder.remove(0, surplus);
  }
  return due;
}

}  // namespace Orvanta
