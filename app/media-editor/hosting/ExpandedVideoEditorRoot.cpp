/*
 * Hosts the editor's workbench in two containers, one for the expanded panel and one for Rado
 * Redozuz, and sends files dropped on either to the editor's import. The panel's container starts
 * empty: its refresh(), run on model signals and by the panel controller, builds the workbench at
 * the first showing and later only switches its visibility. The other container is handed an
 * editor and builds its workbench in the constructor.
 */
#include "app/media-editor/hosting/ExpandedVideoEditorRoot.h"

#include <QVBoxLayout>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/kit/windows/AppScenes.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// Files dropped on the editor's windows go to its import; the editor picks
// the track and the place.
void takeFileDrops(VideoEditorFileDropHostingView& view, AppModel& model) {
  view.acceptsFileDrop = [] { return true; };
  view.offersEveryURLList = true;
  // The view keeps the handler, so the model is held weakly: once it is gone, or has no editor,
  // the drop returns false and nothing is imported.
  QPointer<AppModel> weakModel(&model);
  view.onFileDrop = [weakModel](const QList<QUrl>& files) {
    auto* editor = weakModel ? videoEditorModel(*weakModel) : nullptr;
    if (!editor) return false;
    editor->importMedia(files);
    return true;
  };
}

}  // namespace

// Null also when the model's editor is of another type, so callers check the result.
VideoEditorModel* videoEditorModel(const AppModel& model) { return dynamic_cast<VideoEditorModel*>(model.videoEditor()); }
VideoEditorModel* madeVideoEditorModel(const AppModel& model) {
  return dynamic_cast<VideoEditorModel*>(model.madeVideoEditor());
}

ExpandedVideoEditorRoot::ExpandedVideoEditorRoot(AppModel& model, VideoEditorWorkbench::Dialogs dialogs,
                                                 QWidget* parent)
    : VideoEditorFileDropHostingView(parent), model_(model), dialogs_(std::move(dialogs)) {
  setObjectName(QStringLiteral("expandedVideoEditorRoot"));
  setMinimumSize(720, 520);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  takeFileDrops(*this, model_);
  connect(&model_, &AppModel::videoEditorIsExpandedChanged, this, &ExpandedVideoEditorRoot::refresh);
  connect(&model_, &AppModel::fullDesktopModuleChanged, this, &ExpandedVideoEditorRoot::refresh);
  connect(&model_, &AppModel::appFontSizeChanged, this, [this] { applyingAppFontSize(*this, model_.appFontSize()); });
  applyingAppFontSize(*this, model_.appFontSize());
  refresh();
}

void ExpandedVideoEditorRoot::refresh() {
  const bool shows = model_.videoEditorIsExpanded() && !model_.fullDesktopModule();
  // The editor is made when its panel first shows, not with the hidden panel.
  auto* editor = shows && !workbench_ ? videoEditorModel(model_) : nullptr;
  // With no editor to be had workbench_ stays null, and the next refresh() that should show tries
  // again. Hiding keeps the workbench, so showing again reuses it.
  if (editor) {
    workbench_ = new VideoEditorWorkbench(model_, *editor, false, dialogs_, this);
    layout()->addWidget(workbench_);
  }
  if (workbench_) workbench_->setVisible(shows);
}

FullDesktopVideoEditorView::FullDesktopVideoEditorView(AppModel& model, VideoEditorModel& editor,
                                                       VideoEditorWorkbench::Dialogs dialogs, QWidget* parent)
    : VideoEditorFileDropHostingView(parent) {
  setObjectName(QStringLiteral("fullDesktopVideoEditor"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  takeFileDrops(*this, model);
  workbench_ = new VideoEditorWorkbench(model, editor, true, std::move(dialogs), this);
  layout->addWidget(workbench_);
}

}  // namespace Orvanta
