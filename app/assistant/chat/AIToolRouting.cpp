/*
 * Turns a provider reply into a decision that a turn can carry out. interpretReply decodes the
 * call, and toolRoute picks the flow from the action and the connection; the event fields, the
 * session's own answer and the activity line are then derived from the same call. Nothing is run
 * or stored here, so the caller records the event, performs the call and keeps the recording flag.
 */
#include "app/assistant/chat/AIToolRouting.h"

#include "app/assistant/providers/AIText.h"

namespace Orvanta {

namespace {

using Action = AIWorkspaceToolCall::Action;

QString actionName(Action action) { return rawValueString(action); }

// The first letter of every word upper case, the rest lower case; words
// are separated by white space and line breaks.
QString capitalizedWords(const QString& text) {
  QString result;
  result.reserve(text.size());
  qsizetype index = 0;
  while (index < text.size()) {
    if (text[index].isSpace()) {
      result.append(text[index++]);
      continue;
    }
    qsizetype end = index;
    while (end < text.size() && !text[end].isSpace()) ++end;
    const QString word = text.mid(index, end - index);
    // A first letter outside the basic plane takes two UTF-16 units; splitting the pair would
    // break the character. The word has at least one unit, because the loop stands on a non-space
    // here.
    const qsizetype first = word.size() > 1 && word[0].isHighSurrogate() && word[1].isLowSurrogate() ? 2 : 1;
    result.append(word.left(first).toUpper());
    result.append(word.mid(first).toLower());
    index = end;
  }
  return result;
}

}  // namespace

// The one place that maps actions to flows; sessionToolAnswer and isWorkspaceFileAction ask it
// too, so a changed route reaches them as well.
AIToolRoute toolRoute(Action action, AITurnConnection connection) {
  switch (action) {
    case Action::createProject:
    case Action::createFolder:
    case Action::listWorkspace:
    case Action::readFile:
    case Action::readMarkdown:
    case Action::writeFile:
    case Action::writeMarkdown:
    case Action::appendFile:
    case Action::appendMarkdown:
    case Action::moveItem:
      return AIToolRoute::workspaceService;
    case Action::generateImage:
      // The only action whose route depends on the connection: without a personal key the session
      // answers with a failure text.
      return connection == AITurnConnection::personalKey ? AIToolRoute::imageGeneration
                                                         : AIToolRoute::answeredBySession;
    case Action::compactConversation:
      return AIToolRoute::answeredBySession;
    case Action::readAppData:
      return AIToolRoute::appData;
    case Action::controlApp:
      return AIToolRoute::appControl;
    case Action::recallUserMemory:
    case Action::learnUserMemory:
    case Action::appendUserMemory:
    case Action::listUserMemories:
    case Action::searchUserMemories:
      return AIToolRoute::memoryAction;
  }
  // Reached only by a value outside the listed cases; the switch has no default, which lets a
  // compiler warn about an action left out.
  return AIToolRoute::answeredBySession;
}

AIToolEventFields toolCallEventFields(const AIWorkspaceToolCall& call) {
  AIToolEventFields fields;
  fields.kind = AIAgentDiagnosticEventKind::toolCall;
  fields.action = actionName(call.action);
  fields.module = call.module;
  fields.command = call.command;
  fields.arguments = call.arguments;
  // The first field that is present wins, even if its string is empty.
  fields.detail = call.scope ? call.scope : call.path ? call.path : call.project;
  return fields;
}

AIToolOutcome AIToolOutcome::failed(const QString& description) {
  return {QStringLiteral("Tool failed: ") + description, false};
}

std::optional<AISessionToolAnswer> sessionToolAnswer(const AIWorkspaceToolCall& call, AITurnConnection connection) {
  // Past this test the listed actions leave just two: image generation without a personal key,
  // which fails, and compaction, which succeeds with a fixed text.
  if (toolRoute(call.action, connection) != AIToolRoute::answeredBySession) return std::nullopt;
  AISessionToolAnswer answer;
  answer.event.action = actionName(call.action);
  answer.event.module = call.module;
  answer.event.command = call.command;
  if (call.action == Action::generateImage) {
    answer.outcome = AIToolOutcome::failed(QString::fromUtf8(hostedImageGenerationUnavailableText));
    answer.event.kind = AIAgentDiagnosticEventKind::toolError;
    answer.event.success = false;
  } else {
    answer.outcome = AIToolOutcome::succeeded(QString::fromUtf8(compactionManagedText));
    answer.event.kind = AIAgentDiagnosticEventKind::toolResult;
    answer.event.success = true;
  }
  answer.event.detail = answer.outcome.resultText;
  return answer;
}

// Underscores become spaces before the capitals are set, so "set_tempo" turns into "Set Tempo".
// The module name is only trimmed and keeps its case.
QString moduleCommandActivityLine(const AIWorkspaceToolCall& call) {
  QString command = call.command.value_or(QStringLiteral("action"));
  command.replace(u'_', u' ');
  const QString module = call.module ? trimmedText(*call.module) : QStringLiteral("Orvanta");
  return capitalizedWords(trimmedText(command)) + QStringLiteral(" in ") + module + QStringLiteral("…");
}

bool recordingFlagAfterAppAction(bool startedRecording, const AIWorkspaceToolCall& call) {
  // An absent module compares unequal to the name, so such a call keeps the flag. The test for a
  // command must come before it is dereferenced below.
  if (call.module != QStringLiteral("audioRecorder") || !call.command) return startedRecording;
  if (*call.command == QStringLiteral("start")) return true;
  if (*call.command == QStringLiteral("stop")) return false;
  return startedRecording;
}

// Text without a decodable call gives nothing, and the caller treats it as the final answer.
std::optional<AIToolRequest> interpretReply(const AIChatReply& reply, AITurnConnection connection) {
  std::optional<AIWorkspaceToolCall> call = AIWorkspaceToolEnvelope::toolCall(reply.text);
  if (!call) return std::nullopt;
  AIToolRequest request;
  request.route = toolRoute(call->action, connection);
  request.toolCallEvent = toolCallEventFields(*call);
  request.sessionAnswer = sessionToolAnswer(*call, connection);
  if (request.route == AIToolRoute::appControl) request.activityLine = moduleCommandActivityLine(*call);
  // Moved last, since the lines above still read the call.
  request.call = std::move(*call);
  return request;
}

// Uses the same module and command that recordingFlagAfterAppAction matches to clear the flag; the
// two have to stay in step.
AIWorkspaceToolCall recorderStopCall() {
  AIWorkspaceToolCall call;
  call.action = Action::controlApp;
  call.module = QStringLiteral("audioRecorder");
  call.command = QStringLiteral("stop");
  return call;
}

}  // namespace Orvanta
