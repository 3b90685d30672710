/*
 * Builds the editing controls for two LFOs and a list of modulation routes, and sends each user
 * change to the designer instead of keeping it in the widgets. Values return through refresh,
 * which takes a design and writes it into the rows, pickers and depth sliders. Route rows are tied
 * to routes by id for edits and by position for display, so refresh first brings the rows into the
 * same order as the design and only then copies values by index.
 */
#include "app/synth/instrument-editor/SynthModulationSection.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/synth/instrument-editor/SynthDrawerRows.h"
#include "app/synth/instrument-editor/SynthInstrumentEditorTexts.h"
#include "app/synth/sound-design/SynthInstrumentDesigner.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

// A picker with its title drawn before it, as the drawer's titled pickers are.
void addTitled(QHBoxLayout& row, const QString& title, QWidget* picker) {
  // The picker must already have its parent, because the label is created under the same widget
  // before both go into the row.
  QLabel* label = plainLabel(picker->parentWidget(), title);
  label->setBuddy(picker);
  row.addWidget(label);
  row.addWidget(picker);
}

// Returns a reference into the design it is given, which is what editDesign writes through; the
// reference must not outlive that design.
SynthEffectModulation& lfo(SynthSoundDesign& design, bool first) { return first ? design.lfo1 : design.lfo2; }

}  // namespace

SynthModulationSection::SynthModulationSection(SynthInstrumentDesigner& designer, QWidget* parent)
    : QWidget(parent), designer_(designer) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  // This helper captures by reference because it only runs inside the constructor. The two
  // callbacks it hands to the row outlive the constructor, so they capture just this and a copy of
  // first.
  const auto rateRow = [&](bool first, const QString& title) {
    auto* row = new SynthDesignValueRow(
        designer_, title, 0, 1,
        [first](const SynthSoundDesign& design) { return std::optional((first ? design.lfo1 : design.lfo2).rate); },
        [this, first](double value) {
          designer_.editDesign([first](SynthSoundDesign& design) -> double& { return lfo(design, first).rate; },
                               value);
        },
        SynthDesignValueRow::Field::numberField, this);
    column->addWidget(row);
    return row;
  };
  rate1_ = rateRow(true, tr("LFO 1 rate"));
  rate2_ = rateRow(false, tr("LFO 2 rate"));

  // LFO 1 goes to index 0 and LFO 2 to index 1; refresh and the header's getters use the same
  // mapping.
  for (const bool first : {true, false}) {
    auto* row = new QHBoxLayout;
    row->addWidget(plainLabel(this, first ? tr("LFO 1") : tr("LFO 2")));
    auto* shape = new QComboBox(this);
    keepWheelForScrolling(shape);
    shape->setAccessibleName(tr("Shape"));
    // An LFO never takes the envelope shape.
    fillRawValuePicker<SynthModulationShape>(shape, 4);
    // The activated signal fires for a user's choice only, so refresh can select an item without
    // causing an edit.
    connect(shape, &QComboBox::activated, this, [this, shape, first](int index) {
      designer_.setLFOShape(static_cast<SynthModulationShape>(shape->itemData(index).toInt()), first);
    });
    auto* sync = new QComboBox(this);
    keepWheelForScrolling(sync);
    sync->setAccessibleName(tr("Sync"));
    // Free running is stored as 0.0 in the item data, which matches the value refresh substitutes
    // when the design holds no beat length.
    sync->addItem(tr("Free rate"), 0.0);
    for (const double beats : synthSyncBeats) sync->addItem(synthBeatsItem(beats, 6), beats);
    connect(sync, &QComboBox::activated, this,
            [this, sync, first](int index) { designer_.setLFOBeats(sync->itemData(index).toDouble(), first); });
    addTitled(*row, tr("Shape"), shape);
    addTitled(*row, tr("Sync"), sync);
    row->addStretch(1);
    column->addLayout(row);
    shapes_[first ? 0 : 1] = shape;
    syncs_[first ? 0 : 1] = sync;
  }

  // This nested layout starts empty and keeps a place between the LFO rows and the add button, so
  // rows made later still appear above the button.
  routeColumn_ = new QVBoxLayout;
  routeColumn_->setSpacing(6);
  column->addLayout(routeColumn_);
  add_ = new QPushButton(tr("Add modulation"), this);
  // No row is made here; it appears when refresh receives a design whose list holds the new route.
  connect(add_, &QPushButton::clicked, this, [this] { designer_.addModulationRoute(); });
  auto* addRow = new QHBoxLayout;
  addRow->addWidget(add_);
  addRow->addStretch(1);
  column->addLayout(addRow);
}

// Looks the route up by id at the moment of the edit, so a row still reaches its route if
// positions have shifted. If the id is gone, change is not called and the design stays as it was.
void SynthModulationSection::editRoute(const QUuid& id, const std::function<void(SynthSoundRoute&)>& change) {
  designer_.applyDesign([&](SynthSoundDesign& design) {
    const auto found = std::ranges::find(design.routes, id, &SynthSoundRoute::id);
    if (found != design.routes.end()) change(*found);
  });
}

// Makes one row per route in list order but leaves the pickers and slider without the route's
// values; refresh fills them in straight afterwards.
void SynthModulationSection::rebuildRoutes(const std::vector<SynthSoundRoute>& routes) {
  // Deferred deletion keeps the old widgets alive until control returns to the event loop. A
  // rebuild reached from a row's own signal would otherwise destroy the sender while it is still
  // emitting.
  for (auto& row : routes_) row.row->deleteLater();
  routes_.clear();
  for (const auto& route : routes) {
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* source = new QComboBox(row);
    keepWheelForScrolling(source);
    source->setAccessibleName(tr("Source"));
    fillRawValuePicker<SynthRouteSource>(source);
    auto* target = new QComboBox(row);
    keepWheelForScrolling(target);
    target->setAccessibleName(tr("Target"));
    fillRawValuePicker<SynthRouteTarget>(target);
    // The slider works in whole steps of a thousandth: step 250 stands for a depth of 0.25 and
    // step -1000 for -1.
    auto* depth = new SynthValueSlider([](int step) { return synthShareText(double(step) / depthSteps); }, row);
    keepWheelForScrolling(depth);
    depth->setRange(-depthSteps, depthSteps);
    depth->setAccessibleName(tr("Modulation depth"));
    auto* remove = new QToolButton(row);
    remove->setAutoRaise(true);
    showTextSizedSymbol(*remove, QStringLiteral("minus.circle"));
    remove->setAccessibleName(tr("Remove modulation"));
    remove->setToolTip(tr("Remove modulation"));
    // The handlers outlive this call, so they hold a copy of the id and not the reference to the
    // route.
    const QUuid id = route.id;
    connect(source, &QComboBox::activated, this, [this, id, source](int index) {
      const auto value = static_cast<SynthRouteSource>(source->itemData(index).toInt());
      editRoute(id, [value](SynthSoundRoute& r) { r.source = value; });
    });
    connect(target, &QComboBox::activated, this, [this, id, target](int index) {
      const auto value = static_cast<SynthRouteTarget>(target->itemData(index).toInt());
      editRoute(id, [value](SynthSoundRoute& r) { r.target = value; });
    });
    // Unlike activated, valueChanged also fires when code sets the value, which is why refresh
    // blocks this slider's signals.
    connect(depth, &QSlider::valueChanged, this, [this, id](int step) {
      editRoute(id, [step](SynthSoundRoute& r) { r.depth = double(step) / depthSteps; });
    });
    // Removes the route from the design only. The row stays until the next refresh finds that the
    // ids differ.
    connect(remove, &QToolButton::clicked, this, [this, id] {
      designer_.applyDesign([id](SynthSoundDesign& design) { std::erase_if(design.routes, [&](const auto& r) {
        return r.id == id;
      }); });
    });
    addTitled(*line, tr("Source"), source);
    addTitled(*line, tr("Target"), target);
    line->addWidget(depth, 1);
    line->addWidget(remove);
    routeColumn_->addWidget(row);
    routes_.push_back({id, row, source, target, depth, remove});
  }
}

void SynthModulationSection::refresh(const SynthSoundDesign& design, bool locked) {
  rate1_->refresh(design);
  rate2_->refresh(design);
  rate1_->setEnabled(!locked);
  rate2_->setEnabled(!locked);
  for (const bool first : {true, false}) {
    const auto& modulation = first ? design.lfo1 : design.lfo2;
    // A stored envelope shape matches no item until one is picked.
    selectPickerData(shapes_[first ? 0 : 1], int(modulation.shape));
    // A design without a beat length selects the "Free rate" item through 0.0.
    selectPickerData(syncs_[first ? 0 : 1], modulation.beats.value_or(0.0));
  }
  // Compares length and order as well as the ids themselves, so a reordered list also causes a
  // rebuild.
  const bool sameRoutes = std::ranges::equal(design.routes, routes_, {}, &SynthSoundRoute::id, &RouteRow::id);
  if (!sameRoutes) rebuildRoutes(design.routes);
  // Both lists now have the same length and order, so one index addresses the row and its route.
  for (std::size_t index = 0; index < routes_.size(); ++index) {
    const auto& route = design.routes[index];
    selectPickerData(routes_[index].source, int(route.source));
    selectPickerData(routes_[index].target, int(route.target));
    // Without the blocker, showing a depth would edit it: 0.1234 becomes step 123, and the handler
    // would write 0.123 back into the design.
    const QSignalBlocker blocker(routes_[index].depth);
    routes_[index].depth->setValue(static_cast<int>(std::lround(std::clamp(route.depth, -1.0, 1.0) * depthSteps)));
  }
  // With seven routes an eighth can still be added. The lock is not considered here because
  // SynthSoundPage disables the whole group around this section.
  add_->setEnabled(design.routes.size() <= 7);
}

}  // namespace Orvanta
