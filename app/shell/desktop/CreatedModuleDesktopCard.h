#pragma once
// The face of one installed created module in a desktop stack: a title row
// with the module's name and icon, and under it a compact, plain-text
// preview of its recipe (summary and components). Until the creator views
// bring their recipe preview it shows the recipe's texts only, never as
// markup. The card keeps no state: the dashboard rebuilds it when the
// library changes.
// Owner: the dashboard. Thread: main thread only.
#include <QFrame>

#include "app/created-modules/CreatedModule.h"

class QLabel;

namespace Orvanta {

class AppModel;
class DesktopModuleTitle;

// "car.side" when the recipe has a terrain crawler, else "square.stack.3d.up".
QString createdModuleSymbol(const ModuleRecipe& recipe);

class CreatedModuleDesktopCard : public QFrame {
  Q_OBJECT
 public:
  CreatedModuleDesktopCard(AppModel& model, CreatedModule module, QWidget* parent = nullptr);
  const CreatedModule& module() const { return module_; }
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
