/*
 * Builds the settings section for the animated wallpaper: a switch, a scene picker, sliders common
 * to all scenes, and a block of controls and footer texts that depends on the chosen scene. The
 * model's configuration is the only store of values. A control writes one field through
 * writeField, and the widgets read the configuration back when desktopAnimatedWallpaperChanged
 * arrives, so a change made elsewhere reaches them the same way. sceneControls describes a scene's
 * rows as plain data and sceneControl turns each description into a widget. The system audio row
 * follows capture and voice state instead of the configuration. The callbacks hold the model by
 * reference, so it must outlive these widgets.
 */
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/shell/settings/AnimatedWallpaperSettings.h"
#include "app/kit/controls/TourAnchor.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/shell/settings/SettingsRows.h"
#include "app/kit/controls/ScrollPanelSliders.h"

namespace Orvanta {

namespace {

using Configuration = DesktopAnimatedWallpaperConfiguration;

// Sliders move in thousandths of the field's range.
constexpr double sliderScale = 1000.0;

// The scene picker, whose open list is as wide as its widest title: the
// list draws its rows as menu items, which take more room around a title
// than the closed picker does, so each row gets the width the style gives
// a menu item of its title and symbol. A title is cut only where the
// screen has no room (the list is kept on the screen).
class ScenePicker final : public QComboBox {
 public:
  using QComboBox::QComboBox;

  // Measures on every opening, because the items are refilled and the font or style can change
  // between two openings.
  void showPopup() override {
    QAbstractItemView& list = *view();
    const QFontMetrics metrics(list.font());
    QStyleOptionMenuItem row;
    row.initFrom(&list);
    row.font = list.font();
    row.fontMetrics = metrics;
    row.menuItemType = QStyleOptionMenuItem::Normal;
    row.checkType = QStyleOptionMenuItem::NonExclusive;
    // The style reserves an icon column from this value rather than from the row's icon, so it has
    // to be set before the rows are measured.
    row.maxIconWidth = iconSize().width() + 4;
    int widest = 0;
    for (int index = 0; index < count(); ++index) {
      row.text = itemText(index);
      row.icon = itemIcon(index);
      const QSize text(metrics.horizontalAdvance(row.text), metrics.height());
      widest = std::max(widest, style()->sizeFromContents(QStyle::CT_MenuItem, &row, text, &list).width());
    }
    // The frame takes its width from both sides of the list, so it is added twice to keep the
    // widest row whole.
    list.setMinimumWidth(widest + 2 * list.frameWidth());
    // Comes last: the base class works out the popup's geometry here and has to find the new
    // minimum width already in place.
    QComboBox::showPopup();
  }
};

// The switch has no default, so a compiler that checks enum switches can point out a newly added
// scene. A value outside the enum falls through to an empty name.
QString sceneSymbol(DesktopWallpaperAnimation animation) {
  switch (animation) {
    case DesktopWallpaperAnimation::fluidSilk: return QStringLiteral("water.waves");
    case DesktopWallpaperAnimation::fluidTracers: return QStringLiteral("aqi.medium");
    case DesktopWallpaperAnimation::glassOrbits: return QStringLiteral("circle.hexagongrid");
    case DesktopWallpaperAnimation::auroraVeil: return QStringLiteral("wind");
    case DesktopWallpaperAnimation::meshGradient: return QStringLiteral("circle.grid.cross");
    case DesktopWallpaperAnimation::fractalTerrain: return QStringLiteral("mountain.2");
    case DesktopWallpaperAnimation::fractalBloom: return QStringLiteral("point.3.connected.trianglepath.dotted");
    case DesktopWallpaperAnimation::audioFocusFractal: return QStringLiteral("waveform.path.ecg.rectangle");
    case DesktopWallpaperAnimation::aiGenerated: return QStringLiteral("sparkles");
  }
  return {};
}

// Copies the configuration, sets one field and assigns the copy: the model's
// setter stores and applies it.
template <typename T>
void writeField(AppModel& model, T Configuration::*field, T value) {
  // Starting from the model's current configuration keeps the other fields as they are now. A copy
  // kept by a row since it was built would put back old values on the next write.
  Configuration configuration = model.desktopAnimatedWallpaper();
  configuration.*field = value;
  model.setDesktopAnimatedWallpaper(std::move(configuration));
}

// One slider bound to one fractional field. With a range of 0.05 to 0.65 the slider runs from 50
// to 650; moving it to 300 writes 300 / 1000 = 0.3, and a stored 0.3 puts it back at 300.
QWidget* percentSliderRow(AppModel& model, const QString& title, const QString& symbol, double Configuration::*field,
                          double lowest, double highest, QWidget* parent) {
  auto* content = new QWidget(parent);
  auto* line = new QHBoxLayout(content);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(10);
  auto* slider = new QSlider(Qt::Horizontal, content);
  keepWheelForScrolling(slider);
  slider->setAccessibleName(title);
  // Rounds rather than truncates, since a product such as a decimal fraction times 1000 can land
  // just below the whole number and would lose a step.
  slider->setRange(static_cast<int>(std::lround(lowest * sliderScale)), static_cast<int>(std::lround(highest * sliderScale)));
  slider->setFixedWidth(180);
  auto* percent = percentLabel(content);
  line->addWidget(slider);
  line->addWidget(percent);
  // The division is by a double, so the fraction survives and the template deduces double for both
  // the field and the value.
  QObject::connect(slider, &QSlider::valueChanged, content,
                   [&model, field](int value) { writeField(model, field, value / sliderScale); });
  follow(&model, slider, [&model, field, slider, percent] {
    const double value = model.desktopAnimatedWallpaper().*field;
    // Without the blocker, setValue would report a change and write the slider's value back. A
    // stored 0.1234 would become 123 / 1000 = 0.123, and a value outside the range would be
    // replaced by the nearest limit just by being displayed.
    const QSignalBlocker blocker(slider);
    slider->setValue(static_cast<int>(std::lround(value * sliderScale)));
    // Takes the text from the stored value, not from the slider, so the label is right even where
    // the slider had to round or clamp.
    percent->setText(wholePercentText(value));
  }, &AppModel::desktopAnimatedWallpaperChanged);
  auto* row = labelledRow(title, symbol, content, parent);
  row->setObjectName(QStringLiteral("percentRow"));
  return row;
}

// The whole-number counterpart of percentSliderRow: the spin box works in int while the field is
// 64 bits wide.
QWidget* countRow(AppModel& model, const QString& title, std::int64_t Configuration::*field, int lowest, int highest,
                  int step, QWidget* parent) {
  auto* stepper = new QSpinBox(parent);
  keepWheelForScrolling(stepper);
  stepper->setAccessibleName(title);
  stepper->setRange(lowest, highest);
  // The step governs the arrows, not typing: with a range of 32 to 180 and a step of 8, a typed 35
  // is accepted as it is.
  stepper->setSingleStep(step);
  // A typed number is reported when editing ends, with Enter or on losing focus, so half-typed
  // numbers do not each rewrite the configuration.
  stepper->setKeyboardTracking(false);
  // The template argument is spelled out because the field is std::int64_t and the value is int;
  // deduction would find two different types and fail to compile.
  QObject::connect(stepper, &QSpinBox::valueChanged, stepper,
                   [&model, field](int value) { writeField<std::int64_t>(model, field, value); });
  follow(&model, stepper, [&model, field, stepper] {
    // Keeps a refresh from becoming a write: the spin box clamps to its range, and the clamped
    // number would otherwise be stored over the model's.
    const QSignalBlocker blocker(stepper);
    stepper->setValue(static_cast<int>(model.desktopAnimatedWallpaper().*field));
  }, &AppModel::desktopAnimatedWallpaperChanged);
  auto* row = labelledRow(title, {}, stepper, parent);
  row->setObjectName(QStringLiteral("countRow"));
  return row;
}

// takeAt hands over the layout item but not its widget, so both are deleted. Deletion is
// immediate, which leaves no old row beside the new ones, but it also means this must not run from
// a signal of a widget inside the same layout. The sliders, steppers and pattern picker of the
// scene block respect that, as they write fields other than the scene itself.
void clearRows(QVBoxLayout& rows) {
  while (auto* item = rows.takeAt(0)) {
    delete item->widget();
    delete item;
  }
}

// Describes one row without building it. The kind decides which members are read: count uses the
// integer field with the range and step, percent uses the fractional field with the range, and the
// other kinds leave both field pointers null. Title and symbol point to string literals and are
// not owned.
struct SceneControl {
  enum class Kind { count, percent, focusPattern, terrain, generated, systemAudio };
  Kind kind;
  const char* title;
  const char* symbol = "";
  std::int64_t Configuration::*count = nullptr;
  double Configuration::*fraction = nullptr;
  // Both kinds of range share these doubles; the small whole limits of a count fit exactly and are
  // cast back to int when the row is built.
  double lowest = 0;
  double highest = 0;
  int step = 1;
};

// counted("Glass orbs", field, 3, 10) gives a stepper from 3 to 10 in steps of 1, with no symbol.
SceneControl counted(const char* title, std::int64_t Configuration::*field, int lowest, int highest, int step = 1) {
  return {SceneControl::Kind::count, title, "", field, nullptr, double(lowest), double(highest), step};
}

// The limits are fractions, not percentages: 0.2 and 1.0 mean 20 to 100 percent. The step of 1 is
// not read for this kind.
SceneControl fraction(const char* title, const char* symbol, double Configuration::*field, double lowest,
                      double highest) {
  return {SceneControl::Kind::percent, title, symbol, nullptr, field, lowest, highest, 1};
}

// The order in each list is the order of the rows on screen. The limits bind only the controls; a
// configuration set elsewhere can hold other values, which the rows then show clamped without
// storing them.
std::vector<SceneControl> sceneControls(DesktopWallpaperAnimation animation) {
  using Kind = SceneControl::Kind;
  switch (animation) {
    case DesktopWallpaperAnimation::fluidSilk:
      return {counted("Streamlines", &Configuration::fluidStreamCount, 6, 24),
              fraction("Curl", "hurricane", &Configuration::fluidCurl, 0.1, 1.0)};
    case DesktopWallpaperAnimation::fluidTracers:
      // The range is not a whole number of steps: from 32 the arrows reach 176, and the next press
      // stops at 180 instead of 184. Going down from there gives 172.
      return {counted("Tracer density", &Configuration::tracerCount, 32, 180, 8),
              fraction("Trail length", "line.diagonal", &Configuration::tracerTrailLength, 0.1, 1.0),
              fraction("Vorticity", "hurricane", &Configuration::tracerVorticity, 0.1, 1.0),
              fraction("Color mixing", "paintpalette.fill", &Configuration::tracerColorMix, 0.0, 1.0)};
    case DesktopWallpaperAnimation::glassOrbits:
      return {counted("Glass orbs", &Configuration::glassOrbCount, 3, 10),
              fraction("Orb scale", "arrow.up.left.and.arrow.down.right", &Configuration::glassScale, 0.2, 1.0)};
    case DesktopWallpaperAnimation::auroraVeil:
      return {counted("Aurora bands", &Configuration::auroraBandCount, 2, 8),
              fraction("Spread", "arrow.up.and.down", &Configuration::auroraSpread, 0.15, 1.0)};
    case DesktopWallpaperAnimation::meshGradient:
      return {counted("Color spots", &Configuration::meshSpotCount, 3, 10),
              fraction("Distortion", "waveform.path", &Configuration::meshDistortion, 0.0, 1.0),
              fraction("Swirl", "tornado", &Configuration::meshSwirl, 0.0, 1.0),
              fraction("Color range", "paintpalette", &Configuration::meshColorSpread, 0.08, 1.0)};
    case DesktopWallpaperAnimation::fractalTerrain:
      // The members left out keep their defaults of null pointers and a zero range, which is fine
      // because a terrain row reads only the title and symbol.
      return {{Kind::terrain, "Terrain", "dice"}};
    case DesktopWallpaperAnimation::fractalBloom:
      return {counted("Recursion depth", &Configuration::fractalDepth, 3, 8),
              counted("Rotational symmetry", &Configuration::fractalSymmetry, 1, 6),
              fraction("Branch angle", "arrow.triangle.branch", &Configuration::fractalBranchAngle, 0.16, 0.82)};
    case DesktopWallpaperAnimation::audioFocusFractal:
      // Describes six rows, but the last one yields no widget when there is no capture service, so
      // the block can end up with five.
      return {counted("Point density", &Configuration::focusPointCount, 180, 720, 60),
              {Kind::focusPattern, "Focus pattern"},
              fraction("Blur wave width", "waveform.path", &Configuration::focusWaveWidth, 0.12, 1.0),
              fraction("Blur spread", "aqi.medium", &Configuration::focusBlurSpread, 0.0, 1.0),
              fraction("Audio response", "waveform", &Configuration::focusAudioResponse, 0.0, 1.0),
              {Kind::systemAudio, "System audio", "speaker.wave.2"}};
    case DesktopWallpaperAnimation::aiGenerated:
      return {{Kind::generated, "Created in AI Chat"}};
  }
  return {};
}

// Builds the widget for one description as a child of `parent`; the caller adds it to a layout. A
// null result means the row does not apply and has to be skipped.
QWidget* sceneControl(AppModel& model, const SceneControl& control, QWidget* parent) {
  const QString title = settingsText(control.title);
  switch (control.kind) {
    case SceneControl::Kind::count:
      return countRow(model, title, control.count, static_cast<int>(control.lowest), static_cast<int>(control.highest),
                      control.step, parent);
    case SceneControl::Kind::percent:
      return percentSliderRow(model, title, QString::fromLatin1(control.symbol), control.fraction, control.lowest,
                              control.highest, parent);
    case SceneControl::Kind::focusPattern: {
      auto* picker = new SegmentedPicker(title, parent);
      picker->setObjectName(QStringLiteral("focusPatternPicker"));
      // The patterns are listed by hand, so a new one appears in the picker only once it is added
      // here. The enum value serves as the option's tag and is cast back when chosen.
      for (const auto pattern : {WallpaperFocusPattern::spiral, WallpaperFocusPattern::radial, WallpaperFocusPattern::sweep}) {
        picker->addOption(Orvanta::title(pattern), static_cast<int>(pattern));
      }
      picker->chosen = [&model](int tag) {
        writeField(model, &Configuration::focusPattern, static_cast<WallpaperFocusPattern>(tag));
      };
      follow(&model, picker, [&model, picker] {
        picker->setCurrent(static_cast<int>(model.desktopAnimatedWallpaper().focusPattern));
      }, &AppModel::desktopAnimatedWallpaperChanged);
      return labelledRow(title, {}, picker, parent);
    }
    case SceneControl::Kind::terrain: {
      auto* button = new QPushButton(settingsText("Generate new terrain"), parent);
      button->setObjectName(QStringLiteral("generateTerrainButton"));
      // Goes through a model call instead of writeField because the row has no value of its own to
      // write.
      QObject::connect(button, &QPushButton::clicked, button, [&model] { model.shuffleTerrainSeed(); });
      return labelledRow(title, QString::fromLatin1(control.symbol), button, parent);
    }
    case SceneControl::Kind::generated: {
      // Passed to rowsColumn as a variable to fill in; the rows below are added through it.
      QVBoxLayout* rows = nullptr;
      auto* block = rowsColumn(parent, rows);
      auto* name = plainLabel({}, block);
      name->setObjectName(QStringLiteral("generatedSceneName"));
      name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      follow(&model, name, [&model, name] {
        const auto& scene = model.desktopAnimatedWallpaper().generatedScene;
        // Sets an empty text when there is no generated scene, so the name of an earlier one does
        // not linger.
        name->setText(scene ? scene->name : QString());
      }, &AppModel::desktopAnimatedWallpaperChanged);
      rows->addWidget(labelledRow(title, {}, name, block));
      rows->addWidget(captionLabel(settingsText("Ask AI Chat to create a new animated wallpaper or change this scene’s "
                                                "colors, shapes, and movement."),
                                   block));
      return block;
    }
    case SceneControl::Kind::systemAudio: {
      // Without a capture service there is nothing to show or start.
      if (model.systemAudioVisualizer() == nullptr) return nullptr;
      auto* row = labelledRow(title, QString::fromLatin1(control.symbol), systemAudioResponseStatus(model, parent), parent);
      row->setObjectName(QStringLiteral("systemAudioRow"));
      return row;
    }
  }
  return nullptr;
}

// Enable and retry differ only in text and object name; both start the same access request.
QPushButton* systemAudioButton(AppModel& model, const QString& text, const QString& name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  QObject::connect(button, &QPushButton::clicked, button, [&model] { enableSystemAudioResponse(model); });
  return button;
}

}  // namespace

// Picks what the row shows from the two states. The voice matters only while capture is idle: idle
// with a busy voice gives the paused note, whereas failed with a busy voice still gives the retry
// button, and capturing still reads as active.
SystemAudioResponseContent systemAudioResponseContent(const SystemAudioVisualizerState& capture,
                                                      XAIRealtimeVoicePhase voice) {
  using Phase = SystemAudioVisualizerState::Phase;
  switch (capture.phase) {
    case Phase::idle:
      return isBusy(voice) ? SystemAudioResponseContent::pausedForVoiceMode : SystemAudioResponseContent::enableButton;
    case Phase::requestingPermission: return SystemAudioResponseContent::progress;
    case Phase::capturing: return SystemAudioResponseContent::active;
    // Linux has no privacy pane for the sound server's monitor: a refusal is
    // lifted outside the app, so the row offers another try.
    case Phase::permissionDenied:
    case Phase::failed: return SystemAudioResponseContent::retryButton;
  }
  // Reached only for a phase value outside the enum; offering the enable button keeps the row
  // usable.
  return SystemAudioResponseContent::enableButton;
}

// Returns without waiting for an outcome. The row learns of it through the capture state signal,
// so a click handler needs no result.
void enableSystemAudioResponse(AppModel& model) {
  // The request outlives the window: closing it while access is asked for
  // does not cancel the start.
  [[maybe_unused]] auto requesting = model.requestSystemAudioAccess();
}

// Creates all five contents once and afterwards only switches their visibility, so a change of
// phase never destroys the button whose click led to it.
QWidget* systemAudioResponseStatus(AppModel& model, QWidget* parent) {
  auto* status = new QWidget(parent);
  status->setObjectName(QStringLiteral("systemAudioResponseStatus"));
  auto* line = new QHBoxLayout(status);
  line->setContentsMargins(0, 0, 0, 0);
  constexpr auto secondary = QPalette::PlaceholderText;

  auto* enable = systemAudioButton(model, settingsText("Enable audio response"),
                                   QStringLiteral("enableAudioResponseButton"), status);
  auto* paused = symbolLabel(settingsText("Paused for Voice Mode"), QStringLiteral("pause.circle.fill"), status, secondary);
  paused->setObjectName(QStringLiteral("pausedForVoiceModeLabel"));
  paused->setToolTip(settingsText("AI Chat Voice Mode has priority. System Audio will resume automatically when Voice "
                                  "Mode ends."));
  auto* progress = new QProgressBar(status);
  progress->setObjectName(QStringLiteral("systemAudioProgress"));
  // An equal minimum and maximum of 0 turn the bar into Qt's busy indicator, as the wait for
  // permission has no measurable progress.
  progress->setRange(0, 0);
  progress->setTextVisible(false);
  progress->setFixedSize(60, 8);
  auto* active = symbolLabel(settingsText("System audio active"), QStringLiteral("waveform.circle.fill"), status, secondary);
  active->setObjectName(QStringLiteral("systemAudioActiveLabel"));
  auto* retry = systemAudioButton(model, settingsText("RETRY"), QStringLiteral("retrySystemAudioButton"), status);

  // Pairs each content with one widget. The callback below keeps its own copy of this array, since
  // the local one is gone when the function returns; the widgets themselves belong to `status`.
  const std::array<std::pair<SystemAudioResponseContent, QWidget*>, 5> contents{{
      {SystemAudioResponseContent::enableButton, enable},
      {SystemAudioResponseContent::pausedForVoiceMode, paused},
      {SystemAudioResponseContent::progress, progress},
      {SystemAudioResponseContent::active, active},
      {SystemAudioResponseContent::retryButton, retry},
  }};
  for (const auto& [content, widget] : contents) {
    // The status keeps one line beside the row's title.
    for (auto* text : widget->findChildren<QLabel*>()) text->setWordWrap(false);
    line->addWidget(widget);
  }
  // The voice decides only while capture is idle; without a voice it is idle.
  follow(&model, status, [&model, contents] {
    const auto* capture = model.systemAudioVisualizer();
    // Leaves the visibility as it was. The scene block does not build this row without a capture
    // service, but this function can also be called on its own.
    if (capture == nullptr) return;
    const auto* voice = model.xAIRealtimeVoice();
    const auto shown = systemAudioResponseContent(capture->state(),
                                                  voice != nullptr ? voice->phase() : XAIRealtimeVoicePhase::idle);
    // Each content occurs once in the array, so one widget is shown and the other four are hidden
    // in the same pass.
    for (const auto& [content, widget] : contents) widget->setVisible(content == shown);
  }, &AppModel::systemAudioVisualizerStateChanged, &AppModel::realtimeVoiceActivityChanged);
  return status;
}

// The scenes the picker offers, in the order declaredCases gives. The generated scene is listed
// only while the configuration holds one, so there is no entry with nothing to draw.
QList<DesktopWallpaperAnimation> animatedWallpaperSceneOptions(const DesktopAnimatedWallpaperConfiguration& configuration) {
  QList<DesktopWallpaperAnimation> options;
  for (const auto animation : declaredCases<DesktopWallpaperAnimation>()) {
    if (animation == DesktopWallpaperAnimation::aiGenerated && !configuration.generatedScene) continue;
    options.append(animation);
  }
  return options;
}

// Two texts apply to every scene; the audio scene adds a third about its use of sound.
QStringList animatedWallpaperFooterTexts(DesktopWallpaperAnimation animation) {
  QStringList texts{
      settingsText("Ask AI Chat to create an animated wallpaper—for example, a slowly orbiting blue star field. You "
                   "can refine the scene in Chat and return to built-in animations here."),
      settingsText("Orvanta draws on a display-synchronized timeline capped at 30 frames per second with fixed-size "
                   "procedural scenes. Rendering pauses automatically while the wallpaper window is fully covered, "
                   "the display sleeps, the session is locked, or Reduce Motion is enabled.")};
  if (animation == DesktopWallpaperAnimation::audioFocusFractal) {
    texts.append(settingsText("Audio Focus Fractal reuses Orvanta’s bounded system-audio analyzer. It draws an ambient "
                              "focus wave when no audio is available and never records or saves audio."));
  }
  return texts;
}

QWidget* animatedWallpaperSection(AppModel& model, QWidget* parent) {
  auto* section = new SettingsSection(settingsText("Animated Wallpaper"), QStringLiteral("sparkles.rectangle.stack"), parent);
  section->setObjectName(QStringLiteral("animatedWallpaperSection"));
  // Binds the switch in both directions: the first callback reads the field, the second writes it,
  // and the signal tells when to read again.
  auto* enabled = section->add(boundCheckBox(
      settingsText("Animated wallpaper"), section, &model, [&model] { return model.desktopAnimatedWallpaper().isEnabled; },
      [&model](bool on) { writeField(model, &Configuration::isEnabled, on); }, &AppModel::desktopAnimatedWallpaperChanged));
  enabled->setObjectName(QStringLiteral("animatedWallpaperToggle"));
  // Only the symbol depends on the cast. If the added widget is not a button, the row still works
  // without one.
  if (auto* box = qobject_cast<QAbstractButton*>(enabled)) {
    showTextSizedSymbol(*box, QStringLiteral("sparkles.rectangle.stack"));
  }
  // The guided tour's animation step points at this switch.
  new TourAnchor(DesktopTourStep::animation, *enabled);

  auto* scene = new ScenePicker(section);
  keepWheelForScrolling(scene);
  scene->setObjectName(QStringLiteral("animationPicker"));
  scene->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // activated fires for a choice by the user and not for index changes made in code, so refilling
  // the list below cannot write a scene. The enum value comes from the item's data rather than its
  // index, because the list can leave out the generated scene.
  QObject::connect(scene, &QComboBox::activated, scene, [&model, scene](int index) {
    writeField(model, &Configuration::animation, static_cast<DesktopWallpaperAnimation>(scene->itemData(index).toInt()));
  });
  section->add(labelledRow(settingsText("Animation"), QStringLiteral("switch.2"), scene, section));
  // Reads the palette at each call, not once when the lambda is made, so running it again after a
  // palette change gives icons in the new colour.
  const auto sceneIcon = [scene](DesktopWallpaperAnimation animation) {
    return symbolIcon(sceneSymbol(animation), scene->palette().color(QPalette::WindowText), 14);
  };
  // The scenes' symbols in the text's colour of either appearance.
  followPalette(*scene, [scene, sceneIcon] {
    // Replaces the icons in place, which keeps the items and the current choice untouched.
    for (int index = 0; index < scene->count(); ++index)
      scene->setItemIcon(index, sceneIcon(static_cast<DesktopWallpaperAnimation>(scene->itemData(index).toInt())));
  });
  section->add(percentSliderRow(model, settingsText("Translucency"), QStringLiteral("circle.dotted.circle"),
                                &Configuration::opacity, 0.05, 0.65, section));
  section->add(percentSliderRow(model, settingsText("Motion"), QStringLiteral("gauge.with.dots.needle.33percent"),
                                &Configuration::speed, 0.05, 1.0, section));

  // The chosen scene's block is remade only when the scene changes; its
  // controls follow the values themselves.
  auto* block = new QWidget(section);
  block->setObjectName(QStringLiteral("sceneControls"));
  auto* blockRows = new QVBoxLayout(block);
  blockRows->setContentsMargins(0, 0, 0, 0);
  section->add(block);
  auto* footer = new QWidget(section);
  auto* footerRows = new QVBoxLayout(footer);
  footerRows->setContentsMargins(0, 0, 0, 0);
  footerRows->setSpacing(6);
  section->add(footer);

  // Remembers which scene the block was built for. It is shared so that the value outlives this
  // function and stays common to copies of the callback. It starts empty, which equals no scene,
  // so the first run builds the block.
  auto shown = std::make_shared<std::optional<DesktopWallpaperAnimation>>();
  follow(&model, section, [&model, scene, sceneIcon, block, blockRows, footer, footerRows, shown] {
    const auto& configuration = model.desktopAnimatedWallpaper();
    {
      // Refilling moves the current index to -1 on clear and to 0 with the first item before it
      // settles on the real scene; the blocker keeps those passing values from being announced.
      const QSignalBlocker blocker(scene);
      // The list is refilled on every change, not just on a new scene, because a generated scene
      // can appear or go while another scene is selected.
      scene->clear();
      for (const auto animation : animatedWallpaperSceneOptions(configuration)) {
        scene->addItem(sceneIcon(animation), title(animation), static_cast<int>(animation));
      }
      // findData gives -1 when the configured scene is not among the options, for example the
      // generated one without its content; the picker then shows no selection.
      scene->setCurrentIndex(scene->findData(static_cast<int>(configuration.animation)));
    }
    // Ends the run for changes within the same scene. Dragging a slider in the block triggers this
    // callback with each write, and rebuilding here would delete the slider in the middle of its
    // own signal.
    if (*shown == configuration.animation) return;
    *shown = configuration.animation;
    clearRows(*blockRows);
    for (const auto& control : sceneControls(configuration.animation)) {
      // The null check drops the system audio row where it does not apply.
      if (auto* row = sceneControl(model, control, block)) blockRows->addWidget(row);
    }
    // The footer is remade together with the controls, since its texts depend on nothing but the
    // scene.
    clearRows(*footerRows);
    for (const auto& text : animatedWallpaperFooterTexts(configuration.animation)) {
      auto* line = captionLabel(text, footer);
      line->setObjectName(QStringLiteral("sectionFooter"));
      footerRows->addWidget(line);
    }
  }, &AppModel::desktopAnimatedWallpaperChanged);
  return section;
}

}  // namespace Orvanta
