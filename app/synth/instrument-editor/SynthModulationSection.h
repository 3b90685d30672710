#pragma once
// The modulation section at the end of the Sound page: the two LFOs' rates,
// shapes and sync, the modulation routes (source, target, depth, remove)
// and "Add modulation", disabled at eight routes. Each change is one
// designer edit; a route row edits the route whose id it shows. Route rows
// are made again only when the list of ids changes, values update in place.
//
// Owner: the Sound page. Thread: main thread.
#include <QUuid>
#include <QWidget>

#include <array>
#include <vector>

#include "app/interfaces/synth/SynthesizerStatus.h"

class QComboBox;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace Orvanta {

class SynthDesignValueRow;
class SynthInstrumentDesigner;

// The beat lengths an LFO or an effect's modulation syncs to; 0 is free.
inline constexpr std::array<double, 6> synthSyncBeats{0.25, 0.5, 1, 2, 4, 8};

class SynthModulationSection : public QWidget {
  Q_OBJECT
 public:
  static constexpr int depthSteps = 1000;

  explicit SynthModulationSection(SynthInstrumentDesigner& designer, QWidget* parent = nullptr);
  void refresh(const SynthSoundDesign& design, bool locked);

  SynthDesignValueRow* rateRow(bool first) const { return first ? rate1_ : rate2_; }
  QComboBox* shapePicker(bool first) const { return shapes_[first ? 0 : 1]; }
  QComboBox* syncPicker(bool first) const { return syncs_[first ? 0 : 1]; }
  QPushButton* addButton() const { return add_; }
  std::size_t routeRowCount() const { return routes_.size(); }
  QComboBox* routeSource(std::size_t row) const { return routes_[row].source; }
  QComboBox* routeTarget(std::size_t row) const { return routes_[row].target; }
  QSlider* routeDepth(std::size_t row) const { return routes_[row].depth; }
  QToolButton* routeRemove(std::size_t row) const { return routes_[row].remove; }

 private:
  struct RouteRow {
    QUuid id;
    QWidget* row;
    QComboBox* source;
    QComboBox* target;
    QSlider* depth;
    QToolButton* remove;
  };
  void rebuildRoutes(const std::vector<SynthSoundRoute>& routes);
  void editRoute(const QUuid& id, const std::function<void(SynthSoundRoute&)>& change);

  SynthInstrumentDesigner& designer_;
  SynthDesignValueRow* rate1_;
  SynthDesignValueRow* rate2_;
  std::array<QComboBox*, 2> shapes_{};
  std::array<QComboBox*, 2> syncs_{};
  QVBoxLayout* routeColumn_;
  std::vector<RouteRow> routes_;
  QPushButton* add_;
};

}  // namespace Orvanta
