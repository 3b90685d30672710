#pragma once
// The shared usage recorder as the application model reaches it. It counts
// events per day when the user shares usage; it never fails.
// Thread: main thread only.
#include <QDateTime>
#include <QString>

namespace Orvanta {

// One usage event, named by the counter it adds to.
struct UsageEvent {
  QString counterKey;

  // An error shown by the application model: "error.app".
  static UsageEvent appError() { return {QStringLiteral("error.app")}; }
  friend bool operator==(const UsageEvent&, const UsageEvent&) = default;
};

class UsageRecording {
 public:
  virtual ~UsageRecording() = default;
  virtual void record(const UsageEvent& event, const QDateTime& at) = 0;
};

}  // namespace Orvanta
