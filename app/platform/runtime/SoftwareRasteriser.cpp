/*
 * Limits the renderer's thread count through an environment variable and keeps that limit out of
 * child processes. capSoftwareRasteriserThreads writes the variable and then raises capSet; the
 * child-process functions read capSet to decide whether to leave the variable out.
 */
#include "app/platform/runtime/SoftwareRasteriser.h"

#include <sched.h>

#include <QProcess>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace Orvanta {

namespace {

constexpr const char* threadsVariable = "LP_NUM_THREADS";
constexpr int threadsCap = 2;

// True only when this code set the variable, so a count that was already there still reaches
// children.
std::atomic<bool> capSet{false};

// As the renderer counts: the cores the process may run on, none to spare on one.
int rendererDefaultThreads() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return threadsCap;
  const int cores = CPU_COUNT(&allowed);
  return cores > 1 ? cores : 0;
}

}  // namespace

void capSoftwareRasteriserThreads() {
  if (std::getenv(threadsVariable) != nullptr) return;
  // With 15 cores this gives 2, with one core 0; if the affinity call fails it gives 2.
  const int threads = std::min(rendererDefaultThreads(), threadsCap);
  ::setenv(threadsVariable, std::to_string(threads).c_str(), 0);
  // Stored after setenv, so a thread that reads true also sees the variable set.
  capSet.store(true, std::memory_order_release);
}

QProcessEnvironment childProcessEnvironment() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (capSet.load(std::memory_order_acquire)) environment.remove(QString::fromLatin1(threadsVariable));
  return environment;
}

bool startDetachedChild(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  if (capSet.load(std::memory_order_acquire)) process.setProcessEnvironment(childProcessEnvironment());
  return process.startDetached();
}

std::vector<char*> childProcessEnvironmentPointers() {
  const bool leaveOut = capSet.load(std::memory_order_acquire);
  const std::size_t nameLength = std::strlen(threadsVariable);
  std::vector<char*> pointers;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    // The '=' test keeps longer names that merely start with this one.
    if (leaveOut && std::strncmp(*entry, threadsVariable, nameLength) == 0 && (*entry)[nameLength] == '=') continue;
    pointers.push_back(*entry);
  }
  // The null entry ends the array, as posix_spawn expects.
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace Orvanta
