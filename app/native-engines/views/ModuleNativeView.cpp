/*
 * Shows a native engine as a widget and registers that widget for hosted components. A compact
 * view, or one given no runtime, is a summary made from the definition; otherwise the expanded
 * form operates a shared ModuleNativeLive. There, sliders, keys and buttons call the runtime, its
 * changed signal runs refresh, and refresh writes the runtime's values back into the widgets.
 * ModuleNativeLifecycle stops the engine when the window loses its place in front or the system
 * asks for rest. Colours, text size and permission to operate are changed on the existing widgets,
 * with options_ holding the current choice.
 */
#include "app/native-engines/views/ModuleNativeView.h"
#include "app/platform/settings/RawValueEnum.h"
#include "app/platform/text/LiteralMnemonicText.h"

#include <QPainter>

#include <QEvent>
#include <QResizeEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "app/created-modules/creator/ModuleCreatorModel.h"
#include "app/created-modules/creator/views/ModuleCreatorViewTasks.h"
#include "app/created-modules/creator/views/ModuleHostedComponents.h"
#include "app/native-engines/ModuleNativeLive.h"
#include "app/created-modules/programs/ModuleProgramRuntime.h"
#include "app/created-modules/programs/views/ModuleProgramView.h"
#include "app/created-modules/programs/views/ModuleSceneEnvironment.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/games/rally-session/RallySession.h"
#include "app/games/rally-views/RallyCanvas.h"
#include "app/games/rally-views/RallyWorkspace.h"
#include "app/synth/instrument-editor/SynthInstrumentEditor.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/visualizers/SynthGeneratedVisualizerView.h"
#include "app/synth/visualizers/SynthVisualizerEnvironment.h"

namespace Orvanta {

namespace {

// The text size a view's factor stands for; Standard for a factor no step has.
AppFontSize fontSizeOfScale(double factor) {
  // The comparison is exact, so a factor that differs from a step's only by rounding also gets
  // Standard.
  for (const auto size : declaredCases<AppFontSize>())
    if (scale(size) == factor) return size;
  return AppFontSize::standard;
}

// QSlider counts in whole numbers, so a control's range is cut into this many steps. Over a range
// of 60 to 180 one step is 0.12.
constexpr int sliderSteps = 1000;

QString text(const std::string& value) { return QString::fromStdString(value); }

// The user's locale, 0 to 2 fraction digits.
QString readout(double value) {
  QString shown = QLocale().toString(value, 'f', 2);
  const QChar point = QLocale().decimalPoint().front();
  // Zeros are cut only when there is a decimal point, which stops the loop before the whole part.
  // With a point as the mark, 2.50 becomes 2.5, and 100.00 is cut to "100." and then to 100.
  if (shown.contains(point)) {
    while (shown.endsWith(QLatin1Char('0'))) shown.chop(1);
    if (shown.endsWith(point)) shown.chop(1);
  }
  return shown;
}

// A summary line that wraps only where its whole line does not fit: the
// recipe preview's column gives a section its preferred width but measures
// its height at the column's, so a label preferring to wrap early (a plain
// wrapped label's choice for a line over half its trial width) had its
// second line cut.
class SummaryLine final : public QLabel {
 public:
  SummaryLine(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
  }
  QSize sizeHint() const override {
    // The width of the unbroken text plus the frame's margins and the label's own margin on both
    // sides. The height is asked for at that same width, so the two halves of the hint agree.
    const QMargins margins = contentsMargins();
    const int width = fontMetrics().size(Qt::TextSingleLine, text()).width() + margins.left() + margins.right() +
                      2 * margin();
    return {width, heightForWidth(width)};
  }
};

// The race preview at its 240 points, giving way down to half of them in a
// short column: a layout takes the room from a row above its minimum first,
// so the lines under the picture keep theirs.
class RacePreviewFrame final : public QWidget {
 public:
  static constexpr int height = 240;
  RacePreviewFrame(QWidget* picture, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picture);
    setMinimumHeight(height / 2);
    setMaximumHeight(height);
  }
  // The width comes from the picture through the layout, while the preferred height is fixed
  // whatever the picture asks for.
  QSize sizeHint() const override { return {QWidget::sizeHint().width(), height}; }
};

}  // namespace

// The index is the number of semitones above C. rebuildInstrument names its keys by it and refresh
// gives key i the note base + i, so the order must stay.
const std::array<QString, 12>& moduleNativeNoteNames() {
  static const std::array<QString, 12> names{
      QStringLiteral("C"),       QStringLiteral("C\u266F"), QStringLiteral("D"),       QStringLiteral("D\u266F"),
      QStringLiteral("E"),       QStringLiteral("F"),       QStringLiteral("F\u266F"), QStringLiteral("G"),
      QStringLiteral("G\u266F"), QStringLiteral("A"),       QStringLiteral("A\u266F"), QStringLiteral("B")};
  return names;
}

QString moduleNativeSummaryLine(const ModuleNativeEngine& definition) {
  const auto rules = definition.behavior ? definition.behavior->rules.size() : 0;
  return QString::number(definition.controls.size()) + QStringLiteral(" custom controls · ") + QString::number(rules) +
         QStringLiteral(" event rules");
}

// A behavior variable bound to the parameter decides the range, then the definition's table, then
// 0 to 1. Only the parameter's first binding is looked at; if its variable is not among the
// behavior's, the table decides.
std::pair<double, double> moduleNativeSliderRange(const ModuleNativeEngine& definition, const std::string& parameter) {
  const auto binding = std::find_if(definition.bindings.cbegin(), definition.bindings.cend(),
                                    [&](const auto& b) { return b.parameter == parameter; });
  if (binding != definition.bindings.cend() && definition.behavior) {
    for (const auto& variable : definition.behavior->variables)
      if (variable.id == binding->variable) return {variable.minimum, variable.maximum};
  }
  const auto& table = definition.table();
  const auto spec = table.find(parameter);
  if (spec == table.end()) return {0, 1};
  return {spec->second.minimum, spec->second.maximum};
}

// Note keys.

ModuleNativeNote::ModuleNativeNote(QString label, int note, std::shared_ptr<ModuleNativeLive> runtime, QWidget* parent)
    : QPushButton(label, parent), note_(note), runtime_(std::move(runtime)) {
  // The key holds no focus, so playing it leaves the keyboard focus where it was. Its colours are
  // not set here: the owner must call setColours, which the view does through paintInk.
  setAccessibleName(label);
  setMinimumWidth(26);
  setFocusPolicy(Qt::NoFocus);
  setFontScale(1.0);
  // The accessible press (and a keyboard's click) taps the note.
  connect(this, &QPushButton::clicked, this, [this] {
    if (!down_) runtime_->tapNote(note_);
  });
  connect(runtime_.get(), &ModuleNativeLive::changed, this, &ModuleNativeNote::follow);
  follow();
}

// A disabled button receives no presses or clicks, so a key plays only while the engine is active.
void ModuleNativeNote::follow() { setEnabled(runtime_->isActive()); }

void ModuleNativeNote::setFontScale(double scale) {
  // The size hint is measured from the font, so the layout has to be told to ask again.
  setFont(fixedFont(11 * scale, QFont::Normal));
  updateGeometry();
}

QSize ModuleNativeNote::sizeHint() const {
  const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
  // The floor of 26 keeps one-letter keys from becoming slivers.
  return {std::max(text.width() + 2 * notePadding, 26), text.height() + 2 * notePadding};
}

// This keeps a layout from squeezing the height. For the width, the explicit minimum of 26 set in
// the constructor takes precedence over this hint.
QSize ModuleNativeNote::minimumSizeHint() const { return sizeHint(); }

// Unchanged colours return early, so calling this for all keys on each pass of paintInk costs no
// repaint.
void ModuleNativeNote::setColours(const QColor& accent, const QColor& ink) {
  if (accent_ == accent && ink_ == ink) return;
  accent_ = accent;
  ink_ = ink;
  update();
}

// The held key lights in the accent colour; at rest it is a faint tile.
void ModuleNativeNote::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor fill = down_ ? withAlpha(accent_, 0.3) : withAlpha(ink_, moduleSecondaryInkOpacity * 0.1);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(rect()), 4, 4);
  // Dimmed as the desktop's controls are while the engine is off.
  const QColor ink = isEnabled() ? ink_ : withAlpha(ink_, ink_.alphaF() * HoverButton::disabledOpacity);
  painter.setPen(ink);
  painter.drawText(rect().adjusted(notePadding, notePadding, -notePadding, -notePadding), Qt::AlignCenter, text());
}

// A left press does not reach QPushButton's handler, so the mouse does not emit clicked and no tap
// is added to the held note. setDown is therefore called by hand to keep the button's own state
// right.
void ModuleNativeNote::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QPushButton::mousePressEvent(event);
  setDown(true);
  // A further press without a release in between must not start the note again.
  if (down_) return;
  down_ = true;
  update();
  runtime_->setNote(note_, true);
}

void ModuleNativeNote::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QPushButton::mouseReleaseEvent(event);
  setDown(false);
  release();
}

// A key hidden while held may never see its mouse release, so the note is ended here.
void ModuleNativeNote::hideEvent(QHideEvent* event) {
  release();
  QPushButton::hideEvent(event);
}

// Renumbers the key, for example from 60 to 72 when the keyboard moves up an octave. A held key
// falls silent and does not sound the new note until it is pressed again.
void ModuleNativeNote::setNote(int note) {
  if (note == note_) return;
  // A held key lets go of its old note.
  if (down_) release();
  // Assigned last, because release reads note_ to know which note to end.
  note_ = note;
}

// Sends the note's end even when the key was not held: hideEvent calls this for untouched keys
// too. The runtime can therefore be told to end a note this key never started.
void ModuleNativeNote::release() {
  down_ = false;
  update();
  runtime_->setNote(note_, false);
}

// Lifecycle.

ModuleNativeLifecycle::ModuleNativeLifecycle(std::shared_ptr<ModuleNativeLive> runtime,
                                             std::shared_ptr<ModuleSceneEnvironment> environment, QWidget* parent)
    : QWidget(parent), runtime_(std::move(runtime)), environment_(std::move(environment)) {
  // It takes no room and draws nothing. It is a widget so that it receives show events and can
  // find the window it sits in.
  setFixedSize(0, 0);
  connect(environment_.get(), &ModuleSceneEnvironment::keyWindowChanged, this, &ModuleNativeLifecycle::windowChanged);
  connect(environment_.get(), &ModuleSceneEnvironment::thermalStateChanged, this, [this] {
    // The pressure is read when the deferred work runs, not when the signal arrives, so a state
    // that has already passed does not stop the engine.
    later([environment = environment_](ModuleNativeLive& live) {
      if (environment->isUnderThermalPressure()) live.deactivate();
    });
  });
  connect(environment_.get(), &ModuleSceneEnvironment::suspended, this,
          [this] { later([](ModuleNativeLive& live) { live.deactivate(); }); });
}

// The runtime is shared and may live longer than this widget, so the engine is stopped explicitly.
ModuleNativeLifecycle::~ModuleNativeLifecycle() { runtime_->deactivate(); }

// Runs the work on a later turn of the event loop. The event filter sees an event before the
// window has handled it, so a check made at once could read the old visibility or minimised state.
// If this object is gone by then, the work is dropped.
void ModuleNativeLifecycle::later(std::function<void(ModuleNativeLive&)> work) {
  QPointer<ModuleNativeLifecycle> self(this);
  QTimer::singleShot(0, this, [self, work = std::move(work)] {
    if (self) work(*self->runtime_);
  });
}

void ModuleNativeLifecycle::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  QWidget* top = window();
  // The same window may be shown many times. After a move to another window, the filter leaves the
  // old one and goes to the new.
  if (top == watchedWindow_) return;
  if (watchedWindow_) watchedWindow_->removeEventFilter(this);
  watchedWindow_ = top;
  top->installEventFilter(this);
}

// The filter only watches: the event goes on to the window, since the base class's answer is
// returned.
bool ModuleNativeLifecycle::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedWindow_) {
    switch (event->type()) {
      case QEvent::WindowDeactivate:
      case QEvent::Hide:
      case QEvent::WindowStateChange:
        windowChanged(watchedWindow_);
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Stops the engine if the window is no longer the key window or cannot be seen. The check runs
// deferred, so the window is held weakly and compared again: one that was destroyed, or that is
// not this widget's own, is ignored.
void ModuleNativeLifecycle::windowChanged(QWidget* changed) {
  QPointer<QWidget> window(changed);
  later([this, window](ModuleNativeLive& live) {
    QWidget* own = this->window();
    if (!window || window != own) return;
    const QWindow* handle = own->windowHandle();
    // A window without a native handle counts as covered, which also keeps isExposed from being
    // called on null.
    const bool covered = !own->isVisible() || own->isMinimized() || !handle || !handle->isExposed();
    if (!environment_->isKeyWindow(*own) || covered) live.deactivate();
  });
}

// The controls' grid: as many columns of at least 210 points as the width
// allows, one when narrower, sharing the width equally; rows of the tallest
// cell's height.

void ModuleNativeControlGrid::addCell(QWidget* cell) {
  // The cell is not placed here; it gets its geometry from the next resize or layout request.
  // Cells should be children of the grid, since placeCells uses the grid's coordinates.
  cells_.push_back(cell);
  updateGeometry();
}

int ModuleNativeControlGrid::columns(int width) const {
  // n columns need n minimum widths and n - 1 gaps; adding one gap to the width makes the division
  // exact. With a gap g, a width of 420 + g gives (420 + 2g) / (210 + g) = 2, and one point less
  // gives 1.
  return std::max(1, (width + columnSpacing) / (minimumColumnWidth + columnSpacing));
}

int ModuleNativeControlGrid::rowHeight() const {
  int height = 0;
  for (const QWidget* cell : cells_) height = std::max(height, cell->sizeHint().height());
  return height;
}

int ModuleNativeControlGrid::heightForWidth(int width) const {
  if (cells_.empty()) return 0;
  // Rounds up, so a partly filled last row counts: 5 cells in 2 columns give (5 + 2 - 1) / 2 = 3
  // rows, with two gaps between them.
  const int rows = (int(cells_.size()) + columns(width) - 1) / columns(width);
  return rows * rowHeight() + (rows - 1) * rowSpacing;
}

QSize ModuleNativeControlGrid::sizeHint() const {
  // Asks for two columns, or one for a single cell. With no cells the sum is minus one gap, which
  // the max below lifts to zero.
  const int width = int(std::min<std::size_t>(cells_.size(), 2)) * (minimumColumnWidth + columnSpacing) - columnSpacing;
  return {std::max(width, 0), heightForWidth(width)};
}

// The width may shrink freely. The height is that of a single column, with each cell in its own
// row.
QSize ModuleNativeControlGrid::minimumSizeHint() const { return {0, heightForWidth(minimumColumnWidth)}; }

void ModuleNativeControlGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeCells();
}

bool ModuleNativeControlGrid::event(QEvent* event) {
  // A child posts this event to its parent when its size hint changes, for example after a new
  // text size. The grid has no QLayout to answer it, so it passes the change upward and places the
  // cells again itself.
  if (event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    placeCells();
  }
  return QWidget::event(event);
}

void ModuleNativeControlGrid::placeCells() {
  const int count = columns(width());
  // Whole-number division: a few points may stay unused at the right edge.
  const int cellWidth = (width() - (count - 1) * columnSpacing) / count;
  const int height = rowHeight();
  for (std::size_t index = 0; index < cells_.size(); ++index) {
    // Cells fill row by row: with 2 columns, index 5 lands in row 2, column 1, both counted from
    // zero.
    const int row = int(index) / count;
    const int column = int(index) % count;
    cells_[index]->setGeometry(column * (cellWidth + columnSpacing), row * (height + rowSpacing), cellWidth, height);
  }
  // A change of columns changes the height the column above gives it.
  if (count != shownColumns_) {
    shownColumns_ = count;
    updateGeometry();
  }
}

// The view.

ModuleNativeView::ModuleNativeView(ModuleNativeEngine definition, std::shared_ptr<ModuleNativeLive> runtime,
                                   ModuleNativeViewOptions options, QWidget* parent)
    : QWidget(parent), definition_(std::move(definition)), runtime_(std::move(runtime)), options_(std::move(options)) {
  if (!options_.environment) options_.environment = systemSceneEnvironment();
  // Child labels inherit this palette, so plain texts take the ink without being coloured one by
  // one.
  QPalette inked = palette();
  inked.setColor(QPalette::WindowText, options_.ink);
  setPalette(inked);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // Settled once, at construction. The destructor, hideEvent and setInteractive rely on it,
  // because runtime_ may be null in the summary form.
  expanded_ = !options_.compact && runtime_;
  if (expanded_) buildExpanded(column);
  else buildSummary(column);
}

ModuleNativeView::~ModuleNativeView() {
  if (expanded_) runtime_->deactivate();
}

// Keeps the unscaled points beside the widget, so setFontScale starts from them each time and
// successive changes do not multiply: 11 points are 16.5 at 1.5 and 11 again at 1.
void ModuleNativeView::sizeText(QWidget* text, double points) {
  text->setFont(fixedFont(points * options_.fontScale, QWidget::font().weight()));
  sizedTexts_.emplace_back(text, points);
}

void ModuleNativeView::makeSecondary(QLabel* text) {
  secondaryTexts_.emplace_back(text);
  paintInk();
}

// Secondary labels carry their own WindowText colour, so a new palette on the view does not reach
// them. This has to run after a change of ink and after new note keys are made.
void ModuleNativeView::paintInk() {
  const QColor secondary = withAlpha(options_.ink, moduleSecondaryInkOpacity);
  for (const auto& text : secondaryTexts_) {
    if (!text) continue;
    QPalette colours = text->palette();
    colours.setColor(QPalette::WindowText, secondary);
    text->setPalette(colours);
  }
  for (auto* key : keys_) key->setColours(options_.accent, options_.ink);
  for (auto* key : noteButtons_) key->setColours(options_.accent, options_.ink);
}

void ModuleNativeView::buildSummary(QVBoxLayout* column) {
  column->setSpacing(6);
  const bool racing = definition_.kind == "racing";
  if (!options_.compact && racing) {
    // A still race of the view's own, never started.
    auto preview = std::make_shared<ModuleNativeLive>(definition_, std::nullopt);
    if (auto* session = preview->rally()) {
      auto* canvas = new RallyCanvas(*session, preview->clock(), options_.environment, this);
      canvas->setRaceEnabled(false);
      // The canvas holds the preview's runtime for its life.
      connect(canvas, &QObject::destroyed, [preview] {});
      column->addWidget(new RacePreviewFrame(canvas, this));
    }
  }
  // A narrow card wraps the lines instead of cutting them at its edge.
  auto* headline = new SummaryLine(racing ? QStringLiteral("Native procedural racing · expand to play")
                                          : QStringLiteral("Native procedural instrument · expand to play"),
                                   this);
  sizeText(headline, 11);
  column->addWidget(headline);
  auto* summary = new SummaryLine(moduleNativeSummaryLine(definition_), this);
  summary->setObjectName(QStringLiteral("nativeSummaryLine"));
  sizeText(summary, 10);
  makeSecondary(summary);
  column->addWidget(summary);
  // All controls are listed here, including one whose parameter the table lacks; buildControls
  // leaves such a control out.
  for (const auto& control : definition_.controls) {
    auto* label = new QLabel(text(control.label), this);
    label->setObjectName(text(control.id));
    label->setTextFormat(Qt::PlainText);
    sizeText(label, 11);
    column->addWidget(label);
  }
}

// Widgets are added from top to bottom. The changed signal is connected and refresh first called
// only at the end, because refresh uses reset_, save_ and notice_ without testing them.
void ModuleNativeView::buildExpanded(QVBoxLayout* column) {
  column->setSpacing(10);
  // No pointer is kept: the view is its parent and deletes it.
  new ModuleNativeLifecycle(runtime_, options_.environment, this);
  if (auto* session = runtime_->rally())
    column->addWidget(new RallyWorkspace(*session, options_.title, runtime_->clock(), options_.environment, this));
  column->addWidget(buildControls());
  if (definition_.kind == "instrument") {
    auto* row = new QHBoxLayout;
    audio_ = new QPushButton(QStringLiteral("Enable audio"), this);
    sizeText(audio_, 13);
    connect(audio_, &QPushButton::clicked, this, [this] {
      // The choice follows the runtime's state, not the button's caption, so the button stays
      // right when the lifecycle has stopped the engine.
      if (runtime_->isActive()) runtime_->deactivate();
      else runtime_->activate();
    });
    row->addWidget(audio_);
    if (!definition_.sequence.empty()) {
      auto* count = new QLabel(QString::number(definition_.sequence.size()) + QStringLiteral(" sequenced notes"), this);
      sizeText(count, 10);
      row->addWidget(count);
    }
    row->addStretch(1);
    column->addLayout(row);
    // Starts as an empty holder. rebuildInstrument fills it once the runtime has a synthesizer and
    // empties it when that one goes.
    instrument_ = new QWidget(this);
    auto* section = new QVBoxLayout(instrument_);
    section->setContentsMargins(0, 0, 0, 0);
    column->addWidget(instrument_);
  }
  if (!definition_.buttons.empty()) {
    auto* row = new QHBoxLayout;
    // Two passes put the action buttons before the note keys whatever their order in the
    // definition; within each group the order is kept.
    for (const auto& button : definition_.buttons) {
      if (button.action == "note") continue;
      auto* push = new QPushButton(literalMnemonicText(text(button.label)), this);
      push->setObjectName(text(button.id));
      // The button is captured by copy, since the loop's reference does not outlive this function.
      connect(push, &QPushButton::clicked, this, [this, button] { runtime_->perform(button); });
      buttons_.emplace_back(text(button.id), push);
      row->addWidget(push);
    }
    for (const auto& button : definition_.buttons) {
      if (button.action != "note") continue;
      // The value is cut to a whole note number, so 60.7 would play 60.
      auto* key = new ModuleNativeNote(text(button.label), int(button.value), runtime_, this);
      key->setFontScale(options_.fontScale);
      key->setObjectName(text(button.id));
      noteButtons_.push_back(key);
      row->addWidget(key);
    }
    row->addStretch(1);
    column->addLayout(row);
    // The note keys were made without colours and get them here.
    paintInk();
  }
  if (auto* behavior = runtime_->behavior()) {
    ModuleProgramViewOptions program;
    program.enabled = options_.enabled;
    program.accent = options_.accent;
    program.paletteInk = options_.ink;
    // The card's ink is its palette's: light ink is the dark wallpaper's.
    program.isForDarkWallpaper = options_.ink.lightnessF() >= 0.5;
    program.contrast = options_.contrast;
    program.environment = options_.environment;
    // The values handed over are ignored: saving from the program saves the whole runtime, just as
    // the save button below does.
    program.save = [this](const std::vector<double>&) {
      if (options_.save) options_.save(runtime_);
    };
    // Resets the whole module, not only the program's variables.
    program.resetAction = [this] { runtime_->reset(); };
    program.fontSize = fontSizeOfScale(options_.fontScale);
    program_ = new ModuleProgramView(behavior->machine().program, behavior, std::move(program), this);
    column->addWidget(program_);
  }
  auto* row = new QHBoxLayout;
  reset_ = new QPushButton(QStringLiteral("Reset module"), this);
  connect(reset_, &QPushButton::clicked, this, [this] { runtime_->reset(); });
  save_ = new QPushButton(QStringLiteral("Save module state"), this);
  connect(save_, &QPushButton::clicked, this, [this] {
    if (options_.save) options_.save(runtime_);
  });
  // At the regular controls' size, which follows the text size.
  sizeText(reset_, 13);
  sizeText(save_, 13);
  row->addWidget(reset_);
  row->addWidget(save_);
  row->addStretch(1);
  column->addLayout(row);
  notice_ = new QLabel(this);
  sizeText(notice_, 11);
  notice_->setTextFormat(Qt::PlainText);
  notice_->setWordWrap(true);
  makeSecondary(notice_);
  column->addWidget(notice_);
  connect(runtime_.get(), &ModuleNativeLive::changed, this, &ModuleNativeView::refresh);
  refresh();
}

QWidget* ModuleNativeView::buildControls() {
  auto* grid = new ModuleNativeControlGrid(this);
  const auto& table = definition_.table();
  for (const auto& control : definition_.controls) {
    // A control whose parameter the definition's table lacks gets no slider. The table is
    // consulted even where a binding would supply the range.
    if (!table.contains(control.parameter)) continue;
    auto* cell = new QWidget(grid);
    auto* stack = new QVBoxLayout(cell);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(text(control.label), cell);
    label->setTextFormat(Qt::PlainText);
    sizeText(label, 11);
    auto* value = new QLabel(cell);
    sizeText(value, 11);
    top->addWidget(label);
    top->addStretch(1);
    top->addWidget(value);
    stack->addLayout(top);
    auto* slider = new QSlider(Qt::Horizontal, cell);
    slider->setObjectName(text(control.parameter));
    slider->setAccessibleName(text(control.label));
    // The workspace window scrolls over it.
    keepWheelForScrolling(slider);
    // Set before valueChanged is connected, so preparing the slider does not reach the runtime.
    slider->setRange(0, sliderSteps);
    stack->addWidget(slider);
    // The same pair serves both directions: the handler below turns steps into values with it, and
    // refresh turns values into steps. Both must use one range or the slider would drift.
    const auto [minimum, maximum] = moduleNativeSliderRange(definition_, control.parameter);
    cells_.push_back({control.parameter, value, slider, minimum, maximum});
    // Over a range of 60 to 180, step 250 gives 60 + 120 * 250 / 1000 = 90.
    connect(slider, &QSlider::valueChanged, this, [this, parameter = control.parameter, minimum, maximum](int step) {
      if (refreshing_) return;
      runtime_->setValue(minimum + (maximum - minimum) * double(step) / sliderSteps, parameter);
    });
    grid->addCell(cell);
  }
  return grid;
}

// Builds the instrument section anew only when the synthesizer is another object than the one
// shown, so refresh can call it on each change. builtInstrument_ tells the first call from a later
// one that still finds no synthesizer.
void ModuleNativeView::rebuildInstrument() {
  SynthesizerService* synthesizer = runtime_->synthesizer();
  if (builtInstrument_ && synthesizer == shownSynthesizer_) return;
  builtInstrument_ = true;
  // Recorded before the building starts, so a refresh arriving meanwhile would return above
  // instead of building twice.
  shownSynthesizer_ = synthesizer;
  // keys_ holds plain pointers to widgets deleted on the next line, and paintInk, refresh and
  // setFontScale walk it. It must be emptied even when no new keys follow.
  keys_.clear();
  for (auto* child : instrument_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
  if (!synthesizer) return;
  auto* section = static_cast<QVBoxLayout*>(instrument_->layout());
  auto* visualizer = new SynthGeneratedVisualizerView(*synthesizer, true, 1.0, std::nullopt, instrument_);
  visualizer->setFixedHeight(180);
  section->addWidget(visualizer);
  auto* keys = new QWidget(instrument_);
  auto* row = new QHBoxLayout(keys);
  row->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < 12; ++i) {
    // The note 0 is a placeholder: refresh, which calls this method, numbers the keys right
    // afterwards.
    auto* key = new ModuleNativeNote(moduleNativeNoteNames()[std::size_t(i)], 0, runtime_, keys);
    key->setFontScale(options_.fontScale);
    keys_.push_back(key);
    row->addWidget(key);
  }
  row->addStretch(1);
  section->addWidget(keys);
  paintInk();
  auto* editor = new SynthInstrumentEditor(*synthesizer, instrument_);
  // The effect drawings stand still while the desktop's animations are off.
  followSynthReducedMotion(*editor, [editor](bool reduces) { editor->setReducesMotion(reduces); });
  section->addWidget(editor);
}

void ModuleNativeView::refresh() {
  // Setting a slider emits valueChanged, and the handler would write the rounded step back. Over
  // 60 to 180, a value of 90.05 becomes step 250, which would return as 90. The flag stops that.
  refreshing_ = true;
  const bool enabled = options_.enabled;
  const bool preparing = runtime_->preparing();
  const bool active = runtime_->isActive();
  const bool racing = runtime_->rally() && runtime_->rally()->running();
  for (auto& cell : cells_) {
    const double value = runtime_->value(cell.parameter);
    cell.value->setText(readout(value));
    const double span = cell.maximum - cell.minimum;
    // The inverse of the slider's handler: 90 within 60 to 180 is a quarter, so step 250. Values
    // outside the range stop at its ends, and an empty range gives 0 instead of a division by
    // zero.
    const double step = span > 0 ? std::clamp((value - cell.minimum) / span, 0.0, 1.0) * sliderSteps : 0;
    cell.slider->setValue(int(std::lround(step)));
    // The bpm slider is also locked while the engine is active, unlike the others.
    cell.slider->setEnabled(enabled && !racing && !preparing && !(cell.parameter == "bpm" && active));
  }
  if (audio_) {
    audio_->setText(active ? QStringLiteral("Disable audio") : QStringLiteral("Enable audio"));
    audio_->setEnabled(enabled && !preparing);
    rebuildInstrument();
  }
  if (auto* synthesizer = runtime_->synthesizer()) {
    // Octave 4 gives (4 + 1) * 12 = 60 for the C key, and the A key at index 9 gets 69. This has
    // to follow rebuildInstrument, which may just have replaced the keys.
    const int base = (synthesizer->keyboardOctave() + 1) * 12;
    for (std::size_t i = 0; i < keys_.size(); ++i) keys_[i]->setNote(base + int(i));
  }
  // Only the action buttons are handled here. The note keys enable themselves through their own
  // connection to the runtime's changed signal.
  for (auto& [id, button] : buttons_) button->setEnabled(enabled && !preparing);
  if (program_) program_->setEnabled(enabled && !racing);
  // Unlike saving, a reset stays possible while the engine is preparing.
  reset_->setEnabled(enabled);
  save_->setEnabled(enabled && !preparing);
  notice_->setText(runtime_->notice());
  notice_->setVisible(!runtime_->notice().isEmpty());
  refreshing_ = false;
}

// Looks up by parameter name, not by control id, and returns null for a parameter without a
// slider.
QSlider* ModuleNativeView::slider(const QString& parameter) const {
  for (const auto& cell : cells_)
    if (text(cell.parameter) == parameter) return cell.slider;
  return nullptr;
}

// Searches the action buttons first, then the note keys, so an id used in both finds the action
// button.
QPushButton* ModuleNativeView::definitionButton(const QString& id) const {
  for (const auto& [buttonID, button] : buttons_)
    if (buttonID == id) return button;
  for (auto* key : noteButtons_)
    if (key->objectName() == id) return key;
  return nullptr;
}

void ModuleNativeView::setInteractive(bool enabled) {
  if (options_.enabled == enabled) return;
  options_.enabled = enabled;
  // The summary has nothing to operate, and the widgets refresh touches do not exist there.
  if (expanded_) refresh();
}

void ModuleNativeView::setColours(const QColor& accent, const QColor& ink, ColorSchemeContrast contrast) {
  if (options_.accent == accent && options_.ink == ink && options_.contrast == contrast) return;
  options_.accent = accent;
  options_.ink = ink;
  options_.contrast = contrast;
  QPalette inked = palette();
  inked.setColor(QPalette::WindowText, ink);
  setPalette(inked);
  // Reaches what the palette above does not: the secondary labels and the note keys.
  paintInk();
  // The cast of a null program_ gives null, so an engine without a behavior passes over this.
  if (auto* program = qobject_cast<ModuleProgramView*>(program_)) program->setColours(accent, ink, ink.lightnessF() >= 0.5, contrast);
}

void ModuleNativeView::setFontScale(double scale) {
  if (options_.fontScale == scale) return;
  options_.fontScale = scale;
  // The list may hold widgets that are gone by now, hence the test.
  for (const auto& [text, points] : sizedTexts_)
    if (text) text->setFont(fixedFont(points * scale, QWidget::font().weight()));
  for (auto* key : keys_) key->setFontScale(scale);
  for (auto* key : noteButtons_) key->setFontScale(scale);
  if (auto* program = qobject_cast<ModuleProgramView*>(program_)) program->setFontSize(fontSizeOfScale(scale));
}

// A hide that comes from the window system, such as minimising, leaves isVisible true and does not
// stop the engine here; ModuleNativeLifecycle judges that case from the window.
void ModuleNativeView::hideEvent(QHideEvent* event) {
  // Leaving the expanded form stops the engine.
  if (expanded_ && !isVisible()) runtime_->deactivate();
  QWidget::hideEvent(event);
}

// Registration.

void installModuleEngineViews() {
  // Three functions: the first describes in a string what the view is built from, the second
  // builds it, and the third brings an existing view up to date. A setting left out of the string
  // has to be applied by the third.
  HostedComponentView view{
      [](const HostedComponentContext& c) {
        const QString form = c.compact ? QStringLiteral("compact") : c.installed() ? QStringLiteral("installed")
                                                                                  : QStringLiteral("preview");
        // Whether it may be used and its colours change in place.
        return form + (c.installedModuleID ? c.installedModuleID->toString() : QString()) +
               (c.component.native ? QString::fromStdString(c.component.native->dump()) : QString());
      },
      [](const HostedComponentContext& c, QWidget* parent) -> QWidget* {
        if (!c.component.native) return nullptr;
        auto definition = decodeModuleNativeEngine(*c.component.native);
        if (!definition) return nullptr;
        // Stays null for compact and uninstalled components, without a creator, or when the
        // creator's runtime is of another type. The view then shows its summary.
        std::shared_ptr<ModuleNativeLive> runtime;
        if (!c.compact && c.installed() && c.creator)
          runtime = std::dynamic_pointer_cast<ModuleNativeLive>(c.creator->nativeRuntime(*c.installedModuleID, c.component));
        ModuleNativeViewOptions options;
        options.title = c.component.title;
        options.compact = c.compact;
        // Only an installed module's engine may be operated.
        options.enabled = c.interactive && c.installed();
        options.accent = c.accent;
        options.ink = c.ink;
        options.contrast = c.contrast;
        options.fontScale = c.fontScale;
        if (c.installed() && c.creator) {
          // The creator is held weakly because the view may outlive it; a save after that does
          // nothing. The module's id and the component are copied, since the context is only a
          // reference for this call.
          options.save = [creator = QPointer<ModuleCreatorModel>(c.creator), moduleID = *c.installedModuleID,
                          component = c.component](std::shared_ptr<ModuleNativeLive> live) {
            if (creator) startCreatorOperation(creator->saveNativeState(moduleID, component, std::move(live)));
          };
        }
        return new ModuleNativeView(std::move(*definition), std::move(runtime), std::move(options), parent);
      },
      [](const HostedComponentContext& c, QWidget* made) {
        if (auto* view = qobject_cast<ModuleNativeView*>(made)) {
          // Uses the same condition as the builder above. The two must agree, or an update would
          // change what a new view allows.
          view->setInteractive(c.interactive && c.installed());
          view->setColours(c.accent, c.ink, c.contrast);
          view->setFontScale(c.fontScale);
        }
      },
  };
  registerHostedComponentView(ModuleComponentKind::nativeEngine, std::move(view));
}

}  // namespace Orvanta
