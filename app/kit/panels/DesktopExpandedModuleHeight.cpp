#include "app/kit/panels/DesktopExpandedModuleHeight.h"

#include <algorithm>

#include "app/model/AppModel.h"
#include "app/model/DesktopContentMetrics.h"

namespace Orvanta {

namespace {

constexpr double expandedMargin = 28;
constexpr int noteLineLimit = 15;

// The media editor's compact height: an empty editor without one. One not
// made yet is asked nothing: made now, it would be empty until its archive
// is read.
double videoEditorEstimatedHeight(const AppModel& model) {
  const auto* editor = model.madeVideoEditor();
  if (!editor || !editor->hasClips()) return 146;
  double height = editor->isAudioMode() ? 134 : 157;
  if (editor->showsMessage()) height += 17;
  if (editor->isExporting()) height += 29;
  return height;
}

double expandedBase(const AppModel& model, DesktopModule module) {
  switch (module) {
    case DesktopModule::rorirEvizar: return 425;
    case DesktopModule::videoEditor: return videoEditorEstimatedHeight(model);
    case DesktopModule::notepad: {
      const double fontScale = scale(model.appFontSize());
      return 23 * fontScale + std::min(desktopNoteTextHeight(model.desktopNote(), fontScale),
                                       desktopNoteLinesHeight(noteLineLimit, fontScale));
    }
    case DesktopModule::aiChat: return model.aiChatStackHeight();
    case DesktopModule::vocabularyStudy: return 272;
    case DesktopModule::documents: return 660;
    default: break;
  }
  // Every other kind is shown as tall as in its column.
  return desktopModuleEstimatedHeight(model, module).value_or(0);
}

}  // namespace

double desktopExpandedModuleEstimatedHeight(const AppModel& model, DesktopModule module) {
  return desktopLayoutScale(model.appFontSize()) * expandedBase(model, module) + expandedMargin;
}

}  // namespace Orvanta
