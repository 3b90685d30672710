#pragma once
// The weather module header's location button: a small icon that opens a
// popover with the weather location's controls, a short explanation and
// the note that other modules share the place. The popover stays open after
// a place is set, even as the header holding the button is made again; Done
// or a click outside closes it.
//
// Owner: the parent widget; the open popover belongs to the button's window.
// Thread: main thread.
#include <QPointer>
#include <QWidget>

#include "app/kit/palette/DesktopDashboardPalette.h"

namespace Orvanta {

class AppModel;
class DesktopIconButton;

class WeatherLocationButton final : public QWidget {
  Q_OBJECT

 public:
  WeatherLocationButton(AppModel& model, const DesktopDashboardPalette& palette, QWidget* parent = nullptr);

  // The popover while it is open; none otherwise.
  QWidget* popover() const { return popover_; }
  void showEditor();

 private:
  QPointer<AppModel> model_;
  DesktopIconButton* button_;
  QPointer<QWidget> popover_;
};

}  // namespace Orvanta
