#pragma once
// A shown module window switched between the appearances: its sheet must
// change where it stands, the window ordered neither out nor in.
#include <QColor>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include "app/kit/panels/ExpandedModulePanel.h"
#include "app/model/AppModel.h"

namespace OrvantaTest {

// Counts the times a window is ordered in or out (its Show and Hide events).
class WindowOrdering final : public QObject {
 public:
  explicit WindowOrdering(QWidget& window) : QObject(&window) { window.installEventFilter(this); }
  int orderings() const { return orderings_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) ++orderings_;
    return QObject::eventFilter(watched, event);
  }

 private:
  int orderings_ = 0;
};

// Switches `model` to the light appearance and back to the dark one while
// `panel` shows its sheet, reading the sheet after each switch.
[[nodiscard]] inline testing::AssertionResult sheetFollowsTheAppearanceInPlace(Orvanta::AppModel& model,
                                                                               Orvanta::ExpandedModulePanel& panel) {
  const WindowOrdering ordering(panel);
  for (const bool dark : {false, true}) {
    model.setUsesDarkDesktopAppearance(dark);
    const float shade = dark ? 0.1f : 0.97f;
    const QColor expected = QColor::fromRgbF(shade, shade, shade, 0.96f);
    if (panel.sheetColor() != expected)
      return testing::AssertionFailure() << "the sheet after the switch to " << (dark ? "dark" : "light") << " is "
                                         << panel.sheetColor().value_or(QColor()).name(QColor::HexArgb).toStdString();
  }
  if (!panel.isVisible()) return testing::AssertionFailure() << "the window went";
  if (ordering.orderings() != 0)
    return testing::AssertionFailure() << "the window was ordered out or in " << ordering.orderings() << " times";
  return testing::AssertionSuccess();
}

}  // namespace OrvantaTest
