// GLib's headers use "signals" as a member name, which Qt defines as a
// keyword: they come before any Qt header.
#include <libecal/libecal.h>

#include "app/system/evolution/EvolutionCalendarSyncService.h"
#include "app/platform/threads/SerialPool.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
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
// A calendar factory that takes its name and never answers would hold an
// open without end: a client not open by then counts as failed.
constexpr int openDeadlineMilliseconds = 8'000;
// Reads and writes run on the calendar's worker; one not done by then is
// cancelled and answers as failed.
constexpr int workDeadlineMilliseconds = 8'000;

QString translated(const char* text) { return QCoreApplication::translate("Orvanta::AppModel", text); }

template <typename T>
struct GObjectDeleter {
  void operator()(T* object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

// A reference of one's own to `object`.
template <typename T>
GObjectPtr<T> referenced(T* object) {
  if (object) g_object_ref(object);
  return GObjectPtr<T>(object);
}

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

// Whether `component` carries the day's entry link as its URL: such an
// event is the entry's, whoever else wrote it.
bool carriesEntryLink(ICalComponent* component, const QString& link) {
  for (ICalProperty* property = i_cal_component_get_first_property(component, I_CAL_URL_PROPERTY); property;
       property = i_cal_component_get_next_property(component, I_CAL_URL_PROPERTY)) {
    GObjectPtr<ICalProperty> held(property);
    if (utf8(i_cal_property_get_url(property)) == link) return true;
  }
  return false;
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


// The entry's event of `dayKey` in `calendar`, found by its link.
GObjectPtr<ICalComponent> entryEvent(ECalClient* calendar, const QDate& day, const QString& dayKey,
                                     GCancellable* cancellable) {
  // A wide window: all-day dates are read in the calendar's own zone.
  const QDateTime from = day.addDays(-1).startOfDay(Qt::LocalTime).toUTC();
  const QDateTime to = day.addDays(2).startOfDay(Qt::LocalTime).toUTC();
  const QByteArray query = QStringLiteral("(occur-in-time-range? (make-time \"%1\") (make-time \"%2\"))")
                               .arg(from.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")),
                                    to.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")))
                               .toUtf8();
  GSList* found = nullptr;
  GErrorHolder error;
  if (!e_cal_client_get_object_list_sync(calendar, query.constData(), &found, cancellable, error.out())) return {};
  GObjectPtr<ICalComponent> match;
  const QString link = EvolutionCalendarSyncService::entryLink(dayKey);
  for (GSList* item = found; item; item = item->next) {
    auto* component = I_CAL_COMPONENT(item->data);
    if (!match && carriesEntryLink(component, link)) match.reset(I_CAL_COMPONENT(g_object_ref(component)));
  }
  g_slist_free_full(found, g_object_unref);
  return match;
}

// One thread for the calendars' reads and writes, in the order they were
// asked: the saves of one day never interleave, and a second save finds the
// event the first one created. Kept to the end, as a call stuck in the bus
// must not hold the exit.
QThreadPool& calendarWorker() {
  static auto* worker = new SerialPool(QStringLiteral("Orvanta.calendar"));
  return *worker;
}

// Runs `work` on the calendar's worker and resumes on the GUI thread with
// its answer, or with none at the deadline, which cancels the work's calls.
template <typename Result>
struct CalendarWork {
  struct State {
    GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
    std::optional<Result> answer;  // written by the worker before it reports
    std::optional<Result> result;  // the GUI thread's
    bool resumed = false;
  };

  std::function<Result(GCancellable*)> work;
  std::shared_ptr<State> state = std::make_shared<State>();

  bool await_ready() {
    if (QCoreApplication::instance() != nullptr) return false;
    state->result = work(state->cancellable.get());
    return true;
  }
  void await_suspend(std::coroutine_handle<> waiting) {
    QPointer<QCoreApplication> application = QCoreApplication::instance();
    QTimer::singleShot(workDeadlineMilliseconds, application.data(), [state = state, waiting] {
      if (state->resumed) return;
      state->resumed = true;
      g_cancellable_cancel(state->cancellable.get());
      qCWarning(calendarLog) << "The desktop calendar did not answer in time.";
      waiting.resume();
    });
    calendarWorker().start([work = work, state = state, waiting, application] {
      state->answer = work(state->cancellable.get());
      if (!application) return;
      QMetaObject::invokeMethod(
          application.data(),
          [state, waiting] {
            if (state->resumed) return;
            state->resumed = true;
            state->result = std::move(state->answer);
            waiting.resume();
          },
          Qt::QueuedConnection);
    });
  }
  std::optional<Result> await_resume() { return std::move(state->result); }
};

CalendarSyncFailure unansweredFailure() { return {std::nullopt, translated("The desktop calendar did not answer.")}; }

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

  // A calendar's client being opened.
  struct Opening {
    GObjectPtr<GCancellable> cancellable;
    int number = 0;
    std::vector<std::coroutine_handle<>> waiting;
  };

  // What an open under way reports to: the store while it lives.
  struct OpenTicket {
    std::weak_ptr<bool> alive;
    Store* store = nullptr;
    QString uid;
    int number = 0;
  };

  // Resumes once the calendar's open under way has answered or run out of time.
  struct Opened {
    Store& store;
    QString uid;
    bool await_ready() const { return !store.opening.contains(uid); }
    void await_suspend(std::coroutine_handle<> waiting) { store.opening[uid].waiting.push_back(waiting); }
    ECalClient* await_resume() const {
      const auto found = store.clients.find(uid);
      return found == store.clients.end() ? nullptr : found->second.get();
    }
  };

  GObjectPtr<GDBusConnection> bus;
  GObjectPtr<ESourceRegistry> registry;
  std::map<QString, GObjectPtr<ECalClient>> clients;
  std::map<QString, Opening> opening;
  // A calendar that did not open is not tried again before retryAfterFailure.
  std::map<QString, std::chrono::steady_clock::time_point> openFailedAt;
  int openNumber = 0;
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
    for (const auto& [uid, open] : opening) g_cancellable_cancel(open.cancellable.get());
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
                           // The registry came and its calendars are still opening:
                           // they answer by their own deadline.
                           if (registry) return;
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
        // The attempt ends with this answer; the calendars' opens settle the
        // connection from here.
        store->attempt = nullptr;
        attempt->store = nullptr;
        // Opening a calendar starts its factory by the bus and waits for it:
        // the lists and reads afterwards find their clients open.
        for (const auto& source : store->calendars()) store->startOpening(source.get());
        store->settleOnceOpened();
      }
    }
    answered(attempt);
  }

  // Opens the calendar's client without waiting, unless it is open, opening
  // or failed a short while ago. A factory that never answers is given up
  // by the open's own deadline.
  void startOpening(ESource* source) {
    const QString uid = utf8(e_source_get_uid(source));
    if (uid.isEmpty() || clients.contains(uid) || opening.contains(uid)) return;
    if (const auto failed = openFailedAt.find(uid);
        failed != openFailedAt.end() && std::chrono::steady_clock::now() < failed->second + retryAfterFailure) {
      return;
    }
    Opening& open = opening[uid];
    open.cancellable.reset(g_cancellable_new());
    open.number = ++openNumber;
    if (auto* application = QCoreApplication::instance()) {
      QTimer::singleShot(openDeadlineMilliseconds, application,
                         [this, uid, number = open.number, alive = std::weak_ptr<bool>(alive)] {
                           const auto held = alive.lock();
                           if (!held || !*held) return;
                           opened(uid, number, nullptr, QStringLiteral("the calendar factory did not answer"));
                         });
    }
    e_cal_client_connect(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, connectTimeoutSeconds, open.cancellable.get(),
                         &Store::clientCame, new OpenTicket{alive, this, uid, open.number});
  }

  static void clientCame(GObject*, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<OpenTicket> ticket(static_cast<OpenTicket*>(data));
    GErrorHolder error;
    GObjectPtr<EClient> made(e_cal_client_connect_finish(result, error.out()));
    const auto held = ticket->alive.lock();
    if (!held || !*held) return;
    GObjectPtr<ECalClient> calendar;
    if (made) calendar.reset(E_CAL_CLIENT(made.release()));
    ticket->store->opened(ticket->uid, ticket->number, std::move(calendar), error.message());
  }

  // An open's answer or its deadline, whichever comes first.
  void opened(const QString& uid, int number, GObjectPtr<ECalClient> calendar, const QString& failure) {
    const auto found = opening.find(uid);
    if (found == opening.end() || found->second.number != number) {
      // A late answer after the deadline: the calendar is there after all.
      if (calendar && !clients.contains(uid)) {
        openFailedAt.erase(uid);
        keep(std::move(calendar));
      }
      return;
    }
    if (calendar) {
      openFailedAt.erase(uid);
      keep(std::move(calendar));
    } else {
      g_cancellable_cancel(found->second.cancellable.get());
      openFailedAt[uid] = std::chrono::steady_clock::now();
      qCWarning(calendarLog) << "Calendar" << uid << "could not be opened:" << failure;
    }
    const auto waiters = std::move(found->second.waiting);
    opening.erase(found);
    resumeLater(waiters);
    settleOnceOpened();
  }

  // The connection settles once the registry is there and none of its
  // calendars is still opening.
  void settleOnceOpened() {
    if (access == Access::connecting && registry && opening.empty()) settle({});
  }

  void settle(const QString& failure) {
    if (attempt) attempt->store = nullptr;
    attempt = nullptr;
    access = registry ? Access::granted : Access::failed;
    if (!registry) {
      failedAt = std::chrono::steady_clock::now();
      qCInfo(calendarLog) << "No calendar source registry:" << failure;
    }
    resumeLater(std::exchange(waiting, {}));
  }

  // Resumed from the event loop, not inside GLib's callback; a store gone
  // meanwhile resumes nobody.
  void resumeLater(const std::vector<std::coroutine_handle<>>& handles) {
    for (const auto handle : handles) {
      if (auto* application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            application,
            [handle, alive = std::weak_ptr<bool>(alive)] {
              if (const auto held = alive.lock(); held && *held) handle.resume();
            },
            Qt::QueuedConnection);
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

  // The calendar's client once its open has answered; none when it did not
  // open in time. Held by the caller, so a worker may use it.
  QCoro::Task<GObjectPtr<ECalClient>> openedClient(GObjectPtr<ESource> source) {
    if (!source) co_return GObjectPtr<ECalClient>();
    startOpening(source.get());
    Opened open{*this, utf8(e_source_get_uid(source.get()))};
    ECalClient* calendar = co_await open;
    co_return referenced(calendar);
  }

  // The calendar's client when it has opened; never waits.
  ECalClient* openClient(ESource* source) {
    const auto found = clients.find(utf8(e_source_get_uid(source)));
    return found == clients.end() ? nullptr : found->second.get();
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

  // From what has opened; a calendar not open yet starts opening and counts
  // as not writable until it has.
  bool isWritable(ESource* source) {
    ECalClient* calendar = openClient(source);
    if (!calendar) startOpening(source);
    return calendar && !e_client_is_readonly(E_CLIENT(calendar));
  }

  QString sourceTitle(ESource* source) {
    const gchar* parent = e_source_get_parent(source);
    if (!parent || !registry) return {};
    GObjectPtr<ESource> account(e_source_registry_ref_source(registry.get(), parent));
    return account ? utf8(e_source_get_display_name(account.get())) : QString();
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

  // The calendars open side by side, each by its own deadline; the worker
  // reads those that did.
  struct Calendar {
    GObjectPtr<ECalClient> client;
    QString title;
  };
  auto calendars = std::make_shared<std::vector<Calendar>>();
  auto sources = store_->calendars();
  for (const auto& source : sources) store_->startOpening(source.get());
  for (auto& source : sources) {
    const QString title = utf8(e_source_get_display_name(source.get()));
    auto opening = store_->openedClient(std::move(source));
    GObjectPtr<ECalClient> client = co_await opening;
    if (client) calendars->push_back({std::move(client), title});
  }
  if (calendars->empty()) co_return fileEventsByDay({}, month);

  struct Collected {
    QString calendarTitle;
    QList<AppleCalendarEventSnapshot> events;
  };
  CalendarWork<QList<AppleCalendarEventSnapshot>> reading{[calendars, start, end](GCancellable* cancellable) {
    Collected collected;
    for (const auto& calendar : *calendars) {
      if (g_cancellable_is_cancelled(cancellable)) break;
      collected.calendarTitle = calendar.title;
      e_cal_client_generate_instances_sync(
          calendar.client.get(), start, end, cancellable,
          [](ICalComponent* component, ICalTime* instanceStart, ICalTime* instanceEnd, gpointer data, GCancellable*,
             GError**) -> gboolean {
            auto* into = static_cast<Collected*>(data);
            const gchar* summary = i_cal_component_get_summary(component);
            into->events.append({summary ? QString::fromUtf8(summary) : translated("Untitled event"),
                                 toQDateTime(instanceStart), toQDateTime(instanceEnd),
                                 bool(i_cal_time_is_date(instanceStart)), into->calendarTitle});
            return TRUE;
          },
          &collected);
    }
    return collected.events;
  }};
  const auto read = co_await reading;
  if (!read) co_return AppleCalendarEventsByDay{};
  co_return fileEventsByDay(*read, month);
}

namespace {

// What a save's worker needs, resolved on the GUI thread.
struct EntryWrite {
  CalendarSyncRequest request;
  QString text;
  QString link;
  QString targetUID;
  GObjectPtr<ECalClient> target;
  // The stored identifier's calendar and event, when it names one.
  GObjectPtr<ECalClient> home;
  QString homeEventUID;
  // Every other open calendar: the user may have moved the event there.
  std::vector<GObjectPtr<ECalClient>> others;
};

using EntryWriteResult = std::expected<std::optional<QString>, CalendarSyncFailure>;

EntryWriteResult writeEntry(const EntryWrite& write, GCancellable* cancellable) {
  using Result = EntryWriteResult;
  const CalendarSyncRequest& request = write.request;
  const QString& text = write.text;
  const QString& link = write.link;
  ECalClient* targetClient = write.target.get();

  // The existing event: the one its stored identifier names, else the
  // day's first event that carries the day's link, in the target calendar
  // first.
  GObjectPtr<ICalComponent> existing;
  ECalClient* existingClient = nullptr;
  if (write.home) {
    ICalComponent* found = nullptr;
    GErrorHolder ignored;
    if (e_cal_client_get_object_sync(write.home.get(), write.homeEventUID.toUtf8().constData(), nullptr, &found,
                                     cancellable, ignored.out())) {
      existing.reset(found);
      existingClient = write.home.get();
    }
  }
  if (!existing && targetClient) {
    existing = entryEvent(targetClient, request.day, request.dayKey, cancellable);
    if (existing) existingClient = targetClient;
  }
  for (const auto& other : write.others) {
    if (existing || g_cancellable_is_cancelled(cancellable)) break;
    existing = entryEvent(other.get(), request.day, request.dayKey, cancellable);
    if (existing) existingClient = other.get();
  }
  if (g_cancellable_is_cancelled(cancellable)) return std::unexpected(unansweredFailure());

  if (text.isEmpty()) {
    if (!existing) return Result(std::nullopt);
    GErrorHolder error;
    if (!e_cal_client_remove_object_sync(existingClient, i_cal_component_get_uid(existing.get()), nullptr,
                                         E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, cancellable, error.out())) {
      return std::unexpected(storeFailure(error));
    }
    return Result(std::nullopt);
  }

  if (!targetClient || e_client_is_readonly(E_CLIENT(targetClient))) {
    return std::unexpected(CalendarSyncFailure::of(CalendarSyncError::noWritableCalendar));
  }

  GObjectPtr<ICalComponent> event(existing ? i_cal_component_clone(existing.get()) : i_cal_component_new_vevent());
  if (!existing) {
    gchar* uid = e_util_generate_uid();
    i_cal_component_set_uid(event.get(), uid);
    g_free(uid);
  }
  const QByteArray title = EvolutionCalendarSyncService::entryTitle(text).toUtf8();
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

  GErrorHolder error;
  if (existing && existingClient == targetClient) {
    if (!e_cal_client_modify_object_sync(targetClient, event.get(), E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE,
                                         cancellable, error.out())) {
      return std::unexpected(storeFailure(error));
    }
    return Result(encodeIdentifier(write.targetUID, utf8(i_cal_component_get_uid(event.get()))));
  }
  gchar* createdUID = nullptr;
  if (!e_cal_client_create_object_sync(targetClient, event.get(), E_CAL_OPERATION_FLAG_NONE, &createdUID,
                                       cancellable, error.out())) {
    return std::unexpected(storeFailure(error));
  }
  const QString created = utf8(createdUID ? createdUID : i_cal_component_get_uid(event.get()));
  g_free(createdUID);
  // Moving to another calendar: the old copy goes once the new one exists.
  if (existing) {
    GErrorHolder ignored;
    e_cal_client_remove_object_sync(existingClient, i_cal_component_get_uid(existing.get()), nullptr,
                                    E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, cancellable, ignored.out());
  }
  return Result(encodeIdentifier(write.targetUID, created));
}

}  // namespace

QCoro::Task<std::expected<std::optional<QString>, CalendarSyncFailure>> EvolutionCalendarSyncService::sync(
    CalendarSyncRequest request) {
  auto connecting = store_->connect();
  if (!co_await connecting) co_return std::unexpected(CalendarSyncFailure::of(CalendarSyncError::accessDenied));
  auto write = std::make_shared<EntryWrite>();
  write->text = trimmedText(request.text);
  write->link = entryLink(request.dayKey);

  // The target: the chosen calendar, else the default one.
  GObjectPtr<ESource> target = store_->source(request.calendarIdentifier);
  if (!target) target.reset(e_source_registry_ref_default_calendar(store_->registry.get()));
  if (target) write->targetUID = utf8(e_source_get_uid(target.get()));
  GObjectPtr<ESource> home;
  if (request.eventIdentifier) {
    if (const auto ids = decodeIdentifier(*request.eventIdentifier)) {
      home = store_->source(ids->first);
      write->homeEventUID = ids->second;
    }
  }
  const QString homeUID = home ? utf8(e_source_get_uid(home.get())) : QString();
  auto sources = store_->calendars();
  std::erase_if(sources, [&](const GObjectPtr<ESource>& source) {
    const QString uid = utf8(e_source_get_uid(source.get()));
    return uid == write->targetUID || uid == homeUID;
  });
  if (target) store_->startOpening(target.get());
  if (home) store_->startOpening(home.get());
  for (const auto& source : sources) store_->startOpening(source.get());
  auto openingTarget = store_->openedClient(std::move(target));
  write->target = co_await openingTarget;
  auto openingHome = store_->openedClient(std::move(home));
  write->home = co_await openingHome;
  for (auto& source : sources) {
    auto opening = store_->openedClient(std::move(source));
    if (GObjectPtr<ECalClient> client = co_await opening) write->others.push_back(std::move(client));
  }
  write->request = std::move(request);

  CalendarWork<EntryWriteResult> writing{[write](GCancellable* cancellable) { return writeEntry(*write, cancellable); }};
  const auto written = co_await writing;
  if (!written) co_return std::unexpected(unansweredFailure());
  co_return *written;
}

}  // namespace Orvanta

// The loader's entry (app/system/CalendarSyncServiceLoader.cpp): the caller
// owns the service.
extern "C" Orvanta::CalendarSyncServicing* orvantaMakeEvolutionCalendarSyncService() {
  return new Orvanta::EvolutionCalendarSyncService();
}
