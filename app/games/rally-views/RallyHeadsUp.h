#pragma once
// What the race area shows over the canvas, worked out from the session:
// the racer cards (name, speed, place, lights, boost, flaps), the centre
// card (race distance or lead gap), the crate notice, the spectating line,
// the start countdown and the finish panel; and the workspace's race-type
// and key-help lines. The overlay paints the state; it takes no pointer.
//
// Thread: main thread only.
#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace Orvanta {

class RallySession;

struct RallyRacerReadout {
  int index = 0;
  QColor color;
  QString name;
  long long speed = 0;  // km/h
  bool reversing = false;
  int place = 1;
  int racers = 1;
  bool headlights = false;
  bool booster = false;
  double boostCharge = 1;
  QString boostLabel;
  QString flaps;  // empty without a flap
  friend bool operator==(const RallyRacerReadout&, const RallyRacerReadout&) = default;
};

struct RallyCentreReadout {
  bool race = false;  // three or more racers: the distance, else the lead gap
  QString stage;
  QString figures;  // "value / target m"
  double fraction = 0;
  friend bool operator==(const RallyCentreReadout&, const RallyCentreReadout&) = default;
};

struct RallyHeadsUpState {
  std::vector<RallyRacerReadout> racers;  // the focused racer first
  RallyCentreReadout centre;
  QString crateNotice;
  std::optional<int> countdown;
  bool finished = false;
  QString finishTitle, finishLine;
  friend bool operator==(const RallyHeadsUpState&, const RallyHeadsUpState&) = default;
};

RallyHeadsUpState rallyHeadsUp(const RallySession& session);
// A finished race's line under the result: who fell, the local driver first.
QString rallyFallLine(const RallySession& session);
// 1 + the racers still up and strictly further along.
int rallyPlace(const RallySession& session, int index);
QString rallyRaceTypeText(const RallySession& session);
QString rallyKeyHelp(const RallySession& session);
QString rallySpectatingText(const RallySession& session);

// Paints a state over the race area; clicks pass through to the canvas.
class RallyHeadsUpOverlay : public QWidget {
  Q_OBJECT
 public:
  explicit RallyHeadsUpOverlay(QWidget* parent = nullptr);
  void setState(RallyHeadsUpState state);
  const RallyHeadsUpState& state() const { return state_; }
  // Where the racer cards and the centre card lie, in the overlay's coordinates.
  std::vector<QRectF> cardAreas() const;

 Q_SIGNALS:
  void cardAreasChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  RallyHeadsUpState state_;
};

}  // namespace Orvanta
