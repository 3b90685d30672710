#include "app/kit/panels/DesktopExpandedModuleHeight.h"

#include <algorithm>

#include "app/model/AppModel.h"
#include "app/model/DesktopContentMetrics.h"

namespace Orvanta {

namespace {

constexpr int noteLineLimit = 15;

double expandedBase(const AppModel& model, DesktopModule module) {
  switch (module) {
    case DesktopModule::rorirEvizar: return 425;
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
  // Every other kind is shown as tall as in its column (the media editor
  // too: its compact height, an empty one's while none is made yet).
  return desktopModuleEstimatedHeight(model, module).value_or(0);
}

}  // namespace

double desktopExpandedModuleEstimatedHeight(const AppModel& model, DesktopModule module) {
  return desktopLayoutScale(model.appFontSize()) * expandedBase(model, module) + expandedContentMargin;
}

}  // namespace Orvanta
