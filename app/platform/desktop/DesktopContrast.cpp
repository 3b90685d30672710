/*
 * Turns the portal's contrast value into a two-state preference, signals only real changes, and
 * shares one portal-backed instance across the application.
 */
#include "app/platform/desktop/DesktopContrast.h"

#include <QCoreApplication>
#include <QPointer>

namespace Orvanta {

std::optional<ColorSchemeContrast> contrastFromPortalValue(const QVariant& value) {
  const auto number = portalWholeNumber(value);
  if (!number) return std::nullopt;
  return *number == 1 ? ColorSchemeContrast::increased : ColorSchemeContrast::standard;
}

void DesktopContrast::setContrast(ColorSchemeContrast contrast) {
  if (contrast == contrast_) return;
  contrast_ = contrast;
  Q_EMIT contrastChanged();
}

PortalDesktopContrast::PortalDesktopContrast(QDBusConnection bus, QObject* parent)
    : DesktopContrast(), setting_(std::move(bus), QStringLiteral("contrast"), [this](const QVariant& value) {
        // An unreadable value keeps the last known contrast instead of resetting it to standard.
        if (const auto contrast = contrastFromPortalValue(value)) setContrast(*contrast);
      }) {
  setParent(parent);
}

std::shared_ptr<DesktopContrast> systemDesktopContrast() {
  // Owned by the application, so its bus connection closes with it.
  static QPointer<PortalDesktopContrast> instance;
  // QPointer turns null once the application object deletes the instance, so no dangling pointer
  // is handed out.
  if (!instance) instance = new PortalDesktopContrast(QDBusConnection::sessionBus(), QCoreApplication::instance());
  // The empty deleter leaves ownership with the QObject parent.
  return std::shared_ptr<DesktopContrast>(instance.data(), [](DesktopContrast*) {});
}

}  // namespace Orvanta
