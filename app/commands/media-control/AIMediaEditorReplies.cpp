#include "app/commands/media-control/AIMediaEditorReplies.h"

#include <cmath>

#include "app/assistant/prompts/AIAppData.h"
#include "app/media-editor/model/VideoEditorModel.h"

namespace Orvanta {

QString mediaSeconds(double value) {
  if (!(std::abs(value) >= 0.005)) value = 0;
  return QString::number(value, 'f', 2);
}

QString mediaIDText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

QString oneLineText(QString text) { return AIAppData::singleLineText(std::move(text)); }

QString editorStatusLine(const VideoEditorModel& editor) {
  const auto selected = [](const std::optional<QUuid>& id) {
    return id ? mediaIDText(*id) : QStringLiteral("none");
  };
  // The undo state is the model's one public read of its selection.
  const auto state = editor.makeUndoState();
  // One pass over the template, so a "%2" in the project name stays as typed.
  return QStringLiteral("Video Editor '%1': %2 media clip(s), %3 text clip(s), %4 track(s), %5 seconds; selected media "
                        "%6, selected text %7, export %8.")
      .arg(oneLineText(editor.projectName()), QString::number(editor.clips().size()),
           QString::number(editor.textClips().size()), QString::number(editor.tracks().size()),
           mediaSeconds(editor.timelineExtent()), selected(state.selectedClipID), selected(state.selectedTextClipID),
           editor.isExporting() ? QStringLiteral("in progress") : QStringLiteral("idle"));
}

}  // namespace Orvanta
