#pragma once
// The lander module's card, also its expanded panel: the header with the
// vehicle switch and the terrain menu, the scene, the heads-up readouts or
// the instructions with "Start landing", the fuel row with the sound switch,
// the control pad, the attempt's and the camera's rows, and the key
// controls while the card has focus.
// Values update in place on the game's changes.
//
// Owner: its parent widget. Thread: main thread only.
#include <QColor>
#include <QPainterPath>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <vector>

#include "app/interfaces/games/LanderVehicle.h"

class QLabel;
class QMenu;

namespace Orvanta {

class AppModel;
class DesktopIconButton;
class DesktopModuleTitle;
class HoverButton;
class LanderGameSession;
class LanderSceneView;

// The line art of the booster (its body, the catch bar across it and two
// plumes) and of the ship (its nosed body and four flaps), stretched over
// `size` with x and y scaled apart; the lunar module has a symbol instead
// (an empty path). Stroked 1 wide, round, in the surrounding ink.
QPainterPath landerVehicleIconPath(LanderVehicle vehicle, QSizeF size);
// The symbol name each vehicle's glyph is drawn under ("lander" for the
// lunar lander; the booster's and the ship's are registered with the views).
QString landerVehicleSymbol(LanderVehicle vehicle);

class DesktopMoonLanderModule : public QWidget {
  Q_OBJECT
 public:
  // In a desktop stack the card's own title row carries the vehicle switch
  // and the terrain menu (`ownHeader` false); the expanded panel and Rado
  // Redozuz have no title row, so the card draws its header.
  DesktopMoonLanderModule(AppModel& model, LanderGameSession& game, bool ownHeader, QWidget* parent = nullptr);
  // The strength of the primary ink its texts, gauge and controls are drawn
  // in, where the view around it draws in a softened ink (Rado Redozuz); 1
  // unless set.
  void setPrimaryOpacity(double opacity);


 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void refreshHeader();
  void refreshReadouts();
  bool handleKeyEvent(QKeyEvent* event, bool isDown);
  QLabel* makeLabel(const char* name, QWidget* parent, bool wraps = false);
  QColor headerInk() const;
  // Applies `apply` with the palette's ink now and at each new appearance.
  void followInk(std::function<void(const QColor& ink)> apply);
  // The same with the primary ink: the palette's at the primary opacity.
  void followPrimary(std::function<void(const QColor& primary)> apply);
  // A button of the attempt, camera and start rows: the surrounding hover
  // style over the default one, a faint rounded ground under a title in the
  // primary ink that turns to the hover colour under the pointer.
  HoverButton* makeRowButton(const QString& title, QWidget* parent);
  // A new appearance, in place: everything drawn in the ink takes the new one.
  void applyAppearance();

  AppModel& model_;
  QPointer<LanderGameSession> game_;
  DesktopModuleTitle* title_ = nullptr;
  HoverButton* switches_[2] = {nullptr, nullptr};
  HoverButton* environmentMenu_ = nullptr;
  QMenu* environments_ = nullptr;
  DesktopIconButton* expand_ = nullptr;
  DesktopIconButton* fullDesktop_ = nullptr;
  QWidget* headerRow_ = nullptr;
  LanderSceneView* scene_ = nullptr;
  QWidget* headsUp_ = nullptr;
  QWidget* instructions_ = nullptr;
  QLabel* instruction_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* motion_ = nullptr;
  QLabel* altitude_ = nullptr;
  QLabel* engines_ = nullptr;
  QLabel* fins_ = nullptr;
  QWidget* gauge_ = nullptr;
  HoverButton* sound_ = nullptr;
  HoverButton* pause_ = nullptr;
  QWidget* pad_ = nullptr;
  HoverButton* calibrate_ = nullptr;
  QLabel* rule_ = nullptr;
  QColor ink_;
  double primaryOpacity_ = 1;
  std::vector<std::function<void(const QColor&)>> inkFollowers_;
  bool ownHeader_;
};

}  // namespace Orvanta
