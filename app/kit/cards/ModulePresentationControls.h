#pragma once
// The control row in every module's header: the module's options (put it on
// or off the main display's desktop, open its settings, getting started),
// then the window controls (close it, leaving Rado Redozuz first when it is
// shown there, and switch between Rado Redozuz and the expanded view). With
// compact extras the options collapse into one menu button. Every action
// goes through the model; the settings window opens through the installed
// open-settings action. The getting-started help is a popover owned here,
// the row's only state.
// Owner: its parent widget. Thread: main thread only.
#include <QWidget>

#include "app/common/DesktopModule.h"
#include "app/kit/cards/ModuleDiscoveryViews.h"

class QMenu;

namespace Orvanta {

class AppModel;
class DesktopIconButton;
class ModuleDesktopButton;
class ModuleSettingsButton;

class ModulePresentationControls : public QWidget {
  Q_OBJECT
 public:
  ModulePresentationControls(AppModel& model, DesktopModule module, bool compactExtras = false,
                             QWidget* parent = nullptr);

  // Follows the model: the desktop toggle's text and the presentation icon.
  void refresh();
  // The ground the buttons' ink stands out from: a view that draws a dark
  // scene behind them, or the desktop chrome's ground, asks for it here.
  void setScheme(ControlScheme scheme);

  // The button actions.
  void toggleDesktop();
  void openModuleSettings();
  void minimize();
  void changePresentation();

  // Close is offered in every header (beside a view's own collapse, only in
  // Rado Redozuz).
  bool offersClose() const;
  // The narrow title row of a card whose name is long gives the hidden close
  // button's place to the name; elsewhere the place is kept, so the buttons
  // beside it stay where the pointer learnt them.
  void setHiddenCloseKeepsPlace(bool keeps);
  bool hiddenCloseKeepsPlace() const;
  // The width the hidden close would keep (with its gap); none while shown.
  int hiddenClosePlace() const;
  // Hidden where the row beside it holds the module's own Rado Redozuz button.
  void setOffersPresentation(bool offers);
  bool offersPresentation() const;
  // Off where the row beside it holds the module's own collapse: close then
  // shows only to leave Rado Redozuz.
  void setOffersCollapse(bool offers);
  bool offersCollapse() const { return offersCollapse_; }
  QString desktopToggleText() const;
  QString presentationText() const;
  bool compactExtras() const { return compactExtras_; }
  // The options menu as it is built when opened (compact extras only).
  QMenu* optionsMenu() const { return optionsMenu_; }

  // The getting-started popover: opened by the menu's "Getting started",
  // toggled by the help button, closed when it is dismissed.
  bool showingHelp() const;
  void setShowingHelp(bool showing);
  void toggleHelp();
  QWidget* helpPopover() const { return helpPopover_; }
  // The separate option controls (none with compact extras).
  ModuleDesktopButton* desktopButton() const { return desktopButton_; }
  ModuleSettingsButton* settingsButton() const { return settingsButton_; }

 private:
  bool isFullDesktop() const;
  bool isOnDesktop() const;
  bool isDark() const;
  void rebuildOptionsMenu();

  AppModel& model_;
  DesktopModule module_;
  bool compactExtras_;
  ControlScheme scheme_ = ControlScheme::appearance;
  bool offersCollapse_ = true;
  ModuleDesktopButton* desktopButton_ = nullptr;
  ModuleSettingsButton* settingsButton_ = nullptr;
  DesktopIconButton* helpButton_ = nullptr;
  QWidget* helpPopover_ = nullptr;
  DesktopIconButton* optionsButton_ = nullptr;
  QMenu* optionsMenu_ = nullptr;
  DesktopIconButton* closeButton_;
  DesktopIconButton* presentationButton_;
};

}  // namespace Orvanta
