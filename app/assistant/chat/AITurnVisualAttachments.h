#pragma once
// The hand-off of an inspection picture within a turn: an inspect command of
// the image or media editor names its JPEG in a marker line of its result;
// the line never reaches the model, the picture is shown in the transcript
// as an inspection sheet and, on a connection that carries images, goes to
// the model with the tool result. At most two such pictures stay in a turn's
// working history.
//
// Thread: main thread; the attachment check runs on the workspace service.
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/assistant/providers/AIChatRecords.h"
#include "app/assistant/chat/AITurnFlowOutcome.h"
#include "app/assistant/workspace/AIWorkspaceService.h"
#include "app/assistant/providers/AIWorkspaceToolCall.h"

namespace Orvanta {

inline constexpr const char* visualAttachmentMarker = "TESSARINE_VISUAL_ATTACHMENT:";
inline constexpr qsizetype retainedInspectionImages = 2;

// control_app to the image editor ("inspect") or the media editor
// ("inspect_clip", "inspect_timeline", "preview_and_inspect"); the module is
// compared lower-cased without "_".
bool isVisualInspectionRequest(const AIWorkspaceToolCall& call);

struct AIVisualAttachmentSplit {
  QString text;                 // every marker line removed, rejoined with "\n"
  std::optional<QString> path;  // the first marker line's rest, untrimmed
  friend bool operator==(const AIVisualAttachmentSplit&, const AIVisualAttachmentSplit&) = default;
};
AIVisualAttachmentSplit extractVisualAttachment(const QString& resultText);

// "Image Editor inspection" or "Video timeline inspection".
QString inspectionSheetTitle(const AIWorkspaceToolCall& call);

// The user's own key, or the hosted connection for image or video editing.
bool isImageCapableTurn(AITurnConnection connection, const std::optional<QString>& hostedPurpose);

// The flow after a tool call's result is known. Not an inspection call: the
// result unchanged. Otherwise the marker lines go; with a picture the sheet
// is shown and, when `imageCapable`, the picture goes to the model.
QCoro::Task<AITurnFlowOutcome> handOffVisualInspection(std::shared_ptr<AIWorkspaceService> workspace,
                                                       AIWorkspaceToolCall call, AIToolOutcome result,
                                                       bool imageCapable);

// Newest first, a message's last attachment first: the first two model-input
// pictures under "Inspections/" stay, later ones are removed (a message left
// with none has no attachment list). Other attachments are untouched.
QList<AIChatMessage> limitInspectionImages(QList<AIChatMessage> messages);

// One message's share of that walk: its inspection pictures, last first, stay
// while `remaining` lasts (each lowers it); the message is copied only when one
// goes.
AIChatMessage dropExcessInspectionImages(const AIChatMessage& message, qsizetype& remaining);

}  // namespace Orvanta
