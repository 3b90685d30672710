#pragma once
// The face of one installed created module in a desktop stack: a title row
// with the module's name and icon, and under it a compact, plain-text
// preview of its recipe (summary and components). Until the creator views
// bring their recipe preview it shows the recipe's texts only, never as
// markup. The card keeps no state: a library change reaches it in place.
// Owner: the dashboard. Thread: main thread only.
#include <QFrame>

#include "app/interfaces/created-modules/CreatedModule.h"

class QLabel;

namespace Orvanta {

class AppModel;
class DesktopModuleTitle;

// "car.side" when the recipe has a terrain crawler, else "square.stack.3d.up".
QString createdModuleSymbol(const ModuleRecipe& recipe);

// A created module's card takes a newer state of its module (same id) in
// place, so its live sections, players and scroll position stay.
class CreatedModuleCardUpdating {
 public:
  virtual ~CreatedModuleCardUpdating() = default;
  virtual void setModule(CreatedModule module) = 0;
};

class CreatedModuleDesktopCard : public QFrame, public CreatedModuleCardUpdating {
  Q_OBJECT
 public:
  CreatedModuleDesktopCard(AppModel& model, CreatedModule module, QWidget* parent = nullptr);
  const CreatedModule& module() const { return module_; }
  void setModule(CreatedModule module) override;
  QString entryID() const;
  QString previewText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyAppearance();

  AppModel& model_;
  CreatedModule module_;
  DesktopModuleTitle* title_;
  QLabel* preview_;
};

}  // namespace Orvanta
