/*
 * Holds the star map's current sky and view settings. load() joins the running computation when
 * the request equals the pending one; otherwise it cancels that run and starts another. The worker
 * posts its result to the application object's thread, where Run::finish() resumes the waiting
 * coroutines. Loads of one run share a token, and only a token that still equals loadID_ lets a
 * load store its result and end the loading state.
 */
#include "app/info/astronomy/StarMapState.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <coroutine>
#include <vector>

#include "app/info/astronomy/StarCatalog.h"

namespace Orvanta {

// One sky computation on the pool, which any number of loads may await.
struct StarMapState::Run {
  // Atomic because the state sets it while a pool thread may be reading it.
  std::atomic<bool> cancelled = false;
  std::optional<std::expected<StarMapSnapshot, QString>> outcome;
  std::vector<std::coroutine_handle<>> waiting;

  void finish(std::expected<StarMapSnapshot, QString> result) {
    outcome = std::move(result);
    // The outcome is set before anyone resumes, since the loads read it at once. The list is
    // emptied first, so nothing a resumed load does can alter the vector being walked.
    for (auto handle : std::exchange(waiting, {})) handle.resume();
  }
};

namespace {

struct RunAwaiter {
  std::shared_ptr<StarMapState::Run> run;
  // Without an application object the run finishes before it is awaited. Such a load must not
  // suspend, because a handle added after finish() would not be resumed.
  bool await_ready() const { return run->outcome.has_value(); }
  void await_suspend(std::coroutine_handle<> handle) { run->waiting.push_back(handle); }
  void await_resume() const {}
};

std::expected<StarMapSnapshot, QString> catalogSky(const StarMapRequest& request) {
  const auto& catalog = mainStarCatalog();
  if (!catalog) return std::unexpected(catalog.error());
  return makeStarMapSnapshot(*catalog, request);
}

}  // namespace

StarMapState::StarMapState(Computation compute, QObject* parent)
    : QObject(parent), compute_(compute ? std::move(compute) : Computation(catalogSky)) {}

StarMapState::~StarMapState() {
  *alive_ = false;
  if (running_) running_->cancelled = true;
  // Callers still waiting end now, before their state is gone.
  for (const auto& weak : awaited_) {
    // finish() resumes the loads inside this destructor; they see the cleared alive flag and
    // return without touching members. A later delivery from the worker finds nobody waiting.
    if (auto run = weak.lock(); run && !run->outcome) run->finish(std::unexpected(QStringLiteral("cancelled")));
  }
}

QString StarMapState::catalogFailureMessage() {
  return QCoreApplication::translate("Astronomy", "The bundled star catalog could not be loaded.");
}

QCoro::Task<void> StarMapState::load(StarMapRequest request) { co_await load(request, std::stop_token{}); }

QCoro::Task<void> StarMapState::load(StarMapRequest request, std::stop_token stop) {
  // A failed request is not recorded in loadedRequest_, so asking for it again starts a new
  // computation.
  if (loadedRequest_ == request && snapshot_) co_return;
  QUuid token;
  std::shared_ptr<Run> run;
  if (pendingRequest_ == request && running_) {
    token = loadID_;
    run = running_;
  } else {
    if (running_) running_->cancelled = true;
    loadID_ = QUuid::createUuid();
    token = loadID_;
    pendingRequest_ = request;
    if (errorMessage_) {
      errorMessage_.reset();
      emit errorMessageChanged();
    }
    run = std::make_shared<Run>();
    running_ = run;
    QPointer<QObject> context = QCoreApplication::instance();
    auto work = [run, compute = compute_, request, context] {
      std::expected<StarMapSnapshot, QString> result = std::unexpected(QStringLiteral("cancelled"));
      // The flag is read only before and after the computation: one already under way runs to its
      // end and its result is then replaced.
      if (!run->cancelled) result = compute(request);
      if (run->cancelled) result = std::unexpected(QStringLiteral("cancelled"));
      auto deliver = [run, result = std::move(result)]() mutable { run->finish(std::move(result)); };
      if (context) {
        QMetaObject::invokeMethod(context, std::move(deliver), Qt::QueuedConnection);
      } else {
        deliver();
      }
    };
    if (context) {
      QThreadPool::globalInstance()->start(std::move(work));
    } else {
      work();
    }
  }
  std::erase_if(awaited_, [](const std::weak_ptr<Run>& weak) { return weak.expired(); });
  awaited_.push_back(run);
  // The flag is copied into the coroutine before it suspends, because members cannot be read once
  // the state is gone.
  const std::shared_ptr<bool> alive = alive_;
  // Named: GCC 12 may destroy a braced temporary in co_await twice.
  RunAwaiter finished{run};
  co_await finished;
  if (!*alive) co_return;
  // A stop request concerns this caller alone; another load joined to the same run can still store
  // the sky.
  const bool current = !stop.stop_requested() && token == loadID_;
  if (current && run->outcome->has_value()) {
    snapshot_ = std::make_shared<const StarMapSnapshot>(**run->outcome);
    emit snapshotChanged();
    if (loadedRequest_ != request) {
      loadedRequest_ = request;
      emit loadedRequestChanged();
    }
  } else if (current) {
    // The previous snapshot and loadedRequest_ stay in place on failure, so the old sky remains
    // available beside the message.
    const QString message = catalogFailureMessage();
    if (errorMessage_ != message) {
      errorMessage_ = message;
      emit errorMessageChanged();
    }
  }
  finishLoad(token);
}

// A replaced load carries an old token and leaves the newer run's bookkeeping alone.
void StarMapState::finishLoad(const QUuid& token) {
  if (loadID_ != token) return;
  running_.reset();
  pendingRequest_.reset();
}

namespace {

// The field changes before the signal goes out, so a slot reads the new value.
template <typename T, typename Signal>
void assignObserved(StarMapState* state, T& field, T value, Signal signal) {
  if (field == value) return;
  field = std::move(value);
  emit(state->*signal)();
}

}  // namespace

void StarMapState::setShowsLines(bool shows) { assignObserved(this, showsLines_, shows, &StarMapState::showsLinesChanged); }
void StarMapState::setShowsLabels(bool shows) {
  assignObserved(this, showsLabels_, shows, &StarMapState::showsLabelsChanged);
}
void StarMapState::setSelectedStar(std::optional<int> id) {
  assignObserved(this, selectedStar_, id, &StarMapState::selectedStarChanged);
}
void StarMapState::setSelectedConstellation(std::optional<QString> id) {
  assignObserved(this, selectedConstellation_, std::move(id), &StarMapState::selectedConstellationChanged);
}
void StarMapState::setQuery(const QString& query) { assignObserved(this, query_, query, &StarMapState::queryChanged); }
void StarMapState::setZoom(double zoom) { assignObserved(this, zoom_, zoom, &StarMapState::zoomChanged); }

void StarMapState::setCenter(QPointF center) {
  // QPointF compares approximately, so a tiny move counts as none.
  if (center_ == center) return;
  center_ = center;
  emit centerChanged();
}

void StarMapState::resetView() {
  setZoom(1.0);
  if (center_ != QPointF(0, 0)) setCenter({0, 0});
}

// A star at or above the horizon is centred and the zoom raised to at least 1.6: 1.2 becomes 1.6,
// while 3 stays. For a star below it the view is reset.
void StarMapState::select(const SkyStar& star) {
  setSelectedStar(star.catalog.id);
  setSelectedConstellation(std::nullopt);
  if (star.position.altitude >= 0) {
    if (center_ != star.position.point) setCenter(star.position.point);
    if (zoom_ <= 1.6) setZoom(1.6);
  } else {
    resetView();
  }
}

}  // namespace Orvanta
