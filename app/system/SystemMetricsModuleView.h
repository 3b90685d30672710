#pragma once
// The system metrics module's content: memory pressure, CPU and disk tiles
// side by side, the thermal pressure row, the application's own usage rows
// that are switched on, and the running keep-awake session. No state of
// its own; rebuilt from the model when a property it shows changes.
// Owner: its card. Thread: main thread only.
#include <QWidget>

#include <QFont>

#include <array>
#include <optional>

#include "app/model/settings-store/AppFontSize.h"
#include "app/system/SystemMetricsContent.h"

class QLabel;

namespace Orvanta {

class DesktopMeterBar;

class AppModel;
class DesktopThermalPressureRow;
class KeepAwakeSessionSection;

// One tile: title, value, bar and caption.
class SystemMetricTile : public QWidget {
  Q_OBJECT
 public:
  SystemMetricTile(DesktopSystemMetricsLayout::Metric metric, QWidget* parent = nullptr);
  DesktopSystemMetricsLayout::Metric metric() const { return metric_; }
  // Sets only what differs from the last call: an equal reading repaints nothing.
  void apply(const MetricTileContent& content, const QColor& ink, AppFontSize fontSize);

  // The title's font and text as drawn at the tile's width.
  std::pair<QFont, QString> shownTitle() const;
  QString valueText() const;
  QString captionText() const;
  QColor valueColor() const;
  // 0 ... 1000.
  int barValue() const;

 private:
  void fitTitle();

  struct Applied {
    MetricTileContent content;
    QColor ink;
    AppFontSize fontSize;
    bool operator==(const Applied&) const = default;
  };
  std::optional<Applied> applied_;
  QFont titleFont_;
  QString titleText_;
  DesktopSystemMetricsLayout::Metric metric_;
  QLabel* title_;
  QLabel* value_;
  DesktopMeterBar* bar_;
  QLabel* caption_;
};

class SystemMetricsModuleView : public QWidget {
  Q_OBJECT
 public:
  SystemMetricsModuleView(AppModel& model, QWidget* parent = nullptr);

  const std::array<SystemMetricTile*, 3>& tiles() const { return tiles_; }
  // Each shown usage row's title and text.
  QList<QPair<QString, QString>> shownUsageRows() const;
  bool showsSessionSection() const;
  DesktopThermalPressureRow* thermalRow() const { return thermalRow_; }

 private:
  void refresh();

  AppModel& model_;
  std::array<SystemMetricTile*, 3> tiles_{};
  DesktopThermalPressureRow* thermalRow_;
  struct UsageRow {
    ResourceUsageKind kind;
    QWidget* row;
    QLabel* title;
    QLabel* text;
  };
  std::array<UsageRow, 3> usageRows_{};
  KeepAwakeSessionSection* session_;
};

}  // namespace Orvanta
