#pragma once
// The Flight card: the flight number set in the settings, followed with the
// user's aviationstack key. A change of the number, the interval or the key
// state starts no request until 0.6 s have passed without another; a
// current cached record for the number is shown without one. Then every 15,
// 30 or 60 minutes while the card is shown, or only by hand.
//
// Owner: its card. Thread: main thread. Failures: the client's texts in the
// content (nothing shown yet) or the footer (a flight shown).
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/info/flights/AviationstackFlightTracker.h"
#include "app/platform/clocks/KeyedRefreshLoop.h"

class QProgressBar;

namespace Orvanta {

class AppModel;
class DesktopIconButton;
class HoverButton;

class DesktopFlightTrackerModule : public QWidget {
  Q_OBJECT
 public:
  enum class LoadState { loaded, failed, idle, loading };
  static constexpr double settleSeconds = 0.6;

  DesktopFlightTrackerModule(AppModel& model, std::shared_ptr<AviationstackFlightTracker> tracker,
                             QWidget* parent = nullptr);
  ~DesktopFlightTrackerModule() override;

  // "NH105|15|true": the number, the interval's minutes, whether a key is saved.
  QString taskIdentity() const;
  LoadState state() const { return state_; }
  const std::optional<TrackedFlight>& flight() const { return flight_; }
  const QString& failure() const { return failure_; }
  const std::optional<QString>& refreshError() const { return refreshError_; }
  bool isRefreshing() const { return isRefreshing_; }

  void refresh();
  void untrack();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Refreshed {
    TrackedFlight flight;
    bool fromCache = false;
  };
  struct RefreshFailure {
    QString message;
    bool cancelled = false;
    bool missingKey = false;
  };
  using Result = std::expected<Refreshed, RefreshFailure>;

  void trackFlight();
  void settingsChanged();
  QCoro::Task<Result> load(QString key, std::stop_token stop);
  void apply(Result result);
  void render();
  QWidget* statusMessage(const QString& title, const QString& detail, bool showsRetry);

  AppModel& model_;
  std::shared_ptr<AviationstackFlightTracker> tracker_;
  std::unique_ptr<KeyedRefreshLoop<Result>> loop_;
  std::optional<std::optional<double>> loopInterval_;
  std::unique_ptr<ClockTimer> settle_;
  std::optional<QString> trackedIdentity_;
  std::optional<QString> lastLoadedKey_;
  LoadState state_ = LoadState::idle;
  std::optional<TrackedFlight> flight_;
  QString failure_;
  std::optional<QString> refreshError_;
  bool isRefreshing_ = false;
  QWidget* titleAccessory_;
  QLabel* identifier_;
  QLabel* badge_;
  DesktopIconButton* untrackButton_;
  HoverButton* refreshButton_;
  QProgressBar* spinner_;
  QWidget* content_;
  QVBoxLayout* contentLayout_;
  QLabel* footerIcon_;
  QLabel* footerText_;
  QLabel* source_;
};

}  // namespace Orvanta
