#pragma once
// The executable's operator new and delete over malloc and free, every form
// (the sanitizer's runtime defines each one, so any left out would bypass a
// count). Each allocation calls `countAllocation()` and each free
// `countFree(memory)`, which the including file defines first, in an
// unnamed namespace. Include it in exactly one source file of a suite of
// its own.
#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

void* countedAllocation(std::size_t size, std::size_t alignment) {
  countAllocation();
  void* memory =
      alignment <= alignof(std::max_align_t)
          ? std::malloc(size == 0 ? 1 : size)
          : std::aligned_alloc(alignment, (std::max<std::size_t>(size, 1) + alignment - 1) / alignment * alignment);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void countedFree(void* memory) noexcept {
  countFree(memory);
  std::free(memory);
}

}  // namespace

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
