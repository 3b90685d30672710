#include "app/shell/onboarding/TourPanel.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include "app/kit/desktop-panels/DesktopWindowType.h"
#include "app/shell/wallpapers/views/WindowOcclusion.h"

namespace Orvanta {

namespace {

Qt::WindowFlags panelFlags(int level) {
  Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
  if (level > 0) flags |= Qt::WindowStaysOnTopHint;
  return flags;
}

}  // namespace

TourPanel::TourPanel(QWidget* parent) : QWidget(parent, panelFlags(0)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

void TourPanel::setLevel(int level) {
  if (level == level_) return;
  const bool wasVisible = isVisible();
  const bool rises = (level > 0) != (level_ > 0);
  level_ = level;
  if (!rises) return;
  // Changing the flags of a shown window hides it, and its new native
  // window has not the keyboard: the page's Return and Escape need it.
  setWindowFlags(panelFlags(level));
  if (!wasVisible) return;
  show();
  raise();
  activateWindow();
}

void TourPanel::setContent(QWidget* content) {
  if (content_) content_->deleteLater();
  content_ = content;
  if (content) layout()->addWidget(content);
}

void TourPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The terrain shows through; a level change makes the native window anew.
  if (auto* window = windowHandle()) window->setProperty(seeThroughWindowProperty, true);
  // On every workspace, whatever its level: asked once the window is mapped,
  // since mapping sets the current workspace.
  QMetaObject::invokeMethod(
      this, [this] { if (isVisible()) showOnAllDesktops(*this); }, Qt::QueuedConnection);
}

void TourPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (onEscape) onEscape();
    event->accept();
    return;
  }
  // Return presses the page's prominent button, as in a dialog.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    for (auto* button : findChildren<QPushButton*>()) {
      if (button->isDefault() && button->isVisible() && button->isEnabled()) {
        button->click();
        event->accept();
        return;
      }
    }
  }
  QWidget::keyPressEvent(event);
}

}  // namespace Orvanta
