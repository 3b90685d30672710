#include "app/system/CalendarSyncServiceLoader.h"
#include "app/platform/runtime/InstalledFiles.h"
#include "app/platform/threads/ThreadPoolWork.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QLoggingCategory>

#include <utility>

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(calendarLoaderLog, "orvanta.calendar")

using MakeService = CalendarSyncServicing* (*)();

// Loaded once for the process and never unloaded: the service's code stays
// while anything refers to it.
MakeService serviceMaker() {
  static const MakeService maker = []() -> MakeService {
    const QStringList candidates = installedFileCandidates(QStringLiteral("libOrvantaEvolutionCalendar.so"));
    for (const QString& path : candidates) {
      if (!QFile::exists(path)) continue;
      QLibrary library(path);
      library.setLoadHints(QLibrary::PreventUnloadHint);
      const auto make = reinterpret_cast<MakeService>(library.resolve("orvantaMakeEvolutionCalendarSyncService"));
      if (make) return make;
      qCWarning(calendarLoaderLog) << "calendar library unusable:" << library.errorString();
    }
    qCInfo(calendarLoaderLog) << "no calendar library: the shared calendar is unavailable";
    return nullptr;
  }();
  return maker;
}

// The library is loaded on a worker by the first call that may wait
// (requestAccess, events, sync); the others answer as without access until
// it has come, so neither the load nor the data server's start holds the
// GUI thread.
class LoadedOnFirstUse final : public CalendarSyncServicing {
 public:
  bool hasFullAccess() const override { return service_ && service_->hasFullAccess(); }

  QCoro::Task<std::expected<bool, CalendarSyncFailure>> requestAccess() override {
    auto loading = load();
    if (!co_await loading) co_return false;
    auto requesting = service_->requestAccess();
    co_return co_await std::move(requesting);
  }

  AppleCalendarOptions writableCalendars() const override {
    return service_ ? service_->writableCalendars() : AppleCalendarOptions{};
  }

  std::optional<QString> defaultCalendarIdentifier() const override {
    return service_ ? service_->defaultCalendarIdentifier() : std::nullopt;
  }

  QCoro::Task<AppleCalendarEventsByDay> events(QDateTime date) override {
    auto loading = load();
    if (!co_await loading) co_return AppleCalendarEventsByDay{};
    auto reading = service_->events(std::move(date));
    co_return co_await std::move(reading);
  }

  QCoro::Task<std::expected<std::optional<QString>, CalendarSyncFailure>> sync(CalendarSyncRequest request) override {
    auto loading = load();
    if (!co_await loading) co_return std::unexpected(CalendarSyncFailure::of(CalendarSyncError::accessDenied));
    auto syncing = service_->sync(std::move(request));
    co_return co_await std::move(syncing);
  }

 private:
  QCoro::Task<bool> load() {
    if (!loaded_) {
      ThreadPoolWork<MakeService> loading{[] { return serviceMaker(); }};
      const MakeService make = co_await loading;
      // Another call may have made it meanwhile.
      if (!std::exchange(loaded_, true) && make) service_.reset(make());
    }
    co_return service_ != nullptr;
  }

  bool loaded_ = false;
  std::unique_ptr<CalendarSyncServicing> service_;
};

}  // namespace

std::shared_ptr<CalendarSyncServicing> makeEvolutionCalendarSyncService() {
  return std::make_shared<LoadedOnFirstUse>();
}

}  // namespace Orvanta
