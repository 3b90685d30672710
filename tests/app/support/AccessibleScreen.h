#pragma once
// A program's controls as assistive technology finds them: the program
// serves the accessibility bus that its session bus starts, and a test asks
// where a control of a given accessible name stands on the screen, as a
// screen reader would, to press it there wherever the layout put it.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMap>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>

#include <atomic>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace OrvantaTest {

namespace accessibility {

inline QString connectionName(const char* what) {
  static std::atomic<int> made{0};
  return QStringLiteral("orvanta-test-%1-%2").arg(QLatin1String(what)).arg(++made);
}

// A bus connection of its own, closed with it.
class BusConnection {
 public:
  BusConnection(const QString& address, const char* what)
      : name_(connectionName(what)), connection_(QDBusConnection::connectToBus(address, name_)) {}
  ~BusConnection() { QDBusConnection::disconnectFromBus(name_); }
  BusConnection(const BusConnection&) = delete;
  BusConnection& operator=(const BusConnection&) = delete;

  bool connected() const { return connection_.isConnected(); }
  QDBusMessage call(const QDBusMessage& message) { return connection_.call(message, QDBus::Block, 5000); }

 private:
  QString name_;
  QDBusConnection connection_;
};

}  // namespace accessibility

// Has the program started with `environment` serve the accessibility bus.
// Its session bus starts that bus with the program's display and runtime
// folder, so that side-by-side runs never share one; whether the bus took them.
inline bool serveAccessibility(QProcessEnvironment& environment) {
  environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
  accessibility::BusConnection session(environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), "session");
  if (!session.connected()) return false;
  qDBusRegisterMetaType<QMap<QString, QString>>();
  QDBusMessage update = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
  const QMap<QString, QString> values{{QStringLiteral("DISPLAY"), environment.value(QStringLiteral("DISPLAY"))},
                                      {QStringLiteral("XDG_RUNTIME_DIR"),
                                       environment.value(QStringLiteral("XDG_RUNTIME_DIR"))}};
  update << QVariant::fromValue(values);
  return session.call(update).type() == QDBusMessage::ReplyMessage;
}

// The objects the program named `application` shows to assistive
// technology, read afresh on each question.
class AccessibleScreen {
 public:
  AccessibleScreen(QString sessionBus, QString application = QStringLiteral("Orvanta"))
      : sessionBus_(std::move(sessionBus)), application_(std::move(application)) {}

  // Where the first showing object named `name` (in the window titled
  // `window` and of the role named `role`, when given: "push button",
  // "label", ...; "!label": of any other role) stands, in root coordinates;
  // none while the program shows no such object.
  std::optional<QRect> find(const QString& name, const QString& window = {}, const QString& role = {}) {
    const auto places = findAll(name, window, role, 1);
    if (places.empty()) return std::nullopt;
    return places.front();
  }

  // As find, every such object, up to `most`, nearest the windows first.
  std::vector<QRect> findAll(const QString& name, const QString& window = {}, const QString& role = {},
                             std::size_t most = 100) {
    std::vector<QRect> places;
    const auto address = busAddress();
    if (!address) return places;
    accessibility::BusConnection bus(*address, "accessibility");
    if (!bus.connected()) return places;
    std::deque<Node> pending;
    for (const Node& program : children(bus, {QStringLiteral("org.a11y.atspi.Registry"), rootPath()})) {
      if (nameOf(bus, program) != application_) continue;
      for (Node& shown : children(bus, program)) {
        if (window.isEmpty() || nameOf(bus, shown) == window) pending.push_back(std::move(shown));
      }
    }
    // Each object once: a bound on a tree that changes under the walk.
    for (int visited = 0; !pending.empty() && visited < 20'000 && places.size() < most; ++visited) {
      const Node node = pending.front();
      pending.pop_front();
      if (nameOf(bus, node) == name && showing(bus, node) && hasRole(bus, node, role)) {
        if (auto place = extents(bus, node); place && !place->isEmpty()) places.push_back(*place);
      }
      for (Node& child : children(bus, node)) pending.push_back(std::move(child));
    }
    return places;
  }

 private:
  struct Node {
    QString service;
    QString path;
  };
  static QString rootPath() { return QStringLiteral("/org/a11y/atspi/accessible/root"); }

  // The accessibility bus the session bus names; none until it runs.
  std::optional<QString> busAddress() const {
    accessibility::BusConnection session(sessionBus_, "session");
    if (!session.connected()) return std::nullopt;
    const QDBusMessage reply = session.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
        QStringLiteral("GetAddress")));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const QString address = reply.arguments().front().toString();
    if (address.isEmpty()) return std::nullopt;
    return address;
  }

  static QDBusMessage ask(accessibility::BusConnection& bus, const Node& node, const QString& interface,
                          const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    message.setArguments(arguments);
    return bus.call(message);
  }

  static std::vector<Node> children(accessibility::BusConnection& bus, const Node& node) {
    std::vector<Node> found;
    const QDBusMessage reply =
        ask(bus, node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return found;
    const auto list = reply.arguments().front().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
      QString service;
      QDBusObjectPath path;
      list.beginStructure();
      list >> service >> path;
      list.endStructure();
      found.push_back({service, path.path()});
    }
    list.endArray();
    return found;
  }

  static QString nameOf(accessibility::BusConnection& bus, const Node& node) {
    const QDBusMessage reply = ask(bus, node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                   {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().front().value<QDBusVariant>().variant().toString();
  }

  static bool hasRole(accessibility::BusConnection& bus, const Node& node, const QString& role) {
    if (role.isEmpty()) return true;
    if (role.startsWith(QLatin1Char('!'))) return roleOf(bus, node) != role.mid(1);
    return roleOf(bus, node) == role;
  }

  static QString roleOf(accessibility::BusConnection& bus, const Node& node) {
    const QDBusMessage reply =
        ask(bus, node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().front().toString();
  }

  // The state set's "showing" (bit 25): shown on the screen now.
  static bool showing(accessibility::BusConnection& bus, const Node& node) {
    const QDBusMessage reply = ask(bus, node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    const auto words = qdbus_cast<QList<uint>>(reply.arguments().front());
    return !words.isEmpty() && (words.front() & (1U << 25U)) != 0;
  }

  static std::optional<QRect> extents(accessibility::BusConnection& bus, const Node& node) {
    // Screen coordinates (0), the root window's.
    const QDBusMessage reply = ask(bus, node, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"),
                                   {QVariant::fromValue(uint(0))});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const auto box = reply.arguments().front().value<QDBusArgument>();
    int x = 0, y = 0, width = 0, height = 0;
    box.beginStructure();
    box >> x >> y >> width >> height;
    box.endStructure();
    return QRect(x, y, width, height);
  }

  QString sessionBus_;
  QString application_;
};

}  // namespace OrvantaTest
