/*
 * Gets one position fix per request from GeoClue over the system bus. A request starts a timer and
 * a coroutine that creates a GeoClue client, sets its properties and starts it; the client's
 * signal then leads to a second coroutine that reads the location and hands the delegate a checked
 * fix. Success, error, timeout and stop all go through finish, which releases the client and
 * raises the request number. Both coroutines compare their own number after waiting, so a late
 * answer can't touch a newer request. The delegate is told only after finish has run.
 */
#include "app/platform/location/GeoClueLocationManager.h"

#include "app/platform/text/GraphemeText.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDateTime>
#include <QPointer>
#include <QTimeZone>

#include <QCoro/QCoroDBusPendingCall>

#include <array>
#include <cmath>
#include <limits>

#include "app/platform/threads/ThreadPoolWork.h"

namespace Orvanta {

namespace {

const QString geoClueService = QStringLiteral("org.freedesktop.GeoClue2");
const QString managerPath = QStringLiteral("/org/freedesktop/GeoClue2/Manager");
const QString managerInterface = QStringLiteral("org.freedesktop.GeoClue2.Manager");
const QString clientInterface = QStringLiteral("org.freedesktop.GeoClue2.Client");
const QString locationInterface = QStringLiteral("org.freedesktop.GeoClue2.Location");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// GeoClue authorises applications by their desktop entry.
constexpr auto desktopEntryID = "com.kestrelwood.Tessarine";

// A service's error text is shown in a label; a long one is cut.
constexpr qsizetype longestDetail = 200;

// The bus is left to the caller, so the same messages serve both awaited calls and those sent
// without waiting.
QDBusMessage methodCall(const QString& service, const QString& path, const QString& interface, const QString& method,
                        const QVariantList& arguments = {}) {
  QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
  message.setArguments(arguments);
  return message;
}

QDBusMessage setClientProperty(const QString& service, const QString& path, const QString& name,
                               const QVariant& value) {
  // Properties.Set takes its value as a D-Bus variant; without the QDBusVariant wrapper the bare
  // type would be sent and the signature would not match.
  return methodCall(service, path, propertiesInterface, QStringLiteral("Set"),
                    {clientInterface, name, QVariant::fromValue(QDBusVariant(value))});
}

// Errors meaning that nothing answers at the service's name, or that the bus could not start it.
// The Spawn prefix covers a whole family of launch failures.
bool isUnavailable(const QString& errorName) {
  return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
         errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
         errorName == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
         errorName.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."));
}

QString timeoutDescription() {
  return QCoreApplication::translate("Orvanta", "No position fix arrived in time.");
}

// A missing reply reads the same as the timer running out. Otherwise the service's message is
// used, or its error name when that is empty, with line breaks and runs of spaces collapsed to fit
// a label.
QString describe(const QDBusMessage& error) {
  if (error.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")) return timeoutDescription();
  QString detail = (error.errorMessage().isEmpty() ? error.errorName() : error.errorMessage()).simplified();
  // Counted in graphemes so that the cut never splits a visible character; 250 of them become the
  // first 200 and an ellipsis.
  if (graphemeCount(detail) > longestDetail) detail = graphemePrefix(detail, longestDetail) + QChar(0x2026);
  if (detail.isEmpty()) return QCoreApplication::translate("Orvanta", "The location service failed.");
  return QCoreApplication::translate("Orvanta", "The location service failed: %1").arg(detail);
}

// Takes only a value sent as a double: an integer, a missing entry, NaN or infinity all count as
// absent.
std::optional<double> number(const QVariantMap& properties, const QString& name) {
  const auto found = properties.constFind(name);
  if (found == properties.constEnd() || found->metaType().id() != QMetaType::Double) return std::nullopt;
  const double value = found->toDouble();
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<QDateTime> timestamp(const QVariantMap& properties) {
  const auto found = properties.constFind(QStringLiteral("Timestamp"));
  // Qt leaves a structure it has no registered type for as a QDBusArgument, to be unpacked by hand
  // below.
  if (found == properties.constEnd() || found->metaType() != QMetaType::fromType<QDBusArgument>()) return std::nullopt;
  const auto argument = found->value<QDBusArgument>();
  // Checked before unpacking, since the reads below expect exactly two unsigned 64-bit numbers.
  if (argument.currentSignature() != QLatin1String("(tt)")) return std::nullopt;
  quint64 seconds = 0;
  quint64 microseconds = 0;
  argument.beginStructure();
  argument >> seconds >> microseconds;
  argument.endStructure();
  // Zero is GeoClue's "unknown"; anything past the year 9999 is no time.
  constexpr quint64 latestSeconds = 253'402'300'799;
  if (seconds == 0 || seconds > latestSeconds || microseconds >= 1'000'000) return std::nullopt;
  // The limit on seconds also keeps the multiplication in range. 1,700,000,000 s and 250,999 µs
  // give 1,700,000,000,250 ms; the rest of the microseconds is cut off.
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000 + microseconds / 1000), QTimeZone::utc());
}

}  // namespace

// The limits are uneven: 99 m asks for exact, while 100 m and 1,000 m both ask for street. No
// wish, NaN or a negative value also asks for exact.
GeoClueAccuracyLevel geoClueAccuracyLevel(std::optional<double> metres) {
  if (!metres || std::isnan(*metres) || *metres < 100) return GeoClueAccuracyLevel::exact;
  if (*metres <= 1'000) return GeoClueAccuracyLevel::street;
  if (*metres <= 5'000) return GeoClueAccuracyLevel::neighborhood;
  if (*metres <= 50'000) return GeoClueAccuracyLevel::city;
  return GeoClueAccuracyLevel::country;
}

// Only latitude and longitude are required, and out-of-range ones reject the whole fix. Any other
// unusable value is left out on its own, so a speed of -1 or a heading of 360 costs only that
// field.
std::optional<LocationFix> locationFix(const QVariantMap& properties) {
  const auto latitude = number(properties, QStringLiteral("Latitude"));
  const auto longitude = number(properties, QStringLiteral("Longitude"));
  if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180) return std::nullopt;
  LocationFix fix;
  fix.latitude = *latitude;
  fix.longitude = *longitude;
  if (const auto accuracy = number(properties, QStringLiteral("Accuracy")); accuracy && *accuracy >= 0) {
    fix.horizontalAccuracyMetres = *accuracy;
  }
  if (const auto altitude = number(properties, QStringLiteral("Altitude"));
      altitude && *altitude > std::numeric_limits<double>::lowest()) {
    fix.altitudeMetres = altitude;
  }
  if (const auto speed = number(properties, QStringLiteral("Speed")); speed && *speed >= 0) {
    fix.speedMetresPerSecond = speed;
  }
  if (const auto heading = number(properties, QStringLiteral("Heading")); heading && *heading >= 0 && *heading < 360) {
    fix.courseDegrees = heading;
  }
  fix.timestamp = timestamp(properties);
  return fix;
}

GeoClueLocationManager::GeoClueLocationManager(std::chrono::milliseconds fixTimeout, QObject* parent)
    : QObject(parent) {
  fixTimer_.setSingleShot(true);
  fixTimer_.setInterval(fixTimeout);
  connect(&fixTimer_, &QTimer::timeout, this, [this] { fail(timeoutDescription()); });
}

// Releases a client still held, without telling the delegate.
GeoClueLocationManager::~GeoClueLocationManager() { finish(); }

// Reflects what earlier requests met: until one is refused or finds no service, the answer is
// authorized. A refusal outranks an unavailable service.
LocationAuthorizationStatus GeoClueLocationManager::authorizationStatus() const {
  if (refused_) return LocationAuthorizationStatus::denied;
  if (unavailable_) return LocationAuthorizationStatus::servicesUnavailable;
  return LocationAuthorizationStatus::authorizedWhenInUse;
}

void GeoClueLocationManager::requestLocation() {
  // A second call during a request is ignored and doesn't restart the timer.
  if (active_) return;
  active_ = true;
  fixTimer_.start();
  // The coroutine runs on after its Task is dropped. Nothing cancels it; it ends by itself once
  // its number is out of date.
  [[maybe_unused]] auto running = run(++request_);
}

void GeoClueLocationManager::stopUpdatingLocation() {
  // finish leaves these two flags alone so that the status outlives the request that set them;
  // stopping clears them.
  refused_ = false;
  unavailable_ = false;
  finish();
}

void GeoClueLocationManager::finish() {
  // Raised first, so coroutines still waiting for an answer find themselves out of date when they
  // resume.
  ++request_;
  active_ = false;
  readingLocation_ = false;
  fixTimer_.stop();
  if (!clientPath_.isEmpty()) releaseClient(geoClueName_, clientPath_);
  clientPath_.clear();
  geoClueName_.clear();
}

// Takes the client as arguments because run also releases one that was never stored in the
// members.
void GeoClueLocationManager::releaseClient(const QString& service, const QString& path) {
  if (!bus_) return;
  // Sent without waiting: nothing depends on the answers.
  bus_->send(methodCall(service, path, clientInterface, QStringLiteral("Stop")));
  bus_->send(methodCall(service, managerPath, managerInterface, QStringLiteral("DeleteClient"),
                        {QVariant::fromValue(QDBusObjectPath(path))}));
}

void GeoClueLocationManager::fail(const QString& description) {
  // Ending the request first lets the delegate call requestLocation from inside its callback;
  // finishing afterwards would cancel that new request.
  finish();
  if (delegate_ != nullptr) delegate_->locationManagerDidFailWithError(*this, LocationManagerFailure{description});
}

// True means the request has ended and the delegate has been told, so the caller must return at
// once. A refusal or an absent service is reported as a change of authorization, other errors as a
// failure.
bool GeoClueLocationManager::failed(const QDBusMessage& reply) {
  if (reply.type() == QDBusMessage::ReplyMessage) return false;
  const QString name = reply.errorName();
  if (name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied")) {
    refused_ = true;
  } else if (isUnavailable(name)) {
    unavailable_ = true;
  } else {
    fail(describe(reply));
    return true;
  }
  finish();
  if (delegate_ != nullptr) delegate_->locationManagerDidChangeAuthorization(*this);
  return true;
}

QCoro::Task<void> GeoClueLocationManager::run(std::uint64_t request) {
  // The manager can be destroyed during any wait, so after each one self is tested before a member
  // is used.
  QPointer<GeoClueLocationManager> self(this);
  if (!bus_) {
    // Opening the system bus waits for the daemon's greeting: not here.
    ThreadPoolWork<QDBusConnection> opening{[] { return QDBusConnection::systemBus(); }};
    QDBusConnection bus = co_await opening;
    if (!self) co_return;
    // Asked again because a stop and a new request during the wait can have two openings under
    // way; the first to resume sets the bus, and the signal is connected once.
    if (!self->bus_ && bus.isConnected()) {
      self->bus_ = bus;
      // Any sender and path: the slot keeps only the request's own client.
      self->bus_->connect(QString(), QString(), clientInterface, QStringLiteral("LocationUpdated"), self,
                          SLOT(locationUpdated(QDBusMessage)));
    }
  }
  if (!self->isCurrent(request)) co_return;
  if (!self->bus_) {
    self->unavailable_ = true;
    self->finish();
    if (self->delegate_ != nullptr) self->delegate_->locationManagerDidChangeAuthorization(*self);
    co_return;
  }

  QDBusPendingCall creating =
      self->bus_->asyncCall(methodCall(geoClueService, managerPath, managerInterface, QStringLiteral("CreateClient")));
  const QDBusMessage created = co_await creating;
  if (!self) co_return;
  const bool made = created.type() == QDBusMessage::ReplyMessage && created.arguments().size() == 1 &&
                    created.arguments().front().canConvert<QDBusObjectPath>();
  const QString path = made ? created.arguments().front().value<QDBusObjectPath>().path() : QString();
  // Comes before the error check, so an outdated request reports nothing, not even a failure.
  if (!self->isCurrent(request)) {
    // Stopped while GeoClue made the client: it is no one's now.
    if (!path.isEmpty()) self->releaseClient(created.service(), path);
    co_return;
  }
  if (self->failed(created)) co_return;
  if (path.isEmpty() || path == QLatin1String("/")) {
    self->fail(QCoreApplication::translate("Orvanta", "The location service failed."));
    co_return;
  }
  // Stored before Start, because the slot compares signals with these two values; from here on
  // finish releases the client.
  self->clientPath_ = path;
  // The reply's sender is the unique bus name of the process that made the client. Signals carry
  // that name too, not the well-known one, so this is the one to compare.
  self->geoClueName_ = created.service();

  const QString name = self->geoClueName_;
  const std::uint32_t level = static_cast<std::uint32_t>(geoClueAccuracyLevel(self->desiredAccuracyMetres_));
  // Whole metres: 1500.7 becomes 1500. A missing, negative, NaN or huge wish gives 0, as
  // converting a double outside the integer's range is undefined.
  const std::uint32_t threshold =
      self->desiredAccuracyMetres_ && *self->desiredAccuracyMetres_ >= 0 && *self->desiredAccuracyMetres_ < 1e9
          ? static_cast<std::uint32_t>(*self->desiredAccuracyMetres_)
          : 0;
  const std::array<std::pair<QString, QVariant>, 3> properties{{
      {QStringLiteral("DesktopId"), QVariant(QString::fromLatin1(desktopEntryID))},
      {QStringLiteral("RequestedAccuracyLevel"), QVariant(level)},
      {QStringLiteral("DistanceThreshold"), QVariant(threshold)},
  }};
  // Set one after another and all before Start, so the client never starts with only part of its
  // settings; the first error ends the request.
  for (const auto& [property, value] : properties) {
    QDBusPendingCall setting = self->bus_->asyncCall(setClientProperty(name, path, property, value));
    const QDBusMessage set = co_await setting;
    if (!self || !self->isCurrent(request) || self->failed(set)) co_return;
  }

  // The location may come before Start's answer: the slot takes it either
  // way, and this answer then finds the request ended.
  QDBusPendingCall starting = self->bus_->asyncCall(methodCall(name, path, clientInterface, QStringLiteral("Start")),
                                                     static_cast<int>(self->fixTimer_.interval()));
  const QDBusMessage started = co_await starting;
  if (!self || !self->isCurrent(request)) co_return;
  self->failed(started);
}

void GeoClueLocationManager::locationUpdated(const QDBusMessage& message) {
  // One read per request: further signals are dropped until finish clears readingLocation_.
  if (!active_ || readingLocation_ || clientPath_.isEmpty()) return;
  if (message.service() != geoClueName_ || message.path() != clientPath_) return;
  const QVariantList arguments = message.arguments();
  // The signal carries the old location and then the new one; a path of "/" means there is none.
  if (arguments.size() != 2 || !arguments[1].canConvert<QDBusObjectPath>()) return;
  const QString location = arguments[1].value<QDBusObjectPath>().path();
  if (location.isEmpty() || location == QLatin1String("/")) return;
  readingLocation_ = true;
  [[maybe_unused]] auto reading = readLocation(request_, location);
}

// The path is taken by value because the coroutine outlives the slot whose local string it came
// from.
QCoro::Task<void> GeoClueLocationManager::readLocation(std::uint64_t request, QString path) {
  QPointer<GeoClueLocationManager> self(this);
  QDBusPendingCall reading = bus_->asyncCall(
      methodCall(geoClueName_, path, propertiesInterface, QStringLiteral("GetAll"), {locationInterface}));
  const QDBusMessage read = co_await reading;
  if (!self || !self->isCurrent(request) || self->failed(read)) co_return;
  std::optional<LocationFix> fix;
  if (read.arguments().size() == 1 && read.arguments().front().canConvert<QDBusArgument>()) {
    fix = locationFix(qdbus_cast<QVariantMap>(read.arguments().front()));
  }
  if (!fix) {
    self->fail(QCoreApplication::translate("Orvanta", "The location service gave no usable position."));
    co_return;
  }
  // The fix lives in this coroutine, so finishing first doesn't lose it, and the delegate may
  // start another request straight away.
  self->finish();
  if (self->delegate_ != nullptr) self->delegate_->locationManagerDidUpdateLocations(*self, {*fix});
}

}  // namespace Orvanta
