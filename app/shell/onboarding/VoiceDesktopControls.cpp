/*
 * Builds a translucent two-row card that shows the voice connection's status and passes button
 * presses to the onboarding controller. Signals from the controller and the voice all lead to
 * refresh, which computes the status anew, fits it to the label and decides whether Retry Voice
 * and Stop Voice show. The full text is kept apart from the fitted one, so a resize can cut it
 * again without asking for the status. A button press changes nothing on the card directly; the
 * card follows the signals that come back.
 */
#include "app/shell/onboarding/VoiceDesktopControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include "app/assistant/voice/XAIRealtimeVoiceModel.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/shell/onboarding/DesktopOnboardingController.h"

namespace Orvanta {

namespace {

// The system's mint, the voice's colour.
QColor systemMint() { return QColor(0, 199, 190); }

// The card's ink, white at 0.85, turning pure white under the pointer.
HoverButton* controlButton(const QString& title, const QString& name, QWidget* parent) {
  auto* button = new HoverButton(title, parent);
  button->setObjectName(name);
  button->setCursor(Qt::PointingHandCursor);
  button->setLightInk(true);
  button->setTitleColor(QColor(255, 255, 255, 217));
  button->setContentPadding(4, 2);
  return button;
}

// `text` as it fits in two wrapped lines of `width`: whole when it does,
// else the second line ends in an ellipsis.
QString twoLines(const QString& text, const QFont& font, int width) {
  // Without a width there is nothing to wrap into, so the text goes back uncut; a later resize of
  // the label fits it again.
  if (width <= 0 || text.isEmpty()) return text;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  int secondStart = -1;
  bool more = false;
  // A third valid line is proof enough that the text overflows, so the layout stops there. With
  // lines starting at characters 0, 30 and 58, secondStart is 30 and everything from character 30
  // on is squeezed into the second line.
  for (int index = 0;; ++index) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    if (index == 1) secondStart = line.textStart();
    if (index == 2) {
      more = true;
      break;
    }
  }
  layout.endLayout();
  if (!more) return text;
  // The ellipsis is added before eliding: should the rest fit once its white space is collapsed,
  // the cut is still marked. Otherwise elidedText shortens the rest and ends it in its own
  // ellipsis.
  const QString rest = text.mid(secondStart).simplified() + QChar(0x2026);
  return text.left(secondStart) + QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
}

}  // namespace

VoiceDesktopControls::VoiceDesktopControls(DesktopOnboardingController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(onboardingText("Voice setup controls"));
  // The cast gives null when the model has a different voice or none. The card then has no voice
  // status to show and offers Retry Voice whenever no start is running.
  if (auto* model = controller.model()) voice_ = dynamic_cast<XAIRealtimeVoiceModel*>(model->xAIRealtimeVoice());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(8);

  auto* first = new QHBoxLayout();
  first->setSpacing(12);
  auto* mark = new QLabel(this);
  mark->setObjectName(QStringLiteral("voiceMark"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("voiceStatus"));
  status_->setTextFormat(Qt::PlainText);
  status_->setWordWrap(true);
  // Ignoring the text's own width keeps a long status from widening the card; the label takes what
  // the buttons leave through its stretch of 1.
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The caption style's 10 points.
  const QFont caption = fixedFont(10, QFont::Normal);
  status_->setFont(caption);
  // Two line spacings plus 2 pixels of slack: a spacing of 13 gives 28.
  status_->setMaximumHeight(QFontMetrics(caption).lineSpacing() * 2 + 2);
  // At most two lines, as a cut-off third would show only its top.
  status_->installEventFilter(this);
  // The symbol as tall as the status text's line; a label is no control, so
  // the hover-aware style keeps the mint.
  const int markSide = QFontMetrics(caption).height();
  mark->setPixmap(symbolIcon(QStringLiteral("waveform"), systemMint(), markSide).pixmap(markSide, markSide));
  status_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,217); background: transparent;"));
  retry_ = controlButton(onboardingText("Retry Voice"), QStringLiteral("retryVoice"), this);
  auto* done = controlButton(onboardingText("Done"), QStringLiteral("voiceDone"), this);
  first->addWidget(mark, 0, Qt::AlignVCenter);
  first->addWidget(status_, 1);
  first->addSpacing(4);
  first->addWidget(retry_);
  first->addWidget(done);
  column->addLayout(first);

  auto* second = new QHBoxLayout();
  second->setSpacing(14);
  auto* modules = controlButton(onboardingText("Modules"), QStringLiteral("voiceModules"), this);
  auto* graphical = controlButton(onboardingText("Use graphical setup"), QStringLiteral("useGraphicalSetup"), this);
  stop_ = controlButton(onboardingText("Stop Voice"), QStringLiteral("stopVoice"), this);
  for (auto* button : {modules, graphical, stop_}) button->setFont(caption);
  second->addWidget(modules);
  second->addWidget(graphical);
  second->addWidget(stop_);
  second->addStretch(1);
  column->addLayout(second);

  connect(retry_, &HoverButton::clicked, this, [this] { controller_.startVoiceOrientation(); });
  connect(done, &HoverButton::clicked, this, [this] { controller_.finish(); });
  connect(modules, &HoverButton::clicked, this, [this] { controller_.showVoiceModuleChooser(); });
  connect(graphical, &HoverButton::clicked, this, [this] { controller_.switchToGraphicalSetup(); });
  connect(stop_, &HoverButton::clicked, this, [this] { controller_.stopVoiceOrientation(); });

  // The signals share one type, so their member pointers fit in one list. Each one announces a
  // change to something refresh reads.
  for (auto signal : {&DesktopOnboardingController::voiceErrorChanged, &DesktopOnboardingController::voiceStartingChanged,
                      &DesktopOnboardingController::voiceOrientationChanged}) {
    connect(&controller_, signal, this, &VoiceDesktopControls::refresh);
  }
  if (voice_) {
    connect(voice_, &XAIRealtimeVoiceModel::phaseChanged, this, &VoiceDesktopControls::refresh);
    connect(voice_, &XAIRealtimeVoiceModel::statusTextChanged, this, &VoiceDesktopControls::refresh);
  }
  // The card may be built in the middle of a session, so it reads the current state once instead
  // of waiting for a signal.
  refresh();
}

// The order is the priority: an error hides both "Connecting…" and the voice's own status for as
// long as the controller holds it.
QString VoiceDesktopControls::statusText() const {
  if (const auto& error = controller_.voiceError()) return *error;
  if (controller_.voiceStarting()) return onboardingText("Connecting…");
  if (controller_.model() && voice_) return voice_->statusText();
  return {};
}

// Retry Voice would be pointless during a start or a busy session. After a failed start the
// starting flag is down and the voice is idle, so the button comes back beside the error.
bool VoiceDesktopControls::showsRetry() const {
  if (controller_.voiceStarting()) return false;
  if (!controller_.model() || !voice_) return true;
  return !isBusy(voice_->phase());
}

// The event is only observed: the base class's answer is returned, so the label still handles it.
bool VoiceDesktopControls::eventFilter(QObject* watched, QEvent* event) {
  if (watched == status_ && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)) fitStatus();
  return QWidget::eventFilter(watched, event);
}

// Setting the text can cause a new layout, whose resize event leads back here. Skipping an
// unchanged text ends that round.
void VoiceDesktopControls::fitStatus() {
  const QString fitted = twoLines(fullStatus_, status_->font(), status_->contentsRect().width());
  if (status_->text() != fitted) status_->setText(fitted);
}

// The full status must be stored first, as fitStatus reads it. The tooltip and the accessible name
// carry the uncut text, so a shortened error can still be read whole.
void VoiceDesktopControls::refresh() {
  fullStatus_ = statusText();
  fitStatus();
  status_->setToolTip(fullStatus_);
  status_->setAccessibleName(fullStatus_);
  retry_->setVisible(showsRetry());
  stop_->setVisible(controller_.voiceOrientation());
}

// The card is drawn by hand since the widget has no background of its own; an alpha of 184 is
// about 0.72, and the corners outside the curve stay clear.
void VoiceDesktopControls::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  card.addRoundedRect(QRectF(rect()), 18, 18);
  painter.fillPath(card, QColor(0, 0, 0, 184));
}

}  // namespace Orvanta
