/*
 * Shows the controller's state and turns clicks and slider moves into calls on it. Data runs one
 * way round: a control calls the controller, the controller emits `changed`, and `refresh` writes
 * the values back into the widgets. Signal blockers keep that last step from looking like user
 * input. The constructor builds the permanent widgets once, while the fan rows are rebuilt at each
 * refresh.
 */
#include "app/system/thermal/FanBoostSettingsSection.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "app/kit/windows/RelativeTextSize.h"
#include "app/system/thermal/FanBoostController.h"
#include "app/kit/symbols/TextSizedSymbol.h"
#include "app/kit/controls/ScrollPanelSliders.h"

namespace Orvanta {

namespace {

// Hands the value label back through `value` so that the caller can set its text later; the row
// owns both labels.
QWidget* labelledValue(const QString& title, QLabel*& value, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(title, row));
  layout->addStretch(1);
  value = new QLabel(row);
  layout->addWidget(value);
  return row;
}

QSlider* thresholdSlider(const QString& accessibleName, QWidget* parent) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  keepWheelForScrolling(slider);
  // The same bounds `storedThreshold` accepts, so a value chosen here survives the next launch.
  slider->setRange(65, 95);
  slider->setSingleStep(1);
  slider->setPageStep(1);
  slider->setAccessibleName(accessibleName);
  return slider;
}

QString celsiusText(double value) {
  return QObject::tr("%1 °C").arg(QLocale().toString(std::round(value), 'f', 0));
}

}  // namespace

QString FanBoostSettingsSection::footerText() {
  return tr("Optional full-speed cooling for computers whose two fans Linux controls through hwmon. Starts off each "
            "launch. Either sensor can trigger a boost; both must cool before returning to Automatic. Never requests "
            "a reduced manual speed. Linux administrator approval is required. Use only one fan controller at a time. "
            "Existing thermal cutoffs still apply.");
}

FanBoostSettingsSection::FanBoostSettingsSection(FanBoostController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("fanBoostSection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(labelledValue(tr("Fan control"), fanControl_, this));
  fanControl_->setObjectName(QStringLiteral("fanControl"));

  auto* thresholds = new QVBoxLayout;
  thresholds->setSpacing(8);
  thresholds->addWidget(labelledValue(tr("CPU boost above"), cpuValue_, this));
  cpu_ = thresholdSlider(tr("CPU fan boost temperature"), this);
  cpu_->setObjectName(QStringLiteral("cpuThreshold"));
  thresholds->addWidget(cpu_);
  thresholds->addWidget(labelledValue(tr("GPU boost above"), gpuValue_, this));
  gpu_ = thresholdSlider(tr("GPU fan boost temperature"), this);
  gpu_->setObjectName(QStringLiteral("gpuThreshold"));
  thresholds->addWidget(gpu_);
  returnText_ = new QLabel(this);
  returnText_->setObjectName(QStringLiteral("returnTemperatures"));
  // The caption style of the settings window's body text.
  setRelativeTextSize(*returnText_, 0.85);
  // The secondary ink of the settings window's captions, in either appearance.
  returnText_->setForegroundRole(QPalette::PlaceholderText);
  thresholds->addWidget(returnText_);
  column->addLayout(thresholds);
  connect(cpu_, &QSlider::valueChanged, this, [this](int value) { controller_.setCPUThreshold(value); });
  connect(gpu_, &QSlider::valueChanged, this, [this](int value) { controller_.setGPUThreshold(value); });

  fans_ = new QVBoxLayout;
  column->addLayout(fans_);

  auto* buttons = new QHBoxLayout;
  primary_ = new QPushButton(this);
  primary_->setObjectName(QStringLiteral("fanBoostAction"));
  // Decides from the status at the moment of the click, by the same test that `refresh` uses for
  // the button's label, so the action matches the text.
  connect(primary_, &QPushButton::clicked, this, [this] {
    const auto& status = controller_.status();
    if (status.enabled || status.restorationPending) {
      controller_.returnToAutomatic();
    } else {
      controller_.enableFanBoost();
    }
  });
  buttons->addWidget(primary_);
  remove_ = new QPushButton(tr("Remove Fan Boost Helper"), this);
  remove_->setObjectName(QStringLiteral("removeFanBoostHelper"));
  connect(remove_, &QPushButton::clicked, this, [this] { controller_.removeHelper(); });
  buttons->addWidget(remove_);
  buttons->addStretch(1);
  column->addLayout(buttons);

  const QColor orange(255, 149, 0);
  messageRow_ = new QWidget(this);
  auto* messageLine = new QHBoxLayout(messageRow_);
  messageLine->setContentsMargins(0, 0, 0, 0);
  messageLine->setSpacing(6);
  // Sized with the message's text, which follows the window's text size.
  auto* warning = new TextSizedSymbol(QStringLiteral("exclamationmark.triangle"), QPalette::WindowText, 14,
                                      messageRow_, 16, orange);
  warning->setObjectName(QStringLiteral("fanBoostMessageSymbol"));
  messageLine->addWidget(warning, 0, Qt::AlignTop);
  message_ = new QLabel(messageRow_);
  message_->setObjectName(QStringLiteral("fanBoostMessage"));
  message_->setWordWrap(true);
  // The message can be text sent by the helper, so it is shown literally and never read as rich
  // text.
  message_->setTextFormat(Qt::PlainText);
  message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette warningInk = message_->palette();
  warningInk.setColor(QPalette::WindowText, orange);
  message_->setPalette(warningInk);
  messageLine->addWidget(message_, 1);
  column->addWidget(messageRow_);

  // Connected before the first refresh; from then on, status, errors and the busy state reach the
  // widgets this way.
  connect(&controller_, &FanBoostController::changed, this, [this] { refresh(); });
  refresh();
}

QString FanBoostSettingsSection::fanControlText() const {
  const auto& status = controller_.status();
  // Tested first because restoration outranks a boost: with both flags set, the row says that
  // Automatic is being restored.
  if (status.restorationPending) return tr("Restoring Automatic…");
  if (status.boosting) return tr("Full-speed boost");
  return tr("Linux Automatic");
}

void FanBoostSettingsSection::refresh() {
  const auto& status = controller_.status();
  const bool active = status.enabled || status.restorationPending;
  const bool busy = controller_.busy();
  fanControl_->setText(fanControlText());
  cpuValue_->setText(celsiusText(controller_.cpuThreshold()));
  gpuValue_->setText(celsiusText(controller_.gpuThreshold()));
  {
    // Without the blockers, `setValue` would call the controller's setter. A stored 79.6 would
    // come back as 80 and be saved, and `changed` would start another refresh inside this one.
    const QSignalBlocker cpuBlocker(cpu_);
    const QSignalBlocker gpuBlocker(gpu_);
    cpu_->setValue(static_cast<int>(std::round(controller_.cpuThreshold())));
    gpu_->setValue(static_cast<int>(std::round(controller_.gpuThreshold())));
  }
  // Locked while active because a running boost keeps the thresholds sent with its begin request.
  cpu_->setEnabled(!active && !busy);
  gpu_->setEnabled(!active && !busy);
  // The return point lies 8 degrees below each threshold: 95 and 90 show as 87 and 82.
  returnText_->setText(tr("Returns to Linux Automatic below CPU %1 and GPU %2.")
                           .arg(celsiusText(controller_.cpuThreshold() - 8), celsiusText(controller_.gpuThreshold() - 8)));

  // `takeAt` hands over the layout item but not its widget, so both are disposed of. After a lost
  // connection the fan list is empty and no rows follow.
  while (QLayoutItem* item = fans_->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  for (const auto& fan : status.fans) {
    QLabel* speed = nullptr;
    // Ids are shown one higher, so id 0 reads as Fan 1.
    QWidget* row = labelledValue(tr("Fan %1").arg(fan.id + 1), speed, this);
    row->setObjectName(QStringLiteral("fanRow"));
    speed->setText(tr("%1 / %2 RPM")
                       .arg(QLocale().toString(std::round(fan.actualRPM), 'f', 0),
                            QLocale().toString(std::round(fan.maximumRPM), 'f', 0)));
    fans_->addWidget(row);
  }

  // Only `enabled` counts as set up. While a new login is still needed the button keeps its set-up
  // label, and a click leads to the message about logging out.
  const bool registered = controller_.serviceStatus() == FanHelperServiceStatus::enabled;
  primary_->setText(active ? tr("Return to Automatic") : registered ? tr("Enable Fan Boost") : tr("Set Up Fan Boost…"));
  // A disabled button would hand its focus to the next widget, and the
  // settings page would scroll to it; the section holds the focus while busy.
  if (busy && (primary_->hasFocus() || remove_->hasFocus())) setFocus(Qt::OtherFocusReason);
  primary_->setEnabled(!busy);
  // Hidden in the states in which `removeHelper` would refuse.
  remove_->setVisible(!active && registered);
  remove_->setEnabled(!busy);
  // Gives the focus back after the work, to the primary button even if removal was clicked. The
  // button must be enabled by now, since a disabled widget cannot take focus.
  if (!busy && hasFocus()) primary_->setFocus(Qt::OtherFocusReason);
  messageRow_->setVisible(controller_.error().has_value());
  message_->setText(controller_.error().value_or(QString()));
}

// Setting `shownOnce_` lets later window activations ask again; activations before the first
// showing ask nothing.
void FanBoostSettingsSection::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  controller_.refreshServiceStatus();
  shownOnce_ = true;
}

bool FanBoostSettingsSection::event(QEvent* event) {
  // Setup or removal done elsewhere shows when the user comes back.
  if (event->type() == QEvent::WindowActivate && shownOnce_) controller_.refreshServiceStatus();
  return QWidget::event(event);
}

}  // namespace Orvanta
