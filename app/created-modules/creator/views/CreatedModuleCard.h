#pragma once
// An installed created module in a desktop stack: its title row (name,
// icon, expand button) over a scrolling compact preview of its recipe. The
// dashboard builds it through the view factory's created-module slot and
// hands it each newer state of its module, which the preview takes in place
// (hosted sections and their runtimes stay). Expand opens the one workspace
// window.
// Owner: the dashboard. Thread: main thread only.
#include <QColor>
#include <QFrame>

#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/created-modules/creator/views/ModuleRecipeView.h"
#include "app/kit/cards/CreatedModuleDesktopCard.h"

namespace Orvanta {

class AppModel;
class DesktopIconButton;
class DesktopModuleTitle;
class ModuleCreatorModel;

// The creator model behind the application model's library, when it is one.
ModuleCreatorModel* createdModuleCreator(const AppModel& model);

// The system accent colour the card's and the window's previews take (the
// desktop's own, not the app's theme; programs inside still take the theme).
QColor createdModuleAccent();

// A counter step or checklist click in a preview of an installed module,
// saved through the creator in a task of its own; dropped by the creator
// when it is not available or the module is gone.
void applyCreatedModulePreviewAction(AppModel& model, const QUuid& moduleID, const QString& componentID,
                                     const std::optional<QString>& itemID, double value);

class CreatedModuleCard : public QFrame, public CreatedModuleCardUpdating {
  Q_OBJECT
 public:
  static constexpr double cardHeight = 210;

  CreatedModuleCard(AppModel& model, CreatedModule module, QWidget* parent = nullptr);
  const CreatedModule& module() const { return module_; }
  void setModule(CreatedModule module) override;
  ModuleRecipeView* preview() const { return preview_; }
  DesktopIconButton* expandButton() const { return expand_; }
  void expand();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyAppearance();
  void followAvailability();

  AppModel& model_;
  CreatedModule module_;
  DesktopModuleTitle* title_;
  DesktopIconButton* expand_;
  ModuleRecipeView* preview_;
};

}  // namespace Orvanta
