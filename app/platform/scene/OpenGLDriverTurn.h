#pragma once
// Turns in the OpenGL driver. Mesa's software driver is not safe with a
// context or drawable made or destroyed on one thread while another thread
// draws (a frame thread crashed inside a draw while another view's context
// was being made), though contexts of their own draw side by side. So every
// thread but the GUI thread does its OpenGL work in turns: frames in turns
// that run beside each other (`drawing`), and the making and destroying of
// surfaces and contexts (with whatever they hold) in turns of their own
// (`alone`), which wait for the frames being drawn and keep new ones back
// until they are done; a turn alone waiting goes before new frames. A
// thread lets its context go when its turn ends, so no context stays
// current outside one.
//
// Thread: any but the GUI thread, which must not wait for a frame. A turn
// taken inside another on the same thread is part of it (a turn alone may
// hold frames, never the other way round).
namespace Orvanta {

class OpenGLDriverTurn {
 public:
  enum class Kind { drawing, alone };

  // Waits for the turn.
  explicit OpenGLDriverTurn(Kind kind);
  // Releases the thread's current context, then the turn.
  ~OpenGLDriverTurn();
  OpenGLDriverTurn(const OpenGLDriverTurn&) = delete;
  OpenGLDriverTurn& operator=(const OpenGLDriverTurn&) = delete;

 private:
  bool outermost_ = false;
};

}  // namespace Orvanta
