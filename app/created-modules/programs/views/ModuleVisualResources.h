#pragma once
// Costly expanded visual content (animated scenes, waveforms, the
// assistant's backdrop) is built only while it may be shown:
// isModuleVisualResourceActive() answers for one built-in module, and
// ModuleVisualResources holds content made by a factory only while active,
// dropping it (and everything it runs) when not.
//
// Thread: main thread (the model's).
#include <QPointer>
#include <QWidget>

#include <functional>

#include "app/common/DesktopModule.h"

namespace Orvanta {

class AppModel;

// Nothing on the full desktop, the module expanded, not rorirEvizar, and
// either opened from the menu or shown in the main display's layout while
// the desktop panels are.
bool isModuleVisualResourceActive(const AppModel& model, DesktopModule module);

// The same answer carried down a widget tree: a container sets it, the
// content below reads the nearest setting; true where nobody set it.
void setModuleVisualResourcesActive(QWidget& container, bool active);
bool moduleVisualResourcesActive(const QWidget& widget);

class ModuleVisualResources final : public QWidget {
  Q_OBJECT
 public:
  using Factory = std::function<QWidget*(QWidget* parent)>;

  ModuleVisualResources(bool isActive, Factory content, QWidget* parent = nullptr);

  // Builds or drops the content; the factory is never called while inactive.
  void setActive(bool active);
  bool isActive() const { return active_; }
  QWidget* content() const { return content_; }

  // Follows isModuleVisualResourceActive(model, module) from now on.
  void follow(AppModel& model, DesktopModule module);

 signals:
  void activeChanged(bool active);

 private:
  bool active_ = false;
  Factory factory_;
  QPointer<QWidget> content_;
};

}  // namespace Orvanta
