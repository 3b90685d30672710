#pragma once
// The shared usage recorder as the application model reaches it. It counts
// events per day when the user shares usage; it never fails.
// Thread: main thread only.
#include <QDateTime>
#include <QLatin1StringView>
#include <QString>

#include "app/platform/settings/RawValueEnum.h"
#include "app/common/DesktopModule.h"

namespace Orvanta {

// One usage event, named by the counter it adds to.
struct UsageEvent {
  QString counterKey;

  static UsageEvent launch() { return {QStringLiteral("app.launch")}; }
  static UsageEvent unexpectedExit() { return {QStringLiteral("app.unexpected_exit")}; }
  // "error.<category>": "app", "chat", "voice" or "update".
  static UsageEvent error(QLatin1StringView category) { return {QStringLiteral("error.") + category}; }
  // An error shown by the application model: "error.app".
  static UsageEvent appError() { return error(QLatin1StringView("app")); }
  // "module.<kind>.<metric>"; the metric is one of usageModuleMetricNames.
  static UsageEvent module(DesktopModule kind, QLatin1StringView metric) {
    return {QStringLiteral("module.") + rawValueString(kind) + u'.' + metric};
  }
  friend bool operator==(const UsageEvent&, const UsageEvent&) = default;
};

class UsageRecording {
 public:
  virtual ~UsageRecording() = default;
  virtual void record(const UsageEvent& event, const QDateTime& at) = 0;
};

}  // namespace Orvanta
