#pragma once
// The small views every place that offers a module reuses: the
// getting-started card (title, one sentence, a settings button, a hint), the
// button that opens a module's settings, and the button that puts a module
// on a display's desktop or, once it is there, offers to remove it. They
// keep no state: every action goes through the model, and the desktop
// button follows the display's layout as the model changes it.
//
// Owner: their parent widget. Thread: main thread only. Nothing fails:
// rorirEvizar is never on a desktop and has no settings section, so its
// buttons add nothing and only open the settings window.
#include <QString>
#include <QWidget>

#include <functional>

#include "app/model/settings-store/DesktopLayoutPreset.h"
#include "app/common/DesktopModule.h"

class QAbstractButton;
class QLabel;
class QMenu;

namespace Orvanta {

class AppModel;
class DesktopIconButton;

// Calls `changed` (with `receiver` as context) whenever something a
// display's layout is made of changes: a module's visibility, the presets,
// the active external preset or the display mode.
void observeDesktopLayout(AppModel& model, QObject* receiver, const std::function<void()>& changed);

enum class ModuleButtonLabel { titleAndIcon, iconOnly };

// Which ground the icon buttons' ink stands out from: the appearance's, the
// one the desktop's chrome stands on (the measured backdrop where it is
// known), or a dark scene whatever the appearance.
enum class ControlScheme { appearance, desktopChrome, dark };
bool isDarkScheme(const AppModel& model, ControlScheme scheme);

class ModuleSettingsButton : public QWidget {
  Q_OBJECT
 public:
  // `title` is an English text, translated here.
  ModuleSettingsButton(AppModel& model, DesktopModule module, const QString& title, bool showsTitle,
                       QWidget* parent = nullptr);
  // The titled form as the desktop's plain hover button: its gear and title
  // rest in `base` and turn to the hover colour under the pointer.
  static ModuleSettingsButton* withHoverTitle(AppModel& model, DesktopModule module, const QString& title,
                                              const QColor& base, bool lightInk, QWidget* parent);
  // "Settings for <module>": the tooltip and the accessibility label.
  QString helpText() const;
  // The button's action: a settings request for the module (none for
  // rorirEvizar), then the settings window.
  void activate();
  QAbstractButton* button() const { return button_; }
  void setScheme(ControlScheme scheme);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // The titled form's gear and title take the text colour around them.
  void followTextColour();
  struct Unmade {};
  ModuleSettingsButton(AppModel& model, DesktopModule module, Unmade, QWidget* parent);
  void adopt(QAbstractButton* button);
  void applyAppearance();
  bool isDark() const;

  AppModel& model_;
  DesktopModule module_;
  QAbstractButton* button_ = nullptr;
  ControlScheme scheme_ = ControlScheme::appearance;
  bool followsTextColour_ = false;
};

class ModuleDesktopButton : public QWidget {
  Q_OBJECT
 public:
  ModuleDesktopButton(AppModel& model, DesktopModule module, DesktopDisplayContext context,
                      ModuleButtonLabel label = ModuleButtonLabel::titleAndIcon, QWidget* parent = nullptr);

  // The module is shown in the layout of the button's display.
  bool isOnDesktop() const;
  // What the button shows now: "Add to desktop" or "On desktop".
  QString labelText() const;
  QString helpText() const;
  QString accessibilityLabel() const;
  // The add form's action and the on-desktop menu's only item.
  void addToDesktop();
  void removeFromDesktop();
  // The on-desktop form's menu ("Remove from desktop").
  QMenu* menu() const { return menu_; }
  QAbstractButton* button() const { return button_; }
  void setScheme(ControlScheme scheme);

 private:
  void refresh();
  void press();
  bool isDark() const;

  AppModel& model_;
  DesktopModule module_;
  DesktopDisplayContext context_;
  ModuleButtonLabel label_;
  QAbstractButton* button_;
  QMenu* menu_;
  ControlScheme scheme_ = ControlScheme::appearance;
};

// Shown in a popover from a module's options.
class ModuleGettingStartedView : public QWidget {
  Q_OBJECT
 public:
  ModuleGettingStartedView(AppModel& model, DesktopModule module, QWidget* parent = nullptr);
  QString titleText() const;
  QString bodyText() const;
  ModuleSettingsButton* settingsButton() const { return settingsButton_; }

 private:
  QLabel* title_;
  QLabel* body_;
  ModuleSettingsButton* settingsButton_;
};

}  // namespace Orvanta
