#pragma once
// Frames of a scene drawn offscreen on a thread of their own and handed
// back as pictures, so that a costly frame (bloom on a software driver)
// never holds the GUI thread. The scene belongs to the thread: a request
// carries a step, run there, that brings the thread's own scene up to date
// from plain values and names what to draw. A request replaces one not yet
// begun, so a frame is skipped while the previous one is still drawn.
// Everything OpenGL (the surface, the context, each frame and its read
// back) is done on the thread in turns of the driver's (OpenGLDriverTurn.h),
// so frame threads drawing at once, or made and ended while others draw,
// never meet inside the driver.
//
// Owner: one view. Thread: made (after whenOpenGLIsLoaded), asked and
// destroyed on the GUI thread; its signals arrive there.
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/platform/scene/Scene.h"

namespace Orvanta {

// The threads' name, as the system lists them.
inline constexpr const char* sceneFrameThreadName = "scene frames";

class SceneFrameThread : public QObject {
  Q_OBJECT

 public:
  struct View {
    const Scene* scene = nullptr;
    const SceneNode* pointOfView = nullptr;
  };
  // Runs on the frame thread; what it names lives until the next step.
  using Step = std::function<View()>;

  explicit SceneFrameThread(QObject* parent = nullptr);
  // Lets the thread go without waiting: a frame being drawn (seconds on a
  // software driver under load) ends on the thread, which then ends too,
  // joined on the pool; nothing it draws after this is told. A step must
  // own what it uses, as the steps' captures do.
  ~SceneFrameThread() override;

  void request(Step step, QSize size);
  // The driver draws on the CPU (Mesa's llvmpipe, softpipe, swrast); known
  // once the first frame's renderer exists, false before.
  bool drawsInSoftware() const;

 Q_SIGNALS:
  void frameDrawn(const QImage& picture);
  // Why a frame was not drawn: no OpenGL 3.3 core (then none ever is), or
  // no framebuffer of the size asked for.
  void failed(const QString& reason);

 private:
  // What the thread and its owner share: the thread outlives the owner
  // until its frame is done.
  struct Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<std::pair<Step, QSize>> pending;
    bool stopping = false;
    // The owner to tell, none once it has gone; read and cleared under the
    // mutex, so no signal is sent from an owner being destroyed.
    SceneFrameThread* owner = nullptr;
    std::atomic<bool> software{false};
  };
  static void run(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace Orvanta
