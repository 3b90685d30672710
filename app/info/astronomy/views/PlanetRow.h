#pragma once
// A row of the atlas's planet list: the planet's 7-point dot in its colour,
// its name, and its ecliptic longitude on the right in ink 0.42 with
// monospaced digits; 29 points high, the selected row bold on an 8 % ink
// rounded background, the others medium. Under the pointer the name and the
// longitude turn to the full ink, as a hover button's labels do.
//
// Owner: the planet panel. Thread: main thread.
#include <QColor>
#include <QFont>
#include <QString>

#include "app/kit/hover/ControlHover.h"
#include "app/model/settings-store/AppFontSize.h"

namespace Orvanta {

class PlanetRow final : public HoverButton {
 public:
  PlanetRow(QColor dot, QWidget* parent);
  // Changes only what differs; the row is painted again then.
  void present(const QString& name, const QString& longitude, bool selected, QColor ink, AppFontSize size);
  // What the name and the longitude are drawn in right now.
  QColor nameColor() const;
  QColor longitudeColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor dot_;
  QString name_;
  QString longitude_;
  QColor ink_ = Qt::white;
  AppFontSize size_ = AppFontSize::standard;
};

// The list's heading: 8 points bold, tracking 1.1, at the text size.
QFont planetHeadingFont(AppFontSize size);
// An atlas text of `points` at the text size, with `tracking` points between letters.
QFont atlasTextFont(double points, QFont::Weight weight, double tracking, AppFontSize size);

}  // namespace Orvanta
