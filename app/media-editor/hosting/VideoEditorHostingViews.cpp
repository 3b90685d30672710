/*
 * Registers two factories for the editor's module, one for its desktop card and one for its Rado
 * Redozuz view. Each looks up the editor only when called, so registering makes none, and each
 * returns a plainer widget when there is no editor.
 */
#include "app/media-editor/hosting/VideoEditorHostingViews.h"

#include "app/media-editor/hosting/DesktopVideoEditorModule.h"
#include "app/media-editor/hosting/ExpandedVideoEditorRoot.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/AppModel.h"
#include "app/kit/panels/DesktopFullDesktopRoot.h"

namespace Orvanta {

void installVideoEditorViews() {
  registerModuleView(DesktopModule::videoEditor, [](AppModel& model, QWidget* parent) -> QWidget* {
    auto* editor = videoEditorModel(model);
    if (!editor) {
      auto* frame = new QWidget(parent);
      // The same 146 that the card estimates for itself without clips, so the blank frame takes an
      // empty card's room.
      frame->setFixedHeight(146);
      return frame;
    }
    return new DesktopVideoEditorModule(model, *editor, VideoEditorWorkbench::Dialogs::standard().chooseMedia, parent);
  });
  registerFullDesktopModuleView(DesktopModule::videoEditor, [](AppModel& model, QWidget* parent) -> QWidget* {
    auto* editor = videoEditorModel(model);
    if (!editor) return new GenericFullDesktopModuleView(model, DesktopModule::videoEditor, parent);
    return new FullDesktopVideoEditorView(model, *editor, VideoEditorWorkbench::Dialogs::standard(), parent);
  });
}

}  // namespace Orvanta
