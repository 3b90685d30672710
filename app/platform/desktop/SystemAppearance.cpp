/*
 * Follows the desktop's colour scheme through the settings portal and keeps the last value it
 * could read. PortalAppearanceSetting does the D-Bus work for one key and passes raw variants on;
 * PortalSystemAppearance decodes them, stores the scheme and calls its handler when it differs.
 * The first read and later signals take the same path, and a signal that comes first makes the
 * read's answer obsolete.
 */
#include "app/platform/desktop/SystemAppearance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaType>

namespace Orvanta {

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
}  // namespace

// Unwraps D-Bus variants layer by layer, then insists on the exact type: a uint 1 inside two
// variants gives 1, while an int 1 or a string gives nothing. After eight layers a value that is
// still wrapped gives nothing either.
std::optional<uint> portalWholeNumber(const QVariant& value) {
  QVariant inner = value;
  // Bounded: a reply could nest variants without end.
  for (int depth = 0; depth < 8 && inner.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth) {
    inner = inner.value<QDBusVariant>().variant();
  }
  if (inner.metaType() != QMetaType::fromType<uint>()) return std::nullopt;
  return inner.toUInt();
}

std::optional<SystemColorScheme> colorSchemeFromPortalValue(const QVariant& value) {
  const auto number = portalWholeNumber(value);
  if (!number) return std::nullopt;
  switch (*number) {
    case 1: return SystemColorScheme::dark;
    case 2: return SystemColorScheme::light;
    default: return SystemColorScheme::noPreference;
  }
}

PortalAppearanceSetting::PortalAppearanceSetting(QDBusConnection bus, QString key,
                                                 std::function<void(const QVariant&)> changed, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), key_(std::move(key)), changed_(std::move(changed)) {
  if (!bus_.isConnected()) return;
  // The message form: QtDBus refused this signal's connection to a slot
  // taking (QString, QString, QDBusVariant).
  bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
               SLOT(settingChanged(QDBusMessage)));
  // Sent after the signal is connected, so a change made between the two is not missed.
  auto request =
      QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
  request << appearanceNamespace << key_;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(request), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *call;
    // No portal, or one without the key: the setting stays unknown.
    if (reply.isError() || signalled_) return;
    // Passed on still wrapped, so changed_ must be able to unwrap it, as portalWholeNumber() does.
    changed_(QVariant::fromValue(reply.value()));
  });
}

void PortalAppearanceSetting::settingChanged(const QDBusMessage& message) {
  const QVariantList arguments = message.arguments();
  // The signal covers the portal's other settings too, so both namespace and key must match before
  // the value counts.
  if (arguments.size() != 3 || arguments[0].toString() != appearanceNamespace || arguments[1].toString() != key_) {
    return;
  }
  signalled_ = true;
  changed_(arguments[2]);
}

// The callback writes scheme_ and calls changed_. Both are declared before setting_, so they exist
// before it is built and outlive it.
PortalSystemAppearance::PortalSystemAppearance(QDBusConnection bus)
    : setting_(std::move(bus), colorSchemeKey,
               [this](const QVariant& value) { update(colorSchemeFromPortalValue(value)); }) {}

void PortalSystemAppearance::update(std::optional<SystemColorScheme> scheme) {
  // An unreadable value keeps the last known scheme. A first answer of noPreference still counts
  // as a change, because absent differs from it.
  if (!scheme || scheme == scheme_) return;
  // Stored before the call, so a handler that asks colorScheme() gets the new value.
  scheme_ = scheme;
  if (changed_) changed_();
}

std::unique_ptr<SystemAppearance> makeSystemAppearance() { return std::make_unique<PortalSystemAppearance>(); }

}  // namespace Orvanta
