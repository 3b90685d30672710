/*
 * Builds the controls of a program once and from then on only refreshes them from the runtime;
 * without a runtime it shows a short description instead. What the user does goes to the runtime,
 * and the runtime's signals bring the outcome back through refreshValues and refreshState. Rows
 * find their value by the variable's index, so the machine's values must stay in the order of the
 * program's variables. Labels and controls are recorded as they are made, so that text size and
 * colours can change later without a rebuild. The preview puts the same view, disabled, around a
 * runtime of its own.
 */
#include "app/created-modules/programs/views/ModuleProgramView.h"
#include "app/platform/text/LiteralMnemonicText.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QStringList>
#include <QVBoxLayout>

#include <cmath>

#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

QString fromUTF8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

// Mixes each channel linearly, alpha included: 0.2 towards 0.7 at fraction 0.4 gives 0.2 + 0.5 *
// 0.4 = 0.4. The fraction is not clamped, so callers keep it within 0 to 1. If either colour is
// invalid, `from` comes back unchanged.
QColor moduleBlendedColor(const QColor& from, const QColor& to, double fraction) {
  if (!from.isValid() || !to.isValid()) return from;
  const auto mix = [fraction](float a, float b) { return a + (b - a) * float(fraction); };
  const QColor a = from.toRgb(), b = to.toRgb();
  return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                          mix(a.alphaF(), b.alphaF()));
}

QColor moduleProgramInk(const ModuleProgram& program, const ModuleProgramViewOptions& options) {
  if (!program.camera) return options.accent;
  // Increased contrast is asked first and so wins over a dark wallpaper. A fraction of 0 leaves
  // the accent as it is.
  const double fraction = options.contrast == ColorSchemeContrast::increased ? 0.45
                          : options.isForDarkWallpaper                     ? 0.0
                                                                           : 0.4;
  return moduleBlendedColor(options.accent, options.paletteInk, fraction);
}

// At most three decimals, without trailing zeros: 2.5 is formatted as 2.500 and becomes 2.5, 3
// becomes 3, and 0.0004 becomes 0.
QString moduleProgramReadout(double value) {
  const QLocale locale;
  QString text = locale.toString(value, 'f', 3);
  const QString point = locale.decimalPoint();
  // Zeros are cut only behind a decimal point. The loop stops at the point, so 100.000 keeps the
  // zeros of its whole part and ends as 100.
  if (text.contains(point)) {
    while (text.endsWith(locale.zeroDigit())) text.chop(1);
    if (text.endsWith(point)) text.chop(point.size());
  }
  return text;
}

ModuleProgramView::ModuleProgramView(ModuleProgram program, ModuleProgramRuntime* runtime,
                                     ModuleProgramViewOptions options, QWidget* parent)
    : QWidget(parent), program_(std::move(program)), runtime_(runtime), options_(std::move(options)) {
  if (runtime_) buildWithRuntime();
  else buildDescription();
}

ModuleProgramView::~ModuleProgramView() {
  // The runtime may outlive the view, and play must not go on without its controls.
  if (runtime_) runtime_->setRunning(false);
}

QFont ModuleProgramView::font(double size, bool monospacedDigits) const {
  return scaledFont(size, options_.fontSize, QFont::Normal, FontDesign::standard, monospacedDigits);
}

// The platform's regular controls' text size, which buttons and fields take.
constexpr double regularControlSize = 13;

// Sets the font and records the widget with its base size. A text given its font in another way
// would be missed by setFontSize.
void ModuleProgramView::setTextSize(QWidget* text, double size, bool monospacedDigits) {
  text->setFont(font(size, monospacedDigits));
  sizedTexts_.push_back({text, size, monospacedDigits});
}

void ModuleProgramView::setFontSize(AppFontSize fontSize) {
  if (fontSize == options_.fontSize) return;
  // Stored first because font() reads the size from the options.
  options_.fontSize = fontSize;
  for (const auto& text : sizedTexts_) text.widget->setFont(font(text.size, text.monospacedDigits));
}

void ModuleProgramView::buildDescription() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const bool game = program_.mode == "game";
  auto* kind = plainLabel(this, game ? tr("Custom game · install and expand to play")
                                     : tr("Custom app · install and expand to use"));
  setTextSize(kind, 11);
  setInkText(kind);
  // Wrapped, so that a narrow card never runs them past its edge.
  kind->setWordWrap(true);
  auto* counts = plainLabel(this, tr("%1 shapes · %2 actions")
                                      .arg(qlonglong(program_.entities.size()))
                                      .arg(qlonglong(program_.buttons.size())));
  setTextSize(counts, 10);
  counts->setWordWrap(true);
  setInkText(counts, true);
  layout->addWidget(kind);
  layout->addWidget(counts);
}

void ModuleProgramView::buildWithRuntime() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  const bool game = program_.mode == "game";
  const bool enabled = options_.enabled;

  // An app without entities gets no canvas, so later uses of canvas_ test for it.
  if (game || !program_.entities.empty()) {
    canvas_ = new ModuleProgramCanvas(runtime_, this, options_.environment, options_.clock);
    canvas_->setFixedHeight(game ? 280 : 160);
    // The canvas only paints, so the entities' labels are joined into the name that assistive
    // tools read.
    QStringList labels;
    for (const auto& entity : program_.entities)
      if (!entity.label.empty()) labels << fromUTF8(entity.label);
    canvas_->setAccessibleName(labels.join(QStringLiteral(", ")));
    layout->addWidget(canvas_);
  }

  for (std::size_t i = 0; i < program_.variables.size(); ++i) {
    const auto& variable = program_.variables[i];
    // Variables without a label get no row, so a row's position can differ from its variable's
    // index and the row keeps the index itself. With the second of three labels empty, the two
    // rows hold 0 and 2.
    if (variable.label.empty()) continue;
    auto* row = new QHBoxLayout;
    auto* label = plainLabel(this, fromUTF8(variable.label));
    setTextSize(label, 11);
    setInkText(label);
    row->addWidget(label);
    Row entry{i, fromUTF8(variable.id)};
    if (variable.input) {
      entry.field = new QLineEdit(this);
      entry.field->setObjectName(entry.id);
      entry.field->setFixedWidth(100);
      // The row's label names the field.
      entry.field->setAccessibleName(label->text());
      setTextSize(entry.field, regularControlSize);
      entry.field->setEnabled(enabled);
      // Field and id are captured by value, since the loop's own variables are gone when the
      // signal comes. Text that is no number in the user's locale is not sent on; the refresh then
      // puts the stored value back, provided the field has lost the focus.
      connect(entry.field, &QLineEdit::editingFinished, this, [this, field = entry.field, id = variable.id] {
        bool ok = false;
        const double value = QLocale().toDouble(field->text(), &ok);
        if (ok && runtime_) runtime_->setInput(id, value);
        refreshValues();
      });
      row->addWidget(entry.field);
    } else {
      entry.readout = plainLabel(this);
      entry.readout->setObjectName(entry.id);
      setTextSize(entry.readout, 11, true);
      setInkText(entry.readout);
      row->addWidget(entry.readout);
    }
    row->addStretch();
    rows_.push_back(entry);
    layout->addLayout(row);
  }

  for (const auto& button : program_.buttons) {
    auto* push = new QPushButton(literalMnemonicText(fromUTF8(button.label)), this);
    push->setObjectName(fromUTF8(button.id));
    setTextSize(push, regularControlSize);
    push->setEnabled(enabled);
    // The event carries the button's id behind a prefix: a button "jump" sends "button:jump".
    connect(push, &QPushButton::clicked, this, [this, event = "button:" + button.id] {
      if (runtime_) runtime_->send(event);
    });
    buttons_.append(push);
    layout->addWidget(push, 0, Qt::AlignLeft);
  }

  auto* controls = new QHBoxLayout;
  if (game) {
    // Made without a text; refreshState at the end of this method gives it its text and enabled
    // state.
    play_ = new QPushButton(this);
    setTextSize(play_, regularControlSize);
    connect(play_, &QPushButton::clicked, this, &ModuleProgramView::togglePlay);
    controls->addWidget(play_);
  }
  reset_ = new QPushButton(tr("Reset"), this);
  setTextSize(reset_, regularControlSize);
  reset_->setEnabled(enabled);
  connect(reset_, &QPushButton::clicked, this, [this] {
    // The owner's action replaces the runtime's own reset; the two never both run.
    if (options_.resetAction) options_.resetAction();
    else if (runtime_) runtime_->reset(false);
  });
  save_ = new QPushButton(tr("Save values"), this);
  setTextSize(save_, regularControlSize);
  save_->setEnabled(enabled);
  connect(save_, &QPushButton::clicked, this, [this] {
    // Hands over all of the machine's values, including those of variables that have no row.
    // Without a save handler the click does nothing.
    if (options_.save && runtime_) options_.save(runtime_->machine().values);
  });
  controls->addWidget(reset_);
  controls->addWidget(save_);
  controls->addStretch();
  layout->addLayout(controls);

  auto* hint = plainLabel(this, game ? tr("Click the scene to use arrow keys and Space. Pauses when this window loses "
                                          "focus. Save values to keep progress.")
                                     : tr("Save values to keep your inputs and results after restarting Orvanta."));
  setTextSize(hint, 10);
  hint->setWordWrap(true);
  setInkText(hint, true);
  layout->addWidget(hint);

  notice_ = plainLabel(this);
  setTextSize(notice_, 11);
  notice_->setWordWrap(true);
  setInkText(notice_);
  fault_ = plainLabel(this);
  setTextSize(fault_, 11);
  fault_->setWordWrap(true);
  setLabelColor(fault_, systemRed());
  // This text never changes; refreshState only shows or hides it, while the notice and the fault
  // get their text there as well.
  budget_ = plainLabel(this, performancePausedNotice);
  setTextSize(budget_, 11);
  budget_->setWordWrap(true);
  setInkText(budget_);
  layout->addWidget(notice_);
  layout->addWidget(fault_);
  layout->addWidget(budget_);

  if (canvas_) canvas_->configure(moduleProgramInk(program_, options_), enabled);
  connect(runtime_, &ModuleProgramRuntime::revisionChanged, this, [this] {
    refreshValues();
    refreshState();
  });
  // These signals concern the state only, so the values and the input fields are left alone.
  for (auto signal : {&ModuleProgramRuntime::runningChanged, &ModuleProgramRuntime::noticeChanged,
                      &ModuleProgramRuntime::performancePausedChanged})
    connect(runtime_, signal, this, &ModuleProgramView::refreshState);
  // The signals report later changes only, so the first values and state are filled in by hand.
  refreshValues();
  refreshState();
}

// Fields take 15 significant digits where readouts take three decimals. Leaving a field sends its
// text back as input, so a rounded text would change the value: 0.123456 must not return as 0.123.
void ModuleProgramView::refreshValues() {
  if (!runtime_) return;
  const auto& values = runtime_->machine().values;
  for (const auto& row : rows_) {
    // Skips a row whose variable has no value in the machine.
    if (row.index >= values.size()) continue;
    if (row.readout) row.readout->setText(moduleProgramReadout(values[row.index]));
    // A field being edited keeps the user's text.
    if (row.field && !row.field->hasFocus()) row.field->setText(QLocale().toString(values[row.index], 'g', 15));
  }
}

void ModuleProgramView::refreshState() {
  if (!runtime_) return;
  const auto& fault = runtime_->machine().fault;
  if (play_) {
    play_->setText(runtime_->running() ? tr("Pause") : tr("Play"));
    // Pause stays usable while the other controls are disabled, so a running game can still be
    // stopped during a save. A fault or a performance pause disables the button in either case.
    play_->setEnabled((options_.enabled || runtime_->running()) && !fault && !runtime_->performancePaused());
  }
  notice_->setText(runtime_->notice());
  notice_->setVisible(!runtime_->notice().isEmpty());
  fault_->setText(fault ? fromUTF8(*fault) : QString());
  fault_->setVisible(fault.has_value());
  budget_->setVisible(runtime_->performancePaused());
}

void ModuleProgramView::setInteractive(bool enabled) {
  // Without a runtime none of the controls below were built, so there is nothing to switch.
  if (options_.enabled == enabled || !runtime_) return;
  // Read before anything is switched, because the answer decides both who keeps the focus and
  // whether the canvas is touched.
  const bool playing = canvas_ && runtime_->running();
  // Must come before the controls are disabled, as a disabled control loses the focus; the release
  // comes last for the same reason. During play the canvas stays enabled and may keep the keys.
  if (!enabled) heldFocus_.hold(*this, playing ? canvas_ : nullptr);
  options_.enabled = enabled;
  for (const auto& row : rows_)
    if (row.field) row.field->setEnabled(enabled);
  for (auto* button : buttons_) button->setEnabled(enabled);
  reset_->setEnabled(enabled);
  save_->setEnabled(enabled);
  // A game in play is left out when disabling, so that it runs on through the save. Enabling
  // always configures the canvas.
  if (canvas_ && (enabled || !playing)) canvas_->configure(moduleProgramInk(program_, options_), enabled);
  refreshState();
  if (enabled) heldFocus_.release(*this);
}

void ModuleProgramView::setColours(const QColor& accent, const QColor& paletteInk, bool isForDarkWallpaper,
                                   ColorSchemeContrast contrast) {
  if (options_.accent == accent && options_.paletteInk == paletteInk &&
      options_.isForDarkWallpaper == isForDarkWallpaper && options_.contrast == contrast)
    return;
  // Stored before the calls below, which read the colours from the options.
  options_.accent = accent;
  options_.paletteInk = paletteInk;
  options_.isForDarkWallpaper = isForDarkWallpaper;
  options_.contrast = contrast;
  applyInk();
  // Passes on the canvas's own enabled state, not options_.enabled: the two differ while a game
  // plays through a save, and a change of colour must not stop it.
  if (canvas_) canvas_->configure(moduleProgramInk(program_, options_), canvas_->sceneEnabled());
}

// Records the label with its role so that applyInk can colour it again. The fault label does not
// pass through here and so keeps its red when the palette changes.
void ModuleProgramView::setInkText(QLabel* text, bool secondary) {
  inkTexts_.emplace_back(text, secondary);
  setLabelColor(text, secondary ? withAlpha(options_.paletteInk, moduleSecondaryInkOpacity) : options_.paletteInk);
}

void ModuleProgramView::applyInk() {
  const QColor secondary = withAlpha(options_.paletteInk, moduleSecondaryInkOpacity);
  for (const auto& [text, isSecondary] : inkTexts_) setLabelColor(text, isSecondary ? secondary : options_.paletteInk);
}

// Pausing needs no condition; only starting asks about thermal pressure, and a refusal leaves the
// reason in the notice.
void ModuleProgramView::togglePlay() {
  if (!runtime_) return;
  if (runtime_->running()) {
    runtime_->setRunning(false);
    return;
  }
  // Without an environment in the options, the system's own is asked.
  const auto environment = options_.environment ? options_.environment : systemSceneEnvironment();
  if (environment->isUnderThermalPressure()) {
    runtime_->setNotice(thermalPlayNotice);
    return;
  }
  // Cleared before play starts, so that a notice raised by the start itself is not wiped.
  runtime_->setNotice({});
  runtime_->setRunning(true);
}

void ModuleProgramView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Qt also sends hide events when the window is minimised, and isVisible() then stays true, so
  // play is not stopped here in that case.
  if (runtime_ && !isVisible()) runtime_->setRunning(false);
}

// Null for an unknown id, for a variable without a label, which has no row, and for one shown as a
// readout.
QLineEdit* ModuleProgramView::inputField(const QString& variableID) const {
  for (const auto& row : rows_)
    if (row.id == variableID) return row.field;
  return nullptr;
}

// Null likewise when the variable is an input, whose row holds a field instead.
QLabel* ModuleProgramView::readout(const QString& variableID) const {
  for (const auto& row : rows_)
    if (row.id == variableID) return row.readout;
  return nullptr;
}

ModuleProgramPreview::ModuleProgramPreview(const ModuleProgram& program, ModuleProgramViewOptions look,
                                           QWidget* parent)
    : QWidget(parent), runtime_(new ModuleProgramRuntime(program, std::nullopt, nullptr, this)) {
  // Overrides whatever the caller's options say: the fields, actions, Play, Reset and Save are all
  // disabled, and no handler of the caller's can be reached from the preview.
  look.enabled = false;
  look.save = [](const std::vector<double>&) {};
  look.resetAction = {};
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new ModuleProgramView(program, runtime_, std::move(look), this);
  layout->addWidget(view_);
}

}  // namespace Orvanta
