// The media editor's menus of the Rado Redozuz menu bar: File, Edit,
// Playback and Tools, their actions and their validation.
#include <QAction>
#include <QFileDialog>
#include <QMenu>

#include "app/model/AppModel.h"
#include "app/kit/text/EditableTextResponder.h"
#include "app/kit/dialogs/FileDialogs.h"
#include "app/kit/panels/FullDesktopMenuCoordinator.h"

namespace Orvanta {

namespace {

// Gives none unless the item's data is exactly a QString. An item added without a represented
// string has invalid data, so it can never pass for an export, a tool or an aspect.
std::optional<QString> representedString(const QAction* item) {
  const QVariant data = item->data();
  if (data.typeId() != QMetaType::QString) return std::nullopt;
  return data.toString();
}

// Stands in the same slot as the raw values of the export resolutions. It must differ from all of
// them: a resolution with this string would be exported as audio.
const QString audioExportItem = QStringLiteral("audio");

// The stock chooser behind runOpenMediaPanel. Several files may be picked; an empty list means
// none was, and addVideoMedia() then imports nothing.
QCoro::Task<QList<QUrl>> runOpenMediaDialog(bool audioOnly) {
  const QString audio = QObject::tr("Audio (*.wav *.aif *.aiff *.mp3 *.m4a *.aac *.flac *.ogg *.opus)");
  const QString movies = QObject::tr("Movies and audio (*.mp4 *.mov *.m4v *.mkv *.webm *.avi *.wav *.aif *.aiff "
                                     "*.mp3 *.m4a *.aac *.flac *.ogg *.opus)");
  auto choosing = openFileDialog(nullptr, {.title = QObject::tr("Add Media…"),
                                           .fileMode = QFileDialog::ExistingFiles,
                                           .nameFilter = audioOnly ? audio : movies});
  const QStringList chosen = co_await choosing;
  QList<QUrl> urls;
  for (const QString& file : chosen) urls.append(QUrl::fromLocalFile(file));
  co_return urls;
}

QCoro::Task<std::optional<QUrl>> runMovieSaveDialog() {
  auto choosing = openFileDialog(nullptr, {.title = QObject::tr("Export"),
                                           .acceptMode = QFileDialog::AcceptSave,
                                           .fileMode = QFileDialog::AnyFile,
                                           .nameFilter = QObject::tr("MPEG-4 movie (*.mp4)"),
                                           .proposedName = QStringLiteral("Orvanta-Edit.mp4"),
                                           .defaultSuffix = QStringLiteral("mp4")});
  const QStringList chosen = co_await choosing;
  // Checked before front(), which must not be called on an empty list. None tells exportVideo() to
  // stop without exporting.
  if (chosen.isEmpty()) co_return std::nullopt;
  co_return QUrl::fromLocalFile(chosen.front());
}

}  // namespace

// Called by buildMainMenu(), so it runs for each new bar built for the video editor, after the
// application menu and before View.
void FullDesktopMenuCoordinator::addVideoEditorMenus(QMenuBar& bar) {
  // Only empty choosers are filled in. One that was set beforehand stays, and a second build of
  // the menus changes nothing here.
  if (!runOpenMediaPanel) runOpenMediaPanel = runOpenMediaDialog;
  if (!runMovieSavePanel) runMovieSavePanel = runMovieSaveDialog;
  using Action = FullDesktopMenuAction;
  QMenu* file = addMenu(bar, tr("File"));
  addItem(*file, tr("New Project"), Action::newVideoProject, QKeySequence(Qt::CTRL | Qt::Key_N));
  addItem(*file, tr("Duplicate Project"), Action::duplicateVideoProject);
  file->addSeparator();
  addItem(*file, tr("Add Media…"), Action::addVideoMedia, QKeySequence(Qt::CTRL | Qt::Key_O));
  file->addSeparator();
  // The empty braces are an empty key sequence, for which addItem() sets no shortcut.
  addItem(*file, QStringLiteral("Export Audio…"), Action::exportVideo, {}, audioExportItem);
  // All these items share the action exportVideo; only the raw value tells them apart.
  // exportVideo() turns it back into a resolution with fromRawValue().
  for (auto resolution : declaredCases<VideoEditorExportResolution>()) {
    addItem(*file, tr("Export %1…").arg(label(resolution)), Action::exportVideo, {}, rawValueString(resolution));
  }

  QMenu* edit = addMenu(bar, tr("Edit"));
  addItem(*edit, tr("Undo"), Action::undoVideo, QKeySequence(Qt::CTRL | Qt::Key_Z));
  addItem(*edit, tr("Redo"), Action::redoVideo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  addItem(*edit, tr("Select All Clips"), Action::selectAllVideo, QKeySequence(Qt::CTRL | Qt::Key_A));
  addItem(*edit, tr("Ripple Delete"), Action::rippleDeleteVideo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backspace));
  edit->addSeparator();
  addItem(*edit, tr("Copy Selected Clip"), Action::copySelectedVideoClip, QKeySequence(Qt::CTRL | Qt::Key_C));
  addItem(*edit, tr("Paste Clip"), Action::pasteVideoClip, QKeySequence(Qt::CTRL | Qt::Key_V));
  addItem(*edit, tr("Split at Cursor"), Action::splitVideoAtCursor, QKeySequence(Qt::CTRL | Qt::Key_S));
  addItem(*edit, tr("Remove Selected Clip"), Action::removeSelectedVideoClip,
          QKeySequence(Qt::CTRL | Qt::Key_Backspace));

  QMenu* playback = addMenu(bar, tr("Playback"));
  addItem(*playback, tr("Play"), Action::toggleVideoPlayback);

  QMenu* tools = addMenu(bar, tr("Tools"));
  // Both tool items carry one action and differ in their raw value. The check mark is set by
  // validateVideoItem() from the editor's tool, not by an action group.
  addItem(*tools, tr("Select Tool"), Action::selectVideoTool, {}, rawValueString(VideoEditorTool::select))
      ->setCheckable(true);
  addItem(*tools, tr("Split Tool"), Action::selectVideoTool, {}, rawValueString(VideoEditorTool::split))
      ->setCheckable(true);
  tools->addSeparator();
  addItem(*tools, tr("Reset Preview Crop"), Action::resetVideoCrop, QKeySequence(Qt::CTRL | Qt::Key_0));
  // addMenu() of the coordinator puts a menu on the bar, so this submenu needs its own two hooks.
  // Without the first its check marks would go stale; the Tools menu validates just its direct
  // items, and the entry of the submenu itself has no action and stays enabled.
  QMenu* crop = tools->addMenu(tr("Crop Aspect"));
  connect(crop, &QMenu::aboutToShow, this, [this, crop] { validateMenu(crop); });
  connect(crop, &QMenu::aboutToHide, this, [crop] {
    for (QAction* action : crop->actions()) action->setEnabled(true);
  });
  for (auto aspect : declaredCases<VideoEditorCropAspect>()) {
    addItem(*crop, rawValueString(aspect), Action::selectVideoCropAspect, {}, rawValueString(aspect))
        ->setCheckable(true);
  }
}

// Returns whether the item is enabled and, on the side, sets its title or check mark.
// validateMenuItem() has tested model_ before and puts the answer on the item.
bool FullDesktopMenuCoordinator::validateVideoItem(QAction* item, FullDesktopMenuAction action, QWidget* responder) {
  using Action = FullDesktopMenuAction;
  auto* editor = model_->videoEditor();
  const bool editableText = isEditableTextView(responder);
  // Without an editor everything is disabled, and what an earlier editor left on the items is
  // wiped: "Pause" goes back to "Play" and the marks go out.
  if (!editor) {
    if (action == Action::toggleVideoPlayback) item->setText(tr("Play"));
    if (action == Action::selectVideoTool || action == Action::selectVideoCropAspect) item->setChecked(false);
    return false;
  }
  switch (action) {
    case Action::exportVideo: {
      const auto represented = representedString(item);
      // In audio mode just the audio item passes. An item with no string compares unequal too, so
      // it is refused as well.
      if (editor->isAudioMode() && represented != audioExportItem) return false;
      if (!editor->hasClips() || editor->isExporting()) return false;
      return !editor->isRebuilding();
    }
    case Action::toggleVideoPlayback:
      item->setText(editor->isPlaying() ? tr("Pause") : tr("Play"));
      return editor->hasClips() && !editor->isRebuilding();
    case Action::undoVideo:
      // With the focus in a text view the text decides alone: an empty answer counts as no, even
      // if the editor has a step to undo.
      if (isTextView(responder)) return textCanUndo(responder).value_or(false);
      return editor->canUndo();
    case Action::redoVideo:
      if (isTextView(responder)) return textCanRedo(responder).value_or(false);
      return editor->canRedo();
    case Action::rippleDeleteVideo: return !editableText && editor->hasMultiSelection();
    // Enabled in editable text even with no clip selected, since performVideoAction() then copies
    // the text.
    case Action::copySelectedVideoClip: return editableText || editor->hasMultiSelection();
    case Action::removeSelectedVideoClip: return editor->hasMultiSelection();
    case Action::splitVideoAtCursor: return !editableText && editor->hasSplittableClips(editor->currentTime());
    case Action::selectVideoTool:
      // Compares raw values, so exactly the item of the current tool is marked. The item stays
      // enabled whether it is marked or not.
      item->setChecked(representedString(item) == rawValueString(editor->tool()));
      return true;
    case Action::selectVideoCropAspect:
      item->setChecked(representedString(item) == rawValueString(editor->cropAspect()));
      return !editor->isAudioMode();
    case Action::newVideoProject:
    case Action::duplicateVideoProject:
    case Action::addVideoMedia:
    case Action::selectAllVideo:
    case Action::pasteVideoClip:
    case Action::resetVideoCrop: return true;
    default: return false;
  }
}

// Reached from perform() after validation said yes. The focus tests here must match those in
// validateVideoItem(): if they differed, an item enabled for text could act on clips, or the other
// way round.
void FullDesktopMenuCoordinator::performVideoAction(QAction* item, FullDesktopMenuAction action, QWidget* responder) {
  using Action = FullDesktopMenuAction;
  auto* editor = model_->videoEditor();
  if (!editor) return;
  const bool editableText = isEditableTextView(responder);
  switch (action) {
    case Action::newVideoProject: return editor->newProject();
    case Action::duplicateVideoProject: return editor->duplicateProject();
    // The task is not awaited. It runs on by itself once the dialog answers, and the mode is the
    // one at the time of the press.
    case Action::addVideoMedia: addVideoMedia(editor->isAudioMode()); return;
    case Action::exportVideo:
      if (const auto represented = representedString(item)) exportVideo(*represented);
      return;
    case Action::toggleVideoPlayback: return editor->isPlaying() ? editor->pause() : editor->play();
    case Action::undoVideo:
      if (isTextView(responder)) return textUndo(responder);
      return editor->undo();
    case Action::redoVideo:
      if (isTextView(responder)) return textRedo(responder);
      return editor->redo();
    case Action::selectAllVideo:
      if (editableText) return textSelectAll(responder);
      return editor->selectAllClips();
    case Action::copySelectedVideoClip:
      if (editableText) return textCopy(responder);
      return editor->copySelectedClip();
    case Action::pasteVideoClip:
      if (editableText) return textPastePlain(responder);
      return editor->paste();
    case Action::rippleDeleteVideo:
      if (!editableText) editor->rippleDelete();
      return;
    case Action::splitVideoAtCursor:
      // The time is read again here, so the cut falls where playback stands now and not where it
      // stood when the menu opened.
      if (!editableText) editor->splitClips(editor->currentTime());
      return;
    case Action::removeSelectedVideoClip: return editor->removeSelectedClips();
    case Action::selectVideoTool: {
      const auto represented = representedString(item);
      // A missing or unknown string gives none, and the tool then stays as it is.
      const auto tool = represented ? fromRawValue<VideoEditorTool>(*represented) : std::nullopt;
      if (tool && *tool != editor->tool()) editor->setTool(*tool);
      // Qt flips a checkable item before it reports the press. Choosing the tool already in use
      // would clear its mark; validating again sets it from the editor. The mark on the other tool
      // item is renewed when the menu next opens.
      validateMenuItem(item);
      return;
    }
    case Action::resetVideoCrop: return editor->resetPreviewCrop();
    case Action::selectVideoCropAspect: {
      const auto represented = representedString(item);
      const auto aspect = represented ? fromRawValue<VideoEditorCropAspect>(*represented) : std::nullopt;
      if (aspect) editor->setCropAspect(*aspect);
      validateMenuItem(item);
      return;
    }
    default: return;
  }
}

QCoro::Task<> FullDesktopMenuCoordinator::addVideoMedia(bool audioOnly) {
  if (!runOpenMediaPanel) co_return;
  // The coordinator can be destroyed while the dialog is open. After the wait `self` is tested
  // first, because reading model_ of a destroyed object is not allowed.
  const QPointer<FullDesktopMenuCoordinator> self(this);
  auto choosing = runOpenMediaPanel(audioOnly);
  const QList<QUrl> urls = co_await choosing;
  // The dialog may outlive the editor's state: ask the model again.
  if (self && !urls.isEmpty() && model_ && model_->videoEditor()) model_->videoEditor()->importMedia(urls);
}

// Takes the string by value: the caller's copy is gone by the time the dialog answers, while a
// parameter taken by value lives in the coroutine's frame.
QCoro::Task<> FullDesktopMenuCoordinator::exportVideo(QString represented) {
  auto* editor = model_->videoEditor();
  if (!editor) co_return;
  // None does not stop the export. It matters only on the movie path, where the last line falls
  // back to fullHD.
  const auto resolution = fromRawValue<VideoEditorExportResolution>(represented);
  // A resolution item also ends up here when the project is in audio mode or holds no video clips.
  // The choice is made before the dialog and not repeated after it.
  if (represented == audioExportItem || editor->isAudioMode() || !editor->hasVideoClips()) {
    editor->runAudioExportPanel();
    co_return;
  }
  if (!runMovieSavePanel) co_return;
  const QPointer<FullDesktopMenuCoordinator> self(this);
  auto choosing = runMovieSavePanel();
  const auto destination = co_await choosing;
  // The tests run from left to right: this object, a chosen file, the model, then its editor. The
  // `editor` pointer from before the wait is not used again, as it may be stale by now.
  if (!self || !destination || !model_ || !model_->videoEditor()) co_return;
  model_->videoEditor()->exportMovie(*destination, resolution.value_or(VideoEditorExportResolution::fullHD));
}

}  // namespace Orvanta
