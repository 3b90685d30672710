/*
 * Draws a turning vinyl record and lets the pointer scratch it and move the crossfader between two
 * decks. The root widget outlives the rows it shows: they are built on demand and may go again, so
 * the capture flag and the scratch total are kept in the root. Input runs from the capture view or
 * the slider through the root to the model or a deck. Changes come back as signals that restyle
 * the rows, move the slider or turn the record. Scratch calls come in the order begin, deltas,
 * end.
 */
#include "app/audio/dj-deck/views/ExpandedDJDeckRoot.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/controls/ScrollPanelSliders.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <numbers>

#include "app/interfaces/audio/DJDeckControlling.h"
#include "app/audio/dj-deck/DJDeckPlayer.h"
#include "app/audio/dj-deck/views/DJDeckCardStyle.h"
#include "app/audio/dj-deck/views/DJDeckCardTexts.h"
#include "app/audio/dj-deck/views/DJTrackpadCaptureView.h"
#include "app/created-modules/programs/views/ModuleVisualResources.h"
#include "app/kit/controls/ContentShadow.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/ModuleText.h"
#include "app/kit/controls/AccessibilityHidden.h"

namespace Orvanta {

namespace {

// The scratch start and its updates are stamped with this one clock. A steady clock does not jump
// when the system time is changed; its zero is arbitrary, so just the difference between two
// readings means anything.
double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Opaque, so that callers set the alpha they need: the record's centre label takes 0.82 and the
// outline 0.7.
QColor themeColour(const AppModel& model) {
  const auto& theme = model.tessarineThemeColor();
  return QColor::fromRgbF(static_cast<float>(theme.red), static_cast<float>(theme.green),
                          static_cast<float>(theme.blue), 1.0F);
}

QColor paletteInk(const AppModel& model, double opacity) {
  return djInk(DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance()).ink, opacity);
}

// Plain text keeps a label from reading its string as markup. Without a name the label cannot be
// found by the root's part() lookup.
QLabel* plainLabel(const QString& text, QWidget* parent, const char* name = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  if (name) label->setObjectName(QString::fromLatin1(name));
  return label;
}

// Letter spacing in points, as the look asks for it.
void setTracking(QWidget* widget, double points) { widget->setFont(withTracking(widget->font(), points)); }

// The text goes through tr() when the label is made. The symbol is a name, drawn later by
// restyle() because its ink and size follow the look.
struct Hint {
  const char* text;
  const char* symbol;
};
// No hint for the trackpad's left edge: X11 and Wayland hand no resting
// fingers to applications, so it cannot move the crossfader here.
constexpr Hint hints[] = {{"UP / DOWN · SCRATCH", "arrow.up.and.down"},
                          {"Z / X / C · FADER", "keyboard"},
                          {"↑ / ↓ · BPM", "metronome"},
                          {"ESC / CLICK · RELEASE", "escape"}};

// The slider counts in whole numbers, so a position from 0 to 1 is held in steps of 0.001: 0.25 is
// 250.
constexpr int crossfaderSteps = 1000;

}  // namespace

// The ends and the centre have a tolerance of 0.02, so 0.015 reads as Track 1 only and 0.51 as
// balanced. In between, both shares are cut to whole percent and may add up to 99: 0.255 gives 74%
// and 25%.
QString crossfaderAccessibilityValue(double position) {
  if (position <= 0.02) return QObject::tr("Track 1 only");
  if (position >= 0.98) return QObject::tr("Track 2 only");
  if (std::abs(position - 0.5) <= 0.02) return QObject::tr("Tracks 1 and 2 balanced");
  const QLocale locale;
  return QObject::tr("Track 1 %1% · Track 2 %2%")
      .arg(locale.toString(static_cast<int>(std::trunc((1 - position) * 100))),
           locale.toString(static_cast<int>(std::trunc(position * 100))));
}

// The widget is larger than the disc by shadowMargin on every side, which leaves room for the
// shadow inside the widget's own area. The animation writes shownAngle_ and asks for a repaint on
// each step; angle_ holds the target it runs to.
DJVirtualRecordView::DJVirtualRecordView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("djVirtualRecord"));
  setFixedSize(side + 2 * shadowMargin, side + 2 * shadowMargin);
  setAttribute(Qt::WA_TranslucentBackground);
  easing_ = new QVariantAnimation(this);
  easing_->setDuration(easeMilliseconds);
  easing_->setEasingCurve(QEasingCurve::Linear);
  connect(easing_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    shownAngle_ = value.toDouble();
    update();
  });
}

// Compared with the target and not with the shown angle, so the same target given again during the
// easing does not restart it. A new target eases from wherever the record stands: shown at 90 on
// its way to 120, a call with 140 runs from 90 to 140.
void DJVirtualRecordView::setAngle(double degrees) {
  if (degrees == angle_) return;
  angle_ = degrees;
  // start() does nothing on an animation that is already running, so it has to stop first.
  easing_->stop();
  easing_->setStartValue(shownAngle_);
  easing_->setEndValue(degrees);
  easing_->start();
}

// Called on every refresh of the rows, so an unchanged look returns before it costs a repaint.
void DJVirtualRecordView::setLook(bool capturing, bool usesDarkAppearance, const QColor& theme, const QColor& ink) {
  if (capturing == capturing_ && usesDarkAppearance == usesDarkAppearance_ && theme == theme_ && ink == ink_) return;
  capturing_ = capturing;
  usesDarkAppearance_ = usesDarkAppearance;
  theme_ = theme;
  ink_ = ink;
  update();
}

// The font is built from the scale at each paint, so setFontScale() has nothing to do but store
// the scale and repaint.
QFont DJVirtualRecordView::labelFont() const { return withTracking(fixedFont(9 * fontScale_, QFont::Bold), 1.1); }

void DJVirtualRecordView::setFontScale(double scale) {
  if (scale == fontScale_) return;
  fontScale_ = scale;
  update();
}

// An empty colour turns the shadow off, and paintEvent() then draws straight to the widget.
void DJVirtualRecordView::setContentShadow(std::optional<QColor> colour) {
  if (shadow_ == colour) return;
  shadow_ = std::move(colour);
  update();
}

void DJVirtualRecordView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!shadow_) {
    paintRecord(painter);
    return;
  }
  // The record is drawn by the same paintRecord() through a painter handed in by the helper, so
  // the disc looks alike with and without the shadow.
  paintWithContentShadow(painter, size(), devicePixelRatioF(), *shadow_,
                         [this](QPainter& offscreen) { paintRecord(offscreen); });
}

// What turns is painted between save() and restore(), from the body up to the lettering; the
// outline follows in the unturned coordinates. Later shapes cover earlier ones, so the order
// matters: the label hides the inner end of the white mark, and the spindle lies on the label.
void DJVirtualRecordView::paintRecord(QPainter& painter) const {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds(discRect());
  const QPointF centre = bounds.center();
  painter.save();
  painter.translate(centre);
  // The angle grows with the playing time, so whole turns are taken off before rotating: 725
  // degrees paints as 5.
  painter.rotate(std::fmod(shownAngle_, 360.0));
  painter.translate(-centre);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgbF(0, 0, 0, static_cast<float>(bodyOpacity())));
  painter.drawEllipse(bounds);
  painter.setBrush(Qt::NoBrush);
  for (int ring = 0; ring <= 12; ++ring) {
    // Thirteen rings, inset from 10 to 130 in steps of 10. Their opacity repeats every three rings
    // as 0.035, 0.047 and 0.059.
    const double inset = 10 + 10 * ring;
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, static_cast<float>(0.035 + 0.012 * (ring % 3))), 1));
    painter.drawEllipse(bounds.adjusted(inset, inset, -inset, -inset));
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.12F));
  // A mark 2 wide from 176 above the centre down to the centre, which makes the turning visible.
  // The label, with its radius of 56, is painted over the lower part.
  painter.drawRect(QRectF(centre.x() - 1, centre.y() - 88 - 88, 2, 176));
  QColor label = theme_;
  label.setAlphaF(0.82F);
  painter.setBrush(label);
  painter.drawEllipse(centre, 56, 56);
  painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.78F));
  painter.drawEllipse(centre, 5, 5);
  painter.setFont(labelFont());
  painter.setPen(QColor::fromRgbF(1, 1, 1, 0.82F));
  // Centred 27 below the spindle, as tall as the lettering needs.
  const double lineHeight = 20 * fontScale_;
  // The box is as wide as the label's diameter and grows evenly about its middle line. At a scale
  // of 1.5 it is 30 high and runs from 12 to 42 below the centre.
  painter.drawText(QRectF(centre.x() - 56, centre.y() + 27 - lineHeight / 2, 112, lineHeight), Qt::AlignCenter,
                   QStringLiteral("ORVANTA"));
  painter.restore();
  // The outline does not turn.
  painter.setBrush(Qt::NoBrush);
  QColor outline = capturing_ ? theme_ : ink_;
  outline.setAlphaF(capturing_ ? 0.7F : 0.12F);
  const double width = capturing_ ? 2 : 1;
  painter.setPen(QPen(outline, width));
  // A pen paints half its width to each side of the path. Moving the path in by that half keeps
  // the stroke inside the disc: 1 for the capture outline of width 2, 0.5 for the plain one.
  painter.drawEllipse(bounds.adjusted(width / 2, width / 2, -width / 2, -width / 2));
}

// The rows, made while the module's visual resources are active.
class ExpandedDJDeckContent : public QWidget {
 public:
  // Builds the rows from top to bottom, then connects the model, then fills them. The first
  // restyle() and followCrossfader() touch nearly every widget, so they have to stay after the
  // last one is made.
  ExpandedDJDeckContent(ExpandedDJDeckRoot& root, AppModel& model, QWidget* parent)
      : QWidget(parent), root_(root), model_(model) {
    setObjectName(QStringLiteral("expandedDJDeckContent"));
    auto* column = new QVBoxLayout(this);
    // 16 at the sides, not 24: the header's texts are wider on screen here.
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);
    column->setAlignment(Qt::AlignHCenter);

    auto* header = header_ = new WindowDragArea(this);
    header->setObjectName(QStringLiteral("djVirtualRecordHeader"));
    header->setMinimumHeight(28);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(new ModulePresentationControls(model, DesktopModule::djDeck, false, header));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    heading_ = plainLabel(tr("VIRTUAL RECORD"), header);
    // The track's title takes the row's free width up to the status, on one
    // line that ends in "…" only where it does not fit.
    auto* title = new ElidedLineLabel(header);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("djVirtualRecordTitle"));
    title_ = title;
    titles->addWidget(heading_);
    titles->addWidget(title_);
    headerRow->addLayout(titles, 1);
    status_ = plainLabel(QString(), header, "djVirtualRecordStatus");
    // A long title gives way; the status never does.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    headerRow->addWidget(status_);
    column->addWidget(header);

    record_ = new DJVirtualRecordView(this);
    // A child of the record that covers just the disc's bounds, so the shadow margin around them
    // is not part of the capture area.
    capture_ = new DJTrackpadCaptureView(record_);
    capture_->setGeometry(record_->discRect());
    configureCapture();
    column->addWidget(record_, 0, Qt::AlignHCenter);

    auto* fader = fader_ = new QWidget(this);
    fader->setMaximumWidth(330);
    auto* faderRow = new QHBoxLayout(fader);
    faderRow->setContentsMargins(0, 0, 0, 0);
    faderRow->setSpacing(12);
    track1_ = plainLabel(tr("TRACK 1"), fader);
    track2_ = plainLabel(tr("TRACK 2"), fader);
    slider_ = new QSlider(Qt::Horizontal, fader);
    keepWheelForScrolling(slider_);
    slider_->setObjectName(QStringLiteral("djCrossfader"));
    markGivesAccessibleValue(*slider_);
    slider_->setRange(0, crossfaderSteps);
    slider_->setAccessibleName(tr("Track crossfader"));
    slider_->setAttribute(Qt::WA_MacSmallSize);
    // Moves made by hand go to the root, which also stops a running AI mix. Moves made by
    // followCrossfader() are held back by the flag.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
      if (!followingModel_) root_.moveCrossfader(static_cast<double>(value) / crossfaderSteps);
    });
    faderRow->addWidget(track1_);
    faderRow->addWidget(slider_, 1);
    faderRow->addWidget(track2_);
    column->addWidget(fader, 0, Qt::AlignHCenter);

    hints_ = new QWidget(this);
    hints_->setObjectName(QStringLiteral("djVirtualRecordHints"));
    auto* hintRow = new QHBoxLayout(hints_);
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->setSpacing(16);
    for (const auto& hint : hints) {
      auto* symbol = new QLabel(hints_);
      symbol->setProperty("symbolName", QString::fromLatin1(hint.symbol));
      // Its words beside it say what the hint is.
      hideFromAccessibility(*symbol);
      auto* text = plainLabel(tr(hint.text), hints_);
      auto* pair = new QHBoxLayout;
      pair->setSpacing(4);
      pair->addWidget(symbol);
      pair->addWidget(text);
      hintRow->addLayout(pair);
      hintSymbols_.push_back(symbol);
      hintTexts_.push_back(text);
    }
    column->addWidget(hints_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    for (auto signal : {&AppModel::usesDarkDesktopAppearanceChanged, &AppModel::tessarineThemeColorChanged,
                        &AppModel::appFontSizeChanged}) {
      connect(&model_, signal, this, &ExpandedDJDeckContent::restyle);
    }
    connect(&model_, &AppModel::djCrossfaderPositionChanged, this, &ExpandedDJDeckContent::followCrossfader);
    connect(&model_, &AppModel::djDeckRoleAssignmentChanged, this, &ExpandedDJDeckContent::refresh);
    // The changed signal belongs to DJDeckPlayer, so a deck of another kind, or none, is skipped
    // here and its title and angle wait for another refresh. Both decks are watched because either
    // can be the one on the record.
    for (auto* deck : {model_.djDeck(), model_.djScratchDeck()}) {
      if (auto* player = dynamic_cast<DJDeckPlayer*>(deck)) {
        connect(player, &DJDeckPlayer::changed, this, &ExpandedDJDeckContent::refresh);
      }
    }
    // Ends in refresh(), so title, status and angle are filled by this call too.
    restyle();
    followCrossfader();
  }

  // The capture state as the root holds it, pushed back into the view.
  void refresh() {
    // May be null. A missing deck and a deck without a title both read as "No track loaded".
    const DJDeckControlling* deck = root_.recordDeck();
    const auto title = deck ? deck->trackTitle() : std::nullopt;
    title_->setText(title.value_or(tr("No track loaded")));
    // 200 degrees for each unit of the deck's time, a full turn every 1.8: a time of 4.5 gives 900
    // degrees, two and a half turns. A jump back in the track gives a smaller angle, and the
    // record eases backwards.
    record_->setAngle(deck ? deck->currentTime() * 200 : 0);
    const bool capturing = root_.isCapturingTrackpad();
    capture_->setCapturing(capturing, false);
    status_->setText(capturing ? tr("TRACKPAD ACTIVE") : tr("CLICK RECORD TO CONTROL"));
    setDJTextColour(status_, capturing ? themeColour(model_) : paletteInk(model_, 0.42));
    record_->setLook(capturing, model_.usesDarkDesktopAppearance(), themeColour(model_), paletteInk(model_, 1));
  }

  DJTrackpadCaptureView* capture() const { return capture_; }
  DJVirtualRecordView* record() const { return record_; }
  QSlider* slider() const { return slider_; }
  QLabel* title() const { return title_; }
  QLabel* status() const { return status_; }

 private:
  // The callbacks hold the root and not these rows, because the view may still end a scratch while
  // the rows are being destroyed. Each one looks the deck up when it runs and does nothing without
  // one.
  void configureCapture() {
    ExpandedDJDeckRoot* root = &root_;
    DJTrackpadCaptureSurface surface;
    surface.onCaptureChanged = [root](bool capturing) { root->setCapturingTrackpad(capturing); };
    surface.onScratchBegan = [root] {
      // A new scratch counts from zero; what is left of the last one would otherwise move the
      // record at the first delta.
      root->accumulatedScratchPoints_ = 0;
      if (auto* deck = root->recordDeck()) deck->beginScratch(steadySeconds());
    };
    surface.onScratchDelta = [root](double step) {
      // The view reports single steps, while the deck is given the sum since the scratch began:
      // steps of 3, 4 and -2 reach it as 3, 7 and 5.
      root->accumulatedScratchPoints_ += step;
      if (auto* deck = root->recordDeck()) {
        deck->updateScratch(steadySeconds(), root->accumulatedScratchPoints_, root->model_.djScratchSensitivity());
      }
    };
    surface.onScratchEnded = [root] {
      if (auto* deck = root->recordDeck()) deck->endScratch();
    };
    // Goes through moveCrossfader(), so a move from the capture view takes over from a running AI
    // mix just as the slider does.
    surface.onFaderDelta = [root](double step) { root->moveCrossfader(root->model_.djCrossfaderPosition() + step); };
    capture_->configure(surface);
  }

  // Brings the slider to the model's position, whoever changed it. The accessible value is made
  // from the exact position and not from the rounded step.
  void followCrossfader() {
    const double position = model_.djCrossfaderPosition();
    // setValue() emits valueChanged before it returns. Without the flag, following an AI mix would
    // end in moveCrossfader() and cancel that mix, and the rounded step would be written back:
    // 0.3337 shows as 334 and would return as 0.334.
    followingModel_ = true;
    slider_->setValue(static_cast<int>(std::lround(std::clamp(position, 0.0, 1.0) * crossfaderSteps)));
    followingModel_ = false;
    setAccessibleValue(*slider_, crossfaderAccessibilityValue(position));
  }

  // Runs on a change of appearance, theme colour or text size and sets everything that depends on
  // them. The status gets its font here but its colour in refresh(), since that depends on the
  // capture.
  void restyle() {
    const double fontScale = scale(model_.appFontSize());
    const QColor theme = themeColour(model_);
    setDJFont(heading_, 10, QFont::Bold, fontScale);
    // Spacing is added to the font the widget has at that moment, so it comes after setDJFont()
    // here and for the labels below.
    setTracking(heading_, 1.2);
    setDJFont(title_, 11, QFont::Medium, fontScale);
    setDJFont(status_, 8, QFont::Bold, fontScale);
    setTracking(status_, 0.7);
    for (QLabel* label : {heading_, title_}) setDJTextColour(label, paletteInk(model_, 0.78));
    // Effects on the still rows; the turning record paints its own, as an
    // effect would draw it twice on every frame.
    const QColor shadow = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance()).shadow;
    for (QWidget* row : {header_, fader_, hints_}) setContentShadow(*row, shadow);
    record_->setContentShadow(shadow);
    record_->setFontScale(fontScale);
    for (QLabel* label : {track1_, track2_}) {
      setDJFont(label, 8, QFont::Bold, fontScale);
      setTracking(label, 0.65);
      setDJTextColour(label, paletteInk(model_, 0.5));
    }
    QPalette sliderPalette = slider_->palette();
    sliderPalette.setColor(QPalette::Highlight, theme);
    slider_->setPalette(sliderPalette);
    const QColor hintInk = paletteInk(model_, 0.42);
    // The symbols are pixmaps with ink and size baked in, so they are drawn anew each time. The
    // size is rounded to whole pixels: a scale of 1.25 gives 11.
    const int symbolSize = static_cast<int>(std::lround(9 * fontScale));
    for (std::size_t i = 0; i < hintTexts_.size(); ++i) {
      setDJFont(hintTexts_[i], 7, QFont::Bold, fontScale);
      setTracking(hintTexts_[i], 0.4);
      setDJTextColour(hintTexts_[i], hintInk);
      hintSymbols_[i]->setPixmap(
          symbolIcon(hintSymbols_[i]->property("symbolName").toString(), hintInk, symbolSize).pixmap(symbolSize));
    }
    refresh();
  }

  ExpandedDJDeckRoot& root_;
  AppModel& model_;
  QWidget* header_;
  QWidget* fader_;
  QWidget* hints_;
  QLabel* heading_;
  QLabel* title_;
  QLabel* status_;
  DJVirtualRecordView* record_;
  DJTrackpadCaptureView* capture_;
  QLabel* track1_;
  QLabel* track2_;
  QSlider* slider_;
  // These two lists run in step: entry i of both belongs to the same hint, and restyle() walks
  // them with one index.
  std::vector<QLabel*> hintSymbols_;
  std::vector<QLabel*> hintTexts_;
  // True just while followCrossfader() sets the slider.
  bool followingModel_ = false;
};

ExpandedDJDeckRoot::ExpandedDJDeckRoot(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("expandedDJDeckRoot"));
  setAccessibleName(tr("Orvanta virtual record"));
  // A panel of its own, no scene's window: it takes the text size itself.
  followingAppFontSize(*this, model);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The rows come from this factory, which can run again after they were dropped. Nothing here may
  // keep a pointer to them; content() and part() ask anew each time.
  auto* resources = new ModuleVisualResources(
      isModuleVisualResourceActive(model, DesktopModule::djDeck),
      [this, &model](QWidget* parent) -> QWidget* {
        auto* content = new ExpandedDJDeckContent(*this, model, parent);
        // The capture view goes with its content, and so does the capture.
        connect(content, &QObject::destroyed, this, [this] { isCapturingTrackpad_ = false; });
        return content;
      },
      this);
  resources->follow(model, DesktopModule::djDeck);
  resources_ = resources;
  layout->addWidget(resources);
  // A strip over the top edge drags the window where no control is.
  dragStrip_ = new WindowDragArea(this);
  dragStrip_->setObjectName(QStringLiteral("djVirtualRecordDragStrip"));
  hideFromAccessibility(*dragStrip_);
  dragStrip_->raise();
  connect(&model_, &AppModel::djDeckRoleAssignmentChanged, this, &ExpandedDJDeckRoot::followTracks);
  // The index stands for the deck object, 0 for djDeck() and 1 for djScratchDeck(), and not for
  // Track 1 and Track 2, which can be swapped.
  for (std::size_t i = 0; i < 2; ++i) {
    auto* player = dynamic_cast<DJDeckPlayer*>(i == 0 ? model_.djDeck() : model_.djScratchDeck());
    if (!player) continue;
    observedDecks_[i] = player;
    connect(player, &DJDeckPlayer::changed, this, &ExpandedDJDeckRoot::followTracks);
  }
}

ExpandedDJDeckRoot::~ExpandedDJDeckRoot() {
  // The content's capture may still end a scratch on its way out, through
  // this root: it goes while the root is whole.
  delete resources_;
}

// Track 2 has the record as soon as it holds a track, even when Track 1 holds one as well.
// Otherwise it is Track 1, loaded or not, and the result may be null.
DJDeckControlling* ExpandedDJDeckRoot::recordDeck() const {
  DJDeckControlling* track2 = model_.djTrack2();
  if (track2 && track2->hasTrack()) return track2;
  return model_.djTrack1();
}

// Sets the model's crossfader to the value it already has, to apply it again after a track or role
// change. It goes to the model directly, as moveCrossfader() would cancel a running AI mix.
void ExpandedDJDeckRoot::applyCrossfader() { model_.setDJCrossfader(model_.djCrossfaderPosition()); }

// For moves made by hand on the slider or the capture view. The mix is cancelled before the new
// position is set, so the hand's position is the last one written here.
void ExpandedDJDeckRoot::moveCrossfader(double position) {
  if (isDJMixRunning(model_.djAIMixState())) model_.cancelDJAIMix(true);
  model_.setDJCrossfader(position);
}

// The flag is set first because refresh() reads it back for the status, the outline and the view.
// Without rows just the flag changes. The cast holds because the factory in the constructor makes
// no other type.
void ExpandedDJDeckRoot::setCapturingTrackpad(bool capturing) {
  isCapturingTrackpad_ = capturing;
  if (auto* shown = static_cast<ExpandedDJDeckContent*>(content())) shown->refresh();
}

// Asks the view to let go and leaves the flag alone; that changes through the view's callback or
// when the rows are destroyed. Without rows there is nothing to release.
void ExpandedDJDeckRoot::releaseTrackpadCapture() {
  if (auto* capture = captureView()) capture->releaseTrackpadCapture();
}

// Applies the crossfader again when a track title or the role assignment differs from what was
// last seen. Signals that change neither end at the comparison.
void ExpandedDJDeckRoot::followTracks() {
  const auto title = [](const DJDeckControlling* deck) { return deck ? deck->trackTitle() : std::nullopt; };
  const Followed now{title(model_.djTrack1()), title(model_.djTrack2()),
                     model_.djDeckRoleAssignment() == DJDeckRoleAssignment::swapped};
  if (followed_ == now) return;
  followed_ = now;
  applyCrossfader();
}

// The first call applies the crossfader even when no track has changed since the last showing; the
// second then records the present titles and roles.
void ExpandedDJDeckRoot::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  applyCrossfader();
  followTracks();
}

void ExpandedDJDeckRoot::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The strip is in no layout, so its width is set here. Its height of 24 equals the top margin of
  // the rows, which keeps it above the header's controls.
  dragStrip_->setGeometry(0, 0, width(), 24);
}

// Null while there are no rows, so callers have to test it.
QWidget* ExpandedDJDeckRoot::content() const { return resources_->content(); }

// Takes the larger value for width and height separately: texts that need more width widen the
// minimum and leave its height as it was.
QSize ExpandedDJDeckRoot::minimumSizeHint() const { return QWidget::minimumSizeHint().expandedTo(minimumContentSize); }

template <typename T>
T* ExpandedDJDeckRoot::part(const char* name) const {
  // Finds a widget by type and object name among the present rows. Renaming a widget where it is
  // made turns the matching accessor below into null without a compile error.
  QWidget* shown = content();
  return shown ? shown->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

DJTrackpadCaptureView* ExpandedDJDeckRoot::captureView() const {
  return part<DJTrackpadCaptureView>("djTrackpadCapture");
}
DJVirtualRecordView* ExpandedDJDeckRoot::record() const { return part<DJVirtualRecordView>("djVirtualRecord"); }
QSlider* ExpandedDJDeckRoot::crossfader() const { return part<QSlider>("djCrossfader"); }
QLabel* ExpandedDJDeckRoot::titleLabel() const { return part<QLabel>("djVirtualRecordTitle"); }
QLabel* ExpandedDJDeckRoot::statusLabel() const { return part<QLabel>("djVirtualRecordStatus"); }

}  // namespace Orvanta
