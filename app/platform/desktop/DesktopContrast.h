#pragma once
// The desktop's contrast preference as the freedesktop settings portal
// publishes it ("contrast" in "org.freedesktop.appearance": 1 asks for
// higher contrast), and its changes.
//
// Owner: the system one lives as long as the application object; views
// hold it shared, and tests hand in their own. Thread: main thread;
// `contrastChanged` is emitted there, from the D-Bus connection's delivery.
// Failures: without a session bus or a portal the contrast stays standard.
#include <QDBusConnection>
#include <QObject>
#include <QVariant>

#include <memory>
#include <optional>

#include "app/platform/desktop/SystemAppearance.h"

namespace Orvanta {

enum class ColorSchemeContrast { standard, increased };

// The portal's value: 1 increased, any other whole number standard;
// anything else is absent.
std::optional<ColorSchemeContrast> contrastFromPortalValue(const QVariant& value);

class DesktopContrast : public QObject {
  Q_OBJECT
 public:
  ColorSchemeContrast contrast() const { return contrast_; }

 Q_SIGNALS:
  void contrastChanged();

 protected:
  // Emits contrastChanged when it is a change.
  void setContrast(ColorSchemeContrast contrast);

 private:
  ColorSchemeContrast contrast_ = ColorSchemeContrast::standard;
};

class PortalDesktopContrast final : public DesktopContrast {
  Q_OBJECT
 public:
  explicit PortalDesktopContrast(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

 private:
  PortalAppearanceSetting setting_;
};

// The session portal's, made on first use.
std::shared_ptr<DesktopContrast> systemDesktopContrast();

}  // namespace Orvanta
