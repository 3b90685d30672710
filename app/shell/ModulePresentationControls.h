#pragma once
// The control row in every module's header: put the module on or off the
// main display's desktop, close it (leaving Rado Redozuz first when it is
// shown there), and switch between Rado Redozuz and the expanded view.
// Every action goes through the model.
// Owner: its parent widget. Thread: main thread only.
#include <QWidget>

#include "app/shell/DesktopModule.h"

namespace Orvanta {

class AppModel;
class DesktopIconButton;

class ModulePresentationControls : public QWidget {
  Q_OBJECT
 public:
  ModulePresentationControls(AppModel& model, DesktopModule module, QWidget* parent = nullptr);

  // Follows the model: the desktop toggle's text and the presentation icon.
  void refresh();

  // The button actions.
  void toggleDesktop();
  void minimize();
  void changePresentation();

  QString desktopToggleText() const;
  QString presentationText() const;

 private:
  bool isFullDesktop() const;
  bool isOnDesktop() const;

  AppModel& model_;
  DesktopModule module_;
  DesktopIconButton* desktopButton_;
  DesktopIconButton* closeButton_;
  DesktopIconButton* presentationButton_;
};

}  // namespace Orvanta
