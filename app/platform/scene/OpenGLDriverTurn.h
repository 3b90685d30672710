#pragma once
// One thread at a time in the OpenGL driver. Mesa's software driver crashed
// with two frame threads inside it at once, each drawing into a context of
// its own (one inside a draw, the other waiting on a driver lock in the
// bloom's last pass), as a second 3D view started while another drew: its
// contexts share the screen's rasteriser and state, and are not safe side
// by side. So every thread but the GUI thread does all its OpenGL work,
// from making its surface and context to destroying them, in a turn; turns
// are taken in the order they are asked for, so two views drawing at once
// alternate frame by frame and neither starves. A thread lets its context
// go when its turn ends, so no context stays current outside one.
//
// Thread: any but the GUI thread, which must not wait for a frame. A turn
// taken inside another on the same thread is part of it.
namespace Orvanta {

class OpenGLDriverTurn {
 public:
  // Waits for the turn.
  OpenGLDriverTurn();
  // Releases the thread's current context, then the turn.
  ~OpenGLDriverTurn();
  OpenGLDriverTurn(const OpenGLDriverTurn&) = delete;
  OpenGLDriverTurn& operator=(const OpenGLDriverTurn&) = delete;

 private:
  bool outermost_ = false;
};

}  // namespace Orvanta
