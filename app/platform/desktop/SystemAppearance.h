#pragma once
// The desktop's light or dark preference as the freedesktop settings portal
// publishes it ("color-scheme" in "org.freedesktop.appearance"), and its
// changes: Qt 6.4 reports no colour scheme of its own.
//
// Owner: the application delegate. Thread: main thread; the handler is
// called there, from the D-Bus connection's delivery.
// Failures: without a session bus or a portal the preference stays absent
// and nothing is reported; construction never fails.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace Orvanta {

enum class SystemColorScheme { noPreference, dark, light };

// A portal setting's uint32, possibly inside variants (Read wraps it
// twice); absent for anything that is not a whole number.
std::optional<uint> portalWholeNumber(const QVariant& value);

// The portal's colour scheme: 0 no preference, 1 dark, 2 light, any larger
// number counts as no preference. Anything that is not a whole number is absent.
std::optional<SystemColorScheme> colorSchemeFromPortalValue(const QVariant& value);

class SystemAppearance {
 public:
  virtual ~SystemAppearance() = default;
  // Absent until the portal answered, and where there is none.
  virtual std::optional<SystemColorScheme> colorScheme() const = 0;
  // Called after each change of colorScheme(), the portal's first answer
  // included; replaces the handler, an empty one stops reporting.
  virtual void setChangedHandler(std::function<void()> changed) = 0;
};

// One key of "org.freedesktop.appearance" on the settings portal: read
// once, asynchronously, then followed through SettingChanged. `changed`
// gets each value as the portal sends it, the first answer included; a
// change signalled before that answer is newer than it.
class PortalAppearanceSetting final : public QObject {
  Q_OBJECT

 public:
  PortalAppearanceSetting(QDBusConnection bus, QString key, std::function<void(const QVariant&)> changed,
                          QObject* parent = nullptr);

 private Q_SLOTS:
  // SettingChanged(namespace, key, value).
  void settingChanged(const QDBusMessage& message);

 private:
  QDBusConnection bus_;
  QString key_;
  bool signalled_ = false;
  std::function<void(const QVariant&)> changed_;
};

class PortalSystemAppearance final : public QObject, public SystemAppearance {
 public:
  explicit PortalSystemAppearance(QDBusConnection bus = QDBusConnection::sessionBus());

  std::optional<SystemColorScheme> colorScheme() const override { return scheme_; }
  void setChangedHandler(std::function<void()> changed) override { changed_ = std::move(changed); }

 private:
  void update(std::optional<SystemColorScheme> scheme);

  std::optional<SystemColorScheme> scheme_;
  std::function<void()> changed_;
  PortalAppearanceSetting setting_;
};

// The portal on the session bus.
std::unique_ptr<SystemAppearance> makeSystemAppearance();

}  // namespace Orvanta
