// GLib's headers use "signals" as a member name, which Qt defines as a
// keyword: they come before any Qt header.
#include <libecal/libecal.h>

#include "app/system/evolution/EvolutionCalendarSyncService.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QTimer>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <map>
#include <memory>
#include <vector>

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(calendarLog, "orvanta.calendar")

constexpr const char* markerProperty = "X-ORVANTA-CALENDAR-ENTRY";
// Remote calendars that are still connecting open in their offline state.
constexpr guint32 connectTimeoutSeconds = 1;
// A registry that did not come is not asked again before this: each try may
// wait for the bus's whole timeout.
constexpr auto retryAfterFailure = std::chrono::minutes(2);
// A data server that takes its name and never answers would hold every
// waiter for the bus's own 25 s, past the assistant's deadline for the
// calendar: a connection not there by then counts as failed.
constexpr int connectDeadlineMilliseconds = 10'000;

QString translated(const char* text) { return QCoreApplication::translate("Orvanta::AppModel", text); }

template <typename T>
struct GObjectDeleter {
  void operator()(T* object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct GErrorHolder {
  GError* error = nullptr;
  ~GErrorHolder() {
    if (error) g_error_free(error);
  }
  GError** out() { return &error; }
  QString message() const { return error ? QString::fromUtf8(error->message) : QString(); }
};

CalendarSyncFailure storeFailure(const GErrorHolder& error) { return {std::nullopt, error.message()}; }

QString utf8(const gchar* text) { return text ? QString::fromUtf8(text) : QString(); }

QString encodeIdentifier(const QString& sourceUID, const QString& eventUID) {
  return QString::fromLatin1(QUrl::toPercentEncoding(sourceUID)) + QLatin1Char('/') +
         QString::fromLatin1(QUrl::toPercentEncoding(eventUID));
}

std::optional<std::pair<QString, QString>> decodeIdentifier(const QString& identifier) {
  const auto parts = identifier.split(QLatin1Char('/'));
  if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty()) return std::nullopt;
  return std::pair{QUrl::fromPercentEncoding(parts[0].toLatin1()), QUrl::fromPercentEncoding(parts[1].toLatin1())};
}

// The text up to the first line break: U+000A to U+000D, U+0085, U+2028, U+2029.
QString firstLine(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if ((c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029) return text.left(i);
  }
  return text;
}

bool isLineBreakOrSpace(QChar c) {
  const char16_t u = c.unicode();
  return c.isSpace() || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QString trimmedText(const QString& text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && isLineBreakOrSpace(text[start])) ++start;
  while (end > start && isLineBreakOrSpace(text[end - 1])) --end;
  return text.mid(start, end - start);
}

ICalTimezone* localZone() {
  const QByteArray name = QTimeZone::systemTimeZoneId();
  ICalTimezone* zone = name.isEmpty() ? nullptr : i_cal_timezone_get_builtin_timezone(name.constData());
  return zone ? zone : i_cal_timezone_get_utc_timezone();
}

QDateTime toQDateTime(ICalTime* time) {
  if (i_cal_time_is_date(time)) {
    return QDate(i_cal_time_get_year(time), i_cal_time_get_month(time), i_cal_time_get_day(time))
        .startOfDay(Qt::LocalTime);
  }
  ICalTimezone* zone = i_cal_time_get_timezone(time);
  const time_t seconds = i_cal_time_as_timet_with_zone(time, zone ? zone : localZone());
  return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds)).toLocalTime();
}

// Whether `component` is one of ours for `link`: the link as its URL and
// our marker beside it.
bool isOwnEntryEvent(ICalComponent* component, const QString& link) {
  bool linked = false;
  bool marked = false;
  for (ICalProperty* property = i_cal_component_get_first_property(component, I_CAL_ANY_PROPERTY); property;
       property = i_cal_component_get_next_property(component, I_CAL_ANY_PROPERTY)) {
    GObjectPtr<ICalProperty> held(property);
    const ICalPropertyKind kind = i_cal_property_isa(property);
    if (kind == I_CAL_URL_PROPERTY && utf8(i_cal_property_get_url(property)) == link) linked = true;
    if (kind == I_CAL_X_PROPERTY && qstrcmp(i_cal_property_get_x_name(property), markerProperty) == 0) marked = true;
  }
  return linked && marked;
}

void removeProperties(ICalComponent* component, ICalPropertyKind kind, const char* xName = nullptr) {
  std::vector<GObjectPtr<ICalProperty>> doomed;
  for (ICalProperty* property = i_cal_component_get_first_property(component, kind); property;
       property = i_cal_component_get_next_property(component, kind)) {
    GObjectPtr<ICalProperty> held(property);
    if (xName && qstrcmp(i_cal_property_get_x_name(property), xName) != 0) continue;
    doomed.push_back(std::move(held));
  }
  for (const auto& property : doomed) i_cal_component_remove_property(component, property.get());
}

void removeAlarms(ICalComponent* component) {
  std::vector<GObjectPtr<ICalComponent>> doomed;
  for (ICalComponent* alarm = i_cal_component_get_first_component(component, I_CAL_VALARM_COMPONENT); alarm;
       alarm = i_cal_component_get_next_component(component, I_CAL_VALARM_COMPONENT)) {
    doomed.emplace_back(alarm);
  }
  for (const auto& alarm : doomed) i_cal_component_remove_component(component, alarm.get());
}

}  // namespace

struct EvolutionCalendarSyncService::Store {
  enum class Access { unknown, connecting, granted, failed };

  // What a connection under way reports to; cleared when the store goes
  // first, so that the late answer finds no store.
  struct Attempt {
    Store* store = nullptr;
    // Answers still to come; the last one frees the attempt.
    int outstanding = 0;
  };

  // Resumes once the connection under way has settled.
  struct Settled {
    Store& store;
    bool await_ready() const noexcept { return store.access != Access::connecting; }
    void await_suspend(std::coroutine_handle<> waiting) { store.waiting.push_back(waiting); }
    bool await_resume() const noexcept { return store.registry != nullptr; }
  };

  GObjectPtr<GDBusConnection> bus;
  GObjectPtr<ESourceRegistry> registry;
  std::map<QString, GObjectPtr<ECalClient>> clients;
  Access access = Access::unknown;
  std::chrono::steady_clock::time_point failedAt;
  GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
  Attempt* attempt = nullptr;
  // Counts attempts, so that a deadline ends only its own.
  int attemptNumber = 0;
  // Gone with the store: a deadline that fires later finds it false.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  std::vector<std::coroutine_handle<>> waiting;

  ~Store() {
    *alive = false;
    if (attempt) attempt->store = nullptr;
    g_cancellable_cancel(cancellable.get());
  }

  // The registry once connected; never waits.
  ESourceRegistry* connected() const { return registry.get(); }

  // Connects with the asynchronous constructors: the bus, the source
  // registry and the enabled calendars' clients answer on GLib's own threads
  // and report through the GUI thread's main context, so a data server that
  // is slow to start, or never answers, keeps no window waiting.
  void startConnecting() {
    if (access == Access::connecting || access == Access::granted) return;
    if (access == Access::failed && std::chrono::steady_clock::now() < failedAt + retryAfterFailure) return;
    access = Access::connecting;
    attempt = new Attempt{this, 1};
    const int number = ++attemptNumber;
    if (auto* application = QCoreApplication::instance()) {
      QTimer::singleShot(connectDeadlineMilliseconds, application,
                         [this, number, alive = std::weak_ptr<bool>(alive)] {
                           const auto held = alive.lock();
                           if (!held || !*held || access != Access::connecting || attemptNumber != number) return;
                           settle(QStringLiteral("The desktop calendar did not answer."));
                         });
    }
    g_bus_get(G_BUS_TYPE_SESSION, cancellable.get(), &Store::busCame, attempt);
  }

  static void answered(Attempt* attempt) {
    if (--attempt->outstanding == 0) delete attempt;
  }

  static void busCame(GObject*, GAsyncResult* result, gpointer data) {
    auto* attempt = static_cast<Attempt*>(data);
    GErrorHolder error;
    GObjectPtr<GDBusConnection> connection(g_bus_get_finish(result, error.out()));
    if (Store* store = attempt->store; store && !connection) {
      store->settle(error.message());
    } else if (store) {
      // GLib would end the whole process with SIGTERM when the session bus
      // goes away; losing the calendar must not quit the application.
      // The connection is held, so the data server's clients share this one.
      g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
      store->bus = std::move(connection);
      ++attempt->outstanding;
      e_source_registry_new(store->cancellable.get(), &Store::registryCame, attempt);
    }
    answered(attempt);
  }

  static void registryCame(GObject*, GAsyncResult* result, gpointer data) {
    auto* attempt = static_cast<Attempt*>(data);
    GErrorHolder error;
    GObjectPtr<ESourceRegistry> made(e_source_registry_new_finish(result, error.out()));
    if (Store* store = attempt->store) {
      store->registry = std::move(made);
      if (!store->registry) {
        store->settle(error.message());
      } else {
        // Opening a calendar starts its factory by the bus and waits for it:
        // the lists and reads afterwards find their clients open.
        const auto sources = store->calendars();
        for (const auto& source : sources) {
          ++attempt->outstanding;
          e_cal_client_connect(source.get(), E_CAL_CLIENT_SOURCE_TYPE_EVENTS, connectTimeoutSeconds,
                               store->cancellable.get(), &Store::clientCame, attempt);
        }
        if (sources.empty()) store->settle({});
      }
    }
    answered(attempt);
  }

  static void clientCame(GObject*, GAsyncResult* result, gpointer data) {
    auto* attempt = static_cast<Attempt*>(data);
    GErrorHolder error;
    GObjectPtr<EClient> made(e_cal_client_connect_finish(result, error.out()));
    if (Store* store = attempt->store) {
      if (made) {
        store->keep(GObjectPtr<ECalClient>(E_CAL_CLIENT(made.release())));
      } else {
        qCWarning(calendarLog) << "A calendar could not be opened:" << error.message();
      }
      if (attempt->outstanding == 1) store->settle({});
    }
    answered(attempt);
  }

  void settle(const QString& failure) {
    if (attempt) attempt->store = nullptr;
    attempt = nullptr;
    access = registry ? Access::granted : Access::failed;
    if (!registry) {
      failedAt = std::chrono::steady_clock::now();
      qCInfo(calendarLog) << "No calendar source registry:" << failure;
    }
    // Resumed from the event loop, not inside GLib's callback.
    for (const auto handle : std::exchange(waiting, {})) {
      if (auto* application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(application, [handle] { handle.resume(); }, Qt::QueuedConnection);
      } else {
        handle.resume();
      }
    }
  }

  // Whether the registry is there, connecting first unless a recent try failed.
  QCoro::Task<bool> connect() {
    startConnecting();
    Settled settled{*this};
    co_return co_await settled;
  }

  ECalClient* client(ESource* source) {
    const QString uid = utf8(e_source_get_uid(source));
    if (auto found = clients.find(uid); found != clients.end()) return found->second.get();
    GErrorHolder error;
    EClient* made = e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, connectTimeoutSeconds, nullptr,
                                              error.out());
    if (!made) {
      qCWarning(calendarLog) << "Calendar" << uid << "could not be opened:" << error.message();
      return nullptr;
    }
    return keep(GObjectPtr<ECalClient>(E_CAL_CLIENT(made)));
  }

  ECalClient* keep(GObjectPtr<ECalClient> calendar) {
    e_cal_client_set_default_timezone(calendar.get(), localZone());
    const QString uid = utf8(e_source_get_uid(e_client_get_source(E_CLIENT(calendar.get()))));
    return clients.insert_or_assign(uid, std::move(calendar)).first->second.get();
  }

  GObjectPtr<ESource> source(const QString& uid) {
    if (!connected() || uid.isEmpty()) return {};
    return GObjectPtr<ESource>(e_source_registry_ref_source(registry.get(), uid.toUtf8().constData()));
  }

  // Enabled event calendars.
  std::vector<GObjectPtr<ESource>> calendars() {
    std::vector<GObjectPtr<ESource>> sources;
    if (!connected()) return sources;
    GList* listed = e_source_registry_list_enabled(registry.get(), E_SOURCE_EXTENSION_CALENDAR);
    for (GList* item = listed; item; item = item->next) sources.emplace_back(E_SOURCE(item->data));
    g_list_free(listed);
    return sources;
  }

  bool isWritable(ESource* source) {
    ECalClient* calendar = client(source);
    return calendar && !e_client_is_readonly(E_CLIENT(calendar));
  }

  QString sourceTitle(ESource* source) {
    const gchar* parent = e_source_get_parent(source);
    if (!parent || !registry) return {};
    GObjectPtr<ESource> account(e_source_registry_ref_source(registry.get(), parent));
    return account ? utf8(e_source_get_display_name(account.get())) : QString();
  }

  // Our event of `dayKey` in `calendar`, found by its link and marker.
  GObjectPtr<ICalComponent> entryEvent(ECalClient* calendar, const QDate& day, const QString& dayKey) {
    // A wide window: all-day dates are read in the calendar's own zone.
    const QDateTime from = day.addDays(-1).startOfDay(Qt::LocalTime).toUTC();
    const QDateTime to = day.addDays(2).startOfDay(Qt::LocalTime).toUTC();
    const QByteArray query = QStringLiteral("(occur-in-time-range? (make-time \"%1\") (make-time \"%2\"))")
                                 .arg(from.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")),
                                      to.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")))
                                 .toUtf8();
    GSList* found = nullptr;
    GErrorHolder error;
    if (!e_cal_client_get_object_list_sync(calendar, query.constData(), &found, nullptr, error.out())) return {};
    GObjectPtr<ICalComponent> match;
    const QString link = EvolutionCalendarSyncService::entryLink(dayKey);
    for (GSList* item = found; item; item = item->next) {
      auto* component = I_CAL_COMPONENT(item->data);
      if (!match && isOwnEntryEvent(component, link)) match.reset(I_CAL_COMPONENT(g_object_ref(component)));
    }
    g_slist_free_full(found, g_object_unref);
    return match;
  }
};

EvolutionCalendarSyncService::EvolutionCalendarSyncService() : store_(std::make_unique<Store>()) {}
EvolutionCalendarSyncService::~EvolutionCalendarSyncService() = default;

QString EvolutionCalendarSyncService::entryLink(const QString& dayKey) {
  return QStringLiteral("tessarine://calendar-entry/") + dayKey;
}

QString EvolutionCalendarSyncService::entryTitle(const QString& trimmedText) { return firstLine(trimmedText); }

bool EvolutionCalendarSyncService::hasFullAccess() const { return store_->connected() != nullptr; }

QCoro::Task<std::expected<bool, CalendarSyncFailure>> EvolutionCalendarSyncService::requestAccess() {
  auto connecting = store_->connect();
  const bool granted = co_await connecting;
  co_return granted;
}

AppleCalendarOptions EvolutionCalendarSyncService::writableCalendars() const {
  AppleCalendarOptions options;
  for (const auto& source : store_->calendars()) {
    if (!store_->isWritable(source.get())) continue;
    options.append({utf8(e_source_get_uid(source.get())), utf8(e_source_get_display_name(source.get())),
                    store_->sourceTitle(source.get())});
  }
  sortCalendarOptions(options);
  return options;
}

std::optional<QString> EvolutionCalendarSyncService::defaultCalendarIdentifier() const {
  if (store_->connected()) {
    GObjectPtr<ESource> fallback(e_source_registry_ref_default_calendar(store_->registry.get()));
    if (fallback && store_->isWritable(fallback.get())) return utf8(e_source_get_uid(fallback.get()));
  }
  const auto calendars = writableCalendars();
  if (calendars.isEmpty()) return std::nullopt;
  return calendars.first().id;
}

QCoro::Task<AppleCalendarEventsByDay> EvolutionCalendarSyncService::events(QDateTime date) {
  auto connecting = store_->connect();
  if (!co_await connecting) co_return AppleCalendarEventsByDay{};
  const QDate month = date.toLocalTime().date();
  if (!month.isValid()) co_return AppleCalendarEventsByDay{};
  const QDate first(month.year(), month.month(), 1);
  const time_t start = static_cast<time_t>(first.startOfDay(Qt::LocalTime).toSecsSinceEpoch());
  const time_t end = static_cast<time_t>(first.addMonths(1).startOfDay(Qt::LocalTime).toSecsSinceEpoch());

  struct Collected {
    QString calendarTitle;
    QList<AppleCalendarEventSnapshot> events;
  } collected;
  for (const auto& source : store_->calendars()) {
    ECalClient* calendar = store_->client(source.get());
    if (!calendar) continue;
    collected.calendarTitle = utf8(e_source_get_display_name(source.get()));
    e_cal_client_generate_instances_sync(
        calendar, start, end, nullptr,
        [](ICalComponent* component, ICalTime* instanceStart, ICalTime* instanceEnd, gpointer data, GCancellable*,
           GError**) -> gboolean {
          auto* into = static_cast<Collected*>(data);
          const gchar* summary = i_cal_component_get_summary(component);
          into->events.append({summary ? QString::fromUtf8(summary) : translated("Untitled event"),
                               toQDateTime(instanceStart), toQDateTime(instanceEnd), bool(i_cal_time_is_date(instanceStart)),
                               into->calendarTitle});
          return TRUE;
        },
        &collected);
  }
  co_return fileEventsByDay(collected.events, month);
}

QCoro::Task<std::expected<std::optional<QString>, CalendarSyncFailure>> EvolutionCalendarSyncService::sync(
    CalendarSyncRequest request) {
  using Result = std::expected<std::optional<QString>, CalendarSyncFailure>;
  auto connecting = store_->connect();
  if (!co_await connecting) co_return std::unexpected(CalendarSyncFailure::of(CalendarSyncError::accessDenied));
  const QString text = trimmedText(request.text);
  const QString link = entryLink(request.dayKey);

  // The target: the chosen calendar, else the default one; read-only fails.
  GObjectPtr<ESource> target = store_->source(request.calendarIdentifier);
  if (!target) target.reset(e_source_registry_ref_default_calendar(store_->registry.get()));
  ECalClient* targetClient = target ? store_->client(target.get()) : nullptr;

  // The existing event: by its stored identifier when it is still ours,
  // else by the day's link and our marker in the target calendar.
  GObjectPtr<ICalComponent> existing;
  ECalClient* existingClient = nullptr;
  if (request.eventIdentifier) {
    if (const auto ids = decodeIdentifier(*request.eventIdentifier)) {
      GObjectPtr<ESource> home = store_->source(ids->first);
      ECalClient* homeClient = home ? store_->client(home.get()) : nullptr;
      ICalComponent* found = nullptr;
      GErrorHolder ignored;
      if (homeClient &&
          e_cal_client_get_object_sync(homeClient, ids->second.toUtf8().constData(), nullptr, &found, nullptr,
                                       ignored.out())) {
        existing.reset(found);
        existingClient = homeClient;
        if (!isOwnEntryEvent(existing.get(), link)) {
          existing.reset();
          existingClient = nullptr;
        }
      }
    }
  }
  if (!existing && targetClient) {
    existing = store_->entryEvent(targetClient, request.day, request.dayKey);
    if (existing) existingClient = targetClient;
  }

  if (text.isEmpty()) {
    if (!existing) co_return Result(std::nullopt);
    GErrorHolder error;
    if (!e_cal_client_remove_object_sync(existingClient, i_cal_component_get_uid(existing.get()), nullptr,
                                         E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, nullptr, error.out())) {
      co_return std::unexpected(storeFailure(error));
    }
    co_return Result(std::nullopt);
  }

  if (!targetClient || e_client_is_readonly(E_CLIENT(targetClient))) {
    co_return std::unexpected(CalendarSyncFailure::of(CalendarSyncError::noWritableCalendar));
  }

  GObjectPtr<ICalComponent> event(existing ? i_cal_component_clone(existing.get()) : i_cal_component_new_vevent());
  if (!existing) {
    gchar* uid = e_util_generate_uid();
    i_cal_component_set_uid(event.get(), uid);
    g_free(uid);
  }
  const QByteArray title = entryTitle(text).toUtf8();
  const QByteArray notes = text.toUtf8();
  i_cal_component_set_summary(event.get(), title.constData());
  i_cal_component_set_description(event.get(), notes.constData());
  GObjectPtr<ICalTime> start(i_cal_time_new_null_time());
  i_cal_time_set_date(start.get(), request.day.year(), request.day.month(), request.day.day());
  i_cal_time_set_is_date(start.get(), TRUE);
  GObjectPtr<ICalTime> end(i_cal_time_clone(start.get()));
  i_cal_time_adjust(end.get(), 1, 0, 0, 0);
  i_cal_component_set_dtstart(event.get(), start.get());
  i_cal_component_set_dtend(event.get(), end.get());
  removeProperties(event.get(), I_CAL_URL_PROPERTY);
  i_cal_component_take_property(event.get(), i_cal_property_new_url(link.toUtf8().constData()));
  removeProperties(event.get(), I_CAL_X_PROPERTY, markerProperty);
  ICalProperty* marker = i_cal_property_new_x(request.dayKey.toUtf8().constData());
  i_cal_property_set_x_name(marker, markerProperty);
  i_cal_component_take_property(event.get(), marker);
  // The alarm follows the entry; alarms added elsewhere go.
  removeAlarms(event.get());
  if (request.reminderDate) {
    ICalComponent* alarm = i_cal_component_new_valarm();
    i_cal_component_take_property(alarm, i_cal_property_new_action(I_CAL_ACTION_DISPLAY));
    i_cal_component_take_property(alarm, i_cal_property_new_description(title.constData()));
    const QByteArray when =
        request.reminderDate->toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toUtf8();
    GObjectPtr<ICalTrigger> trigger(i_cal_trigger_new_from_string(when.constData()));
    i_cal_component_take_property(alarm, i_cal_property_new_trigger(trigger.get()));
    i_cal_component_take_component(event.get(), alarm);
  }

  const QString targetUID = utf8(e_source_get_uid(target.get()));
  GErrorHolder error;
  if (existing && existingClient == targetClient) {
    if (!e_cal_client_modify_object_sync(targetClient, event.get(), E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE,
                                         nullptr, error.out())) {
      co_return std::unexpected(storeFailure(error));
    }
    co_return Result(encodeIdentifier(targetUID, utf8(i_cal_component_get_uid(event.get()))));
  }
  gchar* createdUID = nullptr;
  if (!e_cal_client_create_object_sync(targetClient, event.get(), E_CAL_OPERATION_FLAG_NONE, &createdUID, nullptr,
                                       error.out())) {
    co_return std::unexpected(storeFailure(error));
  }
  const QString created = utf8(createdUID ? createdUID : i_cal_component_get_uid(event.get()));
  g_free(createdUID);
  // Moving to another calendar: the old copy goes once the new one exists.
  if (existing) {
    GErrorHolder ignored;
    e_cal_client_remove_object_sync(existingClient, i_cal_component_get_uid(existing.get()), nullptr,
                                    E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, nullptr, ignored.out());
  }
  co_return Result(encodeIdentifier(targetUID, created));
}

}  // namespace Orvanta

// The loader's entry (app/system/CalendarSyncServiceLoader.cpp): the caller
// owns the service.
extern "C" Orvanta::CalendarSyncServicing* orvantaMakeEvolutionCalendarSyncService() {
  return new Orvanta::EvolutionCalendarSyncService();
}
