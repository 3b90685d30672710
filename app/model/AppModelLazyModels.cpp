// The module models made on their first use.
#include "app/model/AppModel.h"
#include "app/model/CreateOnce.h"
#include "app/interfaces/created-modules/ModuleCreatorDesktopControlling.h"
#include "app/interfaces/media-editor/VideoEditorControlling.h"

namespace Orvanta {

// Each accessor passes a slot and a maker function to createOnce and hands the caller a raw
// pointer. The slots sit in services_ or in AppModel itself, and some makers also receive the
// defaults, the video projects folder or the model. The module creator is reached through two
// pointers, one for the creator and one for its library. videoEditorIsBusy differs from the rest:
// it asks about an editor that already exists and makes none.
ModelViewerControlling* AppModel::modelViewer() {
  return createOnce(services_.modelViewer, services_.makeModelViewer);
}

DocumentsControlling* AppModel::documents() {
  return createOnce<DocumentsControlling, UserDefaults&>(services_.documents, services_.makeDocuments, defaults_);
}

VideoEditorControlling* AppModel::videoEditor() const {
  // Making the editor fills the slot, so const is cast away here. This is valid as long as the
  // AppModel object itself was not declared const.
  auto& services = const_cast<AppModel*>(this)->services_;
  return createOnce<VideoEditorControlling, std::optional<std::filesystem::path>>(
      services.videoEditor, services.makeVideoEditor, services.videoProjectsFolder());
}

ModuleCreatorControlling* AppModel::moduleCreatorControl() const {
  auto& self = *const_cast<AppModel*>(this);
  auto& work = self.services_.workServices;
  // A library handed in on its own stands for the creator: nothing more is made.
  if (moduleCreatorLibrary_ && !work.moduleCreator) return nullptr;
  auto* creator = createOnce(work.moduleCreator, work.makeModuleCreator);
  // The library pointer is a second view of the same creator object. If the creator is of another
  // type, the cast gives null and moduleCreator() returns null too.
  if (creator && !moduleCreatorLibrary_) self.moduleCreatorLibrary_ = dynamic_cast<ModuleCreatorDesktopControlling*>(creator);
  return creator;
}

ModuleCreatorDesktopControlling* AppModel::moduleCreator() const {
  if (!moduleCreatorLibrary_) static_cast<void>(moduleCreatorControl());
  return moduleCreatorLibrary_;
}

bool AppModel::videoEditorIsBusy() const {
  const auto* editor = madeVideoEditor();
  return editor != nullptr && (editor->isImporting() || editor->isExporting());
}

DivaderaSessionControlling* AppModel::divaderaArena() {
  // Raised before the maker runs, and left alone when there is no maker or the model already
  // exists.
  if (!divaderaArena_ && services_.makeDivaderaArena) divaderaArenaHasLoaded_ = true;
  return createOnce(divaderaArena_, services_.makeDivaderaArena);
}

RallySessionControlling* AppModel::radaRozev() {
  if (!radaRozev_ && services_.makeRadaRozev) radaRozevHasLoaded_ = true;
  return createOnce<RallySessionControlling, UserDefaults&, RallySessionOptions>(
      radaRozev_, services_.makeRadaRozev, defaults_, RallySessionOptions{});
}

DJControllerMIDIControlling* AppModel::djControllerMIDI() {
  return createOnce<DJControllerMIDIControlling, AppModel&>(djControllerMIDI_, services_.makeDJControllerMIDI, *this);
}

}  // namespace Orvanta
