#pragma once
// The global thread pool's threads, made once at start on a thread of their
// own and kept: a thread made later (QThreadPool::start from the GUI thread)
// waits in pthread_create on the dynamic loader's lock while any library
// loads, seconds while an OpenGL driver and LLVM load on a worker.
//
// Thread: call on the application's thread, once the application exists.
#include <thread>

namespace Orvanta {

// Answers the thread that makes the pool's threads; joined or dropped, it
// ends within a second.
std::jthread startPoolThreadsEarly();

// The GUI thread's animation timers, which Qt keeps in thread-local objects
// made with the thread's first animation (a progress bar's, a style's fade):
// making one registers its destructor under the same loader's lock, so a
// first animation while a worker loads a library waited seconds for it.
// Call on the GUI thread once the application exists, before any worker
// loads a library.
void makeAnimationTimersEarly();

}  // namespace Orvanta
