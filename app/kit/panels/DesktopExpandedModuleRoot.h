#pragma once
// The content of the expanded-module window: the one module the model
// marks as expanded, larger, under a title bar that carries its options
// and drags the window. Nothing shows while no module is expanded or while
// one is in Rado Redozuz. Escape collapses every module.
//
// Kinds with an expanded view of their own (the lander, weather, the model
// viewer, the image editor, the moon, the recorder) get it from their
// areas through registerExpandedModuleView; every other kind, and those
// until their area registers, shows its module view at the expanded width
// and height in a scroll area.
//
// At an appearance or text-size switch an own view that follows the switch
// itself stays, with the sheets and confirmations it has open; the others
// are made anew in the new look.
//
// Owner: the expanded-module panel. Thread: main thread only.
#include <QWidget>

#include <functional>
#include <optional>

#include "app/common/DesktopModule.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace Orvanta {

class AppModel;

// The width of the expanded presentation in a root `availableWidth` wide:
// the root's padding (26 each side) off, never below 358.
double expandedPresentationWidth(double availableWidth);

// The columns' card fill and outline over `widget`, so a module reads over any
// desktop picture; without a compositor nothing shows through, so there it is
// opaque. Skipped when the window is a panel with a sheet of its own.
void paintDesktopCardFill(QWidget& widget, bool darkAppearance);
// The corners of that card fill.
inline constexpr double desktopCardCornerRadius = 14;

using ExpandedModuleViewMaker = std::function<QWidget*(AppModel& model, QWidget* parent)>;
// Module areas install their expanded views here at start; a later
// registration for the same kind replaces the earlier one.
void registerExpandedModuleView(DesktopModule module, ExpandedModuleViewMaker maker);

// A leaving Escape over `shown` (expanded or in Rado Redozuz): a first press
// cancels its unfinished edit (the image canvas's) and the view stays (true).
bool escapeCancelsEditIn(AppModel& model, std::optional<DesktopModule> shown);

// Escape over the expanded module: after escapeCancelsEditIn, that module
// collapses; the detached windows stay.
void leaveExpandedModule(AppModel& model);

class DesktopExpandedModuleRoot : public QWidget {
  Q_OBJECT
 public:
  explicit DesktopExpandedModuleRoot(AppModel& model, QWidget* parent = nullptr);

  // The module shown now; none while nothing is shown.
  std::optional<DesktopModule> shownModule() const { return shown_; }
  bool showsTitleBar() const { return titleBar_ != nullptr; }
  // Whether the shown module sits on the rounded backdrop.
  bool hasBackdrop() const;
  // The module content's scroll area; none for the kinds with their own view.
  QScrollArea* contentScrollArea() const { return scroll_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  // An appearance or text-size switch.
  void followLook();
  void styleTitle();
  void paintCardFill();
  void fitContent();

  AppModel& model_;
  QVBoxLayout* layout_;
  QWidget* body_ = nullptr;
  QWidget* titleBar_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QLabel* titleSymbol_ = nullptr;
  QWidget* ownContent_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* moduleContent_ = nullptr;
  std::optional<DesktopModule> shown_;
  // The content height the vocabulary study reported here, in points: the
  // panel's height follows it; its column's stays the model's.
  std::optional<double> expandedVocabularyHeight_;
};

}  // namespace Orvanta
