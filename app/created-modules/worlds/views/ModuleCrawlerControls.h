#pragma once
// A created module's terrain crawler controls: Start (the application model
// switches the wallpaper to its terrain and hands the crawler to the moon
// lander's session), then the title and readout, Pause/Resume, Stop, Reset
// view and the key hint while it drives. With the focus, keys go to the
// session; losing the focus lets go of every held control, and leaving the
// screen or the application pauses the session but keeps the crawler.
//
// Owner: whoever places it (the created module's views). Thread: main
// thread. The session is the model's `moonLander` when it is a
// `MoonLanderSession`; without one a start leaves the crawler inactive.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <set>
#include <string>

#include "app/created-modules/worlds/lander/MoonLanderSession.h"
#include "app/model/AppModel.h"
#include "app/model/settings-store/AppFontSize.h"

namespace Orvanta {

inline const QString crawlerNoSafeStartText = QStringLiteral("No safe starting position. Try gentler terrain.");

class ModuleCrawlerControls final : public QWidget {
  Q_OBJECT
 public:
  ModuleCrawlerControls(AppModel& app, QUuid moduleID, double maximumSpeed,
                        AppFontSize fontSize = AppFontSize::standard, QWidget* parent = nullptr);

  // The session's crawler belongs to this module and the session shows.
  bool isActive() const;
  bool launchFailed() const { return launchFailed_; }

  QPushButton* startButton() const { return start_; }
  QPushButton* pauseButton() const { return pause_; }
  QPushButton* stopButton() const { return stop_; }
  QPushButton* resetViewButton() const { return resetView_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* readoutLabel() const { return readout_; }
  QLabel* hintLabel() const { return hint_; }
  QLabel* failureLabel() const { return failure_; }

  void start();
  // The card's ink for the texts (the failure in its secondary strength), in place.
  void setInk(const QColor& ink);
  // Re-reads the session (the controls follow its published changes).
  void refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  MoonLanderSession* game() const;
  void observeGame();
  bool forwardKey(QKeyEvent* event, bool isDown);
  void releaseWaitingKeys();
  void pauseIfActive();
  void restyle();

  QPointer<AppModel> app_;
  QUuid moduleID_;
  double maximumSpeed_;
  AppFontSize fontSize_;
  MoonLanderSession* observed_ = nullptr;
  bool launchFailed_ = false;
  QWidget* activePane_ = nullptr;
  QWidget* idlePane_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* about_ = nullptr;
  QLabel* readout_ = nullptr;
  QPushButton* pause_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* resetView_ = nullptr;
  QLabel* hint_ = nullptr;
  QPushButton* start_ = nullptr;
  QLabel* failure_ = nullptr;
  // The keys this view holds down in the session, and those of them let go
  // that wait out `releaseGrace` for the press of a repeat.
  std::set<std::string, std::less<>> held_;
  std::set<std::string, std::less<>> releasing_;
  QTimer releaseGrace_;
};

}  // namespace Orvanta
