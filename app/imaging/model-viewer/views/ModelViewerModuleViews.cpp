/*
 * Registers the factories the shell calls to build the 3D viewer's card and expanded panel, and
 * gives the viewer model a function for choosing a file. That function runs a dialog as a
 * coroutine and passes the picked file back through the model's completion callback.
 */
#include "app/imaging/model-viewer/views/ModelViewerModuleViews.h"

#include <QApplication>
#include <QFileDialog>

#include "app/imaging/model-viewer/ModelViewerModel.h"
#include "app/imaging/model-viewer/views/DesktopModelViewerModule.h"
#include "app/kit/dialogs/FileDialogs.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/AppModel.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"

namespace Orvanta {

namespace {

// Null when the app model holds no viewer or one of another type.
ModelViewerModel* viewerOf(AppModel& model) { return dynamic_cast<ModelViewerModel*>(model.modelViewer()); }

// Non-native, so it looks and types the same on every desktop; the viewer
// refuses what it cannot read, so the filter only narrows the list.
QCoro::Task<> openModelFile(ModelViewerModel::OpenPanelCompletion completion) {
  auto choosing = openFileDialog(QApplication::activeWindow(),
                                 {.title = QFileDialog::tr("Open 3D Model"),
                                  .nameFilter = QFileDialog::tr("3D models (*.obj *.OBJ *.stl *.STL *.ply *.PLY);;"
                                                                "All files (*)"),
                                  .objectName = QStringLiteral("modelViewerOpenPanel"),
                                  .modality = Qt::WindowModal});
  // The coroutine is suspended here while the dialog is open, keeping the completion in its own
  // frame. A cancelled dialog gives an empty list, and the completion is then not called.
  const QStringList chosen = co_await choosing;
  if (!chosen.isEmpty()) completion(QUrl::fromLocalFile(chosen.front()));
}

// The returned task is dropped: a QCoro task starts at once and runs on without its handle, so
// this returns while the dialog is still open.
void chooseModelFile(ModelViewerModel::OpenPanelCompletion completion) { openModelFile(std::move(completion)); }

}  // namespace

void installModelViewerViews() {
  registerModuleView(DesktopModule::modelViewer, [](AppModel& model, QWidget* parent) -> QWidget* {
    const bool inFullDesktop = model.fullDesktopModule() == DesktopModule::modelViewer;
    return new DesktopModelViewerModule(model, viewerOf(model), inFullDesktop, parent);
  });
  registerExpandedModuleView(DesktopModule::modelViewer, [](AppModel& model, QWidget* parent) -> QWidget* {
    return new DesktopModelViewerModule(model, viewerOf(model), true, parent);
  });
  ModelViewerModel::setOpenPanelChooser(chooseModelFile);
}

}  // namespace Orvanta
