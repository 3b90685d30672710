#pragma once
// The pictures one widget shows from a frame thread of its own, for a view
// drawn on change only: the thread is made once part of the widget is on
// screen and the OpenGL driver is loaded (whenOpenGLIsLoaded; none on the
// offscreen platform, where the widget stays as it paints without a
// picture), one frame is asked for at a time, none while the widget is
// hidden or scrolled out of its window's view, and a change made meanwhile
// is asked for when the frame is back or the widget is seen again.
//
// Owner: the widget it draws for, which holds it as a member declared after
// what its steps use. Thread: GUI thread only.
#include <QImage>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "app/platform/scene/SceneFrameThread.h"

class QWidget;

namespace Orvanta {

class SceneFramePictures : public QObject {
  Q_OBJECT

 public:
  // `step` gives the step that draws what the widget holds now, or none
  // while there is nothing to draw; it is asked on the GUI thread.
  SceneFramePictures(QWidget& view, std::function<SceneFrameThread::Step()> step);
  ~SceneFramePictures() override;

  // From the widget's showEvent and paintEvent: a paint is how a widget
  // scrolled back into view learns it is seen.
  void shown();
  // What the picture shows, or its size, changed.
  void changed();

  // The last picture (null before the first), in device pixels.
  const QImage& picture() const { return picture_; }
  std::uint64_t frameCount() const { return framesDrawn_; }
  // The picture is behind the widget: a frame asked for has not come back,
  // or one is still to be asked for.
  bool framePending() const { return pending_ || (frames_ && stale_); }
  // A frame asked for has not come back.
  bool drawing() const { return pending_; }
  // Why no picture can be drawn; empty while none failed.
  QString renderError() const { return renderError_; }

 private:
  void request();
  bool seen() const;

  QWidget& view_;
  std::function<SceneFrameThread::Step()> step_;
  std::unique_ptr<SceneFrameThread> frames_;
  bool openGLAsked_ = false;
  bool stale_ = true;
  bool pending_ = false;
  QImage picture_;
  QString renderError_;
  std::uint64_t framesDrawn_ = 0;
};

}  // namespace Orvanta
