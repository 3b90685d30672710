#pragma once
// Counts what a thread marked real-time allocates, frees and locks: replaces
// operator new and delete and pthread_mutex_lock for the whole executable.
// Include it in exactly one source file of a suite of its own.
#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "app/platform/audio/AudioEngine.h"

namespace {

std::atomic<long> realtimeAllocations{0};
std::atomic<long> realtimeFrees{0};
std::atomic<long> realtimeLocks{0};

void* countedAllocation(std::size_t size, std::size_t alignment) {
  if (Orvanta::isRealtimeAudioThread()) realtimeAllocations.fetch_add(1, std::memory_order_relaxed);
  void* memory =
      alignment <= alignof(std::max_align_t)
          ? std::malloc(size == 0 ? 1 : size)
          : std::aligned_alloc(alignment, (std::max<std::size_t>(size, 1) + alignment - 1) / alignment * alignment);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void countedFree(void* memory) noexcept {
  if (memory != nullptr && Orvanta::isRealtimeAudioThread()) realtimeFrees.fetch_add(1, std::memory_order_relaxed);
  std::free(memory);
}

}  // namespace

// Every form: the sanitizer's runtime defines each one, so any left out
// would bypass the count.
void* operator new(std::size_t size) { return countedAllocation(size, 0); }
void* operator new[](std::size_t size) { return countedAllocation(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return countedAllocation(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return countedAllocation(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return countedAllocation(size, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept { return operator new(size, nothrow); }
void operator delete(void* memory) noexcept { countedFree(memory); }
void operator delete[](void* memory) noexcept { countedFree(memory); }
void operator delete(void* memory, std::size_t) noexcept { countedFree(memory); }
void operator delete[](void* memory, std::size_t) noexcept { countedFree(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { countedFree(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { countedFree(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { countedFree(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { countedFree(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { countedFree(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { countedFree(memory); }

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
