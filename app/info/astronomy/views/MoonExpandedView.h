#pragma once
// The moon module expanded: the hero (the phase picture large, the phase,
// illumination and direction, the place, the next rise or set, the next new
// and full moon), a grid of eight lunar figures, the Moon's altitude over
// the next 24 hours, the phases of the next 24 days and a closing caption.
// Recomputed on every change of the time or the place. Main thread.
#include <QString>
#include <QWidget>

#include <vector>

#include "core/LunarCalculator.h"

namespace Orvanta {

class AppModel;

struct MoonFigure {
  QString title;
  QString value;
};

// The grid's eight figures in reading order: LUNAR AGE, DISTANCE, ALTITUDE,
// AZIMUTH, RIGHT ASCENSION, DECLINATION, ECLIPTIC LONG., ECLIPTIC LAT.
std::vector<MoonFigure> moonWorkspaceFigures(const KestrelwoodCore::LunarSnapshot& snapshot);
// The hero's line under the phase: "97.3% illuminated · Waxing", the
// figure in the user's locale.
QString moonHeroIlluminationText(const KestrelwoodCore::LunarSnapshot& snapshot);
// Hours as "05h 08m", to the nearest minute; 24 h 00 m is "00h 00m".
QString rightAscensionText(double hours);

class MoonExpandedView final : public QWidget {
  Q_OBJECT
 public:
  explicit MoonExpandedView(AppModel& model, QWidget* parent = nullptr);
};

}  // namespace Orvanta
