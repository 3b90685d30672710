#pragma once
// The history chart: one sensor's plot as smoothed lines per series,
// coloured by recording mode, automatic time and temperature axes, the
// optional dashed cut-off rule, a legend of the modes shown, and the hover
// readout that follows the pointer to the nearest plotted sample. Draws only
// when its content or selection changes; no timer. Main thread.
#include <QColor>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "app/system/thermal/TemperatureHistoryPlot.h"

namespace Orvanta {

struct TemperatureHistoryRule {
  double celsius = 0;
  QString label;
  bool redLabel = false;
};

// A plot together with the samples it points into.
struct TemperatureHistoryContent {
  TemperatureHistoryContent(std::vector<KestrelwoodCore::TemperatureSample> recorded, KestrelwoodCore::Date since,
                            TemperatureHistorySensor sensor, std::optional<TemperatureHistoryRule> cutoff)
      : samples(std::move(recorded)), plot(samples, since, sensor), rule(std::move(cutoff)) {}
  TemperatureHistoryContent(const TemperatureHistoryContent&) = delete;
  TemperatureHistoryContent& operator=(const TemperatureHistoryContent&) = delete;

  const std::vector<KestrelwoodCore::TemperatureSample> samples;
  const TemperatureHistoryPlot plot;
  const std::optional<TemperatureHistoryRule> rule;
};

class TemperatureHistoryChart : public QWidget {
  Q_OBJECT
 public:
  explicit TemperatureHistoryChart(QWidget* parent = nullptr);

  // A new content keeps the selection while its sample is still plotted; a
  // new sensor drops it.
  void setContent(std::shared_ptr<const TemperatureHistoryContent> content);
  const TemperatureHistoryContent* content() const { return content_.get(); }

  // The plot area in this widget's coordinates; empty before a layout.
  QRectF plotArea() const;
  // Where a sample's reading is drawn; none without a reading or content.
  std::optional<QPointF> pointOf(std::size_t sampleIndex) const;
  // The selected sample, while it is still plotted.
  std::optional<std::size_t> selectedSampleIndex() const;
  // The hover readout's lines and frame while a sample is selected.
  QStringList readoutLines() const;
  QRectF readoutFrame() const;

  static QColor modeColor(TemperatureHistoryMode mode, const QPalette& palette);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Axes {
    double firstSeconds = 0, lastSeconds = 1;
    double lowCelsius = 0, highCelsius = 1;
    std::vector<double> timeTicks, temperatureTicks;
  };
  // The axes depend on the content alone: made once per content, not per
  // pointer move or paint.
  static Axes axesOf(const TemperatureHistoryContent* content);
  double xFor(double seconds, const Axes& axes) const;
  double yFor(double celsius, const Axes& axes) const;
  void updateSelection(const QPointF& point);
  // The readout card as one accessible element: its three lines, where the card stands.
  void syncReadoutElement();

  std::shared_ptr<const TemperatureHistoryContent> content_;
  Axes axes_;
  std::optional<double> selectedSeconds_;
  QWidget* readoutElement_ = nullptr;
};

}  // namespace Orvanta
