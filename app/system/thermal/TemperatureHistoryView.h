#pragma once
// The temperature history window's content: the range and sensor pickers,
// the live and range reading cards, the chart (or its empty state), and the
// CSV export of the whole history. It reads the model's samples and
// readings and writes nothing into it; it redraws when they change, with no
// timer of its own. Main thread.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/system/thermal/TemperatureHistoryChart.h"

class QAbstractButton;
class QLabel;
class QMessageBox;
class QPushButton;
class QStackedWidget;

namespace Orvanta {

class AppModel;

enum class TemperatureHistoryRange { hour, sixHours, day, week, month };
inline constexpr TemperatureHistoryRange allTemperatureHistoryRanges[] = {
    TemperatureHistoryRange::hour, TemperatureHistoryRange::sixHours, TemperatureHistoryRange::day,
    TemperatureHistoryRange::week, TemperatureHistoryRange::month};
// "1 Hour" … "30 Days".
QString rawValue(TemperatureHistoryRange range);
double lengthSeconds(TemperatureHistoryRange range);

// "41.3 °C" with a decimal point whatever the locale, or "—".
QString readingCardText(std::optional<double> celsius);

class TemperatureHistoryView : public QWidget {
  Q_OBJECT
 public:
  explicit TemperatureHistoryView(AppModel& model, QWidget* parent = nullptr);

  TemperatureHistoryRange range() const { return range_; }
  void setRange(TemperatureHistoryRange range);
  TemperatureHistorySensor sensor() const { return sensor_; }
  void setSensor(TemperatureHistorySensor sensor);

  // The chosen file, or empty when the user cancels; a save dialog unless
  // replaced (tests).
  std::function<QCoro::Task<QString>(QWidget* parent)> chooseExportFile;
  QCoro::Task<> exportCSV();
  const std::optional<QString>& exportError() const { return exportError_; }
  QMessageBox* exportAlert() const;

  TemperatureHistoryChart* chart() const { return chart_; }
  // The text of a reading card by its title ("Battery", "Low", …).
  QString cardText(const QString& title) const;
  bool showsChart() const;
  bool canExport() const;

 private:
  void refresh();
  void setExportError(std::optional<QString> error);
  QWidget* readingCard(const QString& symbol, const QString& title, QWidget* parent);

  AppModel& model_;
  TemperatureHistoryRange range_ = TemperatureHistoryRange::day;
  TemperatureHistorySensor sensor_ = TemperatureHistorySensor::battery;
  std::optional<QString> exportError_;
  QMap<QString, QLabel*> cards_;
  QStackedWidget* body_ = nullptr;
  TemperatureHistoryChart* chart_ = nullptr;
  QPushButton* export_ = nullptr;
  QPointer<QMessageBox> alert_;
};

// Installs the view as the temperature-history window's content, which
// shows the status item's "Temperature History" row.
class AppScenes;
void installTemperatureHistoryWindow(AppScenes& scenes);

}  // namespace Orvanta
