// The module models made on their first use.
#include "app/model/AppModel.h"
#include "app/model/CreateOnce.h"
#include "app/interfaces/media-editor/VideoEditorControlling.h"

namespace Orvanta {

ModelViewerControlling* AppModel::modelViewer() {
  return createOnce(services_.modelViewer, services_.makeModelViewer);
}

DocumentsControlling* AppModel::documents() {
  return createOnce<DocumentsControlling, UserDefaults&>(services_.documents, services_.makeDocuments, defaults_);
}

VideoEditorControlling* AppModel::videoEditor() const {
  auto& services = const_cast<AppModel*>(this)->services_;
  return createOnce<VideoEditorControlling, std::optional<std::filesystem::path>>(
      services.videoEditor, services.makeVideoEditor, services.videoProjectsFolder());
}

bool AppModel::videoEditorIsBusy() const {
  const auto* editor = madeVideoEditor();
  return editor != nullptr && (editor->isImporting() || editor->isExporting());
}

DivaderaSessionControlling* AppModel::divaderaArena() {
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
