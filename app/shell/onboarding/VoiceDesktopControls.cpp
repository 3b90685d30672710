#include "app/shell/onboarding/VoiceDesktopControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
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

}  // namespace

VoiceDesktopControls::VoiceDesktopControls(DesktopOnboardingController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(onboardingText("Voice setup controls"));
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
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The caption style's 10 points.
  const QFont caption = fixedFont(10, QFont::Normal);
  status_->setFont(caption);
  status_->setMaximumHeight(QFontMetrics(caption).lineSpacing() * 2 + 2);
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

  for (auto signal : {&DesktopOnboardingController::voiceErrorChanged, &DesktopOnboardingController::voiceStartingChanged,
                      &DesktopOnboardingController::voiceOrientationChanged}) {
    connect(&controller_, signal, this, &VoiceDesktopControls::refresh);
  }
  if (voice_) {
    connect(voice_, &XAIRealtimeVoiceModel::phaseChanged, this, &VoiceDesktopControls::refresh);
    connect(voice_, &XAIRealtimeVoiceModel::statusTextChanged, this, &VoiceDesktopControls::refresh);
  }
  refresh();
}

QString VoiceDesktopControls::statusText() const {
  if (const auto& error = controller_.voiceError()) return *error;
  if (controller_.voiceStarting()) return onboardingText("Connecting…");
  if (controller_.model() && voice_) return voice_->statusText();
  return {};
}

bool VoiceDesktopControls::showsRetry() const {
  if (controller_.voiceStarting()) return false;
  if (!controller_.model() || !voice_) return true;
  return !isBusy(voice_->phase());
}

void VoiceDesktopControls::refresh() {
  const QString text = statusText();
  status_->setText(text);
  status_->setToolTip(text);
  retry_->setVisible(showsRetry());
  stop_->setVisible(controller_.voiceOrientation());
}

void VoiceDesktopControls::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  card.addRoundedRect(QRectF(rect()), 18, 18);
  painter.fillPath(card, QColor(0, 0, 0, 184));
}

}  // namespace Orvanta
