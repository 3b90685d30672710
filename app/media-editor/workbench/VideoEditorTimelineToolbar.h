#pragma once
// The row between the preview and the timeline: frame steps, play, the
// timeline actions menu, redo, snapping, undo, the select and split tools,
// split at the playhead, duplicate, add text, interlink and delete, then the
// playhead's timecode at the trailing end. Each control reads the editor for
// its state and calls one operation. The keys are actions on the workbench
// that yield to any focused text input, so typing never edits the timeline;
// in Rado Redozuz undo, redo and split at the playhead keep the menu bar's.
//
// Owner: the workbench. Thread: main thread. It keeps no state of its own.
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QMenu;

namespace Orvanta {

class AppModel;
class HoverButton;
class VideoEditorModel;
class VideoEditorOutputMeters;

class VideoEditorTimelineToolbar : public QWidget {
  Q_OBJECT

 public:
  // `keyOwner` holds the shortcut actions; `menu` fills the actions menu as it opens and while it is open.
  VideoEditorTimelineToolbar(AppModel& model, VideoEditorModel& editor, bool isFullDesktop, QWidget* keyOwner,
                             std::function<void(QMenu&)> menu, QWidget* parent = nullptr);

  HoverButton* button(const QString& objectName) const;
  QAction* shortcutAction(const QString& objectName) const;
  QLabel* readout() const { return readout_; }
  VideoEditorOutputMeters* meters() const { return meters_; }
  // Whether a focused text input takes the keys now.
  static bool textInputHasFocus();
  // While the actions menu is open, its entries are made anew from the state
  // they read; the editor's changes come here by themselves, others are told.
  void followOpenMenu();

 private:
  // `button`: one of another kind to place; none makes a plain one.
  HoverButton* addButton(const QString& objectName, const QString& symbol, const QString& help,
                         std::function<void()> action, HoverButton* button = nullptr);
  void addShortcut(const QString& objectName, const QKeySequence& key, HoverButton* button);
  void refresh();
  void applyAppearance();
  void refillMenu();

  AppModel& model_;
  VideoEditorModel& editor_;
  QWidget* keyOwner_;
  std::function<void(QMenu&)> fillMenu_;
  QLabel* readout_ = nullptr;
  VideoEditorOutputMeters* meters_ = nullptr;
  QMenu* menu_ = nullptr;
  bool menuFillPending_ = false;
};

}  // namespace Orvanta
