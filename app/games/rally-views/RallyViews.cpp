/*
 * Registers the widgets that show the rally game as a card, an expanded card and a full desktop,
 * and hands the session class a file dialog for thumbnails. installRallyViews() stores factories
 * and builds no view itself. The session is looked up when a factory runs, and a model without one
 * yields a plain empty widget.
 */
#include "app/games/rally-views/RallyViews.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

#include "app/games/rally-session/RallySession.h"
#include "app/games/rally-views/DesktopRadaRozevModule.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/dialogs/NameOnlyFileIcons.h"
#include "app/model/AppModel.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/kit/panels/DesktopFullDesktopRoot.h"

namespace Orvanta {

namespace {

// Null when the model holds no game or one of another type; the factories below test for this
// before they dereference.
RallySession* session(AppModel& model) { return dynamic_cast<RallySession*>(model.radaRozev()); }

// Non-native, so it looks and types the same on every desktop; the session
// reads the file on a worker and refuses what is no thumbnail.
void chooseThumbnailFile(std::function<void(const QString&)> completion) {
  auto* dialog = new QFileDialog(QApplication::activeWindow(), QFileDialog::tr("Upload Thumbnail"));
  dialog->setObjectName(QStringLiteral("rallyThumbnailPanel"));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setIconProvider(&NameOnlyFileIcons::shared());
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  // The panel's message, in a row of its own below the dialog's controls.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
    auto* message = new QLabel(QStringLiteral("Choose an image exactly 32 × 32 pixels (up to 16 KB). "
                                              "It will be shared with invited racers."),
                               dialog);
    message->setObjectName(QStringLiteral("rallyThumbnailMessage"));
    // rowCount() is one past the last row index, so a grid with rows 0 to 3 gets the message in
    // row 4, across all columns.
    grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
  }
  dialog->setNameFilter(QFileDialog::tr("PNG or JPEG images (*.png *.jpg *.jpeg *.PNG *.JPG *.JPEG)"));
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Cancelling emits no fileSelected, so completion is then not called at all.
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [completion = std::move(completion)](const QString& file) {
    if (!file.isEmpty()) completion(file);
  });
  // Returns at once; the choice arrives later through the signal, and WA_DeleteOnClose frees the
  // dialog.
  dialog->open();
}

}  // namespace

void installRallyViews() {
  RallySession::setThumbnailChooser(chooseThumbnailFile);
  // expanded is fixed at registration, while model and parent arrive when a view is made.
  const auto card = [](bool expanded) {
    return [expanded](AppModel& model, QWidget* parent) -> QWidget* {
      auto* rally = session(model);
      if (!rally) return new QWidget(parent);
      return new DesktopRadaRozevModule(model, *rally, expanded, parent);
    };
  };
  registerModuleView(DesktopModule::radaRozev, card(false));
  registerExpandedModuleView(DesktopModule::radaRozev, card(true));
  registerFullDesktopModuleView(DesktopModule::radaRozev, [](AppModel& model, QWidget* parent) -> QWidget* {
    auto* rally = session(model);
    if (!rally) return new QWidget(parent);
    return new FullDesktopRallyView(model, *rally, parent);
  });
}

}  // namespace Orvanta
