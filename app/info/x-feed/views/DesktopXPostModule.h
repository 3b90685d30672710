#pragma once
// The X feed's card: the header (mode, terms, refresh), the posts of the
// followed hashtag and account (2 to 6, each opening on X), the status
// blocks, and the footer. While shown it reuses a cached feed under 24
// hours old for the same selection, fetches otherwise, and refreshes every
// 15, 30 or 60 minutes. Its own fetches go through one KeyedRefreshLoop
// keyed by the selection and the token flag: a result applies only under
// the key it was fetched for. A refresh from the button or "Try Again"
// runs beside the loop and always applies.
//
// Owner: the parent widget (the card). Thread: main thread.
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <variant>

#include "app/info/x-feed/XPostClient.h"
#include "app/platform/clocks/Clock.h"
#include "app/platform/clocks/KeyedRefreshLoop.h"
#include "app/kit/palette/DesktopDashboardPalette.h"

class QLabel;
class QProgressBar;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace Orvanta {

class AppModel;
class HoverButton;

class DesktopXPostModule final : public QWidget {
  Q_OBJECT

 public:
  static constexpr double startDelaySeconds = 0.6;
  static constexpr double cacheAgeLimitSeconds = 86'400;
  static constexpr double contentHeight = 188;

  enum class Phase { idle, loading, loaded, failed, expired };
  struct LoadState {
    Phase phase = Phase::idle;
    std::optional<XPostFeed> feed;  // loaded
    QString failure;                // failed
  };

  // `client` may be null (no X client installed): the card then stays idle.
  DesktopXPostModule(AppModel& model, std::shared_ptr<XPostClient> client, std::shared_ptr<Clock> clock,
                     QWidget* parent = nullptr);
  ~DesktopXPostModule() override;

  const LoadState& state() const { return state_; }
  bool isRefreshing() const { return isRefreshing_; }
  const std::optional<QString>& refreshError() const { return refreshError_; }
  QString feedTaskKey() const;
  // The button's and "Try Again"'s refresh.
  void startRefresh();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct Outcome {
    std::optional<XPostFeed> feed;
    std::optional<QString> failure;
    bool noToken = false;
    bool cancelled = false;
  };

  void runFeedTask();
  void afterStartDelay();
  void followPeriod();
  QCoro::Task<Outcome> refresh(std::stop_token stop);
  // The button's and "Try Again"'s refresh, applied whatever the loop does.
  static QCoro::Task<void> refreshForUser(QPointer<DesktopXPostModule> view);
  void apply(Outcome outcome);
  void discardCache();
  XFeedSelection currentSelection() const;
  bool hasSearchTerm() const;
  void setState(LoadState state);
  void setRefreshing(bool refreshing);
  void render();
  // The header's and the footer's fonts and inks for the current text size
  // and appearance.
  void restyle();
  QWidget* statusBlock(const QString& title, const QString& message, bool showsRetry);
  QWidget* postRow(const XPost& post, QWidget* parent);

  QPointer<AppModel> model_;
  std::shared_ptr<XPostClient> client_;
  std::shared_ptr<Clock> clock_;
  DesktopDashboardPalette palette_;
  double fontScale_ = 1;
  LoadState state_;
  bool isRefreshing_ = false;
  std::optional<QString> refreshError_;
  std::unique_ptr<KeyedRefreshLoop<Outcome>> loop_;
  std::optional<double> loopInterval_;
  std::unique_ptr<ClockTimer> startTimer_;
  std::unique_ptr<ClockTimer> periodTimer_;
  QString runningTaskKey_;

  QWidget* mark_ = nullptr;
  QLabel* caption_ = nullptr;
  QLabel* source_ = nullptr;
  QLabel* terms_ = nullptr;
  HoverButton* refreshButton_ = nullptr;
  QProgressBar* refreshing_ = nullptr;
  QWidget* content_ = nullptr;
  QVBoxLayout* contentLayout_ = nullptr;
  QLabel* footerIcon_ = nullptr;
  QLabel* footer_ = nullptr;
  QTimer* minuteTimer_ = nullptr;
};

}  // namespace Orvanta
