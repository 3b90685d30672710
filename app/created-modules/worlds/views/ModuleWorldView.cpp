/*
 * Builds the panel around a world's scene: a readout line per vehicle, a foldable setup with three
 * sliders each, the play and reset buttons, and a notice. The session holds the state, and its
 * four change signals all lead to refresh, which rewrites the texts, sliders and enabled states. A
 * slider movement goes the other way, through tune into the engine, and returns to refresh as a
 * new revision. Fonts and colours are applied again from the list that styleText fills, so the
 * panel is restyled without being rebuilt.
 */
#include "app/created-modules/worlds/views/ModuleWorldView.h"

#include <QFontInfo>
#include <QHBoxLayout>
#include <QLocale>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <array>
#include <cmath>

#include "app/created-modules/programs/views/ModuleProgramView.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

// The label is source text marked for translation and goes through tr() where it is shown. The
// maximum must exceed the minimum, since positionOf divides by their difference.
struct QuantityRange {
  const char* label;
  double minimum, maximum;
};

// An index into this table is also cast to Quantity and used in quantityOf, so the order of all
// three must agree.
constexpr std::array<QuantityRange, 3> ranges{
    {{QT_TRANSLATE_NOOP("ModuleWorldView", "Ride height"), 0.4, 3.0},
     {QT_TRANSLATE_NOOP("ModuleWorldView", "Wheelbase"), 1.5, 6.0},
     {QT_TRANSLATE_NOOP("ModuleWorldView", "Track width"), 1.0, 4.0}}};

// The last step returns the maximum itself, so rounding cannot miss it. In between the arithmetic
// is in double: halfway along the wheelbase slider gives 1.5 + 4.5 / 2 = 3.75.
double valueAt(const QuantityRange& range, int position) {
  if (position >= sliderSteps) return range.maximum;
  return range.minimum + (range.maximum - range.minimum) * position / sliderSteps;
}

// The inverse of valueAt, rounded to the nearest step: a ride height of 1.7 gives 1.3 / 2.6, the
// middle of the slider. A value outside the range gives a position outside the slider's, which
// QSlider clamps.
int positionOf(const QuantityRange& range, double value) {
  return static_cast<int>(std::lround((value - range.minimum) / (range.maximum - range.minimum) * sliderSteps));
}

// The index is not checked and must be below 3.
double quantityOf(const ModuleWorld::Vehicle& vehicle, std::size_t quantity) {
  return std::array{vehicle.rideHeight, vehicle.wheelbase, vehicle.trackWidth}[quantity];
}

// Keeps its one child 1.6 times as wide as it is high, at least 320 high.
class AspectScene final : public QWidget {
 public:
  explicit AspectScene(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumHeight(320);
  }
  void setScene(QWidget* scene) { scene_ = scene; }
  bool hasHeightForWidth() const override { return true; }
  // A width of 800 gives a height of 500, while 400 would give 250 and is raised to 320. The ratio
  // therefore holds from a width of 512 upwards.
  int heightForWidth(int width) const override { return std::max(320, static_cast<int>(std::lround(width / 1.6))); }
  QSize sizeHint() const override { return {512, 320}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (scene_) scene_->setGeometry(rect());
  }

 private:
  QWidget* scene_ = nullptr;
};

}  // namespace

QColor moduleWorldInk(const ModuleWorldViewOptions& options) {
  return moduleBlendedColor(options.accent, options.paletteInk, options.isForDarkWallpaper ? 0.0 : 0.4);
}

// The session must not be null here, because its engine is read for the vehicles; later methods
// check it, since it may go away before the view. The rows are made once, for the vehicles the
// definition has now, and lines_ and sliders_ share the vehicle's index.
ModuleWorldView::ModuleWorldView(ModuleWorldSession* session, ModuleWorldViewOptions options, QWidget* parent)
    : QWidget(parent), session_(session), options_(std::move(options)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);

  auto* scene = new AspectScene(this);
  canvas_ = new ModuleWorldCanvas(session_, scene, options_.environment, options_.clock);
  canvas_->setAccessibleName(tr("Procedural terrain and wireframe vehicles"));
  scene->setScene(canvas_);
  layout->addWidget(scene);

  const auto& vehicles = session_->engine().definition.vehicles;
  for (std::size_t i = 0; i < vehicles.size(); ++i) {
    auto* line = plainLabel(this);
    styleText(line, 11, QFont::Normal, true);
    lines_.push_back(line);
    layout->addWidget(line);
  }

  setupToggle_ = new PlainDisclosureHeader(this);
  setupToggle_->setObjectName(QStringLiteral("vehicleSetup"));
  setupToggle_->setText(tr("Vehicle setup"));
  setupToggle_->setCheckable(true);
  setupToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setupToggle_->setAutoRaise(true);
  styleText(setupToggle_, 11);
  layout->addWidget(setupToggle_, 0, Qt::AlignLeft);
  setup_ = new QWidget(this);
  auto* setupLayout = new QVBoxLayout(setup_);
  setupLayout->setContentsMargins(12, 0, 0, 0);
  for (std::size_t i = 0; i < vehicles.size(); ++i) {
    auto* name = plainLabel(setup_, QString::fromStdString(vehicles[i].label));
    styleText(name, 11, QFont::DemiBold);
    setupLayout->addWidget(name);
    std::array<QSlider*, 3> row{};
    for (std::size_t q = 0; q < ranges.size(); ++q) {
      auto* line = new QHBoxLayout;
      auto* label = plainLabel(setup_, tr(ranges[q].label));
      styleText(label, 11);
      label->setMinimumWidth(80);
      auto* slider = new QSlider(Qt::Horizontal, setup_);
      slider->setRange(0, sliderSteps);
      slider->setAccessibleName(tr(ranges[q].label));
      // The workspace window scrolls over it.
      keepWheelForScrolling(slider);
      // Reached when the user moves the slider; refresh blocks this signal while it sets the
      // position itself.
      connect(slider, &QSlider::valueChanged, this, [this, i, q](int position) {
        tune(i, static_cast<Quantity>(q), valueAt(ranges[q], position));
      });
      line->addWidget(label);
      line->addWidget(slider, 1);
      setupLayout->addLayout(line);
      row[q] = slider;
    }
    sliders_.push_back(row);
  }
  save_ = new QPushButton(tr("Save vehicle setup"), setup_);
  connect(save_, &QPushButton::clicked, this, [this] {
    if (options_.save && session_) options_.save(session_->engine().definition);
  });
  setupLayout->addWidget(save_, 0, Qt::AlignLeft);
  setup_->setVisible(false);
  connect(setupToggle_, &QToolButton::toggled, this, [this](bool open) {
    showSetupChevron();
    setup_->setVisible(open);
  });
  layout->addWidget(setup_);

  auto* controls = new QHBoxLayout;
  controls->addStretch();
  play_ = new QPushButton(this);
  connect(play_, &QPushButton::clicked, this, &ModuleWorldView::togglePlay);
  reset_ = new QPushButton(tr("Reset"), this);
  connect(reset_, &QPushButton::clicked, this, [this] {
    if (session_) session_->reset();
  });
  controls->addWidget(play_);
  controls->addWidget(reset_);
  controls->addStretch();
  layout->addLayout(controls);

  auto* help = plainLabel(this, tr("Click the scene. Arrow keys / WASD: accelerate, brake and steer. Space brakes both "
                                   "players. Reset before changing vehicle setup. Pauses when inactive."));
  styleText(help, 10);
  help->setWordWrap(true);
  layout->addWidget(help);
  notice_ = plainLabel(this);
  styleText(notice_, 11);
  notice_->setWordWrap(true);
  layout->addWidget(notice_);
  layout->addStretch(1);

  // Has to follow the last styleText call, because it colours just the widgets recorded by then.
  applyInk();
  canvas_->configure(moduleWorldInk(options_), options_.enabled);
  for (auto signal : {&ModuleWorldSession::revisionChanged, &ModuleWorldSession::runningChanged,
                      &ModuleWorldSession::noticeChanged, &ModuleWorldSession::performancePausedChanged})
    connect(session_, signal, this, &ModuleWorldView::refresh);
  refresh();
}

// The session may outlive the view and would otherwise stay marked as running. The refresh this
// sets off still finds the view's members and child widgets, which are destroyed after this body.
ModuleWorldView::~ModuleWorldView() {
  if (session_) session_->setRunning(false);
}

// Records the widget as well as setting its font, so that setFontSize and applyInk can restyle it
// later. Both use the recorded widget unchecked, so it must last as long as the view.
void ModuleWorldView::styleText(QWidget* text, double size, QFont::Weight weight, bool monospacedDigits) {
  texts_.push_back({text, size, weight, monospacedDigits});
  text->setFont(scaledFont(size, options_.fontSize, weight, FontDesign::standard, monospacedDigits));
}

void ModuleWorldView::setFontSize(AppFontSize fontSize) {
  if (options_.fontSize == fontSize) return;
  options_.fontSize = fontSize;
  for (const auto& text : texts_)
    text.widget->setFont(scaledFont(text.size, fontSize, text.weight, FontDesign::standard, text.monospacedDigits));
  showSetupChevron();
}

void ModuleWorldView::showSetupChevron() {
  // The kit's chevron at the title's size, in its ink; the name stays on the
  // button for whoever asks which one it shows.
  const QString symbol = disclosureSymbol(setupToggle_->isChecked());
  // QFontInfo reports the pixel size in use even when the font was set in points, where QFont's
  // own pixelSize() would return -1.
  const int side = QFontInfo(setupToggle_->font()).pixelSize();
  setupToggle_->setIcon(symbolIcon(symbol, options_.paletteInk, side, QFont::DemiBold));
  setupToggle_->setIconSize(QSize(side, side));
  setupToggle_->setProperty("symbolName", symbol);
}

// An unknown vehicle index throws std::out_of_range.
QSlider* ModuleWorldView::slider(std::size_t vehicle, Quantity quantity) const {
  return sliders_.at(vehicle)[static_cast<std::size_t>(quantity)];
}

void ModuleWorldView::refresh() {
  if (!session_) return;
  const auto& engine = session_->engine();
  const QLocale locale;
  for (std::size_t i = 0; i < lines_.size() && i < engine.bodies.size(); ++i) {
    const auto& vehicle = engine.definition.vehicles[i];
    const auto& body = engine.bodies[i];
    lines_[i]->setText(QString::fromStdString(vehicle.label) + QStringLiteral(" · ") +
                       QString::fromStdString(vehicle.controller) + QStringLiteral(" · ") +
                       locale.toString(body.speed, 'f', 1) + QStringLiteral(" m/s · ") +
                       locale.toString(body.z, 'f', 0) + QStringLiteral(" m"));
    for (std::size_t q = 0; q < ranges.size(); ++q) {
      // Without the blocker, setting the position would call tune, which would replace the exact
      // value with that of the nearest slider step and start another refresh.
      const QSignalBlocker quiet(sliders_[i][q]);
      sliders_[i][q]->setValue(positionOf(ranges[q], quantityOf(vehicle, q)));
      // Read out as what it stands for, not as the slider's position.
      setAccessibleValue(*sliders_[i][q], moduleProgramReadout(quantityOf(vehicle, q)));
    }
  }
  // Setup is open to change only before the world has advanced. Later an unfolded setup stays
  // visible but disabled.
  const bool tunable = options_.enabled && engine.elapsed == 0;
  setupToggle_->setEnabled(tunable);
  setup_->setEnabled(tunable);
  play_->setText(session_->running() ? tr("Pause") : tr("Play"));
  // After a finish or a budget pause Play stays disabled, while Reset remains available.
  play_->setEnabled(options_.enabled && !engine.finished && !session_->performancePaused());
  reset_->setEnabled(options_.enabled);
  notice_->setText(session_->notice());
  notice_->setVisible(!session_->notice().isEmpty());
}

void ModuleWorldView::setColours(const QColor& accent, const QColor& paletteInk, bool isForDarkWallpaper) {
  if (options_.accent == accent && options_.paletteInk == paletteInk &&
      options_.isForDarkWallpaper == isForDarkWallpaper)
    return;
  options_.accent = accent;
  options_.paletteInk = paletteInk;
  options_.isForDarkWallpaper = isForDarkWallpaper;
  applyInk();
  // Passes on the canvas's present enabled state, so a change of colour does not alter whether the
  // scene may run.
  canvas_->configure(moduleWorldInk(options_), canvas_->sceneEnabled());
}

void ModuleWorldView::applyInk() {
  // The styled texts: the lines, the disclosure, the setup's names and
  // labels, the help and the notice.
  for (const auto& text : texts_) setInkColour(*text.widget, options_.paletteInk);
  showSetupChevron();
}

// The order matters: hold runs before the controls are disabled, because Qt takes the focus from a
// widget that becomes disabled, and release runs after refresh has enabled them, because a
// disabled widget accepts no focus.
void ModuleWorldView::setInteractive(bool enabled) {
  if (options_.enabled == enabled) return;
  options_.enabled = enabled;
  if (!enabled) heldFocus_.hold(*this);
  canvas_->configure(moduleWorldInk(options_), enabled);
  refresh();
  if (enabled) heldFocus_.release(*this);
}

// Pausing has no conditions, while starting first asks about heat. The remaining conditions are
// tested by the canvas when the running flag changes, so a world that may not play is stopped
// again at once.
void ModuleWorldView::togglePlay() {
  if (!session_) return;
  if (session_->running()) {
    session_->setRunning(false);
    return;
  }
  const auto environment = options_.environment ? options_.environment : systemSceneEnvironment();
  // A hot machine silently refuses Play.
  if (environment->isUnderThermalPressure()) return;
  session_->setRunning(true);
}

void ModuleWorldView::tune(std::size_t vehicle, Quantity quantity, double value) {
  if (!session_ || !options_.enabled || session_->engine().elapsed != 0) return;
  auto& engine = session_->engine();
  if (vehicle >= engine.definition.vehicles.size()) return;
  const auto& v = engine.definition.vehicles[vehicle];
  // The engine takes all three measures together, so the two that did not change are passed as
  // they are. Setting the wheelbase to 3.75 on a vehicle of 1.0, 2.5 and 2.0 passes 1.0, 3.75 and
  // 2.0.
  engine.tune(vehicle, quantity == Quantity::rideHeight ? value : v.rideHeight,
              quantity == Quantity::wheelbase ? value : v.wheelbase,
              quantity == Quantity::trackWidth ? value : v.trackWidth);
  session_->advanceRevision();
}

void ModuleWorldView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Qt also sends a hide event when the window is minimised, and isVisible() then stays true, so
  // this line acts only on a real hide of the view or a parent.
  if (session_ && !isVisible()) session_->setRunning(false);
}

}  // namespace Orvanta
