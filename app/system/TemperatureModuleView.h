#pragma once
// The temperature module's content: the battery reading with its trend, the
// graph of the last hour (or its collecting placeholder), the graph's time
// labels and the CPU and GPU readings. It keeps no state: every label is
// rebuilt from the model when a property it shows changes.
// Owner: its card. Thread: main thread only.
#include <QWidget>

#include <vector>

#include "app/system/TemperatureContent.h"

class QLabel;

namespace Orvanta {

class AppModel;

// The line and area of the battery graph over a fixed time and temperature
// range; both axes hidden.
class TemperatureGraph : public QWidget {
  Q_OBJECT
 public:
  explicit TemperatureGraph(QWidget* parent = nullptr);
  void setData(std::vector<KestrelwoodCore::TemperatureSample> samples, TemperatureGraphDomain domain,
               TemperatureGraphRange range, QColor ink);
  // The plotted points in widget coordinates, oldest first.
  std::vector<QPointF> plottedPoints() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<KestrelwoodCore::TemperatureSample> samples_;
  TemperatureGraphDomain domain_{};
  TemperatureGraphRange range_{};
  QColor ink_;
};

// The busy mark beside "Collecting temperature history…": three dots whose
// lit dot moves on with the one-second clock, so that a machine that never
// gets a history does not repaint on every frame.
class TemperatureCollectingIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit TemperatureCollectingIndicator(QWidget* parent = nullptr);
  void setInk(const QColor& ink);
  void advance();
  int phase() const { return phase_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor ink_;
  int phase_ = 0;
};

class TemperatureModuleView : public QWidget {
  Q_OBJECT
 public:
  TemperatureModuleView(AppModel& model, QWidget* parent = nullptr);

  bool showsGraph() const;
  QString batteryText() const;
  QString trendText() const;
  // The placeholder's text while no graph is shown.
  QString placeholderText() const;
  QString cpuText() const;
  QString gpuText() const;
  QStringList timeLabelTexts() const;

 private:
  void refreshAppearance();
  void refreshBattery();
  void refreshGraph();
  void refreshChips();

  AppModel& model_;
  QLabel* batteryTitle_;
  QLabel* batteryValue_;
  QLabel* batteryUnit_;
  QLabel* trendSymbol_;
  QLabel* trendLabel_;
  QWidget* placeholder_;
  TemperatureCollectingIndicator* spinner_;
  QLabel* placeholderText_;
  TemperatureGraph* graph_;
  QWidget* timeRow_;
  QLabel* timeStart_;
  QLabel* timeMiddle_;
  QLabel* timeEnd_;
  QWidget* chipRow_;
  QLabel* cpuLabel_;
  QLabel* gpuLabel_;
};

}  // namespace Orvanta
