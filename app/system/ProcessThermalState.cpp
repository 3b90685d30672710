/*
 * Maps a replaceable reader's number to a thermal state and relays change notices through one
 * shared object.
 */
#include "app/system/ProcessThermalState.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace Orvanta {

using KestrelwoodCore::SystemThermalState;

SystemThermalState systemThermalState(int rawState) {
  switch (rawState) {
    case 1: return SystemThermalState::fair;
    case 2: return SystemThermalState::serious;
    case 3: return SystemThermalState::critical;
    default: return SystemThermalState::nominal;
  }
}

ProcessThermalState& ProcessThermalState::shared() {
  static ProcessThermalState* instance = [] {
    auto* state = new ProcessThermalState;
    // The first call may come from another thread; queued notices run on the thread the object
    // lives in.
    if (auto* app = QCoreApplication::instance()) state->moveToThread(app->thread());
    return state;
  }();
  return *instance;
}

int ProcessThermalState::rawThermalState() const { return reader_ ? reader_() : 0; }

void ProcessThermalState::setReader(std::function<int()> reader) { reader_ = std::move(reader); }

void ProcessThermalState::postThermalStateDidChange() {
  // Queued even on the main thread, so listeners never run inside the caller's own call.
  QMetaObject::invokeMethod(this, [this] { emit thermalStateDidChange(); }, Qt::QueuedConnection);
}

}  // namespace Orvanta
