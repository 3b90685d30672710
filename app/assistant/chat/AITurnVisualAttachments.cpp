/*
 * Takes an inspection picture from a tool's result text to the chat and, where possible, to the
 * model. handOffVisualInspection drives this: it recognises the call, splits off the marker lines,
 * has the workspace check the path, and then fills the transcript and the model attachments.
 * limitInspectionImages works separately on the history, passing one shared allowance through
 * dropExcessInspectionImages from the newest message to the oldest.
 */
#include "app/assistant/chat/AITurnVisualAttachments.h"

#include <QObject>
#include <QRegularExpression>
#include <QStringList>
#include <QUuid>

namespace Orvanta {

namespace {

// "Image_Editor" and "imageeditor" both become "imageeditor". An absent module becomes empty text,
// which matches no editor.
QString normalisedModule(const AIWorkspaceToolCall& call) {
  QString module = call.module.value_or(QString()).toLower();
  module.remove(QLatin1Char('_'));
  return module;
}

bool isImageEditorModule(const QString& module) {
  return module == QLatin1String("imageeditor") || module == QLatin1String("image");
}

}  // namespace

bool isVisualInspectionRequest(const AIWorkspaceToolCall& call) {
  if (call.action != AIWorkspaceToolCall::Action::controlApp) return false;
  const QString module = normalisedModule(call);
  // Unlike the module, the command is compared exactly, so "Inspect" is not recognised.
  const QString command = call.command.value_or(QString());
  if (isImageEditorModule(module)) return command == QLatin1String("inspect");
  if (module == QLatin1String("videoeditor") || module == QLatin1String("video") ||
      module == QLatin1String("mediaeditor")) {
    return command == QLatin1String("inspect_clip") || command == QLatin1String("inspect_timeline") ||
           command == QLatin1String("preview_and_inspect");
  }
  return false;
}

AIVisualAttachmentSplit extractVisualAttachment(const QString& resultText) {
  const QString marker = QString::fromUtf8(visualAttachmentMarker);
  AIVisualAttachmentSplit split;
  QStringList kept;
  // Every newline character ends a line, so a tool's CRLF never stays in the path; its carriage return
  // leaves an empty line behind.
  static const QRegularExpression newline(QStringLiteral("[\\n\\v\\f\\r\\x{0085}\\x{2028}\\x{2029}]"));
  // "Done", CRLF, a marker line, CRLF, "OK" splits into five lines, two of them empty; the text
  // becomes "Done", two empty lines and "OK".
  for (const QString& line : resultText.split(newline)) {
    if (line.startsWith(marker)) {
      // Later marker lines are dropped from the text too, but their paths are ignored. A marker
      // with nothing after it gives a path that is present but empty.
      if (!split.path) split.path = line.mid(marker.size());
    } else {
      kept.append(line);
    }
  }
  split.text = kept.join(QLatin1Char('\n'));
  return split;
}

QString inspectionSheetTitle(const AIWorkspaceToolCall& call) {
  return isImageEditorModule(normalisedModule(call)) ? QObject::tr("Image Editor inspection")
                                                     : QObject::tr("Video timeline inspection");
}

bool isImageCapableTurn(AITurnConnection connection, const std::optional<QString>& hostedPurpose) {
  if (connection == AITurnConnection::personalKey) return true;
  // An absent purpose equals neither name, so a hosted turn without one counts as unable to carry
  // images.
  return hostedPurpose == QLatin1String("image_editing") || hostedPurpose == QLatin1String("video_editing");
}

QCoro::Task<AITurnFlowOutcome> handOffVisualInspection(std::shared_ptr<AIWorkspaceService> workspace,
                                                       AIWorkspaceToolCall call, AIToolOutcome result,
                                                       bool imageCapable) {
  AITurnFlowOutcome flow;
  flow.outcome = std::move(result);
  if (!isVisualInspectionRequest(call)) co_return flow;
  AIVisualAttachmentSplit split = extractVisualAttachment(flow.outcome.resultText);
  // Without a marker the rejoined lines go on, and nothing is attached.
  flow.outcome.resultText = split.text;
  if (!split.path) co_return flow;

  auto checking = workspace->imageAttachmentAsync(*split.path);
  const AIWorkspaceResult<AIChatAttachment> attachment = co_await checking;
  // A failed check only lengthens the result text; the outcome of the tool call itself stands, and
  // neither the transcript nor the model gets a picture.
  if (!attachment) {
    flow.outcome.resultText +=
        QObject::tr(" The visual inspection attachment could not be prepared: ") + message(attachment.error());
    co_return flow;
  }

  // The picture is copied twice because the two uses need different flags. The chat copy gets a
  // fresh id, so it is not confused with the copy for the model, which keeps the original one.
  AIChatAttachment shown = *attachment;
  shown.id = QUuid::createUuid();
  shown.modelInput = false;
  flow.transcript.append(transcriptNotice(inspectionSheetTitle(call), shown));

  // Tested after the notice is appended, so the user sees the sheet on either kind of connection.
  if (!imageCapable) {
    flow.outcome.resultText += QObject::tr(
        " The inspection sheet is visible in chat, but this managed text connection cannot send image input to the "
        "model.");
    co_return flow;
  }
  flow.activityLines.append(QObject::tr("Sending the approved inspection image to the vision model…"));
  AIChatAttachment sent = *attachment;
  sent.modelInput = true;
  flow.modelAttachments = QList<AIChatAttachment>{sent};
  co_return flow;
}

AIChatMessage dropExcessInspectionImages(const AIChatMessage& message, qsizetype& remaining) {
  if (!message.attachments || message.attachments->isEmpty()) return message;
  const QList<AIChatAttachment>& attachments = *message.attachments;
  QList<AIChatAttachment> kept;
  bool dropped = false;
  // Walking backwards spends the allowance on the last pictures first, and prepending restores
  // their order. With one left and inspection pictures A and B followed by another file C, the
  // result is B, C.
  for (qsizetype a = attachments.size() - 1; a >= 0; --a) {
    const AIChatAttachment& attachment = attachments[a];
    // Chat copies have modelInput false, so they neither use up the allowance nor get removed.
    const bool inspection =
        attachment.modelInput == true && attachment.relativePath.startsWith(QLatin1String("Inspections/"));
    if (inspection && remaining < 1) {
      dropped = true;
      continue;
    }
    if (inspection) --remaining;
    kept.prepend(attachment);
  }
  if (!dropped) return message;
  AIChatMessage trimmed = message;
  if (kept.isEmpty()) {
    trimmed.attachments.reset();
  } else {
    trimmed.attachments = std::move(kept);
  }
  return trimmed;
}

QList<AIChatMessage> limitInspectionImages(QList<AIChatMessage> messages) {
  // One count covers the whole history: of three messages with one inspection picture each, the
  // two newest keep theirs and the oldest loses its list.
  qsizetype remaining = retainedInspectionImages;
  for (qsizetype m = messages.size() - 1; m >= 0; --m) {
    // Reading through as_const keeps the non-const operator[] from detaching the shared list; only
    // a message that changes is written.
    const AIChatMessage& message = std::as_const(messages)[m];
    if (!message.attachments || message.attachments->isEmpty()) continue;
    const qsizetype before = message.attachments->size();
    AIChatMessage trimmed = dropExcessInspectionImages(message, remaining);
    // Attachments are only ever removed, so an equal size means nothing was dropped.
    if (!trimmed.attachments || trimmed.attachments->size() != before) messages[m] = std::move(trimmed);
  }
  return messages;
}

}  // namespace Orvanta
