#pragma once
// A widget that shows a player's pictures: the newest frame handed to it
// (a one-slot mailbox, so a slow screen drops frames instead of queueing
// them), drawn as one texture with OpenGL, or with QPainter where OpenGL is
// not to be had (and until the process knows whether it is), filling or
// fitting the widget by the frame's aspect. It repaints only when a new frame
// arrives or its size changes.
//
// Owner: its parent widget. Thread: present() from any thread; the rest on
// the main thread.
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

namespace Orvanta {

class MediaVideoSurface : public QWidget {
  Q_OBJECT

 public:
  enum class Gravity { aspectFit, aspectFill };

  explicit MediaVideoSurface(QWidget* parent = nullptr);
  ~MediaVideoSurface() override;

  void setGravity(Gravity gravity);
  Gravity gravity() const;

  // Any thread; the newest frame wins.
  void present(QImage frame);
  // present() for a thread that may outlive the surface: calling it after
  // the surface is gone does nothing.
  std::function<void(QImage)> presenter() const;
  // The frame last drawn (or waiting to be), for grabs and tests.
  QImage currentFrame() const;
  // How many times the picture was painted: a paused player's surface
  // stays at the same count.
  std::uint64_t paintCount() const;
  bool usesOpenGL() const;
  // Where a frame of `frame` size is drawn in `area` (centred; it may
  // overflow the area when filling).
  static QRect pictureRect(QSize frame, QSize area, Gravity gravity);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct State;
  class GLView;
  void repaintPicture();
  void makeGLView();

  std::shared_ptr<State> state_;
  GLView* glView_ = nullptr;
};

}  // namespace Orvanta
