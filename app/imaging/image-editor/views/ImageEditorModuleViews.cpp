/*
 * Connects the image editor's widgets and file dialogs to the program by handing over functions:
 * two view factories and two file choosers. The factories run when a view is wanted and pass the
 * model's editor on to the new widget. Both choosers fill in a request and start the same
 * coroutine, which gives control back while the dialog is open and calls the completion with the
 * file afterwards. If no file is chosen, the completion is not called.
 */
#include "app/imaging/image-editor/views/ImageEditorModuleViews.h"

#include <QApplication>
#include <QFileDialog>

#include "app/imaging/image-editor/ImageEditorModel.h"
#include "app/imaging/image-editor/views/DesktopImageEditorModule.h"
#include "app/imaging/image-editor/views/ImageEditorViewCommon.h"
#include "app/kit/dialogs/FileDialogs.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/AppModel.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"

namespace Orvanta {

namespace {

// Null when the model has no editor or one of another type; the views are given the pointer as it
// is.
ImageEditorModel* imageEditorOf(AppModel& model) { return dynamic_cast<ImageEditorModel*>(model.imageEditor()); }

// Non-native, so it looks and types the same on every desktop; the worker
// refuses what it cannot read, so the filter only narrows the list.
QCoro::Task<> openChosenFile(FileDialogRequest request, std::function<void(const QUrl&)> completion) {
  // Request and completion are taken by value, so they live in the coroutine's frame and outlast
  // the caller, which does not wait for the task.
  auto choosing = openFileDialog(QApplication::activeWindow(), std::move(request));
  const QStringList chosen = co_await choosing;
  if (!chosen.isEmpty()) completion(QUrl::fromLocalFile(chosen.front()));
}

void chooseImageFile(std::function<void(const QUrl&)> completion) {
  openChosenFile({.title = QFileDialog::tr("Open Image"),
                  .nameFilter = QFileDialog::tr("Images (*.png *.jpg *.jpeg *.heic *.heif *.tif *.tiff *.webp *.gif "
                                                "*.bmp *.PNG *.JPG *.JPEG *.HEIC *.HEIF *.TIF *.TIFF *.WEBP *.GIF "
                                                "*.BMP);;All files (*)"),
                  .objectName = QStringLiteral("imageEditorOpenPanel"),
                  .modality = Qt::WindowModal},
                 std::move(completion));
}

// Qt's dialog asks before it replaces a file; only then does the export
// replace it.
void chooseExportFile(const QString& proposedName, bool jpeg, std::function<void(const QUrl&)> completion) {
  // The format picks the filter and the suffix together: "photo" typed without a suffix becomes
  // "photo.jpg" or "photo.png".
  openChosenFile({.title = QFileDialog::tr("Export Image"),
                  .acceptMode = QFileDialog::AcceptSave,
                  .fileMode = QFileDialog::AnyFile,
                  .nameFilter = jpeg ? QFileDialog::tr("JPEG image (*.jpg *.jpeg)") : QFileDialog::tr("PNG image (*.png)"),
                  .proposedName = proposedName,
                  .defaultSuffix = jpeg ? QStringLiteral("jpg") : QStringLiteral("png"),
                  .objectName = QStringLiteral("imageEditorSavePanel"),
                  .modality = Qt::WindowModal},
                 std::move(completion));
}

}  // namespace

void installImageEditorViews() {
  registerModuleView(DesktopModule::imageEditor, [](AppModel& model, QWidget* parent) -> QWidget* {
    // Asked when the view is made, and passed on as a plain value: a later change of the full
    // desktop module does not reach this view through it.
    const bool inFullDesktop = model.fullDesktopModule() == DesktopModule::imageEditor;
    return new DesktopImageEditorModule(model, imageEditorOf(model), inFullDesktop, parent);
  });
  registerExpandedModuleView(DesktopModule::imageEditor, [](AppModel& model, QWidget* parent) -> QWidget* {
    return new DesktopImageEditorModule(model, imageEditorOf(model), true, parent);
  });
  ImageEditorModel::setOpenPanelChooser(chooseImageFile);
  ImageEditorModel::setSavePanelChooser(chooseExportFile);
}

}  // namespace Orvanta
