// The chat view's realtime voice: the voice button, the voice status row,
// the voice panel that stands in for the conversation while a session runs,
// and the start: authorization, the credential and the start request with
// its handlers.
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/audio/visualizer/views/AudioVisualizerCanvas.h"
#include "app/audio/visualizer/views/AudioVisualizerPickers.h"
#include "app/assistant/hosted/TessarineHostedRequests.h"
#include "app/assistant/prompts/AIAppDataTextSources.h"
#include "app/assistant/prompts/AIChatDictationModel.h"
#include "app/assistant/prompts/AISystemPrompts.h"
#include "app/assistant/providers/AIChatContext.h"
#include "app/chat/AIChatSymbolButton.h"
#include "app/chat/AIChatVoiceActions.h"
#include "app/chat/AIChatVoiceStart.h"
#include "app/chat/DesktopAIChatModuleView.h"
#include "app/assistant/voice/XAIRealtimeVoiceError.h"
#include "app/assistant/voice/XAIRealtimeVoiceModel.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/text/UtilityModuleStyle.h"
#include "app/model/AppModel.h"
#include "app/model/DesktopContentMetrics.h"

namespace Orvanta {

namespace {
// Red colours the stop button, the active voice button and a failed status row. Orange is the
// voice button's tone after a failure, so one failure shows orange on the button and red in the
// row.
const QColor red(255, 59, 48);
const QColor orange(255, 149, 0);

// Gives a colour in the form a Qt style sheet reads. QString::number ignores the user's locale, so
// the alpha is written with a point: 0.7 becomes "0.700", not "0,700".
QString css(const QColor& colour) {
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(colour.red())
      .arg(colour.green())
      .arg(colour.blue())
      .arg(QString::number(colour.alphaF(), 'f', 3));
}

QLabel* textLabel(QWidget* parent, const QString& objectName) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  // Transcripts and statuses come from the voice: never markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The list is held in a local so that both iterators belong to the same list. Iterators do not
// convert to double, so the braces choose the vector's range constructor.
std::vector<double> voiceLevels(const XAIRealtimeVoiceModel& voice) {
  const QList<double> levels = voice.visualizerLevels();
  return {levels.begin(), levels.end()};
}

// The radius of 3 is half of the 6 by 6 size given to the dots, which makes the square label a
// circle.
void fillDot(QLabel* dot, const QColor& colour) {
  paintRoundedBackground(*dot, sheetRgbaColour(colour), 3);
}

// The live back end's provider reply over the user's own connection.
QCoro::Task<std::expected<QString, QString>> providerReply(QPointer<AIChatSessionModel> session,
                                                           PersonalAIConnection connection, QString systemText,
                                                           QList<AIChatMessage> messages) {
  // The callback that leads here can outlive the session, so the guarded pointer is tested before
  // use. The arguments are taken by value because a coroutine keeps its parameters in its own
  // frame, while references could dangle after a suspension.
  if (!session) co_return std::unexpected(QStringLiteral("The Orvanta AI session is no longer available."));
  auto completing = session->personalCompletion(std::move(connection), std::move(systemText), std::move(messages));
  co_return co_await completing;
}

// A missing backend is an error, but a missing session merely means an empty memory text. The app
// data is captured when the question is asked, so the answer reflects the state at that moment and
// not at the start of the voice session.
QCoro::Task<std::expected<QString, QString>> liveVoiceAnswer(std::shared_ptr<OpenAILiveVoiceBackend> backend,
                                                             QPointer<AIChatSessionModel> session, QString request,
                                                             std::stop_token stop) {
  if (!backend) co_return std::unexpected(QStringLiteral("Live voice is not available."));
  const QString memory = session ? session->memoryContext() : QString();
  auto answering = backend->respond(std::move(request), memory, captureAppDataSnapshot(), std::move(stop));
  co_return co_await std::move(answering);
}
}  // namespace

// Asks the app model for the voice object, so the answer is false when there is none. The phase
// handler, the panel and the start guards share this one test of whether a session is running.
bool DesktopAIChatModuleView::isRealtimeVoiceActive() const {
  const auto* voice = model_.xAIRealtimeVoice();
  return voice && isBusy(voice->phase());
}

bool DesktopAIChatModuleView::canStartRealtimeVoice() const {
  if (!voice_) return false;
  // Either way in is enough: the user's own key for the selected voice's provider, or a billing
  // environment that is not disabled. This does not read the key itself; authorizeAndStartVoice
  // does that later and can still fail.
  return model_.usesPersonalAIKey(provider(model_.aiRealtimeVoiceSelection())) ||
         model_.billingClient().configuration.environment != TessarineBillingEnvironment::disabled;
}

// Creates the row's widgets once and leaves texts, colours and visibility to updateVoiceRow. The
// object names matter, since the echo icon is looked up by name there.
QWidget* DesktopAIChatModuleView::buildVoiceStatusRow() {
  auto* row = new QWidget(this);
  row->setObjectName(QStringLiteral("aiChatVoiceStatusRow"));
  auto* items = new QHBoxLayout(row);
  items->setContentsMargins(2, 0, 2, 0);
  items->setSpacing(6);
  voiceDot_ = new QLabel(row);
  voiceDot_->setFixedSize(6, 6);
  voiceStatus_ = textLabel(row, QStringLiteral("aiChatVoiceStatus"));
  // With an ignored width the label's text cannot widen the row; the layout decides the width and
  // elideVoiceRow cuts the text to it. The transcript is set up alike, with stretch 2 against 1
  // here, so 300 spare pixels would be split 200 to 100.
  voiceStatus_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // Separator, shield and title sit in one container, so a single setVisible call shows or hides
  // the three together.
  voiceEchoItems_ = new QWidget(row);
  voiceEchoItems_->setObjectName(QStringLiteral("aiChatVoiceEchoCancellation"));
  auto* echo = new QHBoxLayout(voiceEchoItems_);
  echo->setContentsMargins(0, 0, 0, 0);
  echo->setSpacing(4);
  auto* echoSeparator = textLabel(voiceEchoItems_, QStringLiteral("aiChatVoiceSeparator"));
  echoSeparator->setText(QStringLiteral("\u00B7"));
  auto* echoIcon = new QLabel(voiceEchoItems_);
  echoIcon->setObjectName(QStringLiteral("aiChatVoiceEchoIcon"));
  auto* echoTitle = textLabel(voiceEchoItems_, QStringLiteral("aiChatVoiceEchoTitle"));
  echoTitle->setText(tr("AEC on"));
  echo->addWidget(echoSeparator);
  echo->addWidget(echoIcon);
  echo->addWidget(echoTitle);
  voiceTranscriptSeparator_ = textLabel(row, QStringLiteral("aiChatVoiceSeparator"));
  voiceTranscriptSeparator_->setText(QStringLiteral("\u00B7"));
  voiceTranscript_ = textLabel(row, QStringLiteral("aiChatVoiceTranscript"));
  voiceTranscript_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  voiceSettingsButton_ = new QToolButton(row);
  voiceSettingsButton_->setObjectName(QStringLiteral("aiChatVoiceSettingsButton"));
  voiceSettingsButton_->setText(tr("Open Microphone Settings"));
  voiceSettingsButton_->setAutoRaise(true);
  voiceSettingsButton_->setCursor(Qt::PointingHandCursor);
  connect(voiceSettingsButton_, &QToolButton::clicked, this, [this] {
    if (voice_ && voice_->microphoneSettingsURL().isValid()) QDesktopServices::openUrl(voice_->microphoneSettingsURL());
  });
  items->addWidget(voiceDot_, 0, Qt::AlignVCenter);
  items->addWidget(voiceStatus_, 1);
  items->addWidget(voiceEchoItems_);
  items->addWidget(voiceTranscriptSeparator_);
  items->addWidget(voiceTranscript_, 2);
  items->addWidget(voiceSettingsButton_);
  items->addStretch(0);
  return row;
}

// Called by updateVoicePanel the first time the panel is needed. The detached or stacked form is
// read here, so sizes and spacings keep the form the view had when the panel was built; fonts,
// colours and texts are refreshed on later updates.
QWidget* DesktopAIChatModuleView::buildVoicePanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("aiChatVoicePanel"));
  panel->setAccessibleName(tr("AI voice conversation"));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* statusLine = new QHBoxLayout;
  statusLine->setSpacing(6);
  panelDot_ = new QLabel(panel);
  panelDot_->setFixedSize(6, 6);
  panelStatus_ = textLabel(panel, QStringLiteral("aiChatVoicePanelStatus"));
  colorModePicker_ = new AudioVisualizerColorModePicker(panel);
  colorModePicker_->setObjectName(QStringLiteral("aiChatVoiceColorMode"));
  // The choice goes to the model and not straight to the canvas. The model's change signal then
  // runs updateVoicePanel, which sets both picker and canvas, so a change made elsewhere takes the
  // same path.
  colorModePicker_->onSelect = [this](AudioVisualizerColorMode mode) { model_.setAudioVisualizerColorMode(mode); };
  // The plain hover look: no frame or panel under the pointer; its red keeps its colour.
  auto* stop = new HoverButton(QString(), panel);
  stop->setObjectName(QStringLiteral("aiChatVoiceStopButton"));
  stop->setFocusPolicy(Qt::NoFocus);
  stop->setCursor(Qt::PointingHandCursor);
  stop->setToolTip(tr("Stop realtime voice"));
  stop->setAccessibleName(tr("Stop realtime voice"));
  stop->setLeadingSymbol(QStringLiteral("stop.circle.fill"));
  stop->setSymbolSize(18);
  stop->setLeadingSymbolColor(withAlpha(red, 0.82));
  stop->setLightInk(usesLightInk());
  // The synthesizer follows when the session has ended.
  connect(stop, &QAbstractButton::clicked, this, [this] {
    if (voice_) voice_->stop();
  });
  statusLine->addWidget(panelDot_, 0, Qt::AlignVCenter);
  statusLine->addWidget(panelStatus_);
  statusLine->addStretch(1);
  statusLine->addSpacing(8);
  statusLine->addWidget(colorModePicker_);
  statusLine->addWidget(stop);
  column->addLayout(statusLine);
  levels_ = new AudioVisualizerCanvas(panel);
  levels_->setObjectName(QStringLiteral("aiChatVoiceLevels"));
  // Detached, the canvas grows with the panel from 130 pixels up. In a stack it stays at 72, and
  // the stretch added at the end of the column takes the spare height.
  if (isDetached()) {
    levels_->setMinimumHeight(130);
    column->addWidget(levels_, 1);
  } else {
    levels_->setFixedHeight(72);
    column->addWidget(levels_);
  }
  presetPicker_ = new AudioVisualizerPresetPicker(isDetached(), panel);
  presetPicker_->setObjectName(QStringLiteral("aiChatVoicePreset"));
  presetPicker_->onSelect = [this](AudioVisualizerPreset preset) { model_.setAudioVisualizerPreset(preset); };
  column->addWidget(presetPicker_, 0, Qt::AlignLeft);
  // Builds one heading and text pair. The heading's name is the text's name plus "Title", and
  // updateVoicePanel finds it by that rule, so the two must change together. The spacer is on the
  // left for the user's words and on the right for the reply, which sets the two apart like sides
  // of a conversation.
  const auto transcriptRow = [&](const QString& title, const QString& name, bool trailing) {
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    auto* heading = textLabel(panel, name + QStringLiteral("Title"));
    heading->setText(title);
    auto* words = textLabel(panel, name);
    words->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (trailing) words->setAlignment(Qt::AlignRight | Qt::AlignTop);
    words->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (trailing) line->addSpacing(isDetached() ? 60 : 28);
    line->addWidget(heading, 0, Qt::AlignTop);
    line->addWidget(words, 1);
    if (!trailing) line->addSpacing(isDetached() ? 60 : 28);
    column->addLayout(line);
    return words;
  };
  userTranscript_ = transcriptRow(tr("YOU"), QStringLiteral("aiChatVoiceUserTranscript"), true);
  voiceReply_ = transcriptRow(tr("Voice").toUpper(), QStringLiteral("aiChatVoiceReplyTranscript"), false);
  if (!isDetached()) column->addStretch(1);
  // Levels are pulled on the panel's own clock, never per audio block.
  levelTimer_ = new QTimer(this);
  // 33 milliseconds gives about 30 updates a second. The timer is created stopped;
  // updateVoicePanel starts it when the panel shows and stops it when the panel hides.
  levelTimer_->setInterval(33);
  connect(levelTimer_, &QTimer::timeout, this, [this] {
    if (voice_) levels_->setLevels(voiceLevels(*voice_));
  });
  return panel;
}

void DesktopAIChatModuleView::connectVoice() {
  if (!voice_) return;
  connect(voice_, &XAIRealtimeVoiceModel::phaseChanged, this, [this] {
    const bool active = isRealtimeVoiceActive();
    // Compares with the last known state so that the activity handler runs on a change between
    // running and not running. A step from one busy phase to another refreshes the widgets below
    // but does not touch dictation or the synthesizer again.
    if (active != wasVoiceActive_) {
      wasVoiceActive_ = active;
      realtimeVoiceActivityChanged(active);
    }
    updateVoiceRow();
    updateVoicePanel();
    updateComposer();
    followConversation();
  });
  // The loop variable has a single type, so a signal can join this list only if its signature
  // matches the others. These signals change texts and flags within a phase, so the row and the
  // panel are refreshed but not the composer.
  for (auto signal : {&XAIRealtimeVoiceModel::statusTextChanged, &XAIRealtimeVoiceModel::liveUserTranscriptChanged,
                      &XAIRealtimeVoiceModel::liveAssistantTranscriptChanged,
                      &XAIRealtimeVoiceModel::lastUserTranscriptChanged,
                      &XAIRealtimeVoiceModel::lastAssistantTranscriptChanged,
                      &XAIRealtimeVoiceModel::echoCancellationIsActiveChanged,
                      &XAIRealtimeVoiceModel::microphoneAccessNeedsSettingsChanged}) {
    connect(voice_, signal, this, [this] {
      updateVoiceRow();
      updateVoicePanel();
    });
  }
  for (auto signal : {&AppModel::audioVisualizerPresetChanged, &AppModel::audioVisualizerColorModeChanged}) {
    connect(&model_, signal, this, &DesktopAIChatModuleView::updateVoicePanel);
  }
  connect(&model_, &AppModel::aiRealtimeVoiceSelectionChanged, this, &DesktopAIChatModuleView::updateVoiceButton);
  // Takes the present state as the baseline. Without it, a view connected while a session is
  // already running could treat the next phase change as a fresh start.
  wasVoiceActive_ = isRealtimeVoiceActive();
}

// Runs when a session begins or ends. The height, header and status updates apply to each
// placement, so they stand before the early return for views that show only controls.
void DesktopAIChatModuleView::realtimeVoiceActivityChanged(bool active) {
  applyStackHeight();
  updateHeader();
  updateStatusRow();
  // The controls' strip leaves the side effects to the card, so they run once.
  if (showsOnlyControls()) return;
  if (active) {
    // startRealtimeVoice refuses to run during a dictation; this covers a session that became
    // active by another path while this view was dictating.
    if (dictation_) dictation_->cancel();
    if (auto* synthesizer = model_.synthesizer()) synthesizer->setActive(false);
  } else {
    applySynthesizerAfterVoice();
  }
}

void DesktopAIChatModuleView::applySynthesizerAfterVoice() {
  if (auto* synthesizer = model_.synthesizer()) {
    // The state is worked out from the current settings instead of being remembered from before
    // the session. If the module is hidden during a conversation, the synthesizer therefore stays
    // off afterwards.
    synthesizer->setActive(model_.showsDesktopTemperaturePanel() && model_.showsSynthesizerModule());
  }
}

QPixmap DesktopAIChatModuleView::spinnerPicture(int side) const {
  // A turning arc while a dictation or a voice start is being prepared.
  const qreal ratio = devicePixelRatioF();
  // The pixmap is sized in device pixels and then told its ratio, so drawing goes on in logical
  // units. A side of 23 at ratio 2 gives 46 by 46 pixels and a sharp arc.
  QPixmap frame(QSize(side, side) * ratio);
  frame.setDevicePixelRatio(ratio);
  frame.fill(Qt::transparent);
  QPainter painter(&frame);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(ink(0.5), 1.6);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The minus
  // sign makes the arc turn clockwise by 30 degrees a step: step 3 starts at -90 degrees, and
  // twelve steps make a full turn. The span of 270 degrees leaves a quarter open, and the inset of
  // 2 keeps the 1.6 wide pen inside the picture.
  painter.drawArc(QRectF(2, 2, side - 4, side - 4), -spinnerStep_ * 30 * 16, 270 * 16);
  painter.end();
  return frame;
}

void DesktopAIChatModuleView::updateVoiceButton() {
  voiceButton_->setVisible(voice_ && !showsCreatorContent());
  if (!voice_) return;
  AIChatVoiceButtonState state;
  state.phase = voice_->phase();
  state.isStartPending = previewVoiceRequestInProgress_;
  state.isSending = session_ && session_->isSending();
  state.isDictationActive = dictation_ && dictation_->isActive();
  const auto look = voiceButtonLook(state);
  // A missing session counts as loading, so the button is shown but disabled until there is one.
  const bool loading = !session_ || session_->isLoadingHistory();
  // A running voice session is not among the blocking conditions, because the same button also
  // stops it through toggleRealtimeVoice.
  voiceButton_->setEnabled(!loading && !state.isSending && !state.isDictationActive && !state.isStartPending);
  voiceButton_->setToolTip(look.label);
  voiceButton_->setAccessibleName(look.label);
  const int side = scaledSymbolSide(23, scale(model_.appFontSize()));
  voiceButton_->setFixedSize(side, side);
  voiceButton_->setLightInk(usesLightInk());
  // While progress shows, the spinner picture takes the symbol's place, so the tone below is not
  // needed and the method ends here.
  if (look.showsProgress) {
    if (!dictationSpinner_->isActive()) dictationSpinner_->start();
    voiceButton_->showProgress(spinnerPicture(side), side);
    return;
  }
  const auto& theme = model_.tessarineThemeColor();
  QColor tone = QColor::fromRgbF(float(theme.red), float(theme.green), float(theme.blue), 0.82f);
  switch (look.tone) {
    case AIChatVoiceTone::active: tone = withAlpha(red, 0.82); break;
    case AIChatVoiceTone::failed: tone = withAlpha(orange, 0.82); break;
    case AIChatVoiceTone::faint: tone = ink(0.25); break;
    // Idle keeps the theme colour chosen before the switch.
    case AIChatVoiceTone::idle: break;
  }
  voiceButton_->showSymbol(look.symbol, tone, side);
}

void DesktopAIChatModuleView::updateVoiceRow() {
  // The conversation area and the menu composer show it; the pinned strip
  // leaves it to the card.
  const bool shown = voice_ && voice_->phase() != XAIRealtimeVoicePhase::idle &&
                     placement_ != AIChatViewPlacement::pinnedControls;
  voiceRow_->setVisible(shown);
  // A hidden row is not kept up to date. That is enough because leaving the idle phase emits
  // phaseChanged, whose handler calls this method again and fills everything in.
  if (!shown) return;
  const bool failed = voice_->phase() == XAIRealtimeVoicePhase::failed;
  const auto& theme = model_.tessarineThemeColor();
  fillDot(voiceDot_, failed ? red : QColor::fromRgbF(float(theme.red), float(theme.green), float(theme.blue)));
  const QFont rowFont = scaledFont(10, model_.appFontSize(), QFont::Medium);
  const QColor tone = sheetRgbaColour(failed ? withAlpha(red, 0.82) : ink(0.52));
  // The search goes through nested widgets too, so it reaches the echo title and both separators
  // without naming them, and a label added to the row is styled as well. The dot is left out of
  // the ink colour since it shows the fill set above.
  for (auto* label : voiceRow_->findChildren<QLabel*>()) {
    label->setFont(rowFont);
    if (label != voiceDot_) setInkColour(*label, tone);
  }
  voiceSettingsButton_->setFont(rowFont);
  voiceSettingsButton_->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }").arg(css(ink(0.7))));
  // The tooltip holds the full status and is also where elideVoiceRow reads it back. It must be
  // set before that call, or the label would show the previous text; the transcript's tooltip
  // works the same way.
  voiceStatus_->setToolTip(voice_->statusText());
  voiceEchoItems_->setVisible(voice_->echoCancellationIsActive());
  // The shield is as large as the words beside it.
  const int echoSide = textSymbolSide(rowFont);
  voiceEchoItems_->findChild<QLabel*>(QStringLiteral("aiChatVoiceEchoIcon"))
      ->setPixmap(symbolIcon(QStringLiteral("checkmark.shield.fill"), failed ? red : ink(0.52), echoSide)
                      .pixmap(echoSide, echoSide));
  // The user's live words win over the assistant's when both are present. With neither, the label
  // and its separator are hidden.
  const QString live =
      voice_->liveUserTranscript().isEmpty() ? voice_->liveAssistantTranscript() : voice_->liveUserTranscript();
  voiceTranscriptSeparator_->setVisible(!live.isEmpty());
  voiceTranscript_->setVisible(!live.isEmpty());
  voiceTranscript_->setToolTip(live);
  voiceSettingsButton_->setVisible(voice_->microphoneAccessNeedsSettings());
  elideVoiceRow();
  // A row that has just shown has its width once the layout has run.
  QTimer::singleShot(0, this, &DesktopAIChatModuleView::elideVoiceRow);
}

void DesktopAIChatModuleView::elideVoiceRow() {
  // isVisibleTo asks whether the row would show once this view does, so the text is fitted even
  // while the view itself is still hidden.
  if (!voice_ || !voiceRow_->isVisibleTo(this)) return;
  // One set of metrics serves both labels because updateVoiceRow gives them the same font.
  const QFontMetrics metrics(voiceStatus_->font());
  // The full text is cut afresh each time, so a row that grows gets its words back. The lower
  // bound covers a label without a real width yet: a width of 0 is treated as 60 pixels, and the
  // transcript's as 40.
  voiceStatus_->setText(
      metrics.elidedText(voiceStatus_->toolTip(), Qt::ElideRight, std::max(voiceStatus_->width(), 60)));
  voiceTranscript_->setText(
      metrics.elidedText(voiceTranscript_->toolTip(), Qt::ElideRight, std::max(voiceTranscript_->width(), 40)));
}

// Swaps the conversation and composer for the voice panel while a session runs, and back
// afterwards. It can be called at any time, as the panel and its timer may not exist yet.
void DesktopAIChatModuleView::updateVoicePanel() {
  const bool shown = voice_ && !showsOnlyControls() && isRealtimeVoiceActive() && !showsCreatorContent();
  if (shown && !voicePanel_) {
    voicePanel_ = buildVoicePanel();
    auto* column = static_cast<QVBoxLayout*>(layout());
    // Inserted right behind the conversation area with stretch 1, so the panel takes over its
    // place when that area hides: with the area at index 2 the panel goes in at 3. The cast relies
    // on the view's layout being a vertical box.
    column->insertWidget(column->indexOf(conversationArea_) + 1, voicePanel_, 1);
  }
  if (voicePanel_) voicePanel_->setVisible(shown);
  // A view with only controls leaves the conversation area's visibility alone.
  if (!showsOnlyControls()) conversationArea_->setVisible(!shown);
  composerBar_->setVisible(!pinsControls() && !shown);
  if (!shown) {
    if (levelTimer_) levelTimer_->stop();
    return;
  }
  // Starting a running QTimer restarts its interval. This method runs on each transcript change,
  // so without the test a quick run of updates could keep pushing the next level reading back.
  if (!levelTimer_->isActive()) levelTimer_->start();
  const double fontScale = scale(model_.appFontSize());
  const auto& theme = model_.tessarineThemeColor();
  const QColor accent = QColor::fromRgbF(float(theme.red), float(theme.green), float(theme.blue));
  fillDot(panelDot_, accent);
  panelStatus_->setFont(scaledFont(10, model_.appFontSize(), QFont::Medium));
  setInkColour(*panelStatus_, sheetRgbaColour(ink(0.54)));
  panelStatus_->setText(voice_->statusText());
  voicePanel_->findChild<HoverButton*>(QStringLiteral("aiChatVoiceStopButton"))->setLightInk(usesLightInk());
  colorModePicker_->setSelection(model_.audioVisualizerColorMode());
  colorModePicker_->setColors(ink(1), accent);
  presetPicker_->setSelection(model_.audioVisualizerPreset());
  presetPicker_->setInk(ink(1), fontScale);
  levels_->setPreset(model_.audioVisualizerPreset());
  levels_->setColorMode(model_.audioVisualizerColorMode());
  levels_->setColor(ink(0.72));
  levels_->setThemeColor(accent);
  levels_->setLive(true);
  levels_->setLevels(voiceLevels(*voice_));
  const QFont headingFont = appScaledFont(8, QFont::DemiBold, model_.appFontSize(), 0.7);
  const QFont wordsFont = scaledFont(isDetached() ? 14 : 11, model_.appFontSize(), QFont::Normal);
  const QString dash = QStringLiteral("\u2014");
  // Live words come first, and the last finished ones stand in when the live text is empty. What
  // was said therefore stays readable between turns, and a dash appears only before there has been
  // anything.
  const QString heard =
      voice_->liveUserTranscript().isEmpty() ? voice_->lastUserTranscript() : voice_->liveUserTranscript();
  const QString said = voice_->liveAssistantTranscript().isEmpty() ? voice_->lastAssistantTranscript()
                                                                   : voice_->liveAssistantTranscript();
  for (auto [words, text, colour] : {std::tuple{userTranscript_, heard, withAlpha(accent, 0.76)},
                                     std::tuple{voiceReply_, said, ink(0.74)}}) {
    words->setFont(wordsFont);
    setInkColour(*words, sheetRgbaColour(colour));
    const QString shownText = text.isEmpty() ? dash : text;
    // The tooltip keeps the whole text, since the label itself may show a cut version.
    words->setToolTip(shownText);
    // Three lines in the panel, one in a stack, cut at the tail.
    showLineLimited(*words, shownText, isDetached() ? 3 : 1, 60);
    auto* heading = voicePanel_->findChild<QLabel*>(words->objectName() + QStringLiteral("Title"));
    heading->setFont(headingFont);
    setInkColour(*heading, sheetRgbaColour(ink(0.38)));
  }
}

void DesktopAIChatModuleView::toggleRealtimeVoice() {
  if (!voice_) return;
  if (isRealtimeVoiceActive()) {
    voice_->stop();
    // The phase handler leaves the synthesizer alone in a view that shows only controls, so a stop
    // from there has to restore it here. In the card the restore can run twice, which sets the
    // state from the same settings again.
    applySynthesizerAfterVoice();
    return;
  }
  if (canStartRealtimeVoice()) startRealtimeVoice();
}

void DesktopAIChatModuleView::startRealtimeVoice() {
  // The checks are made here as well as in toggleRealtimeVoice, so a direct call follows the same
  // rules.
  if (!canStartRealtimeVoice() || isRealtimeVoiceActive()) return;
  if (!session_ || session_->isLoadingHistory() || session_->isSending()) return;
  // The pending flag covers the time before the voice reports a busy phase. While the microphone
  // question is open, isRealtimeVoiceActive is still false, and without the flag a second click
  // would begin a second start.
  if ((dictation_ && dictation_->isActive()) || previewVoiceRequestInProgress_) return;
  previewVoiceRequestInProgress_ = true;
  updateComposer();
  if (revealConversation) revealConversation();
  // A QCoro task begins at once and runs on after its handle is dropped. Nobody waits for the
  // result, so the coroutine must report its own failures and clear the pending flag.
  [[maybe_unused]] auto starting = authorizeAndStartVoice();
}

// Goes through microphone access, the session's tier context and the user's own connection, and
// asks for a hosted session only if there is no such connection. A failure on the way is handed to
// the voice object, which shows it as its status.
QCoro::Task<void> DesktopAIChatModuleView::authorizeAndStartVoice() {
  // The view can be destroyed during a wait. After each co_await the guarded pointer is tested
  // before voice_, as reading a member first would touch a deleted object.
  QPointer<DesktopAIChatModuleView> self(this);
  // Each way out has to pass through here. If one did not, the pending flag would stay set and
  // startRealtimeVoice would refuse from then on. With the view gone there is nothing to reset.
  const auto finish = [self] {
    if (!self) return;
    self->previewVoiceRequestInProgress_ = false;
    self->updateComposer();
  };
  using Access = XAIRealtimeVoiceAudioIO::MicrophoneAccess;
  auto asking = microphoneAccessRequester ? microphoneAccessRequester() : XAIRealtimeVoiceAudioIO::requestMicrophoneAccess();
  const Access access = co_await std::move(asking);
  if (!self || !voice_) co_return finish();
  if (access == Access::denied) {
    voice_->fail(microphoneAccessDeniedText());
    co_return finish();
  }
  if (access == Access::restricted) {
    voice_->fail(microphoneAccessRestrictedText());
    co_return finish();
  }
  if (session_) {
    // The outcome is not examined, so the start carries on to the connection whatever this
    // returns.
    auto preparing = session_->refreshVoiceTierContext();
    co_await std::move(preparing);
    if (!self || !voice_) co_return finish();
  }
  auto reading = model_.personalAIConnectionAsync(provider(model_.aiRealtimeVoiceSelection()));
  auto connection = co_await std::move(reading);
  if (!self || !voice_) co_return finish();
  // There are three outcomes: an error ends the start, a connection starts a personal session, and
  // a success holding no connection falls through to the hosted request. Hence the double
  // dereference below, first through the expected and then through the optional.
  if (!connection) {
    voice_->fail(message(connection.error()));
    co_return finish();
  }
  if (*connection) {
    startPersonalVoiceSession(**connection);
    co_return finish();
  }
  auto requesting = requestManagedVoiceSession();
  auto managed = co_await std::move(requesting);
  if (!self || !voice_) co_return finish();
  if (!managed) {
    voice_->fail(managed.error());
  } else if (managed->expiresAt > QDateTime::currentDateTimeUtc()) {
    startManagedVoiceSession(managed->clientSecret, managed->webSocketURL);
  } else {
    voice_->fail(QStringLiteral("Voice session authorization expired. Please try again."));
  }
  finish();
}

// Serves both the first start and a later renewal. It waits for the history to load before
// creating the session. Members are read before the second co_await and not after it, so the view
// needs no further check there.
QCoro::Task<std::expected<TessarineManagedVoiceSession, QString>> DesktopAIChatModuleView::requestManagedVoiceSession() {
  QPointer<DesktopAIChatModuleView> self(this);
  if (session_) {
    auto loading = session_->waitForHistoryLoad();
    co_await std::move(loading);
    if (!self) co_return std::unexpected(QStringLiteral("Orvanta is no longer available."));
  }
  auto creating = createVoiceSession(model_.billingClient(), model_.aiRealtimeVoiceSelection(), false);
  auto created = co_await std::move(creating);
  if (!created) co_return std::unexpected(message(created.error()));
  co_return *created;
}

AIAppDataSnapshot DesktopAIChatModuleView::captureSnapshot() const { return captureAppDataSnapshot(); }

QString DesktopAIChatModuleView::voiceInstructionsFor(const AIAppDataSnapshot& snapshot) const {
  // Module control owns the voice guide and the score guide; a run without
  // its texts installed leaves their sections empty.
  const auto sources = installedAIAppDataTextSources();
  // The sections are matched by position. Policy, score guide and memory are plain strings side by
  // side, so swapping two would still compile and put the text under the wrong section.
  return voiceInstructions({realtimeVoiceSystemPrompt(snapshot), sources ? sources->voicePolicyPrompt() : QString(),
                            sources ? sources->synthScoreGuide() : QString(),
                            session_ ? session_->memoryContext() : QString(), todoListContext(model_.todoItems())});
}

void DesktopAIChatModuleView::startPersonalVoiceSession(PersonalAIConnection connection) {
  RealtimeVoiceStartRequest request;
  request.selection = model_.aiRealtimeVoiceSelection();
  // The key is copied into the request before the connection is moved on in the next statement. No
  // renewal callback is set here, unlike in a hosted session.
  request.credential.value = XAIRealtimeVoiceConnectionCredential::APIKey{connection.apiKey};
  startVoiceSession(std::move(connection), std::move(request));
}

void DesktopAIChatModuleView::startManagedVoiceSession(QString clientSecret, QString webSocketURL) {
  RealtimeVoiceStartRequest request;
  // A hosted session always speaks through the same voice service.
  request.selection = AIRealtimeVoiceSelection::openAI;
  request.credential.value =
      XAIRealtimeVoiceConnectionCredential::ClientSecret{std::move(clientSecret), std::move(webSocketURL)};
  QPointer<DesktopAIChatModuleView> view(this);
  request.renewSession = [view]() -> QCoro::Task<std::expected<RealtimeVoiceRenewal, QString>> {
    // The inner lambda captures nothing and takes the view as a parameter. Parameters are copied
    // into the coroutine's frame, while captures live in the lambda object, which may be gone when
    // the coroutine resumes.
    return [](QPointer<DesktopAIChatModuleView> view) -> QCoro::Task<std::expected<RealtimeVoiceRenewal, QString>> {
      if (!view) co_return std::unexpected(QStringLiteral("Orvanta is no longer available."));
      auto requesting = view->requestManagedVoiceSession();
      auto session = co_await std::move(requesting);
      if (!session) co_return std::unexpected(session.error());
      // Checked again because the view may have gone during the request, and building the
      // instructions reads its members. They are made from a new snapshot, so a renewed session
      // starts with current app data.
      if (!view) co_return std::unexpected(QStringLiteral("Orvanta is no longer available."));
      co_return RealtimeVoiceRenewal{*session, view->voiceInstructionsFor(view->captureSnapshot())};
    }(view);
  };
  // Without a personal connection, no reply function is built and transcript compaction is passed
  // an empty connection.
  startVoiceSession(std::nullopt, std::move(request));
}

void DesktopAIChatModuleView::startVoiceSession(std::optional<PersonalAIConnection> connection,
                                                RealtimeVoiceStartRequest request) {
  if (!voice_) return;
  // Done directly, ahead of the start, and also for a view that shows only controls, where the
  // activity handler would skip it.
  if (auto* synthesizer = model_.synthesizer()) synthesizer->setActive(false);
  const AIAppDataSnapshot startSnapshot = captureSnapshot();
  // Recorded before the voice decides whether it starts at all.
  const auto record = voiceRecord(model_.aiRealtimeVoiceSelection());
  if (session_) session_->setActiveVoiceModel(record.provider, record.model);

  // The callbacks below can outlive this view, so they hold guarded pointers to the model and the
  // session and never capture the view itself.
  QPointer<AppModel> model(&model_);
  QPointer<AIChatSessionModel> session(session_);
  const AIAppActionPerformer performer = session_ ? session_->appActionPerformer() : AIAppActionPerformer{};
  request.performAction = [model, session, performer](AIWorkspaceToolCall call, AIToolProgress progress,
                                                       std::stop_token stop) {
    return performVoiceAction(std::move(call), std::move(progress), model, session, performer, std::move(stop));
  };
  std::optional<OpenAILiveVoiceReply> reply;
  if (connection) {
    // The connection is copied out of the optional into the callback, so it lasts as long as the
    // callback does.
    reply = [session, connection = *connection](QString systemText, QList<AIChatMessage> messages) {
      return providerReply(session, connection, std::move(systemText), std::move(messages));
    };
  }
  // The backend gets a copy of the same action function the request carries, so both act on the
  // app in the same way. This has to come after performAction is set and before the request is
  // moved into start.
  auto backend = voice_->makeLiveVoiceBackend(std::move(reply), request.performAction);
  request.instructions = voiceInstructionsFor(startSnapshot);
  request.prepareAudio = [model] { return prepareVoiceAudio(model); };
  // If the model has gone, the snapshot from the start is returned, so the caller still gets
  // usable data.
  request.currentSnapshot = [model, startSnapshot] { return model ? captureAppDataSnapshot() : startSnapshot; };
  // The callback shares ownership of the backend and so keeps it alive for as long as questions
  // can arrive.
  request.respond = [backend, session](QString text, std::stop_token stop) {
    return liveVoiceAnswer(backend, session, std::move(text), std::move(stop));
  };
  request.onFinalTranscript = [session, connection](AIChatMessage::Role role, QString text) {
    if (!session) return;
    session->appendVoiceTranscript(role, text);
    // Compaction is scheduled after the assistant's words, not the user's. One question and its
    // answer thus append two entries and schedule once, when the exchange is complete.
    if (role == AIChatMessage::Role::assistant) session->scheduleVoiceCompaction(connection);
  };
  voice_->start(std::move(request));
}

}  // namespace Orvanta
