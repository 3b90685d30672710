#pragma once
// The arena game itself: the header (title art, Moves, How to play, Invite
// a friend, the sound switch), the arena, and the three lobby rows (stage,
// play mode or online status, computers, Pause or New match; the fighter
// cards and the second fighter; the keys). Moves, How to play and the
// invitation open popups. A lobby control writes its session property only
// on a change and then asks for a new match. Leaving the screen pauses.
//
// Owner: the card, the expanded panel or Rado Redozuz. Thread: main thread.
#include <QPointer>
#include <QWidget>

#include <memory>

class QComboBox;
class QLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace Orvanta {

class Clock;
class DivaderaArenaView;
class DivaderaSession;
class ModuleSceneEnvironment;

class DivaderaWorkspace final : public QWidget {
  Q_OBJECT
 public:
  DivaderaWorkspace(DivaderaSession& session, std::shared_ptr<Clock> clock,
                    std::shared_ptr<ModuleSceneEnvironment> environment, QWidget* parent = nullptr);

  DivaderaArenaView& arena() const { return *arena_; }
  // The lobby's controls, for the tests.
  QComboBox& stagePicker() const { return *stage_; }
  QComboBox& modePicker() const { return *mode_; }
  QSpinBox& computerStepper() const { return *computers_; }
  QComboBox& secondPicker() const { return *second_; }
  QPushButton& endButton() const { return *end_; }
  QLabel& onlineStatus() const { return *status_; }
  void chooseFighter(int hero);

 protected:
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* header();
  QWidget* matchRow();
  QWidget* rosterRow();
  QLayout* secondPicker(QWidget* parent);
  void follow();
  void openPopup(QWidget* content, QWidget* anchor);
  // Inks the open popup in the desktop's palette of the workspace's appearance.
  void inkPopup();
  void inkStepperArrows();
  void inkControls();
  QWidget* moveGuide();
  QWidget* howToPlay();
  QWidget* inviteView();

  DivaderaSession& session_;
  DivaderaArenaView* arena_ = nullptr;
  QComboBox* stage_ = nullptr;
  QComboBox* mode_ = nullptr;
  QSpinBox* computers_ = nullptr;
  QComboBox* second_ = nullptr;
  QLabel* playLabel_ = nullptr;
  QLabel* secondLabel_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* leave_ = nullptr;
  QPushButton* end_ = nullptr;
  QLabel* legend_ = nullptr;
  QToolButton* sound_ = nullptr;
  QWidget* fighters_[4] = {};
  QPointer<QWidget> popup_;
  int moveTab_ = 0;
  bool following_ = false;
};

}  // namespace Orvanta
