#include "app/system/CalendarSyncServiceLoader.h"
#include "app/platform/InstalledFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QLoggingCategory>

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

class LoadedOnFirstUse final : public CalendarSyncServicing {
 public:
  bool hasFullAccess() const override { return service() && service()->hasFullAccess(); }

  QCoro::Task<std::expected<bool, CalendarSyncFailure>> requestAccess() override {
    if (!service()) co_return false;
    auto requesting = service()->requestAccess();
    co_return co_await std::move(requesting);
  }

  AppleCalendarOptions writableCalendars() const override {
    return service() ? service()->writableCalendars() : AppleCalendarOptions{};
  }

  std::optional<QString> defaultCalendarIdentifier() const override {
    return service() ? service()->defaultCalendarIdentifier() : std::nullopt;
  }

  QCoro::Task<AppleCalendarEventsByDay> events(QDateTime date) override {
    if (!service()) co_return AppleCalendarEventsByDay{};
    auto reading = service()->events(std::move(date));
    co_return co_await std::move(reading);
  }

  QCoro::Task<std::expected<std::optional<QString>, CalendarSyncFailure>> sync(CalendarSyncRequest request) override {
    if (!service()) co_return std::unexpected(CalendarSyncFailure::of(CalendarSyncError::accessDenied));
    auto syncing = service()->sync(std::move(request));
    co_return co_await std::move(syncing);
  }

 private:
  CalendarSyncServicing* service() const {
    if (!loaded_) {
      loaded_ = true;
      if (const MakeService make = serviceMaker()) service_.reset(make());
    }
    return service_.get();
  }

  mutable bool loaded_ = false;
  mutable std::unique_ptr<CalendarSyncServicing> service_;
};

}  // namespace

std::shared_ptr<CalendarSyncServicing> makeEvolutionCalendarSyncService() {
  return std::make_shared<LoadedOnFirstUse>();
}

}  // namespace Orvanta
