#pragma once
// The live runtimes of installed created modules as the module creator's
// model keeps them: interactive programs (programs area), native worlds
// (worlds area), native engines
// (engines area) and trackers with their cache folder (trackers area). The
// model owns them, drops those whose module or component changed, and
// quiets them at the end of the session; each area installs its makers in
// `ModuleCreatedRuntimeMakers` when it is built. Without a maker the model
// hands out no runtime of that kind.
//
// Owner: the module creator's model, through shared pointers.
// Thread: main thread only.
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QUuid>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "app/interfaces/created-modules/CreatedModule.h"

namespace Orvanta {

// Runs one interactive program; a new runtime is not running.
class ModuleProgramRunning {
 public:
  virtual ~ModuleProgramRunning() = default;
  // The program its machine was built from (the component's `program`).
  virtual const nlohmann::json& program() const = 0;
  // Whether it runs the component's `program`: the one it was made from, or
  // that program with the values it gave for saving, which it then keeps as
  // its own.
  virtual bool takesProgram(const nlohmann::json& program) { return this->program() == program; }
  virtual bool running() const = 0;
  // False stops its ticking.
  virtual void setRunning(bool running) = 0;
};

// One native engine component's runtime.
class ModuleNativeRuntime {
 public:
  virtual ~ModuleNativeRuntime() = default;
  // The engine definition it was made from (the component's `native`).
  virtual const nlohmann::json& definition() const = 0;
  // Cancels pending preparation and note releases, silences the engine; the
  // runtime stays usable.
  virtual void stop() = 0;
  // Its current state in the engines' JSON form, checked against its
  // definition; the check's message when it does not fit.
  virtual std::expected<nlohmann::json, QString> savedState() const = 0;
  // Asked before it starts to play; false keeps it silent. None: it plays.
  virtual void setActivation(std::function<bool()> activate) = 0;
};

// What a tracker last fetched, as its cache file holds it.
struct ModuleTrackerCache {
  std::optional<QString> resultValue;  // the result's value; none before a fetch
  std::optional<QDateTime> updatedAt;
  bool paused = false;
  std::optional<QString> failure;
};

// The live data of one tracker component or connected data explorer.
class ModuleTrackerRuntime {
 public:
  virtual ~ModuleTrackerRuntime() = default;
  virtual QUuid moduleID() const = 0;
  virtual const ModuleRecipe::Component& component() const = 0;
  // Refreshes now unless its interval, another tracker or the daily limit
  // holds it back; then says so in `status`.
  virtual QCoro::Task<void> refresh() = 0;
  virtual QString status() const = 0;
  // The cached result exists and its value is not empty.
  virtual bool hasCachedValue() const = 0;
  // It stopped refreshing and needs the user.
  virtual bool isPaused() const = 0;
  // "Every 30 minutes", "Every 2 hours", "Every 1 day".
  virtual QString scheduleDescription() const = 0;
  // Ends it for good: presentations cleared, timer and pending work cancelled.
  virtual void invalidate() = 0;
  // Stops or resumes its scheduled refreshes; the choice is kept with its
  // cache.
  virtual QCoro::Task<void> setPaused(bool /*paused*/) { co_return; }

  // An outside agent's use. The cache is read once it has loaded; a refresh
  // for the agent runs once under the tracker's own rules and limits, never
  // retried, and answers its error text, if any; the agent's stop ends it
  // as an interrupted run.
  virtual QCoro::Task<void> ensureLoaded() { co_return; }
  virtual ModuleTrackerCache cache() const { return {}; }
  virtual bool busy() const { return false; }
  virtual QCoro::Task<std::optional<QString>> refreshForCapability(std::stop_token /*stop*/) {
    co_await refresh();
    co_return std::nullopt;
  }
};

// Why a tracker's web search failed: `invalid`, a lookup's or check's own
// text, shown as it stands; `cancelled`, the caller's stop; `other`
// (transport, parsing, reading the key), which the tracker shows only as
// its generic text.
struct ModuleTrackerSearchFailure {
  enum class Kind { invalid, cancelled, other };
  Kind kind = Kind::other;
  QString message;
};

// A tracker's web search: the query and the runtime key in, the service's
// JSON reply out (the trackers decode it), or the failure. A stop request
// ends it at its next step (no charged request is sent after it, one in
// flight is aborted) as cancelled. The reply
// is wrapped: a task of expected<json> cannot be awaited in a debug build
// (QCoro's handle check against nullptr recurses through json's converting
// comparisons).
struct ModuleTrackerSearchReply {
  nlohmann::json body;
};
using ModuleTrackerSearch =
    std::function<QCoro::Task<std::expected<ModuleTrackerSearchReply, ModuleTrackerSearchFailure>>(
        QString query, QString runtimeKey, std::stop_token stop)>;

struct ModuleCreatedRuntimeMakers {
  std::function<std::shared_ptr<ModuleProgramRunning>(const nlohmann::json& program)> makeProgramRuntime;
  // A native engine's runtime from its definition and, when one was saved,
  // its state.
  std::function<std::shared_ptr<ModuleNativeRuntime>(const nlohmann::json& definition,
                                                     const std::optional<nlohmann::json>& savedState)>
      makeNativeRuntime;
  // `search` is empty when no search is configured; such a runtime's
  // searches fail with "Search is unavailable.".
  std::function<std::shared_ptr<ModuleTrackerRuntime>(QUuid moduleID, const ModuleRecipe::Component& component,
                                                      const std::filesystem::path& cacheFolder,
                                                      ModuleTrackerSearch search)>
      makeTrackerRuntime;
  // Deletes the cache files ("<key>.json") whose key is not kept.
  std::function<QCoro::Task<void>(std::filesystem::path cacheFolder, QSet<QString> keeping)> pruneTrackerCache;
};

}  // namespace Orvanta
