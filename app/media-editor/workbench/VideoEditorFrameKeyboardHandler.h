#pragma once
// The left and right arrow keys step the editor's playhead one frame back
// or forward while the view's window is the active one, whichever control
// of it has the focus, except a text field (its arrows move the text
// cursor), with any of Shift, Ctrl, Alt or Meta held, in audio mode, while
// the timeline is rebuilt or without clips. It watches the application's
// key presses through an event filter, which goes with the handler.
//
// Owner: the view it serves (its QObject parent). Thread: main thread.
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace Orvanta {

class VideoEditorModel;

class VideoEditorFrameKeyboardHandler : public QObject {
  Q_OBJECT

 public:
  VideoEditorFrameKeyboardHandler(VideoEditorModel& editor, QWidget* view);
  ~VideoEditorFrameKeyboardHandler() override;

  // Whether a focused widget keeps the arrow keys: a text field, or the
  // compression knob, whose arrows step its detents.
  static bool keepsArrowsForText(const QWidget* focused);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<VideoEditorModel> editor_;
  QPointer<QWidget> view_;
};

}  // namespace Orvanta
