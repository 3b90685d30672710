#pragma once
// The lander in Rado Redozuz: a clear surface over the whole panel, through
// which the wallpaper's flight shows (it takes the keys and turns the camera
// by drags), the options menu in the top corner and the lander's card on a
// rounded plate in the bottom corner.
//
// Owner: the Rado Redozuz panel. Thread: main thread only.
#include <QPointer>
#include <QWidget>

namespace Orvanta {

class AppModel;
class DesktopMoonLanderModule;
class LanderGameSession;
class LanderSceneView;

class FullDesktopLunarLanderView : public QWidget {
  Q_OBJECT
 public:
  FullDesktopLunarLanderView(AppModel& model, LanderGameSession& game, QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void makeCard(AppModel& model, LanderGameSession& game);
  void placeCard();

  LanderSceneView* scene_;
  QWidget* options_;
  QWidget* plate_;
  DesktopMoonLanderModule* card_ = nullptr;
};

}  // namespace Orvanta
