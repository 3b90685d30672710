/*
 * Hands the wrapped control a proxy of the caller's binding, so that a write through it first
 * stores the value and then opens an alert. The alert is shown without blocking, and
 * showingNotice_ with alert_ tracks it until its finished signal clears both. Its settings button
 * runs openSettings, which by default tries the known desktop settings programs in turn.
 */
#include "app/system/DisplaySleepNotice.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "app/platform/runtime/SoftwareRasteriser.h"

namespace Orvanta {

// The desktop name only decides which program is tried first; the other remains the fallback.
// "ubuntu:GNOME" or an unset variable keeps the GNOME order, while a name containing "KDE" in any
// case swaps the two.
bool openLockScreenSettings() {
  const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
  struct Candidate {
    const char* program;
    QStringList arguments;
  };
  const std::array<Candidate, 2> gnomeFirst{{{"gnome-control-center", {QStringLiteral("privacy")}},
                                             {"systemsettings", {QStringLiteral("kcm_screenlocker")}}}};
  std::array<Candidate, 2> order = gnomeFirst;
  if (desktop.contains(QLatin1String("KDE"), Qt::CaseInsensitive)) std::swap(order[0], order[1]);
  for (const auto& candidate : order) {
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(candidate.program));
    if (!program.isEmpty() && startDetachedChild(program, candidate.arguments)) return true;
  }
  return false;
}

QString DisplaySleepNotice::noticeTitle() { return tr("Your computer can still lock"); }

QString DisplaySleepNotice::noticeMessage() {
  return tr("Changing display sleep does not change your Linux lock settings. A locked computer can block some "
            "AI-agent actions, such as clicking controls in apps. For unattended work, you can extend the password "
            "delay or disable automatic locking in Lock Screen settings. Disabling it lets anyone with physical access "
            "use your unlocked session.");
}

// The builder runs inside this constructor. The proxy it receives captures this, so it must not be
// called after the notice is destroyed.
DisplaySleepNotice::DisplaySleepNotice(BoolBinding allowsDisplaySleep, const ContentBuilder& content, QWidget* parent)
    : QWidget(parent), allowsDisplaySleep_(std::move(allowsDisplaySleep)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Only a change made through the wrapped control reaches the notice.
  BoolBinding proxy{[this] { return allowsDisplaySleep_.get(); },
                    [this](bool value) {
                      // Writing the value already held neither reaches the owner nor raises the
                      // alert.
                      if (value == allowsDisplaySleep_.get()) return;
                      allowsDisplaySleep_.set(value);
                      showNotice();
                    }};
  content_ = content(proxy, this);
  if (content_) layout->addWidget(content_);
}

void DisplaySleepNotice::showNotice() {
  // A second change while the alert is open only stores the value.
  if (showingNotice_) return;
  showingNotice_ = true;
  alert_ = new QMessageBox(QMessageBox::Information, noticeTitle(), noticeMessage(), QMessageBox::NoButton, this);
  alert_->setTextFormat(Qt::PlainText);
  auto* open = alert_->addButton(tr("Open Lock Screen Settings"), QMessageBox::AcceptRole);
  auto* ok = alert_->addButton(tr("OK"), QMessageBox::RejectRole);
  // Enter and Escape both choose OK, so opening the settings takes a deliberate choice.
  alert_->setDefaultButton(ok);
  alert_->setEscapeButton(ok);
  connect(open, &QPushButton::clicked, this, [this] {
    if (openSettings) openSettings();
  });
  // finished arrives however the box is closed, so a later change can raise a new alert. The box
  // is still emitting the signal here, so its deletion is left to the event loop.
  connect(alert_, &QMessageBox::finished, this, [this] {
    showingNotice_ = false;
    alert_->deleteLater();
    alert_ = nullptr;
  });
  alert_->open();
}

}  // namespace Orvanta
