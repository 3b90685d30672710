/*
 * A frame goes from present() or a presenter() closure through State::post() into the mailbox,
 * then by one queued call to takeWaitingFrame() on the main thread, which makes it the shown frame
 * and asks for a repaint. The repaint lands in GLView::paintGL() once a GL view exists and in
 * paintEvent() until then. Both read the same State, so the change from one to the other keeps the
 * frame. The surface shares ownership of the State while presenters hold weak pointers, so a late
 * caller finds it gone.
 */
#include "app/platform/media/MediaVideoSurface.h"

#include <QMetaObject>
#include <QOpenGLFunctions>
#include <QOpenGLPixelTransferOptions>
#include <QOpenGLTexture>
#include <QOpenGLTextureBlitter>
#include <QOpenGLWidget>
#include <QPainter>
#include <QResizeEvent>

#include <atomic>
#include <mutex>

#include "app/platform/media/MediaOpenGLProbe.h"

namespace Orvanta {

// The mailbox: `waiting` is written by any thread under the mutex; `shown`
// and the texture belong to the main thread.
struct MediaVideoSurface::State {
  std::mutex mutex;
  // Null once the widget is gone, so a late present() posts nothing.
  MediaVideoSurface* widget = nullptr;
  QImage waiting;
  bool hasWaiting = false;
  bool updateQueued = false;

  QImage shown;
  bool textureStale = true;
  Gravity gravity = Gravity::aspectFit;
  std::atomic<std::uint64_t> paints{0};

  void post(QImage frame) {
    std::lock_guard lock(mutex);
    waiting = std::move(frame);
    hasWaiting = true;
    // Many presents before the main thread looks make one repaint.
    if (updateQueued || widget == nullptr) return;
    updateQueued = true;
    MediaVideoSurface* target = widget;
    // Posted with the mutex held: the destructor needs the same mutex to clear widget, so the
    // target cannot go away in between. If it is destroyed before the event runs, Qt drops the
    // call with it.
    QMetaObject::invokeMethod(target, [target] { target->state_->takeWaitingFrame(); }, Qt::QueuedConnection);
  }

  // Main thread.
  void takeWaitingFrame() {
    {
      std::lock_guard lock(mutex);
      // Cleared before the early return; left set, it would make post() skip its queued call from
      // then on and the picture would freeze.
      updateQueued = false;
      if (!hasWaiting) return;
      shown = std::move(waiting);
      waiting = QImage();
      hasWaiting = false;
    }
    textureStale = true;
    widget->repaintPicture();
  }
};

class MediaVideoSurface::GLView : public QOpenGLWidget, protected QOpenGLFunctions {
 public:
  GLView(State& state, QWidget* parent) : QOpenGLWidget(parent), state_(state) {
    // Mouse and keys belong to the surface and whoever holds it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  ~GLView() override {
    if (texture_ == nullptr && !blitter_.isCreated()) return;
    // The texture and the blitter's program belong to this view's context, which must be current
    // while they are freed.
    makeCurrent();
    texture_.reset();
    if (blitter_.isCreated()) blitter_.destroy();
    doneCurrent();
  }

 protected:
  void initializeGL() override {
    initializeOpenGLFunctions();
    blitter_.create();
    state_.textureStale = true;
  }

  void paintGL() override {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const QImage& frame = state_.shown;
    if (frame.isNull() || !blitter_.isCreated()) return;
    // Repaints after a resize or a gravity change reuse the uploaded texture; a new frame marks it
    // stale.
    if (state_.textureStale || texture_ == nullptr) upload(frame);
    const QRect target = pictureRect(frame.size(), size(), state_.gravity);
    blitter_.bind();
    // Target and viewport are both in logical pixels, so the screen's scale factor cancels out.
    blitter_.blit(texture_->textureId(), QOpenGLTextureBlitter::targetTransform(target, rect()),
                  QOpenGLTextureBlitter::OriginTopLeft);
    blitter_.release();
    state_.paints.fetch_add(1);
  }

 private:
  void upload(const QImage& frame) {
    const QImage pixels = frame.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    // Allocated storage keeps its size, so a frame of another size needs a new texture, while
    // equal sizes reuse the old one.
    if (texture_ == nullptr || texture_->width() != pixels.width() || texture_->height() != pixels.height()) {
      texture_ = std::make_unique<QOpenGLTexture>(QOpenGLTexture::Target2D);
      texture_->setFormat(QOpenGLTexture::RGBA8_UNorm);
      texture_->setSize(pixels.width(), pixels.height());
      texture_->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
      texture_->setWrapMode(QOpenGLTexture::ClampToEdge);
      texture_->allocateStorage();
    }
    QOpenGLPixelTransferOptions rows;
    // The row length is counted in pixels, not bytes: at 4 bytes per pixel a line of 7680 bytes
    // gives 1920.
    rows.setRowLength(static_cast<int>(pixels.bytesPerLine() / 4));
    texture_->setData(QOpenGLTexture::RGBA, QOpenGLTexture::UInt8, pixels.constBits(), &rows);
    state_.textureStale = false;
  }

  State& state_;
  QOpenGLTextureBlitter blitter_;
  std::unique_ptr<QOpenGLTexture> texture_;
};

MediaVideoSurface::MediaVideoSurface(QWidget* parent) : QWidget(parent), state_(std::make_shared<State>()) {
  state_->widget = this;
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Drawn by the painter until the process knows whether OpenGL works; the
  // GL view then takes over in place, with the frame shown.
  if (openGLProbeAnswer() == true) {
    makeGLView();
  } else if (!openGLProbeAnswer()) {
    // No answer yet. A known false takes neither branch and stays with the painter.
    whenOpenGLProbed(this, [this](bool usable) {
      if (usable) makeGLView();
    });
  }
}

void MediaVideoSurface::makeGLView() {
  if (glView_ != nullptr) return;
  glView_ = new GLView(*state_, this);
  glView_->setGeometry(rect());
  // A child added to a parent already on screen stays hidden until it is shown.
  if (isVisible()) glView_->show();
  state_->textureStale = true;
  repaintPicture();
}

MediaVideoSurface::~MediaVideoSurface() {
  // Waits out a post() that is queueing a call to this widget on another thread.
  std::lock_guard lock(state_->mutex);
  state_->widget = nullptr;
}

void MediaVideoSurface::setGravity(Gravity gravity) {
  if (state_->gravity == gravity) return;
  state_->gravity = gravity;
  repaintPicture();
}

MediaVideoSurface::Gravity MediaVideoSurface::gravity() const { return state_->gravity; }

void MediaVideoSurface::present(QImage frame) { state_->post(std::move(frame)); }

std::function<void(QImage)> MediaVideoSurface::presenter() const {
  return [weak = std::weak_ptr<State>(state_)](QImage frame) {
    if (auto state = weak.lock()) state->post(std::move(frame));
  };
}

QImage MediaVideoSurface::currentFrame() const {
  std::lock_guard lock(state_->mutex);
  return state_->hasWaiting ? state_->waiting : state_->shown;
}

std::uint64_t MediaVideoSurface::paintCount() const { return state_->paints.load(); }

bool MediaVideoSurface::usesOpenGL() const { return glView_ != nullptr; }

// A 1920x1080 frame in an 800x800 area fits as 800x450 at (0, 175) and fills as 1422x800 at (-311,
// 0); the negative offset cuts both sides equally. An empty frame or area gives a null rectangle.
QRect MediaVideoSurface::pictureRect(QSize frame, QSize area, Gravity gravity) {
  if (frame.isEmpty() || area.isEmpty()) return {};
  const QSize drawn =
      frame.scaled(area, gravity == Gravity::aspectFill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
  return {QPoint((area.width() - drawn.width()) / 2, (area.height() - drawn.height()) / 2), drawn};
}

void MediaVideoSurface::repaintPicture() {
  if (glView_ != nullptr) {
    glView_->update();
  } else {
    update();
  }
}

void MediaVideoSurface::paintEvent(QPaintEvent*) {
  if (glView_ != nullptr) return;
  QPainter painter(this);
  // WA_OpaquePaintEvent stops Qt from filling the background, so the bars beside the picture have
  // to be painted here.
  painter.fillRect(rect(), Qt::black);
  const QImage& frame = state_->shown;
  if (frame.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(pictureRect(frame.size(), size(), state_->gravity), frame);
  state_->paints.fetch_add(1);
}

void MediaVideoSurface::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The GL view repaints itself when resized; this widget gets its paint
  // event from the resize.
  if (glView_ != nullptr) glView_->setGeometry(rect());
}

}  // namespace Orvanta
