/*
 * Holds the one process-wide set of text sources behind a mutex. Installing replaces the pointer,
 * and readers receive their own shared copy, so a set already handed out outlives its replacement.
 */
#include "app/assistant/prompts/AIAppDataTextSources.h"

#include <mutex>

namespace Orvanta {

namespace {

std::mutex sourcesMutex;
std::shared_ptr<const AIAppDataTextSources>& installedSources() {
  static std::shared_ptr<const AIAppDataTextSources> sources;
  return sources;
}

}  // namespace

void installAIAppDataTextSources(std::shared_ptr<const AIAppDataTextSources> sources) {
  std::lock_guard lock(sourcesMutex);
  installedSources() = std::move(sources);
}

std::shared_ptr<const AIAppDataTextSources> installedAIAppDataTextSources() {
  std::lock_guard lock(sourcesMutex);
  return installedSources();
}

}  // namespace Orvanta
