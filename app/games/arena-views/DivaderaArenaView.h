#pragma once
// The arena with what lies over it: the drawing surface, the heads-up
// display (stage caption and clock along the top, one badge per fighter
// along the bottom; it takes no clicks), the "GET READY" countdown while a
// started match counts down, and the start, pause and result panel
// whenever the match is not running. Everything shown is read from the
// session; only the panel's button acts.
//
// Owner: the workspace. Thread: main thread only.
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace Orvanta {

class Clock;
class DivaderaCanvas;
class DivaderaSession;
class ModuleSceneEnvironment;

// The panel of the paused, unplayed or finished match: a column of icon,
// title, subtitle and button, on a shadowed plate.
class DivaderaMatchPanel final : public QWidget {
  Q_OBJECT
 public:
  explicit DivaderaMatchPanel(DivaderaSession& session, QWidget* parent = nullptr);
  // Takes the session's state in place.
  void refresh();
  QString titleText() const;
  QString buttonText() const;
  bool buttonEnabled() const;
  void press();

  // The button's radius, for the tests: half its height on the plate's capsule.
  int capsuleRadius() const { return capsuleRadius_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void styleButton();

  DivaderaSession& session_;
  int capsuleRadius_ = -1;
  QLabel* icon_;
  QLabel* title_;
  QLabel* subtitle_;
  QPushButton* button_;
};

class DivaderaArenaView final : public QWidget {
  Q_OBJECT
 public:
  DivaderaArenaView(DivaderaSession& session, std::shared_ptr<Clock> clock,
                    std::shared_ptr<ModuleSceneEnvironment> environment, QWidget* parent = nullptr);
  ~DivaderaArenaView() override;
  // Room for the heads-up bands and the match panel between them, and never
  // under the arena's least height.
  static constexpr int minimumArenaHeight = 340;
  QSize minimumSizeHint() const override;
  DivaderaCanvas& canvas() const { return *canvas_; }
  DivaderaMatchPanel& panel() const { return *panel_; }
  // Where the match panel goes: below the heads-up caption and clock, above
  // the fighters' badges.
  QRect menuArea() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutLayers();
  void follow();

  DivaderaSession& session_;
  DivaderaCanvas* canvas_;
  QWidget* hud_;
  DivaderaMatchPanel* panel_;
};

}  // namespace Orvanta
