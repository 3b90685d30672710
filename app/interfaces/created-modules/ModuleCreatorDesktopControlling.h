#pragma once
// What the desktop stacks need of the created-module library: its loading,
// the modules placed on the desktop, the whole document (for titles and the
// add menu), whether the library can be written now, and its one write. The
// module creator's model implements it; without one the stacks show
// built-in modules only.
//
// Owner: the module creator; the model keeps a pointer it does not own.
// Thread: main thread only. The writes change nothing while the library is
// not available and report their failures in the creator's own error.
#include <QCoro/QCoroTask>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

#include "app/interfaces/created-modules/CreatedModule.h"

namespace Orvanta {

class ModuleCreatorDesktopControlling {
 public:
  virtual ~ModuleCreatorDesktopControlling() = default;

  // Loads the library once per process; with `tracksSession` the session
  // marker and the healthy checkpoint are this process's. A call made while
  // a load runs waits for it.
  virtual QCoro::Task<void> loadLibraryIfNeeded(bool tracksSession) = 0;

  // The visible installed modules that onboarding does not hide, in library
  // order; empty in safe mode.
  virtual QList<CreatedModule> desktopModules() const = 0;
  virtual const ModuleCreatorDocument& document() const = 0;
  // The library has been read (it may still be busy or in safe mode).
  virtual bool loaded() const = 0;
  // Loaded, loading did not fail, nothing busy, not in safe mode.
  virtual bool isAvailable() const = 0;

  // Installed modules that onboarding keeps off the desktop for a while; a
  // library that cannot hide them ignores the call.
  virtual void setOnboardingHiddenIDs(QSet<QUuid> ids) { static_cast<void>(ids); }

  // The line the desktop shows while installed modules are kept off it (a
  // library paused after a session that did not end cleanly, or one that
  // could not be read); empty otherwise.
  virtual QString pausedNotice() const { return {}; }

  // The failure text of the last library operation; none after a success.
  virtual std::optional<QString> lastError() const { return std::nullopt; }

  // Applies `edit` to a copy of the document and stores it.
  virtual QCoro::Task<void> saveDocument(std::function<void(ModuleCreatorDocument&)> edit) = 0;

  // Shows or hides one installed module on the desktop; a library without
  // hidden marks of its own only stores the flag.
  virtual QCoro::Task<void> setModuleVisible(bool visible, QUuid id) {
    std::function<void(ModuleCreatorDocument&)> change = [visible, id](ModuleCreatorDocument& document) {
      for (auto& module : document.installed) {
        if (module.id == id) module.visible = visible;
      }
    };
    auto saving = saveDocument(std::move(change));
    co_await saving;
  }
};

}  // namespace Orvanta
