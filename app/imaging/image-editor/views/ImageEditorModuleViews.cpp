#include "app/imaging/image-editor/views/ImageEditorModuleViews.h"

#include <QApplication>
#include <QFileDialog>

#include "app/imaging/image-editor/ImageEditorModel.h"
#include "app/imaging/image-editor/views/DesktopImageEditorModule.h"
#include "app/imaging/image-editor/views/ImageEditorViewCommon.h"
#include "app/shell/desktop/ModuleViewFactory.h"
#include "app/shell/model/AppModel.h"
#include "app/shell/panels/DesktopExpandedModuleRoot.h"

namespace Orvanta {

namespace {

ImageEditorModel* imageEditorOf(AppModel& model) { return dynamic_cast<ImageEditorModel*>(model.imageEditor()); }

// Non-native, so it looks and types the same on every desktop; the worker
// refuses what it cannot read, so the filter only narrows the list.
void chooseImageFile(std::function<void(const QUrl&)> completion) {
  auto* dialog = new QFileDialog(QApplication::activeWindow(), QFileDialog::tr("Open Image"));
  dialog->setObjectName(QStringLiteral("imageEditorOpenPanel"));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setNameFilters({QFileDialog::tr("Images (*.png *.jpg *.jpeg *.heic *.heif *.tif *.tiff *.webp *.gif *.bmp "
                                          "*.PNG *.JPG *.JPEG *.HEIC *.HEIF *.TIF *.TIFF *.WEBP *.GIF *.BMP)"),
                          QFileDialog::tr("All files (*)")});
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [completion = std::move(completion)](const QString& file) {
    if (!file.isEmpty()) completion(QUrl::fromLocalFile(file));
  });
  dialog->open();
}

// Qt's dialog asks before it replaces a file; only then does the export
// replace it.
void chooseExportFile(const QString& proposedName, bool jpeg, std::function<void(const QUrl&)> completion) {
  auto* dialog = new QFileDialog(QApplication::activeWindow(), QFileDialog::tr("Export Image"));
  dialog->setObjectName(QStringLiteral("imageEditorSavePanel"));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilter(jpeg ? QFileDialog::tr("JPEG image (*.jpg *.jpeg)") : QFileDialog::tr("PNG image (*.png)"));
  dialog->setDefaultSuffix(jpeg ? QStringLiteral("jpg") : QStringLiteral("png"));
  dialog->selectFile(proposedName);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [completion = std::move(completion)](const QString& file) {
    if (!file.isEmpty()) completion(QUrl::fromLocalFile(file));
  });
  dialog->open();
}

}  // namespace

void installImageEditorViews() {
  registerImageEditorSymbols();
  registerModuleView(DesktopModule::imageEditor, [](AppModel& model, QWidget* parent) -> QWidget* {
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
