#pragma once
// The Modules tab's built-in page: which display's dashboard is edited
// (only while the external display runs its own layout), then one
// collapsible card per offered module in presentation order. A card holds
// the module's hint, "Open", its desktop button, "Getting started", and the
// module's own settings, made only while it is open. Each fresh scroll
// request brings its module's card to the top.
//
// Owner: the settings window. Thread: main thread only.
#include <QWidget>

#include <map>

#include "app/common/DesktopModule.h"
#include "app/model/settings-store/DesktopLayoutPreset.h"

class QScrollArea;

namespace Orvanta {

class SettingsDisclosure;
class SettingsViewState;

// "Built-in display", "External display".
QString title(DesktopDisplayContext context);

class ModulesSettingsPage : public QWidget {
  Q_OBJECT
 public:
  ModulesSettingsPage(SettingsViewState& state, QWidget* parent = nullptr);

  SettingsDisclosure* card(DesktopModule module) const;
  QScrollArea* scrollArea() const { return scroll_; }
  // The action of a card's "Open".
  void openModuleFromSettings(DesktopModule module);
  // Brings the scroll target's card to the top (after one turn of the event
  // loop, so that a card opened by the same request has its height).
  void scrollToSettingsTarget();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* cardBody(DesktopModule module, QWidget* parent);

  SettingsViewState& state_;
  QScrollArea* scroll_;
  std::map<DesktopModule, SettingsDisclosure*> cards_;
};

}  // namespace Orvanta
