#pragma once
// One entry of a desktop stack: a built-in module's view from the view
// factory with its title row laid over the top (the title toggles the
// expanded view) and the presentation controls. While the stacks are
// rearranged the card is inert and outlined, with a remove button.
// Entries are named by their identifier: a module's raw value, or
// "created:" and an upper-case UUID (shown by the created-module card once
// that exists; until then such an entry shows no card).
// Owner: the dashboard. Thread: main thread only.
#include <QFont>
#include <QFrame>

#include <optional>

#include "app/shell/DesktopModule.h"

class QLabel;

namespace Orvanta {

class AppModel;
class DesktopModuleTitle;
class ModulePresentationControls;

// The kind an entry names; none for created modules and unknown text.
std::optional<DesktopModule> entryModule(const QString& entryID);
// The entry's display title; empty for an entry that names nothing.
QString entryTitle(const QString& entryID);

// `text` as it fits in `width` pixels of `font`: whole, or cut at the end
// with "…" (plain text, never markup).
QString elidedTitle(const QString& text, const QFont& font, int width);

class ModuleCard : public QFrame {
  Q_OBJECT
 public:
  ModuleCard(AppModel& model, DesktopModule module, QWidget* parent = nullptr);
  DesktopModule module() const { return module_; }
  // The title's click.
  void toggleExpanded();
  void removeFromStack();
  bool isReorderForm() const { return reordering_; }
  // The title as shown, which is elided when the row is too narrow.
  QString shownTitle() const;

  bool eventFilter(QObject* watched, QEvent* event) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void applyAppearance();
  void layoutTitleRow();
  void fitTitle();

  AppModel& model_;
  DesktopModule module_;
  QWidget* view_;
  QWidget* titleRow_;
  DesktopModuleTitle* title_;
  QLabel* titleText_ = nullptr;
  QString fullTitle_;
  ModulePresentationControls* controls_;
  QWidget* removeButton_;
  bool reordering_ = false;
};

}  // namespace Orvanta
