/*
 * Keeps the process-wide tool dependencies and the memory sanitiser in two function-local statics
 * behind one mutex. The installers replace a slot's value, and the two getters named "installed"
 * copy it out under the lock, so a caller's copy outlasts a later install. aiToolDependencies
 * hands out a bare reference instead and needs an install beforehand.
 */
#include "app/assistant/providers/AIToolDependencies.h"

#include <cassert>
#include <cstdlib>
#include <mutex>

namespace Orvanta {

namespace {

std::mutex dependenciesMutex;
std::shared_ptr<const AIToolDependencies>& installed() {
  static std::shared_ptr<const AIToolDependencies> dependencies;
  return dependencies;
}

}  // namespace

void installAIToolDependencies(std::shared_ptr<const AIToolDependencies> dependencies) {
  std::lock_guard lock(dependenciesMutex);
  installed() = std::move(dependencies);
}

bool hasAIToolDependencies() {
  std::lock_guard lock(dependenciesMutex);
  return installed() != nullptr;
}

std::shared_ptr<const AIToolDependencies> installedAIToolDependencies() {
  std::lock_guard lock(dependenciesMutex);
  return installed();
}

AIMemorySanitiser& installedSanitiser() {
  static AIMemorySanitiser sanitiser;
  return sanitiser;
}

void installAIMemorySanitiser(AIMemorySanitiser sanitiser) {
  std::lock_guard lock(dependenciesMutex);
  installedSanitiser() = std::move(sanitiser);
}

AIMemorySanitiser installedAIMemorySanitiser() {
  std::lock_guard lock(dependenciesMutex);
  return installedSanitiser();
}

const AIToolDependencies& aiToolDependencies() {
  std::lock_guard lock(dependenciesMutex);
  assert(installed() && "the tool dependencies are installed at start");
  // NDEBUG removes the assert, so this abort is what stops a null dereference there.
  if (!installed()) std::abort();
  return *installed();
}

}  // namespace Orvanta
