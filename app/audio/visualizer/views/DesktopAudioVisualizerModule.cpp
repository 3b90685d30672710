/*
 * Builds the visualizer's desktop card and keeps it in step with the model and the capture
 * service, which hold the real state. The controls write to one of these two, and change notices
 * come back to refresh methods that redraw from the current values. refreshAppearance reaches
 * furthest: it runs the capture, volume and now-playing refreshes, and the last of these ends in
 * refreshLayout, which sets the card's height. Show and hide events start and stop the polling. A
 * header row widget fits the title controls into whatever width it is given.
 */
#include "app/audio/visualizer/views/DesktopAudioVisualizerModule.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/audio/visualizer/SystemAudioVisualizerService.h"
#include "app/audio/visualizer/views/AudioVisualizerCanvas.h"
#include "app/audio/visualizer/views/AudioVisualizerPickers.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleText.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/module-views/ModuleViewFactory.h"

namespace Orvanta {

namespace {

using Phase = SystemAudioVisualizerState::Phase;

// The order matches transport_ and the name, symbol and text arrays below, which share one index.
// Reordering one of them alone would put a wrong command behind a button.
constexpr int transportCommands[3] = {static_cast<int>(SystemNowPlayingCommand::previousTrack),
                                      static_cast<int>(SystemNowPlayingCommand::togglePlayPause),
                                      static_cast<int>(SystemNowPlayingCommand::nextTrack)};

QColor themeColorOf(const AppModel& model) {
  const auto& theme = model.tessarineThemeColor();
  return QColor::fromRgbF(static_cast<float>(theme.red), static_cast<float>(theme.green),
                          static_cast<float>(theme.blue), 1.0F);
}

// Looked up again by each refresh instead of being kept, so a change of appearance leaves no old
// palette behind in the card.
const DesktopDashboardPalette& cardPalette(const AppModel& model) {
  return DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance());
}

// Works on a copy of the widget's palette and replaces one role, so its other colours stay as they
// were.
void setTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  widget->setPalette(palette);
}

// The text scale multiplies the size before the font is made: 10 at a scale of 1.2 asks for 12.
QFont cardFont(const QWidget*, double size, QFont::Weight weight, double fontScale) {
  return fixedFont(size * fontScale, weight);
}

QPixmap symbolPixmap(const QString& name, const QColor& colour, int side) {
  return symbolIcon(name, colour, side).pixmap(side, side);
}

// The card's fixed rows and the gap between rows, in points.
constexpr int nowPlayingRowHeight = 44;
constexpr int canvasHeight = 54;
constexpr int rowSpacing = 7;
// Kept clear under the preset row, off the card's rounded corners.
constexpr int bottomClearance = 2;

}  // namespace

// The header's controls, left to right at their own sizes, 7 apart,
// centred on the row and set at its end (after the title's spacer); it asks
// the title row for all of them. Where the row gives less, the volume's
// slider narrows to its least width, then the colour modes and then the
// volume give way, each hidden whole, so that none is cut or drawn over
// another.
class AudioVisualizerHeaderRow final : public QWidget {
 public:
  explicit AudioVisualizerHeaderRow(QWidget* parent) : QWidget(parent) {
    // Fixed both ways, so a layout takes the size hint as the wanted size and does not stretch the
    // row into spare room.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

  // `givesWay` 0 never; a higher one before a lower.
  void add(QWidget* widget, int givesWay) { items_.push_back({widget, givesWay, true}); }
  // Whether the item is shown at all (the volume only while it is known).
  void setWanted(QWidget* widget, bool wanted) {
    // A widget that was never added matches nothing, and the row is then merely laid out again.
    for (auto& item : items_) {
      if (item.widget == widget) item.wanted = wanted;
    }
    follow();
  }

  // The full width: the highest level lets in each wanted item, at its preferred size.
  QSize sizeHint() const override { return extent(std::numeric_limits<int>::max(), false); }
  // The floor a layout may press the row to: the items with givesWay 0, at their least widths.
  QSize minimumSizeHint() const override { return extent(0, true); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    place();
  }
  // A control that changed its size (the capture control's text) asks again.
  bool event(QEvent* event) override {
    // Qt posts this event when a child's size hint or size limits change, which is how a new
    // capture text reaches the row without a direct call.
    if (event->type() == QEvent::LayoutRequest) follow();
    return QWidget::event(event);
  }

 private:
  struct Item {
    QWidget* widget;
    // The rank in giving way: place() drops the highest rank first, and 0 stays even when the row
    // is too narrow for it.
    int givesWay;
    // Kept apart from the widget's own visibility, which place() overwrites. An item hidden for
    // lack of room can thus return once there is room, while an unwanted one stays hidden.
    bool wanted;
  };
  static constexpr int spacing = 7;

  // Equal minimum and maximum sizes mean setFixedSize was used, and that size then wins over the
  // hint. The capture stack and the detach button are sized this way.
  static QSize preferredSize(const QWidget* widget) {
    return widget->minimumSize() == widget->maximumSize() ? widget->minimumSize() : widget->sizeHint();
  }
  // The larger of the two minimums, but never above the preferred width. This keeps place() from
  // handing clamp a negative upper bound.
  static int leastWidth(const QWidget* widget) {
    return std::min(preferredSize(widget).width(), std::max(widget->minimumSizeHint().width(), widget->minimumWidth()));
  }
  // Asks the title row again; outside one (no card around the view), it
  // takes its own full size.
  void follow() {
    // Tells the layout around the row that its hint may have changed; the new size arrives later
    // through resizeEvent.
    updateGeometry();
    const QLayout* around = parentWidget() ? parentWidget()->layout() : nullptr;
    if (!around || around->indexOf(this) < 0) resize(sizeHint());
    // Needed besides the resize, because a row that keeps its size gets no resize event, yet its
    // items may have changed.
    place();
  }
  bool shownAt(const Item& item, int level) const { return item.wanted && item.givesWay <= level; }
  // The row with the items that give way at `level` or below.
  QSize extent(int level, bool least) const {
    // Adds up the widths with a gap before each item but the first, and takes the tallest item's
    // height. Widths of 40, 60 and 18 give 40 + 7 + 60 + 7 + 18 = 132.
    int width = 0;
    int height = 0;
    for (const auto& item : items_) {
      if (!shownAt(item, level)) continue;
      const QSize size = preferredSize(item.widget);
      width += (width > 0 ? spacing : 0) + (least ? leastWidth(item.widget) : size.width());
      height = std::max(height, size.height());
    }
    return {width, height};
  }
  // Say the capture control takes 40, the volume 60 or at least 38, the colour modes 50 and the
  // detach button 18. All four need at least 167 with gaps. A row of 175 keeps them and has 8 to
  // spare, so the volume gets 46. A row of 160 drops the colour modes; the other three need 132 in
  // full and start at 28.
  void place() {
    int level = 0;
    // Starts from the highest rank present and steps down until the least widths fit. The loop
    // ends at 0 at the latest, so items of rank 0 are placed even if they overrun.
    for (const auto& item : items_) level = std::max(level, item.givesWay);
    while (level > 0 && extent(level, true).width() > width()) --level;
    // What the row has beyond the least widths, given back in order.
    int spare = width() - extent(level, true).width();
    // Measured from the full widths, so unused room falls on the left and the controls end at the
    // row's right edge. When the full widths do not fit, the row starts at 0.
    int x = std::max(0, width() - extent(level, false).width());
    for (const auto& item : items_) {
      const bool shown = shownAt(item, level);
      item.widget->setVisible(shown);
      if (!shown) continue;
      const QSize size = preferredSize(item.widget);
      const int least = leastWidth(item.widget);
      // An item grows from its least width towards its preferred one by what is still spare.
      // Earlier items are served first, and a negative spare counts as none.
      const int itemWidth = least + std::clamp(size.width() - least, 0, std::max(spare, 0));
      spare -= itemWidth - least;
      item.widget->setGeometry(x, (height() - size.height()) / 2, itemWidth, size.height());
      x += itemWidth + spacing;
    }
  }

  std::vector<Item> items_;
};

namespace {
}  // namespace

// The tests run upwards and each bound belongs to the next step, except the first: 0.001 still
// shows the slash, while 0.34 already shows two waves.
QString audioVisualizerSpeakerSymbol(double volume) {
  if (volume <= 0.001) return QStringLiteral("speaker.slash.fill");
  if (volume < 0.34) return QStringLiteral("speaker.wave.1.fill");
  if (volume < 0.67) return QStringLiteral("speaker.wave.2.fill");
  return QStringLiteral("speaker.wave.3.fill");
}

// Makes the child widgets first, then the connections, then copies the current values in, and ends
// with refreshAppearance, which reads nearly all of those children. A new child that a refresh
// touches must therefore exist before that last call. No polling starts here; that waits for the
// show event.
DesktopAudioVisualizerModule::DesktopAudioVisualizerModule(AppModel& model, SystemAudioVisualizerService* visualizer,
                                                           bool refreshesLiveData, QWidget* parent)
    : QWidget(parent), model_(model), visualizer_(visualizer), refreshesLiveData_(refreshesLiveData) {
  setObjectName(QStringLiteral("audioVisualizerModule"));
  setAccessibleName(tr("System audio visualizer"));
  auto* column = new QVBoxLayout(this);
  // The desktop card lays its title row over the top.
  column->setContentsMargins(cardSideMargin, cardTitleInset, cardSideMargin, 0);
  column->setSpacing(rowSpacing);
  column->setAlignment(Qt::AlignTop);

  // The capture, volume, colour and detach controls sit in the card's
  // title row, beside its title.
  auto* accessory = new AudioVisualizerHeaderRow(this);
  header_ = accessory;
  accessory->setObjectName(QStringLiteral("visualizerTitleAccessory"));
  // Three pages, of which refreshCapture shows one: the button that can be pressed, the label for
  // PAUSED and REC, and the progress bar.
  captureStack_ = new QStackedWidget(accessory);
  captureButton_ = new HoverButton(QString(), captureStack_);
  captureButton_->setObjectName(QStringLiteral("visualizerCaptureButton"));
  connect(captureButton_, &QAbstractButton::clicked, this, &DesktopAudioVisualizerModule::pressCapture);
  captureLabelBox_ = new QWidget(captureStack_);
  auto* labelRow = new QHBoxLayout(captureLabelBox_);
  labelRow->setContentsMargins(0, 0, 0, 0);
  labelRow->setSpacing(3);
  captureSymbol_ = new QLabel(captureLabelBox_);
  captureLabel_ = new QLabel(captureLabelBox_);
  captureLabel_->setTextFormat(Qt::PlainText);
  labelRow->addWidget(captureSymbol_);
  labelRow->addWidget(captureLabel_);
  captureProgress_ = new QProgressBar(captureStack_);
  // An empty range makes Qt draw a busy indicator, since there is no measure of how far the
  // permission request has come.
  captureProgress_->setRange(0, 0);
  captureProgress_->setTextVisible(false);
  captureProgress_->setFixedSize(28, 6);
  captureStack_->addWidget(captureButton_);
  captureStack_->addWidget(captureLabelBox_);
  captureStack_->addWidget(captureProgress_);
  captureStack_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Rank 0: the capture control and the detach button stay in the row however narrow it gets.
  accessory->add(captureStack_, 0);

  volumeControl_ = new QWidget(accessory);
  volumeControl_->setToolTip(tr("System output volume"));
  auto* volumeRow = new QHBoxLayout(volumeControl_);
  volumeRow->setContentsMargins(0, 0, 0, 0);
  volumeRow->setSpacing(3);
  speaker_ = new QLabel(volumeControl_);
  volumeSlider_ = new QSlider(Qt::Horizontal, volumeControl_);
  volumeSlider_->setObjectName(QStringLiteral("visualizerVolumeSlider"));
  // Thousandths of the full volume: 0.5 stands at 500.
  volumeSlider_->setRange(0, 1000);
  // Page Up and Down step by a tenth.
  volumeSlider_->setPageStep(100);
  // 46 wide; narrower only where the title row is short of room.
  volumeSlider_->setMinimumWidth(24);
  volumeSlider_->setMaximumWidth(46);
  volumeSlider_->setAccessibleName(tr("System output volume"));
  // The card sits in a scrolling column: a scroll past it must not turn the
  // system's volume.
  keepWheelForScrolling(volumeSlider_);
  // Also fires for values set from code, so refreshVolume blocks the slider's signals while it
  // writes the system's volume into it.
  connect(volumeSlider_, &QSlider::valueChanged, this, [this](int value) {
    if (visualizer_) visualizer_->outputVolume().setVolume(value / 1000.0);
  });
  volumeRow->addWidget(speaker_);
  volumeRow->addWidget(volumeSlider_);
  accessory->add(volumeControl_, 1);

  colorModePicker_ = new AudioVisualizerColorModePicker(accessory);
  // Writes to the model alone. The model's change signal then updates the canvas and the picker
  // together, so a change made elsewhere takes the same path.
  colorModePicker_->onSelect = [this](AudioVisualizerColorMode mode) { model_.setAudioVisualizerColorMode(mode); };
  accessory->add(colorModePicker_, 2);
  // The symbol, empty tip and white given here are replaced by refreshLayout, which the
  // constructor reaches through its closing refresh.
  detachButton_ = new DesktopIconButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), QString(), Qt::white,
                                        true, [this] { toggleExpandedVisualizer(); }, accessory);
  detachButton_->setObjectName(QStringLiteral("visualizerDetachButton"));
  detachButton_->setFixedSize(18, 18);
  accessory->add(detachButton_, 0);
  setModuleTitleAccessory(this, accessory);
  setModuleTitleWholeBeforeAccessory(this);
  accessory->resize(accessory->sizeHint());

  nowPlayingRow_ = new QWidget(this);
  nowPlayingRow_->setFixedHeight(nowPlayingRowHeight);
  auto* playing = new QHBoxLayout(nowPlayingRow_);
  playing->setContentsMargins(0, 0, 0, 0);
  playing->setSpacing(9);
  artwork_ = new QLabel(nowPlayingRow_);
  artwork_->setFixedSize(42, 42);
  artwork_->setAlignment(Qt::AlignCenter);
  playing->addWidget(artwork_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  // The two lines together centred on the row, as the artwork and the
  // transport are.
  texts->addStretch(1);
  // Each on one line that ends in "…" where the column is too narrow.
  nowPlayingTitle_ = new ElidedLineLabel(nowPlayingRow_);
  nowPlayingTitle_->setObjectName(QStringLiteral("visualizerNowPlayingTitle"));
  nowPlayingSubtitle_ = new ElidedLineLabel(nowPlayingRow_);
  nowPlayingSubtitle_->setObjectName(QStringLiteral("visualizerNowPlayingSubtitle"));
  for (auto* label : {nowPlayingTitle_, nowPlayingSubtitle_}) {
    // Players name their own tracks: never rich text.
    label->setTextFormat(Qt::PlainText);
    // Ignoring the label's own width keeps a long track name from widening the card; the label
    // takes the column's width and shortens its text.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(label);
  }
  texts->addStretch(1);
  playing->addLayout(texts, 1);
  const QString names[3] = {QStringLiteral("visualizerPreviousTrack"), QStringLiteral("visualizerPlayPause"),
                            QStringLiteral("visualizerNextTrack")};
  for (int index = 0; index < 3; ++index) {
    auto* button = new HoverButton(QString(), nowPlayingRow_);
    button->setObjectName(names[index]);
    button->setFixedSize(22, 22);
    const auto command = static_cast<SystemNowPlayingCommand>(transportCommands[index]);
    // Captures the command by value, as it is local to one turn of the loop and the click comes
    // long after.
    connect(button, &QAbstractButton::clicked, this, [this, command] {
      if (visualizer_) [[maybe_unused]] auto sending = visualizer_->nowPlaying().send(command);
    });
    playing->addWidget(button);
    transport_[index] = button;
  }
  column->addWidget(nowPlayingRow_);

  canvas_ = new AudioVisualizerCanvas(this);
  canvas_->setFixedHeight(canvasHeight);
  column->addWidget(canvas_);
  presetPicker_ = new AudioVisualizerPresetPicker(false, this);
  presetPicker_->onSelect = [this](AudioVisualizerPreset preset) { model_.setAudioVisualizerPreset(preset); };
  column->addWidget(presetPicker_);
  // Takes up spare height, so the rows stay together at the top when the card is taller than they
  // need.
  column->addStretch(1);

  connect(&model_, &AppModel::audioVisualizerPresetChanged, this, [this] {
    canvas_->setPreset(model_.audioVisualizerPreset());
    presetPicker_->setSelection(model_.audioVisualizerPreset());
  });
  connect(&model_, &AppModel::audioVisualizerColorModeChanged, this, [this] {
    canvas_->setColorMode(model_.audioVisualizerColorMode());
    colorModePicker_->setSelection(model_.audioVisualizerColorMode());
  });
  connect(&model_, &AppModel::audioVisualizerIsDetachedChanged, this, &DesktopAudioVisualizerModule::refreshLayout);
  // Text size belongs here with the colours, because the symbols are drawn as pixmaps at a size
  // that follows the text.
  for (auto signal : {&AppModel::usesDarkDesktopAppearanceChanged, &AppModel::tessarineThemeColorChanged,
                      &AppModel::appFontSizeChanged}) {
    connect(&model_, signal, this, &DesktopAudioVisualizerModule::refreshAppearance);
  }
  // Voice activity can turn START into PAUSED and back while the service's own state stays the
  // same, so it needs its own connection.
  connect(&model_, &AppModel::realtimeVoiceActivityChanged, this, &DesktopAudioVisualizerModule::refreshCapture);
  // Likewise the recorder decides between STOP and REC during a capture.
  connect(&model_, &AppModel::audioRecorderStateChanged, this, &DesktopAudioVisualizerModule::refreshCapture);
  if (visualizer_) {
    connect(visualizer_, &SystemAudioVisualizerService::stateChanged, this,
            &DesktopAudioVisualizerModule::refreshCapture);
    connect(visualizer_, &SystemAudioVisualizerService::levelsChanged, this,
            [this] { canvas_->setLevels(visualizer_->levels()); });
    connect(&visualizer_->nowPlaying(), &SystemNowPlayingService::itemChanged, this,
            &DesktopAudioVisualizerModule::refreshNowPlaying);
    // A plain callback, not a Qt connection, so Qt does not cut it when the card dies. The
    // QPointer turns a late call into nothing.
    visualizer_->outputVolume().setDidChange([self = QPointer(this)] {
      if (self) self->refreshVolume();
    });
    // The signal reports later changes; levels that already exist have to be fetched once.
    canvas_->setLevels(visualizer_->levels());
  }
  canvas_->setPreset(model_.audioVisualizerPreset());
  canvas_->setColorMode(model_.audioVisualizerColorMode());
  presetPicker_->setSelection(model_.audioVisualizerPreset());
  colorModePicker_->setSelection(model_.audioVisualizerColorMode());
  refreshAppearance();
}

DesktopAudioVisualizerModule::~DesktopAudioVisualizerModule() {
  // A card destroyed while on screen would not reach its own hideEvent from QWidget's destructor,
  // so polling is ended here. After an ordinary hide this does nothing.
  stopMonitoring();
  if (visualizer_) visualizer_->outputVolume().setDidChange({});
}

// Attached, with an item and at scale 1, the scaled height is 112 + 51 = 163. The rows need 28 +
// 51 + 61 + 2 = 142 plus the preset picker, so 163 holds while the picker is at most 21 high. At
// scale 0.9 the first figure falls to 146.7 and a picker above 4 makes the rows decide.
double DesktopAudioVisualizerModule::cardHeight() const {
  const bool hasItem = visualizer_ && visualizer_->nowPlaying().item().has_value();
  const bool detached = model_.audioVisualizerIsDetached();
  const double base = detached ? 40 : 112;
  const double scaled = (base + (hasItem ? 51 : 0)) * scale(model_.appFontSize());
  // Below the standard text size the fixed rows under the card's title row
  // need more than the scaled height: the card then takes what holds them.
  const int rows = cardTitleInset + (hasItem ? nowPlayingRowHeight + rowSpacing : 0) +
                   (detached ? 0 : canvasHeight + rowSpacing) + presetPicker_->sizeHint().height() +
                   bottomClearance;
  return std::max(scaled, static_cast<double>(rows));
}

// Works in two steps: first it picks the control from the service's phase, the voice mode and the
// recorder, then it dresses the matching page of the stack. The choice stays in captureControl_,
// which pressCapture reads. Without a service the phase counts as idle.
void DesktopAudioVisualizerModule::refreshCapture() {
  const auto phase = visualizer_ ? visualizer_->state().phase : Phase::idle;
  switch (phase) {
    case Phase::idle: {
      // AI Chat Voice Mode has the audio while it is busy.
      const auto* voice = model_.xAIRealtimeVoice();
      captureControl_ = voice != nullptr && isBusy(voice->phase()) ? CaptureControl::paused : CaptureControl::start;
      break;
    }
    case Phase::requestingPermission: captureControl_ = CaptureControl::progress; break;
    case Phase::capturing: {
      const auto* recorder = model_.audioRecorder();
      // Both must hold: a recording that does not take system audio leaves STOP in place. While
      // shared, the card shows REC, which is a label, so the capture cannot be stopped from here.
      const bool sharedWithRecorder = recorder != nullptr &&
                                      recorder->state().phase == AudioRecorderState::Phase::recording &&
                                      recorder->capturesSystemAudio();
      captureControl_ = sharedWithRecorder ? CaptureControl::recording : CaptureControl::stop;
      break;
    }
    // This system has no permission pane to open: the card tries again.
    case Phase::permissionDenied:
    case Phase::failed: captureControl_ = CaptureControl::retry; break;
  }
  const auto& palette = cardPalette(model_);
  captureButton_->setLightInk(palette.isForDarkWallpaper);
  // Without a service START is still drawn but cannot be pressed.
  captureButton_->setEnabled(visualizer_ != nullptr);
  captureButton_->setToolTip(QString());
  captureLabel_->setToolTip(QString());
  switch (captureControl_) {
    case CaptureControl::start:
    case CaptureControl::stop:
    case CaptureControl::retry:
      captureButton_->setText(captureControl_ == CaptureControl::start  ? tr("START")
                              : captureControl_ == CaptureControl::stop ? tr("STOP")
                                                                        : tr("RETRY"));
      captureStack_->setCurrentWidget(captureButton_);
      break;
    case CaptureControl::paused: {
      captureLabel_->setText(tr("PAUSED"));
      captureLabel_->setToolTip(
          tr("Paused because AI Chat Voice Mode has priority. System Audio will resume automatically when Voice Mode "
             "ends."));
      captureLabel_->setAccessibleName(tr("System Audio paused"));
      captureLabel_->setAccessibleDescription(
          tr("AI Chat Voice Mode has priority. System Audio will resume automatically when Voice Mode ends."));
      setTextColour(captureLabel_, withAlpha(palette.ink, 0.5));
      const int side = scaledSymbolSide(10, scale(model_.appFontSize()));
      captureSymbol_->setFixedSize(side, side);
      captureSymbol_->setPixmap(symbolPixmap(QStringLiteral("pause.circle.fill"), withAlpha(palette.ink, 0.5), side));
      // Undoes the hide() of the REC case, which uses the same label box without a symbol.
      captureSymbol_->show();
      captureStack_->setCurrentWidget(captureLabelBox_);
      break;
    }
    case CaptureControl::recording:
      captureLabel_->setText(tr("REC"));
      captureLabel_->setToolTip(tr("System audio is shared with Audio Recorder"));
      captureLabel_->setAccessibleName(QString());
      setTextColour(captureLabel_, QColor::fromRgbF(1.0F, 0.56F, 0.58F, 1.0F));
      captureSymbol_->hide();
      captureStack_->setCurrentWidget(captureLabelBox_);
      break;
    case CaptureControl::progress: captureStack_->setCurrentWidget(captureProgress_); break;
  }
  // Comes after the page is chosen and its text set, since it measures the current page.
  fitCaptureStack();
  // Follows the phase and not the control, so the canvas is live under REC as well as under STOP.
  canvas_->setLive(phase == Phase::capturing);
}

// Acts on the control as last shown. RETRY takes the same path as START, and the states shown as a
// label or a progress bar have nothing to press.
void DesktopAudioVisualizerModule::pressCapture() {
  switch (captureControl_) {
    case CaptureControl::start:
    case CaptureControl::retry: {
      [[maybe_unused]] auto starting = model_.startSystemAudioVisualizer();
      break;
    }
    case CaptureControl::stop:
      if (visualizer_) [[maybe_unused]] auto stopping = visualizer_->stop();
      break;
    case CaptureControl::paused:
    case CaptureControl::progress:
    case CaptureControl::recording: break;
  }
}

// Runs on the volume's callback and on each change of appearance. A volume that is not known takes
// the whole control out of the header.
void DesktopAudioVisualizerModule::refreshVolume() {
  const auto volume = visualizer_ ? visualizer_->outputVolume().volume() : std::nullopt;
  header_->setWanted(volumeControl_, volume.has_value());
  if (!volume) return;
  const auto& palette = cardPalette(model_);
  const int side = scaledSymbolSide(11, scale(model_.appFontSize()));
  speaker_->setFixedSize(side, side);
  speaker_->setPixmap(symbolPixmap(audioVisualizerSpeakerSymbol(*volume), withAlpha(palette.ink, 0.58), side));
  // The name repeats the symbol now drawn, which the pixmap itself cannot tell.
  speaker_->setObjectName(audioVisualizerSpeakerSymbol(*volume));
  // Without this, setValue would send the rounded value back as a new system volume: 0.3336 would
  // land on 334 and be written as 0.334.
  const QSignalBlocker quiet(volumeSlider_);
  volumeSlider_->setValue(static_cast<int>(std::lround(*volume * 1000)));
  volumeSlider_->setEnabled(visualizer_->outputVolume().canSetVolume());
  // Cut off, not rounded: 0.559 puts the slider at 559 and reads as 55%.
  setAccessibleValue(*volumeSlider_, QString::asprintf("%d%%", static_cast<int>(std::trunc(*volume * 100))));
}

// Without a service or an item the row is hidden and its old contents are left alone, to be
// overwritten by the next item.
void DesktopAudioVisualizerModule::refreshNowPlaying() {
  const auto* item = visualizer_ && visualizer_->nowPlaying().item() ? &*visualizer_->nowPlaying().item() : nullptr;
  nowPlayingRow_->setVisible(item != nullptr);
  if (item) {
    const auto& palette = cardPalette(model_);
    nowPlayingTitle_->setText(item->title);
    const auto subtitle = item->subtitle();
    nowPlayingSubtitle_->setVisible(subtitle.has_value());
    nowPlayingSubtitle_->setText(subtitle.value_or(QString()));
    if (!item->artwork.isNull()) {
      // Filled and cropped to the square, the aspect kept.
      const QImage filled = item->artwork.scaled(42, 42, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
      // Clipped to the frame's rounded corners, which the frame's own
      // background has but a picture on top would not.
      QPixmap rounded(42, 42);
      rounded.fill(Qt::transparent);
      QPainter painter(&rounded);
      painter.setRenderHint(QPainter::Antialiasing);
      QPainterPath corners;
      corners.addRoundedRect(QRectF(0, 0, 42, 42), 7, 7);
      painter.setClipPath(corners);
      painter.drawImage(QPoint(0, 0), filled, QRect((filled.width() - 42) / 2, (filled.height() - 42) / 2, 42, 42));
      painter.end();
      artwork_->setPixmap(rounded);
    } else {
      artwork_->setPixmap(symbolPixmap(QStringLiteral("music.note"), withAlpha(palette.ink, 0.48),
                                       scaledSymbolSide(14, scale(model_.appFontSize()))));
    }
    // isPlaying is optional: when the player does not say, the combined symbol and the text "Play
    // or pause" are used instead of guessing.
    const QString playSymbol = !item->isPlaying ? QStringLiteral("playpause.fill")
                               : *item->isPlaying ? QStringLiteral("pause.fill")
                                                  : QStringLiteral("play.fill");
    const QString playText = !item->isPlaying ? tr("Play or pause") : *item->isPlaying ? tr("Pause") : tr("Play");
    const QString symbols[3] = {QStringLiteral("backward.end.fill"), playSymbol, QStringLiteral("forward.end.fill")};
    const QString textsOf[3] = {tr("Previous track"), playText, tr("Next track")};
    for (int index = 0; index < 3; ++index) {
      transport_[index]->setLeadingSymbol(symbols[index]);
      transport_[index]->setToolTip(textsOf[index]);
      transport_[index]->setAccessibleName(textsOf[index]);
      transport_[index]->setEnabled(visualizer_->nowPlaying().canSendCommands());
    }
  }
  // Last, and also without an item, because the card's height depends on whether the row is there.
  refreshLayout();
}

// The capture control's place is its shown control's, measured again after
// each change of its text or font.
void DesktopAudioVisualizerModule::fitCaptureStack() {
  // A stacked widget's own hint covers its largest page, so STOP would hold the room of PAUSED. A
  // fixed size taken from the current page avoids that, and 10 by 12 is the floor for an empty
  // text.
  captureStack_->setFixedSize(captureStack_->currentWidget()->sizeHint().expandedTo(QSize(10, 12)));
}

// Sets fonts and the preset picker's scale before the refreshes at the end, as those measure the
// capture text and the picker to size the header and the card.
void DesktopAudioVisualizerModule::refreshAppearance() {
  const auto& palette = cardPalette(model_);
  const double fontScale = scale(model_.appFontSize());
  for (auto* button : {captureButton_, transport_[0], transport_[1], transport_[2]}) {
    button->setLightInk(palette.isForDarkWallpaper);
  }
  for (auto* button : transport_) {
    button->setTitleColor(withAlpha(palette.ink, 0.62));
    button->setSymbolSize(scaledSymbolSide(11, fontScale));
  }
  captureButton_->setFont(cardFont(captureButton_, 10, QFont::DemiBold, fontScale));
  captureLabel_->setFont(cardFont(captureLabel_, 10, QFont::DemiBold, fontScale));
  nowPlayingTitle_->setFont(cardFont(nowPlayingTitle_, 11, QFont::DemiBold, fontScale));
  nowPlayingSubtitle_->setFont(cardFont(nowPlayingSubtitle_, 9, QFont::Medium, fontScale));
  fitCaptureStack();
  setTextColour(nowPlayingTitle_, withAlpha(palette.ink, 0.82));
  setTextColour(nowPlayingSubtitle_, withAlpha(palette.ink, 0.5));
  // A faint tint of the ink behind the artwork. It is rebuilt here because the colour is written
  // into the style text and would not follow the palette.
  artwork_->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, 0.08); border-radius: 7px;")
                              .arg(palette.ink.red())
                              .arg(palette.ink.green())
                              .arg(palette.ink.blue()));
  canvas_->setColor(withAlpha(palette.ink, 0.7));
  canvas_->setThemeColor(themeColorOf(model_));
  presetPicker_->setInk(palette.ink, fontScale);
  colorModePicker_->setColors(palette.ink, themeColorOf(model_));
  // The symbols drawn in the ink at the text size: the capture label's,
  // the speaker and the artwork's stand-in (which also lays the card out).
  refreshCapture();
  refreshVolume();
  refreshNowPlaying();
}

// Detaching hides the canvas, so the card's own height shrinks with it; the detach button swaps
// its symbol and tip to offer the way back.
void DesktopAudioVisualizerModule::refreshLayout() {
  const bool detached = model_.audioVisualizerIsDetached();
  canvas_->setVisible(!detached);
  const auto& palette = cardPalette(model_);
  detachButton_->update(detached ? QStringLiteral("arrow.down.right.and.arrow.up.left")
                                 : QStringLiteral("arrow.up.left.and.arrow.down.right"),
                        detached ? tr("Close expanded visualizer") : tr("Expand and resize visualizer"),
                        withAlpha(palette.ink, 0.56), palette.isForDarkWallpaper);
  // The height may be a fraction after scaling, so it goes to the nearest whole point: 146.7
  // becomes 147.
  setFixedHeight(static_cast<int>(std::lround(cardHeight())));
}

// Asks the model and changes nothing in the card itself; refreshLayout follows when the model
// reports the change.
void DesktopAudioVisualizerModule::toggleExpandedVisualizer() {
  if (model_.audioVisualizerIsDetached()) {
    model_.collapseModule(DesktopModule::audioVisualizer);
  } else {
    model_.expandModule(DesktopModule::audioVisualizer, false);
  }
}

void DesktopAudioVisualizerModule::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  startMonitoring();
}

void DesktopAudioVisualizerModule::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  stopMonitoring();
}

void DesktopAudioVisualizerModule::startMonitoring() {
  // Show events can repeat, for instance when a window is restored, so a running card does not
  // start again. A card without live data or a service leaves the flag unset, and stopMonitoring
  // then has nothing to do.
  if (monitoring_ || !refreshesLiveData_ || !visualizer_) return;
  monitoring_ = true;
  [[maybe_unused]] auto resuming = visualizer_->resumeIfAllowed();
  visualizer_->nowPlaying().startMonitoring();
  visualizer_->outputVolume().monitor();
}

void DesktopAudioVisualizerModule::stopMonitoring() {
  if (!monitoring_) return;
  // Cleared before the service is checked, so the flag is right even if the service was destroyed
  // first.
  monitoring_ = false;
  if (!visualizer_) return;
  // Ends the polling and leaves the capture alone: hiding the card does not press STOP.
  visualizer_->nowPlaying().stopMonitoring();
  visualizer_->outputVolume().stopMonitoring();
}

}  // namespace Orvanta
