#pragma once
// The face of one installed created module in a desktop stack: a title row
// with the module's name and icon, and under it a compact, plain-text
// preview of its recipe (summary and components). Until the creator views
// bring their recipe preview it shows the recipe's texts only, never as
// markup. The card keeps no state: a library change reaches it in place.
// Owner: the dashboard. Thread: main thread only.
#include <QFrame>

#include <optional>
#include <vector>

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
  // One line of the preview; a checklist item carries its check.
  struct PreviewLine {
    QString text;
    std::optional<bool> checked;
  };
  std::vector<PreviewLine> previewLines() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyAppearance();
  // The rows follow the lines in place: rows are added or removed at the end
  // only, and each keeps its widgets.
  void showPreview();
  struct PreviewRow {
    QWidget* row;
    QLabel* symbol;
    QLabel* text;
    // The check its symbol shows (none: a line without a box).
    std::optional<bool> checked;
  };
  void paintRowSymbol(const PreviewRow& row);

  AppModel& model_;
  CreatedModule module_;
  DesktopModuleTitle* title_;
  QWidget* preview_;
  std::vector<PreviewRow> rows_;
};

}  // namespace Orvanta
