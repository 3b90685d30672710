#pragma once
// The view that fills one desktop column: a header row that drags the
// column, the scrolling stack of module cards of one side of one screen,
// the column's palette, tint and text size. It measures its content and
// reports the height (summed sections, 12 between them, 14 above and
// below, rounded up) through onContentHeightChange.
//
// Owner: its column panel. Thread: main thread only.
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/shell/DesktopLayoutPreset.h"
#include "app/shell/DesktopTypes.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace Orvanta {

class AppModel;
class WindowDragArea;

class DesktopDashboardView : public QWidget {
  Q_OBJECT
 public:
  DesktopDashboardView(AppModel& model, DesktopSide side, DesktopDisplayContext displayContext, QString displayID,
                       double maximumPanelHeight, std::function<void(double)> onContentHeightChange,
                       QWidget* parent = nullptr);

  DesktopSide side() const { return side_; }
  DesktopDisplayContext displayContext() const { return displayContext_; }
  const QString& displayID() const { return displayID_; }
  double maximumPanelHeight() const { return maximumPanelHeight_; }
  std::optional<double> panelHeight() const { return panelHeight_; }
  // Both at once, as the controller fixes them.
  void setPanelHeights(double maximumPanelHeight, std::optional<double> panelHeight);

  // The column's entries in stack order.
  QStringList entryIDs() const;
  // Rebuilds the cards when the entries changed, then measures again.
  void reload();
  // The content height as reported: ceil(sections + spacing + padding).
  double measuredContentHeight() const;
  // Measures now and reports when the height is known.
  void reportContentHeight();

 private:
  void rebuildCards(const QStringList& entries);
  void applyAppearance();
  void scheduleReport();

  AppModel& model_;
  DesktopSide side_;
  DesktopDisplayContext displayContext_;
  QString displayID_;
  double maximumPanelHeight_;
  std::optional<double> panelHeight_;
  std::function<void(double)> onContentHeightChange_;

  WindowDragArea* header_;
  QLabel* headerTitle_;
  QScrollArea* scroll_;
  QWidget* stack_;
  QVBoxLayout* stackLayout_;
  QStringList shownEntries_;
  bool reportScheduled_ = false;
};

}  // namespace Orvanta
