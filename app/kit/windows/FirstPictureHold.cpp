/*
 * Marks a view with a named child object that is deleted along with it; on the offscreen platform
 * attach returns null, so callers must check.
 */
#include "app/kit/windows/FirstPictureHold.h"

#include <QGuiApplication>
#include <QWidget>

namespace Orvanta {

FirstPictureHold* FirstPictureHold::attach(QWidget& view) {
  if (QGuiApplication::platformName() == QStringLiteral("offscreen")) return nullptr;
  return new FirstPictureHold(view);
}

FirstPictureHold::FirstPictureHold(QWidget& view) : QObject(&view) { setObjectName(QStringLiteral("firstPictureHold")); }

QWidget* FirstPictureHold::view() const { return static_cast<QWidget*>(parent()); }

}  // namespace Orvanta
