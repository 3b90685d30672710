#pragma once
// The rally's working surface: the header (title, race type), the race area
// (the canvas with the heads-up display, the crate notice, the spectating
// bar, the countdown and the finish panel), the lobby of a friend race, the
// stage row, the race settings, the race controls and the key help. It owns
// no race state: it shows the session and calls its operations, updating
// its widgets in place on the session's changes. Leaving the screen stops
// the race.
//
// Owner: its parent widget. Thread: main thread only.
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

#include "app/games/rally-views/RallyGarage.h"
#include "app/games/rally-views/RallyInviteView.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;

namespace Orvanta {

class Clock;
class ModuleSceneEnvironment;
class RallyCanvas;
class RallyGarage;
class RallyHeadsUpOverlay;
class RallyInviteView;
class RallySession;

class RallySymbol;

class RallyWorkspace : public QWidget {
  Q_OBJECT
 public:
  RallyWorkspace(RallySession& session, QString title, std::shared_ptr<Clock> clock,
                 std::shared_ptr<ModuleSceneEnvironment> environment = {}, QWidget* parent = nullptr);
  ~RallyWorkspace() override;

  RallyCanvas* canvas() const { return canvas_; }
  // The header's buttons: the garage sheet and the invitation popup.
  void openGarage();
  void openInvitations();
  RallyGarage* garage() const { return garage_; }
  RallyInviteView* invitations() const { return invites_; }
  const RallyHeadsUpOverlay* headsUp() const { return headsUp_; }
  // Takes `button` at the header row's end, after the workspace's own.
  void addHeaderButton(QWidget* button);
  // At the width laid out: wrapped lines there take more rows than at
  // their least, and the race area must keep its least height beside them.
  QSize minimumSizeHint() const override;

 protected:
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void inkControls();
  void startRace();
  void startWhenKeyWindow(QWidget* changed);
  void placeOverlays();
  QWidget* makeHeader(const QString& title);
  QWidget* makeRaceArea(std::shared_ptr<Clock> clock, std::shared_ptr<ModuleSceneEnvironment> environment);
  QWidget* makeLobby();
  QWidget* makeStageRow();
  QWidget* makeSettingsRow();
  QWidget* makeControls();
  void keepTitleWidth();
  void keepNoticeLines();
  void showNotice();

  QPointer<RallySession> session_;
  RallyCanvas* canvas_ = nullptr;
  // Race was clicked in an inactive window, which was asked to come forward.
  bool startsWhenKeyWindow_ = false;
  QWidget* raceArea_ = nullptr;
  RallyHeadsUpOverlay* headsUp_ = nullptr;
  QWidget* spectating_ = nullptr;
  // Over a begun race that stands still, so the still picture reads as paused.
  QWidget* pausedSign_ = nullptr;
  QLabel* spectatingLabel_ = nullptr;
  QWidget* outline_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* raceType_ = nullptr;
  QPushButton* garageButton_ = nullptr;
  QPushButton* friendsButton_ = nullptr;
  QWidget* header_ = nullptr;
  QPointer<RallyGarage> garage_;
  QPointer<RallyInviteView> invites_;
  QWidget* lobby_ = nullptr;
  QLabel* gridHeading_ = nullptr;
  // The starting grid: one row per racer (a grid holds six), each an
  // icon, the name and the status, updated in place.
  struct GridRow {
    QWidget* row = nullptr;
    RallySymbol* icon = nullptr;
    QLabel* name = nullptr;
    QLabel* status = nullptr;
  };
  QWidget* gridRows_ = nullptr;
  std::array<GridRow, 6> gridRowViews_{};
  QWidget* lobbyDistance_ = nullptr;
  QLabel* lobbyDistanceLabel_ = nullptr;
  QSlider* lobbySlider_ = nullptr;
  QComboBox* stage_ = nullptr;
  QLabel* stageDescription_ = nullptr;
  QWidget* settings_ = nullptr;
  QSpinBox* computers_ = nullptr;
  QLabel* summary_ = nullptr;
  QWidget* distanceBox_ = nullptr;
  QLabel* distanceLabel_ = nullptr;
  QSlider* distance_ = nullptr;
  QPushButton* ready_ = nullptr;
  QPushButton* guestPause_ = nullptr;
  QPushButton* race_ = nullptr;
  QPushButton* newRace_ = nullptr;
  QPushButton* leave_ = nullptr;
  QComboBox* opponent_ = nullptr;
  QComboBox* camera_ = nullptr;
  QPushButton* sound_ = nullptr;
  QLabel* notice_ = nullptr;
  QLabel* help_ = nullptr;
  bool refreshing_ = false;
};

}  // namespace Orvanta
