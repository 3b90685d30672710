#pragma once
// The moon module expanded: the phase picture large with the card's figures,
// the Moon's altitude over the next 24 hours, and the phases of the next 24
// days. Recomputed on every change of the time or the place. Main thread.
#include <QWidget>

namespace Orvanta {

class AppModel;

class MoonExpandedView final : public QWidget {
  Q_OBJECT
 public:
  explicit MoonExpandedView(AppModel& model, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppModel& model_;
};

}  // namespace Orvanta
