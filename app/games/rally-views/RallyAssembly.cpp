/*
 * Shows a buggy's chassis from above with its mounted parts, and builds the panel in which parts
 * are added, moved and removed. The bay holds the selection and reaches the setup through a
 * binding: each edit gets a copy, changes it and sets it back. refresh then brings the controls
 * into line with the binding's current setup; placing, removing and selecting call it themselves,
 * while moves just write the binding. The plan draws from its own copy, handed over by show, and
 * reports presses and drags through the select and move callbacks without changing that copy.
 */
#include "app/games/rally-views/RallyAssembly.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/controls/ScrollPanelSliders.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/games/rally-views/RallyGaragePreview.h"
#include "app/games/rally-scene/RallyArt.h"
#include "app/games/rally-views/RallyGarageControls.h"

namespace Orvanta {

namespace {

using Rally::RallyModule;
using Rally::RallyModuleKind;
using Rally::RallySetup;

// The three engines share one label. With no default case, a compiler that warns about unhandled
// enum values can point here when a kind is added; the return after the switch serves values
// outside the enum.
QString shortLabel(RallyModuleKind kind) {
  switch (kind) {
    case RallyModuleKind::compact:
    case RallyModuleKind::standard:
    case RallyModuleKind::torque: return QStringLiteral("Engine");
    case RallyModuleKind::booster: return QStringLiteral("Boost");
    case RallyModuleKind::wing: return QStringLiteral("Wing");
    case RallyModuleKind::splitter: return QStringLiteral("Split");
    case RallyModuleKind::fin: return QStringLiteral("Fin");
    case RallyModuleKind::liftWing: return QStringLiteral("Lift");
    case RallyModuleKind::activeWing: return QStringLiteral("Flaps");
    case RallyModuleKind::activeSpoiler: return QStringLiteral("Spoiler");
  }
  return {};
}

// The pointer leads into setup.modules, so it is good only while that vector is unchanged. No id
// and an unknown id both give null.
const RallyModule* moduleWithID(const RallySetup& setup, std::optional<int> id) {
  if (!id) return nullptr;
  const auto it = std::ranges::find_if(setup.modules, [&](const RallyModule& m) { return m.id == *id; });
  return it == setup.modules.end() ? nullptr : &*it;
}

// Keeps the modules' order, so comparing two lists also notices a reordering.
std::vector<int> idsOf(const RallySetup& setup) {
  std::vector<int> ids;
  for (const auto& m : setup.modules) ids.push_back(m.id);
  return ids;
}

// Placement runs from -1.0 to 1.0 in whole steps: position 7 stands for 0.35, and a page step of 4
// moves by 0.2.
QSlider* placementSlider(QWidget* parent) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setRange(-20, 20);  // 0.05 steps
  slider->setPageStep(4);
  keepWheelForScrolling(slider);
  return slider;
}

}  // namespace

// The mass is cut, not rounded: 812.9 reads as 812. The 6 is the same limit that refresh applies
// to the Place button.
QString rallyMountSummary(const Rally::RallySetup& setup) {
  return QStringLiteral("%1/6 mounts · %2 kg total")
      .arg(setup.modules.size())
      .arg(static_cast<long long>(std::trunc(setup.effectiveMass())));
}

// Plan ----------------------------------------------------------------------

RallyAssemblyPlan::RallyAssemblyPlan(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("rallyAssemblyPlan"));
  setFixedHeight(235);
}

// Calling it again with the same values costs no repaint, so refresh can do so freely. The copies
// are stored first because placeMarkers and the painting read them.
void RallyAssemblyPlan::show(const Rally::RallySetup& setup, std::optional<int> selected) {
  if (setup == setup_ && selected == selected_) return;
  setup_ = setup;
  selected_ = selected;
  placeMarkers();
  update();
}

// Marker rectangles depend on the widget's size, so a resize has to place them again even when the
// setup stays the same.
void RallyAssemblyPlan::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeMarkers();
}

void RallyAssemblyPlan::placeMarkers() {
  // The markers are drawn; each has an element of its own at its place,
  // which says what it is and how it moves (the sliders move it).
  while (markers_.size() > setup_.modules.size()) {
    delete markers_.back();
    markers_.pop_back();
  }
  while (markers_.size() < setup_.modules.size()) {
    auto* marker = new QLabel(this);
    marker->setObjectName(QStringLiteral("rallyMountMarker"));
    // Lets presses through to the plan, whose mousePressEvent finds the mount itself; otherwise
    // the label would sit between them.
    marker->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A child made after its parent is on screen stays hidden until it is shown.
    marker->show();
    markers_.push_back(marker);
  }
  for (std::size_t i = 0; i < markers_.size(); ++i) {
    const auto& m = setup_.modules[i];
    // Ids count from 0 and the names from 1, the same number that paintEvent draws and the mount
    // buttons carry.
    markers_[i]->setAccessibleName(
        tr("Mount %1, %2. Use placement sliders to move.").arg(m.id + 1).arg(rallyText(Rally::title(m.kind))));
    // The aligned rectangle is the smallest in whole pixels that contains the marker, so none of
    // it falls outside.
    markers_[i]->setGeometry(RallyGarageGeometry::markerRect(setup_, m, size()).toAlignedRect());
  }
}

// Paints from back to front: panel, grid, body, wheels, markers, legend. Moving a step changes
// what covers what.
void RallyAssemblyPlan::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QSizeF area = size();
  // Pixels per unit of length, used for the body, the wheels and the grid alike, so that they keep
  // their proportions to one another.
  const double s = RallyGarageGeometry::planScale(area);
  const double cx = area.width() / 2, cy = area.height() / 2;
  QPainterPath panel;
  panel.addRoundedRect(QRectF(rect()), 10, 10);
  painter.fillPath(panel, QColor::fromRgbF(0.04f, 0.09f, 0.12f));
  QPainterPath grid;
  for (int k = -10; k <= 10; ++k) {
    grid.moveTo(cx + k * s / 2, 0);
    grid.lineTo(cx + k * s / 2, area.height());
  }
  for (int k = -5; k <= 5; ++k) {
    grid.moveTo(0, cy + k * s / 2);
    grid.lineTo(area.width(), cy + k * s / 2);
  }
  painter.strokePath(grid, QPen(QColor::fromRgbF(1, 1, 1, 0.08f), 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  const QColor cyan = Rally::RallyArt::systemColor(Rally::RallyArt::SystemColor::cyan);
  const QRectF body(cx - s * setup_.bodyLength / 2, cy - s * setup_.bodyWidth / 2, s * setup_.bodyLength,
                    s * setup_.bodyWidth);
  QColor fill = cyan;
  fill.setAlphaF(0.13f);
  QColor edge = cyan;
  edge.setAlphaF(0.6f);
  painter.setBrush(fill);
  painter.setPen(QPen(edge, 1));
  painter.drawRoundedRect(body, 4, 4);
  QColor tyre = Rally::RallyArt::systemColor(Rally::RallyArt::SystemColor::gray);
  tyre.setAlphaF(0.5f);
  painter.setPen(Qt::NoPen);
  painter.setBrush(tyre);
  // The plan lies on its side: z runs to the right, towards the front, and x runs down. A wheel is
  // drawn as its diameter by its width, so a radius of 0.3 at a scale of 40 gives 24 pixels of
  // length.
  for (const auto& wheel : setup_.wheelMounts()) {
    const QSizeF extent(s * 2 * setup_.wheelRadius, s * setup_.wheelWidth);
    painter.drawRoundedRect(QRectF(QPointF(cx + s * wheel.z, cy + s * wheel.x) - QPointF(extent.width() / 2, extent.height() / 2), extent), 3, 3);
  }
  QFont number = font();
  setLayoutPointSize(number, 10);
  number.setWeight(QFont::Black);
  // Sets brush, pen and font afresh for each marker, since the number's black pen would otherwise
  // carry over to the next outline.
  const auto marker = [&](const RallyModule& m) {
    const QRectF r = RallyGarageGeometry::markerRect(setup_, m, area);
    const bool chosen = selected_ && m.id == *selected_;
    using Rally::RallyArt::SystemColor;
    const QColor colour = Rally::RallyArt::systemColor(Rally::isEngine(m.kind)              ? SystemColor::orange
                                                : m.kind == RallyModuleKind::booster ? SystemColor::cyan
                                                                                     : SystemColor::mint);
    painter.setBrush(colour);
    painter.setPen(chosen ? QPen(Qt::white, 2) : QPen(QColor::fromRgbF(0, 0, 0, 0.4f), 1));
    painter.drawRoundedRect(r, 3, 3);
    painter.setFont(number);
    painter.setPen(Qt::black);
    painter.drawText(r, Qt::AlignCenter, QString::number(m.id + 1));
  };
  // The selected mount is left out here and drawn after the others, so an overlapping neighbour
  // cannot cover it.
  for (const auto& m : setup_.modules)
    if (!(selected_ && m.id == *selected_)) marker(m);
  if (const auto* chosen = moduleWithID(setup_, selected_)) marker(*chosen);
  QFont legend = font();
  setLayoutPointSize(legend, 10);
  legend.setBold(true);
  legend.setStyleHint(QFont::Monospace);
  legend.setFamily(QStringLiteral("monospace"));
  legend = withTracking(legend, 2);
  painter.setFont(legend);
  painter.setPen(QColor::fromRgbF(1, 1, 1, 0.5f));
  painter.drawText(QRectF(rect()).adjusted(12, 12, -12, -12), Qt::AlignBottom | Qt::AlignHCenter,
                   QStringLiteral("REAR                         FRONT →"));
}

// Remembers which mount was hit until the release. A press on empty ground leaves drag_ unset, so
// the moves that follow do nothing and the selection stays.
void RallyAssemblyPlan::mousePressEvent(QMouseEvent* event) {
  drag_ = RallyGarageGeometry::hitMount(setup_, selected_, size(), event->position());
  if (drag_ && select) select(*drag_);
  event->accept();
}

// The target comes from the pointer's position and is handed on as x, then z. With no target the
// mount stays where it was.
void RallyAssemblyPlan::mouseMoveEvent(QMouseEvent* event) {
  if (!drag_ || !move) return;
  if (const auto target = RallyGarageGeometry::draggedMount(setup_, size(), event->position()))
    move(*drag_, target->first, target->second);
  event->accept();
}

void RallyAssemblyPlan::mouseReleaseEvent(QMouseEvent* event) {
  drag_.reset();
  event->accept();
}

// Bay -----------------------------------------------------------------------

RallyAssemblyBay::RallyAssemblyBay(RallySetupBinding setup, std::function<Rally::RallyProfile()> profile, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)), profile_(std::move(profile)) {
  setObjectName(QStringLiteral("rallyAssemblyBay"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* title = new QLabel(QStringLiteral("ASSEMBLY BAY"), this);
  title->setObjectName(QStringLiteral("rallyAssemblyTitle"));
  title->setFont(withTracking(fixedFont(17, QFont::Black, FontDesign::rounded), 2));
  setScaledTextSize(*title, 17);
  column->addWidget(title);
  auto* help = rallyCallout(this, QStringLiteral("Choose a part, place it, then drag its mount on the chassis. The nose "
                                                 "points right. Engines replace the current engine; other parts add mounts."));
  column->addWidget(help);

  auto* hardwareRow = new QHBoxLayout;
  auto* hardwareLabel = new QLabel(QStringLiteral("Hardware"), this);
  hardwareRow->addWidget(hardwareLabel);
  hardware_ = new QComboBox(this);
  keepWheelForScrolling(hardware_);
  hardware_->setObjectName(QStringLiteral("rallyHardware"));
  hardware_->setAccessibleName(QStringLiteral("Hardware"));
  // Items are added in the order of allRallyModuleKinds, because chosenKind uses the box's index
  // to look up that list.
  for (auto kind : Rally::allRallyModuleKinds) hardware_->addItem(rallyText(Rally::title(kind)));
  // Uses the enum value as the index, which holds as long as booster's value equals its place in
  // the list.
  hardware_->setCurrentIndex(int(RallyModuleKind::booster));
  hardwareLabel->setBuddy(hardware_);
  hardwareRow->addWidget(hardware_);
  place_ = new QPushButton(this);
  place_->setObjectName(QStringLiteral("rallyPlacePart"));
  // Inside a dialog an auto-default button could be pressed by Enter; this turns that off.
  place_->setAutoDefault(false);
  hardwareRow->addWidget(place_);
  hardwareRow->addStretch(1);
  column->addLayout(hardwareRow);
  // Connected after the box is filled and set: refresh uses the plan, the summary and other
  // widgets that are made further down, and an earlier signal would reach them unset.
  connect(hardware_, &QComboBox::currentIndexChanged, this, &RallyAssemblyBay::refresh);
  connect(place_, &QPushButton::clicked, this, &RallyAssemblyBay::placeOrReplace);
  detail_ = rallyCaption(this);
  detail_->setWordWrap(true);
  detail_->setMinimumHeight(30);
  detail_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  column->addWidget(detail_);

  view_ = new RallySegments(QStringLiteral("Assembly view"),
                            {QStringLiteral("Place mounts"), QStringLiteral("Inspect · drag to orbit")}, this);
  view_->setObjectName(QStringLiteral("rallyAssemblyView"));
  column->addWidget(view_);
  picture_ = new QStackedWidget(this);
  picture_->setFixedHeight(235);
  plan_ = new RallyAssemblyPlan(picture_);
  // The plan has to be page 0, since the index picked in the segments is used directly as the page
  // number.
  picture_->addWidget(plan_);
  column->addWidget(picture_);
  plan_->select = [this](int id) {
    selected_ = id;
    refresh();
  };
  // Writes the new place into the binding under the id the drag began with, which need not be the
  // current selection.
  plan_->move = [this](int id, double x, double z) {
    RallySetup s = setup_.get();
    s.moveModule(id, x, z);
    setup_.set(s);
  };
  connect(view_, &RallySegments::picked, this, [this](int index) {
    // The preview is made on the first visit to the second view and then kept. It has to be there
    // before the page is switched, as a stack ignores an index it does not have.
    if (index == 1 && !preview_) preview_ = RallyGaragePreview::addTo(picture_);
    picture_->setCurrentIndex(index);
    // Brings the preview up to date: refresh passes it by while the plan is showing, so changes
    // made there reach it now.
    refresh();
  });

  auto* summaryRow = new QHBoxLayout;
  summary_ = rallyCaption(this, {}, false);
  QFont bold = summary_->font();
  bold.setBold(true);
  summary_->setFont(bold);
  summary_->setObjectName(QStringLiteral("rallyMountSummary"));
  summaryRow->addWidget(summary_);
  summaryRow->addStretch(1);
  noEngine_ = rallyCaption(this, QStringLiteral("No engine · coast only"), false);
  QPalette orange = noEngine_->palette();
  orange.setColor(QPalette::WindowText, QColor(255, 149, 0));
  noEngine_->setPalette(orange);
  summaryRow->addWidget(noEngine_);
  column->addLayout(summaryRow);

  // Holds the controls of the selected part in one widget, so refresh can hide them together when
  // nothing is selected.
  mount_ = new QWidget(this);
  auto* mountColumn = new QVBoxLayout(mount_);
  mountColumn->setContentsMargins(0, 0, 0, 0);
  mountColumn->setSpacing(12);
  auto* titleRow = new QHBoxLayout;
  mountTitle_ = rallyHeadline(mount_);
  titleRow->addWidget(mountTitle_);
  titleRow->addStretch(1);
  auto* remove = new QPushButton(QStringLiteral("Remove part"), mount_);
  remove->setObjectName(QStringLiteral("rallyRemovePart"));
  remove->setAutoDefault(false);
  QPalette red = remove->palette();
  red.setColor(QPalette::ButtonText, QColor(255, 59, 48));
  remove->setPalette(red);
  titleRow->addWidget(remove);
  mountColumn->addLayout(titleRow);
  connect(remove, &QPushButton::clicked, this, &RallyAssemblyBay::removeSelected);
  mountDetail_ = rallyCaption(mount_);
  mountDetail_->setWordWrap(true);
  mountColumn->addWidget(mountDetail_);
  // Builds one labelled slider row. The slider and value arguments are references to the bay's own
  // pointers, filled in here so that refresh can reach the row later.
  const auto placement = [this, mountColumn](const QString& name, QSlider*& slider, QLabel*& value, bool across) {
    auto* row = new QHBoxLayout;
    auto* label = rallyCaption(mount_, name, false);
    label->setMinimumWidth(115);
    row->addWidget(label);
    slider = placementSlider(mount_);
    slider->setAccessibleName(name);
    row->addWidget(slider, 1);
    value = rallyCaption(mount_, {}, false);
    // Percentages of any digits keep one width as the slider moves.
    QFont figures = fixedFont(rallyCaptionPoints, value->font().weight(), FontDesign::standard, true);
    figures.setPointSizeF(value->font().pointSizeF());
    value->setFont(figures);
    value->setMinimumWidth(45);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(value);
    mountColumn->addLayout(row);
    // Copies across, because the connection outlives this call. Steps become a placement again: 7
    // times 0.05 is 0.35, the reverse of the times 20 in refresh.
    connect(slider, &QSlider::valueChanged, this, [this, across](int steps) { moveSelected(across, steps * 0.05); });
  };
  placement(QStringLiteral("Across chassis"), across_, acrossValue_, true);
  placement(QStringLiteral("Rear ↔ front"), along_, alongValue_, false);
  column->addWidget(mount_);

  buttons_ = new QHBoxLayout;
  buttons_->setSpacing(6);
  // This stretch stays last: refresh inserts the mount buttons at 0, 1, 2 and so on, in front of
  // it, which keeps them to the left.
  buttons_->addStretch(1);
  column->addLayout(buttons_);
  auto* rules = rallyCaption(this, QStringLiteral(
      "One engine, up to two boosters, six mounts total. Offset weight, thrust and lift change balance. Wings lift "
      "at speed; downforce adds grip and drag. W/S also adjust actuated flaps; released keys hold the trim. Lift is "
      "capped at 125% of vehicle weight and downforce at 30%. Space compresses and releases grounded suspension to "
      "jump; overturned cars recover."));
  rules->setWordWrap(true);
  column->addWidget(rules);
  // Taken before the first refresh, so keepSelection sees no change and leaves the initial
  // selection as it is.
  ids_ = idsOf(setup_.get());
  refresh();
}

// A box with no current item reports -1, which the clamp turns into the first kind.
Rally::RallyModuleKind RallyAssemblyBay::chosenKind() const {
  const int index = std::clamp(hardware_->currentIndex(), 0, int(Rally::allRallyModuleKinds.size()) - 1);
  return Rally::allRallyModuleKinds[std::size_t(index)];
}

// The part that addModule reports becomes the selection, before the setup is written. Recording
// the ids afterwards marks the change as the bay's own, so keepSelection does not react to it.
void RallyAssemblyBay::placeOrReplace() {
  RallySetup s = setup_.get();
  selected_ = s.addModule(chosenKind());
  setup_.set(s);
  ids_ = idsOf(s);
  refresh();
}

void RallyAssemblyBay::removeSelected() {
  RallySetup s = setup_.get();
  const RallyModule* chosen = moduleWithID(s, selected_);
  if (!chosen) return;
  // The id is copied out because erase_if shifts the modules that chosen points into; reading it
  // through the pointer could compare against another part halfway.
  const int id = chosen->id;
  std::erase_if(s.modules, [id](const RallyModule& m) { return m.id == id; });
  // Falls back to the first part left: removing 2 from 0, 2, 3 selects 0. With no part left there
  // is no selection, and refresh hides the mount controls.
  selected_ = s.modules.empty() ? std::nullopt : std::optional<int>(s.modules.front().id);
  setup_.set(s);
  ids_ = idsOf(s);
  refresh();
}

// Changes one axis and passes the other on as it stands. It does nothing without a selected part.
void RallyAssemblyBay::moveSelected(bool across, double value) {
  RallySetup s = setup_.get();
  const RallyModule* chosen = moduleWithID(s, selected_);
  if (!chosen) return;
  s.moveModule(chosen->id, across ? value : chosen->x, across ? chosen->z : value);
  setup_.set(s);
}

// Repairs the selection after the modules were changed elsewhere. If the ids go from 0, 1, 2 to 0,
// 1 while 2 is selected, the selection becomes 0; a selected id that is still there is kept.
void RallyAssemblyBay::keepSelection() {
  const RallySetup s = setup_.get();
  auto ids = idsOf(s);
  // Moves leave the ids alone, so they end here.
  if (ids == ids_) return;
  ids_ = std::move(ids);
  // -1 stands for no selection. It matches no id as long as ids are not negative, so a changed
  // list then selects its first part.
  const int wanted = selected_.value_or(-1);
  if (std::ranges::find(ids_, wanted) != ids_.end()) return;
  selected_ = ids_.empty() ? std::nullopt : std::optional<int>(ids_.front());
}

// Can run at any time after construction: it reads the binding afresh and mostly touches a widget
// when its content differs. The selection is settled first, since the plan, the sliders and the
// buttons depend on it.
void RallyAssemblyBay::refresh() {
  keepSelection();
  const RallySetup s = setup_.get();
  const RallyModuleKind kind = chosenKind();
  const bool hasEngine = s.engineDriveFactor() > 0;
  const bool replaces = Rally::isEngine(kind) && hasEngine;
  place_->setText(replaces ? QStringLiteral("Replace engine") : QStringLiteral("Place part"));
  // With six mounts, just one move is left: swapping the engine already fitted. Six parts
  // including an engine still allow another engine but no wing; six without an engine allow
  // neither.
  const bool full = s.modules.size() >= 6 && (!Rally::isEngine(kind) || !hasEngine);
  // Two boosters block a third even when mounts are free.
  const bool boostersFull = kind == RallyModuleKind::booster && s.boosterCount() >= 2;
  place_->setEnabled(!full && !boostersFull);
  setRallyText(detail_, rallyText(Rally::summary(kind)));
  plan_->show(s, selected_);
  // The preview is null until its view is first opened. Asking for the profile waits for the same
  // condition, so it is not fetched while the plan is showing.
  if (preview_ && picture_->currentIndex() == 1) preview_->show(s, profile_());
  setRallyText(summary_, rallyMountSummary(s));
  setRallyShown(noEngine_, !hasEngine);
  const RallyModule* chosen = moduleWithID(s, selected_);
  setRallyShown(mount_, chosen != nullptr);
  if (chosen) {
    setRallyText(mountTitle_, rallyText(Rally::title(chosen->kind)));
    setRallyText(mountDetail_, rallyText(Rally::summary(chosen->kind)));
    const auto place = [](QSlider* slider, QLabel* label, double value) {
      // Rounds to the nearest step, so 0.57 gives 11.4 and shows at 11. The label takes the value
      // itself, not the step.
      const int steps = int(std::lround(value * 20));
      // A slider held by the user is not moved under the pointer.
      if (!slider->isSliderDown() && slider->value() != steps) {
        // Without this, setValue would signal valueChanged and moveSelected would write the
        // rounded step back: a part dragged to 0.57 would jump to 0.55.
        const QSignalBlocker quiet(slider);
        slider->setValue(steps);
      }
      setRallyText(label, QStringLiteral("%1%").arg(RallyGarageGeometry::placementPercent(value)));
    };
    place(across_, acrossValue_, chosen->x);
    place(along_, alongValue_, chosen->z);
  }
  // The mount buttons follow the modules' order, kinds and the selection.
  bool sameButtons = mountButtons_.size() == s.modules.size();
  // Compares ids position by position and stops at the first difference. The equal sizes tested
  // before keep the index inside both lists.
  for (std::size_t i = 0; sameButtons && i < s.modules.size(); ++i) sameButtons = mountButtons_[i].first == s.modules[i].id;
  if (!sameButtons) {
    // Deleting a widget also takes it out of its layout, so the new buttons start again from index
    // 0.
    for (auto& [id, button] : mountButtons_) delete button;
    mountButtons_.clear();
    for (std::size_t i = 0; i < s.modules.size(); ++i) {
      const int id = s.modules[i].id;
      auto* button = new QPushButton(this);
      button->setObjectName(QStringLiteral("rallyMount%1").arg(id + 1));
      button->setAutoDefault(false);
      setScaledTextSize(*button, rallyCaptionPoints);
      buttons_->insertWidget(int(i), button);
      // Keeps the id, not the position, so the button selects its own part whatever the order in
      // the setup.
      connect(button, &QPushButton::clicked, this, [this, id] {
        selected_ = id;
        refresh();
      });
      mountButtons_.emplace_back(id, button);
    }
  }
  for (std::size_t i = 0; i < s.modules.size(); ++i) {
    auto* button = mountButtons_[i].second;
    // The match above looks at ids alone, so the text is worked out on each refresh in case the
    // same id now holds another kind.
    const QString text = QStringLiteral("%1 · %2").arg(s.modules[i].id + 1).arg(shortLabel(s.modules[i].kind));
    if (button->text() != text) button->setText(text);
    const bool chosenButton = selected_ && *selected_ == s.modules[i].id;
    // A new button has no tint yet, whichever it is.
    if (const QVariant tinted = button->property("chosen"); !tinted.isValid() || tinted.toBool() != chosenButton) {
      // Remembers the tint on the button itself, so the palette is set again only when its chosen
      // state changes.
      button->setProperty("chosen", chosenButton);
      QPalette tint = palette();
      using Rally::RallyArt::SystemColor;
      tint.setColor(QPalette::ButtonText, Rally::RallyArt::systemColor(chosenButton ? SystemColor::cyan : SystemColor::gray));
      button->setPalette(tint);
    }
  }
}

}  // namespace Orvanta
