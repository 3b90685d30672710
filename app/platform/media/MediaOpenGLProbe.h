#pragma once
// Whether an OpenGL context can be made current in this process, on a
// renderer that is not a CPU rasterizer, asked once.
// The first context loads the driver (with llvmpipe, LLVM too), which takes
// seconds on a loaded machine: that part (and Qt's own check whether
// contexts may be made on other threads, which makes one too) runs on a
// worker, and so does the check that a context becomes current on a
// surface; only that surface is made (and freed) on the main thread. The offscreen and minimal platforms answer no at once.
//
// Thread: main thread.
#include <QObject>

#include <functional>
#include <optional>

namespace Orvanta {

// The answer, once known.
std::optional<bool> openGLProbeAnswer();
// Calls `answer` on the main thread with the answer while `context` lives:
// from the event loop, also when the answer is known already. The first
// call starts the probe.
void whenOpenGLProbed(QObject* context, std::function<void(bool usable)> answer);

}  // namespace Orvanta
