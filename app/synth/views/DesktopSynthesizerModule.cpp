/*
 * Builds the synthesizer's card out of child widgets and keeps them in step with the service and
 * the model through signals. The constructor makes and connects the widgets once; afterwards the
 * refresh methods push current values into them. A change of appearance runs the header, sound and
 * MIDI refreshes as well, while a change in the service runs just the refresh it concerns. Presses
 * and slider moves travel the other way, straight into the service or the model, and come back as
 * signals. The install function at the end registers factories that look the service up when a
 * view is made.
 */
#include "app/synth/views/DesktopSynthesizerModule.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/kit/hover/ControlHover.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/AppModel.h"
#include "app/model/DesktopContentMetrics.h"
#include "app/kit/panels/DesktopFullDesktopRoot.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/views/SynthViewStyle.h"
#include "app/synth/views/FullDesktopSynthesizerView.h"
#include "app/synth/views/SynthControls.h"
#include "app/synth/views/SynthKeyboard.h"
#include "app/synth/views/SynthPresetButton.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

// The clamp comes first, so the result stays within 24...108 and inside MIDI's 0...127. Octave 3
// gives 48...60; 0 is taken as 1 and gives 24...36; 9 is taken as 7 and gives 96...108. Both ends
// are a C, twelve semitones apart.
std::pair<int, int> synthCardNoteRange(int keyboardOctave) {
  const int octave = std::clamp(keyboardOctave, 1, 7);
  return {12 * octave + 12, 12 * octave + 24};
}

namespace {

constexpr int sideMargin = 14;

// Local to this file, which is why the module's header holds it as a plain QWidget and the code
// here casts it back.
class StatusDot : public QWidget {
 public:
  explicit StatusDot(QWidget* parent) : QWidget(parent) { setFixedSize(5, 5); }
  void setColour(const QColor& colour) {
    // An equal colour returns early, so refreshes that change nothing cause no repaint.
    if (colour == colour_) return;
    colour_ = colour;
    update();
  }
  QColor colour() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_);
    painter.drawEllipse(QRectF(rect()));
  }

 private:
  QColor colour_;
};

}  // namespace

// The member pointers have no initial values in the class, so the widgets have to exist before a
// refresh method can run. That is why the connections come after the widgets they touch and the
// first refreshAppearance() stands near the end.
DesktopSynthesizerModule::DesktopSynthesizerModule(AppModel& model, SynthesizerService& synthesizer, QWidget* parent)
    : QWidget(parent), model_(model), synthesizer_(synthesizer) {
  setObjectName(QStringLiteral("synthesizerModule"));
  setAccessibleName(tr("CINDRAL SYNTH ENGINE"));

  // The card's title row takes, after the title, the octave stepper,
  // Tracks, expand and Rado Redozuz. At the card's width the title gives up
  // to 35% of its size for them before it is cut.
  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("synthCardHeader"));
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(7);
  octave_ = new SynthOctaveButton(synthesizer_, header);
  tracks_ = new HoverButton(QString(), header);
  tracks_->setObjectName(QStringLiteral("synthTracksButton"));
  tracks_->setLeadingSymbol(QStringLiteral("rectangle.stack"));
  tracks_->setToolTip(tr("Tracks and effects"));
  tracks_->setAccessibleName(tr("Tracks and effects"));
  connect(tracks_, &QAbstractButton::clicked, this, [this] {
    // The flag is set before the card expands, so a view made by the expansion finds it set and
    // opens on its tracks page. When the synthesizer is expanded already, only the flag changes.
    synthesizer_.setShowsTracks(true);
    if (!model_.synthesizerIsExpanded()) model_.expandModule(DesktopModule::synthesizer, false);
  });
  const bool dark = model_.usesDarkDesktopAppearance();
  expand_ = new DesktopIconButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), tr("Expand synthesizer"),
                                  withAlpha(modulePalette(model_).ink, 0.58), dark, [this] {
                                    // The state is read at the moment of the press, so one handler
                                    // serves both directions and needs no rewiring when the model
                                    // changes.
                                    if (model_.synthesizerIsExpanded()) {
                                      model_.collapseModule(DesktopModule::synthesizer);
                                    } else {
                                      model_.expandModule(DesktopModule::synthesizer, false);
                                    }
                                  }, header);
  expand_->setObjectName(QStringLiteral("synthExpandButton"));
  fullDesktop_ = new DesktopIconButton(QStringLiteral("rectangle.inset.filled"), tr("Open synthesizer in Rado Redozuz"),
                                       withAlpha(modulePalette(model_).ink, 0.56), dark,
                                       [this] { model_.showFullDesktop(DesktopModule::synthesizer); }, header);
  fullDesktop_->setObjectName(QStringLiteral("synthFullDesktopButton"));
  fullDesktop_->setFixedSize(18, 18);
  for (QWidget* item : std::initializer_list<QWidget*>{octave_, tracks_, expand_, fullDesktop_}) {
    headerRow->addWidget(item, 0, Qt::AlignVCenter);
  }
  setModuleTitleAccessory(this, header);
  setModuleTitleAccessoryHoldsPresentation(this);
  setModuleTitleMinimumScale(this, 0.65);
  connect(&model_, &AppModel::synthesizerIsExpandedChanged, this, &DesktopSynthesizerModule::refreshHeader);

  auto* column = new QVBoxLayout(this);
  // The top margin leaves the height of the card's title row free, so the content starts below the
  // header registered above.
  column->setContentsMargins(sideMargin, moduleCardTitleRowHeight, sideMargin, 0);
  column->setSpacing(8);
  column->setAlignment(Qt::AlignTop);

  auto* presetRow = new QHBoxLayout;
  presetRow->setSpacing(10);
  preset_ = new SynthPresetButton(synthesizer_, this);
  preset_->setObjectName(QStringLiteral("synthPresetButton"));
  // The stretch gives this cell the spare width while the left alignment keeps the button at its
  // own size; together they push the MIDI status to the right edge.
  presetRow->addWidget(preset_, 1, Qt::AlignLeft);
  auto* midi = new QHBoxLayout;
  midi->setSpacing(5);
  midiDot_ = new StatusDot(this);
  midiText_ = plainLabel(this);
  midiText_->setObjectName(QStringLiteral("synthMIDIStatus"));
  midi->addWidget(midiDot_);
  midi->addWidget(midiText_);
  presetRow->addLayout(midi);
  column->addLayout(presetRow);

  signal_ = new SynthSignalLine(this);
  signal_->setFixedHeight(34);
  column->addWidget(signal_);

  auto* tone = new QHBoxLayout;
  tone->setSpacing(10);
  // The indices are shared with refreshSound(), which writes brightness, texture and space to 0, 1
  // and 2. Reordering the sliders here means reordering them there.
  parameters_[0] = new SynthCompactParameter(QStringLiteral("TONE"), [this](double v) { synthesizer_.setBrightness(v); }, this);
  parameters_[1] = new SynthCompactParameter(QStringLiteral("TEXTURE"), [this](double v) { synthesizer_.setTexture(v); }, this);
  parameters_[2] = new SynthCompactParameter(QStringLiteral("SPACE"), [this](double v) { synthesizer_.setSpace(v); }, this);
  for (auto* parameter : parameters_) tone->addWidget(parameter, 1);
  column->addLayout(tone);

  const auto [lower, upper] = synthCardNoteRange(synthesizer_.keyboardOctave());
  keyboard_ = new SynthMiniKeyboard(synthesizer_, lower, upper, this);
  keyboard_->setFixedHeight(34);
  column->addWidget(keyboard_);

  connect(&synthesizer_, &SynthesizerService::soundChanged, this, &DesktopSynthesizerModule::refreshSound);
  connect(&synthesizer_, &SynthesizerService::midiSourceNamesChanged, this, &DesktopSynthesizerModule::refreshMIDI);
  connect(&synthesizer_, &SynthesizerService::keyboardOctaveChanged, this, &DesktopSynthesizerModule::refreshOctave);
  // Frames go directly to the signal line and pass by the refresh methods, so a running animation
  // does not restyle the card.
  connect(&synthesizer_, &SynthesizerService::visualFrameChanged, this,
          [this] { signal_->setFrame(synthesizer_.visualFrame()); });
  // The braced list needs one common pointer type. A signal with another signature cannot join it
  // and takes a connect of its own.
  for (auto signal : {&AppModel::usesDarkDesktopAppearanceChanged, &AppModel::appFontSizeChanged,
                      &AppModel::tessarineThemeColorChanged}) {
    connect(&model_, signal, this, &DesktopSynthesizerModule::refreshAppearance);
  }
  // Fills in everything except the visual frame, which no refresh method covers and which the next
  // line therefore hands over once.
  refreshAppearance();
  signal_->setFrame(synthesizer_.visualFrame());
}

// The cast holds because the constructor puts a StatusDot, and nothing else, into midiDot_.
QColor DesktopSynthesizerModule::midiDotColor() const { return static_cast<StatusDot*>(midiDot_)->colour(); }

void DesktopSynthesizerModule::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Right after the show, as a task of its own; the service may refuse.
  QTimer::singleShot(0, this, [this] {
    // The card can be hidden again before this task runs, so visibility is asked anew. With the
    // module as the timer's context, the task is dropped if the module is destroyed first.
    if (isVisible()) synthesizer_.setActive(true);
  });
}

void DesktopSynthesizerModule::refreshAppearance() {
  // Rounded up, so a height of 180.2 becomes 181 and the last row is not cut.
  setFixedHeight(static_cast<int>(std::ceil(moduleViewHeight(model_, DesktopModule::synthesizer))));
  const bool dark = model_.usesDarkDesktopAppearance();
  const QColor ink = modulePalette(model_).ink;
  // Qualified because the local variable hides the function of the same name from its own
  // initializer on.
  const double scale = Orvanta::scale(model_.appFontSize());
  octave_->setInk(ink, dark, scale);
  tracks_->setLightInk(dark);
  // Plain symbols at the row's text size, framed no wider than the symbol.
  const int side = scaledSymbolSide(10, scale);
  tracks_->setSymbolSize(side);
  tracks_->setFixedSize(side + 2, side + 2);
  expand_->setIconSize(QSize(side, side));
  expand_->setFixedSize(side + 4, side + 6);
  setSynthTextColour(tracks_, withAlpha(ink, 0.58));
  refreshHeader();
  midiText_->setFont(withTracking(fixedFont(7 * scale, QFont::Bold), 0.45));
  setSynthTextColour(midiText_, withAlpha(ink, 0.46));
  signal_->setColor(ink);
  for (auto* parameter : parameters_) parameter->setColor(ink, scale);
  keyboard_->setInk(ink);
  refreshSound();
  refreshMIDI();
}

// Runs on its own when the expansion changes, and from refreshAppearance() when the ink does; both
// symbols carry the ink as an argument, so they have to be handed over again for a new theme.
void DesktopSynthesizerModule::refreshHeader() {
  const bool dark = model_.usesDarkDesktopAppearance();
  const QColor ink = modulePalette(model_).ink;
  // The symbol says which way the press goes; the help stays the same.
  expand_->update(model_.synthesizerIsExpanded() ? QStringLiteral("arrow.down.right.and.arrow.up.left")
                                                 : QStringLiteral("arrow.up.left.and.arrow.down.right"),
                  tr("Expand synthesizer"), withAlpha(ink, 0.58), dark);
  fullDesktop_->update(QStringLiteral("rectangle.inset.filled"), tr("Open synthesizer in Rado Redozuz"),
                       withAlpha(ink, 0.56), dark);
}

// Serves a new sound and a new appearance alike, so it fills the whole look, font size and ink
// included, and not just the title. Values flow from the service to the widgets here.
void DesktopSynthesizerModule::refreshSound() {
  const bool dark = model_.usesDarkDesktopAppearance();
  SynthPresetButton::Appearance look;
  look.title = synthPresetTitle(synthesizer_);
  look.ink = modulePalette(model_).ink;
  look.dark = dark;
  look.fontSize = 11 * scale(model_.appFontSize());
  look.enabled = isEnabled();
  preset_->updateAppearance(look);
  parameters_[0]->setValue(synthesizer_.brightness());
  parameters_[1]->setValue(synthesizer_.texture());
  parameters_[2]->setValue(synthesizer_.space());
  keyboard_->setInk(look.ink);
}

// With no sources the dot falls back to a faint ink. With two named A and B the text reads "2
// MIDI", the tip "A, B", and the dot takes the theme colour, which is why a theme change has to
// come through here too.
void DesktopSynthesizerModule::refreshMIDI() {
  const QStringList& names = synthesizer_.midiSourceNames();
  auto* dot = static_cast<StatusDot*>(midiDot_);
  if (names.isEmpty()) {
    midiText_->setText(tr("MIDI READY"));
    dot->setColour(withAlpha(modulePalette(model_).ink, 0.2));
  } else {
    midiText_->setText(tr("%1 MIDI").arg(QLocale().toString(names.size())));
    const auto& theme = model_.tessarineThemeColor();
    dot->setColour(QColor::fromRgbF(static_cast<float>(theme.red), static_cast<float>(theme.green),
                                    static_cast<float>(theme.blue), 0.9F));
  }
  // Built for both branches: an empty list joins to an empty text, which clears the names left
  // from devices that have gone.
  const QString tip = names.join(QStringLiteral(", "));
  midiText_->setToolTip(tip);
  midiDot_->setToolTip(tip);
}

// Uses the same range function as the constructor, so the keys cannot differ between the first
// display and later octave changes.
void DesktopSynthesizerModule::refreshOctave() {
  const auto [lower, upper] = synthCardNoteRange(synthesizer_.keyboardOctave());
  keyboard_->setNoteRange(lower, upper);
}

// Needed before the module's views are asked for. The cast yields null both when the model has no
// synthesizer and when it holds another implementation.
void installSynthesizerViews() {
  registerModuleView(DesktopModule::synthesizer, [](AppModel& model, QWidget* parent) -> QWidget* {
    auto* synthesizer = dynamic_cast<SynthesizerService*>(model.synthesizer());
    // Without the service the card keeps its empty frame.
    if (synthesizer == nullptr) {
      auto* frame = new QWidget(parent);
      // The same height formula as the real card, so the cards around it keep their places.
      frame->setFixedHeight(static_cast<int>(std::ceil(moduleViewHeight(model, DesktopModule::synthesizer))));
      return frame;
    }
    return new DesktopSynthesizerModule(model, *synthesizer, parent);
  });
  registerFullDesktopModuleView(DesktopModule::synthesizer, [](AppModel& model, QWidget* parent) -> QWidget* {
    auto* synthesizer = dynamic_cast<SynthesizerService*>(model.synthesizer());
    // Unlike the card, this factory has no substitute view, so its caller has to expect null.
    if (synthesizer == nullptr) return nullptr;
    return new FullDesktopSynthesizerView(model, *synthesizer, parent);
  });
}

}  // namespace Orvanta
