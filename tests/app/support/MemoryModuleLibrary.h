#pragma once
// A created-module library in memory for the desktop side: always loaded and
// available, every write applied at once, every installed module on the
// desktop.
#include <QCoro/QCoroTask>

#include "app/interfaces/created-modules/ModuleCreatorDesktopControlling.h"

namespace OrvantaTest {

class MemoryModuleLibrary : public Orvanta::ModuleCreatorDesktopControlling {
 public:
  QCoro::Task<void> loadLibraryIfNeeded(bool) override { co_return; }
  QList<Orvanta::CreatedModule> desktopModules() const override { return document_.installed; }
  const Orvanta::ModuleCreatorDocument& document() const override { return document_; }
  bool loaded() const override { return true; }
  bool isAvailable() const override { return true; }
  QCoro::Task<void> saveDocument(std::function<void(Orvanta::ModuleCreatorDocument&)> edit) override {
    edit(document_);
    co_return;
  }
  Orvanta::ModuleCreatorDocument document_;
};

}  // namespace OrvantaTest
