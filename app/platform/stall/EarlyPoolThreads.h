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

}  // namespace Orvanta
