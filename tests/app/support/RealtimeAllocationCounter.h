#pragma once
// Counts what a thread marked real-time allocates, frees and locks: replaces
// operator new and delete and pthread_mutex_lock for the whole executable.
// Include it in exactly one source file of a suite of its own.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

#include "app/platform/audio/AudioEngine.h"

namespace {

std::atomic<long> realtimeAllocations{0};
std::atomic<long> realtimeFrees{0};
std::atomic<long> realtimeLocks{0};

void countAllocation() {
  if (Orvanta::isRealtimeAudioThread()) realtimeAllocations.fetch_add(1, std::memory_order_relaxed);
}

void countFree(void* memory) {
  if (memory != nullptr && Orvanta::isRealtimeAudioThread()) realtimeFrees.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#include "tests/app/support/ReplacedAllocation.h"

// The next definition in the lookup order (the sanitizer's, then glibc's),
// looked up once; glibc's own locks do not come through here.
extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept {
  using Lock = int (*)(pthread_mutex_t*);
  static const Lock next = reinterpret_cast<Lock>(::dlsym(RTLD_NEXT, "pthread_mutex_lock"));
  if (Orvanta::isRealtimeAudioThread()) realtimeLocks.fetch_add(1, std::memory_order_relaxed);
  return next(mutex);
}

namespace {

struct RealtimeCounts {
  long allocations = realtimeAllocations.load();
  long frees = realtimeFrees.load();
  long locks = realtimeLocks.load();
};

}  // namespace
