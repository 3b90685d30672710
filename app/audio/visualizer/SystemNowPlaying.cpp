/*
 * Polls a client for the current item while at least one monitor is registered. Each poll starts a
 * fetch if none is out and the last is old enough, then arms the next poll either way; the fetch
 * ends in apply(), which stores the result and reports only differences. An accepted command adds
 * one fetch of its own shortly afterwards. The metadata functions hold no state and only turn a
 * player's map into an item.
 */
#include "app/audio/visualizer/SystemNowPlaying.h"

#include <QPointer>
#include <QStringList>

namespace Orvanta {

namespace {

// Accepts a string or a list of strings, as xesam:artist is a list: "A" and "B" become "A, B".
// Other types and blank text count as absent.
std::optional<QString> trimmedText(const QVariant& value) {
  QString text;
  if (value.typeId() == QMetaType::QString) {
    text = value.toString();
  } else if (value.typeId() == QMetaType::QStringList) {
    text = value.toStringList().join(QStringLiteral(", "));
  } else {
    return std::nullopt;
  }
  text = text.trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<QString> SystemNowPlayingItem::subtitle() const {
  QStringList parts;
  if (artist && !artist->isEmpty()) parts.append(*artist);
  if (album && !album->isEmpty()) parts.append(*album);
  if (parts.isEmpty()) return std::nullopt;
  // The separator appears only between two parts; an artist or album alone stands without it.
  return parts.join(QStringLiteral(" \u00B7 "));
}

std::optional<SystemNowPlayingItem> nowPlayingItemFromMetadata(const QVariantMap& metadata,
                                                               const QString& playbackStatus) {
  auto title = trimmedText(metadata.value(QStringLiteral("xesam:title")));
  // The title is the one required field: without it there is no item, whatever else the map holds.
  if (!title) return std::nullopt;
  SystemNowPlayingItem item;
  item.title = *title;
  item.artist = trimmedText(metadata.value(QStringLiteral("xesam:artist")));
  item.album = trimmedText(metadata.value(QStringLiteral("xesam:album")));
  // A status other than these three leaves isPlaying at the item's default.
  if (playbackStatus == QLatin1String("Playing")) {
    item.isPlaying = true;
  } else if (playbackStatus == QLatin1String("Paused") || playbackStatus == QLatin1String("Stopped")) {
    item.isPlaying = false;
  }
  return item;
}

SystemNowPlayingService::SystemNowPlayingService(std::unique_ptr<SystemNowPlayingClient> client,
                                                 std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), client_(std::move(client)), clock_(std::move(clock)) {}

SystemNowPlayingService::~SystemNowPlayingService() = default;

void SystemNowPlayingService::startMonitoring() {
  // Only the first monitor starts the loop; later ones are just counted, so each needs its own
  // stopMonitoring().
  if (monitors_++ > 0) return;
  poll();
}

void SystemNowPlayingService::stopMonitoring() {
  // A surplus stop is ignored, which keeps the count from going below zero.
  if (monitors_ == 0 || --monitors_ > 0) return;
  pollTimer_.reset();
}

void SystemNowPlayingService::poll() {
  if (monitors_ == 0) return;
  // A fetch that is still out keeps the loop going without a second one;
  // the client's own time limit ends it.
  if (!refreshIsInFlight_ &&
      (!lastRefreshUptime_ || clock_->uptime() - *lastRefreshUptime_ >= minimumRefreshSpacingSeconds)) {
    // The spacing test matters when monitoring stops and starts again quickly: the immediate poll
    // then skips the fetch but still keeps the loop alive.
    fetchAndApply();
  }
  schedulePoll();
}

void SystemNowPlayingService::schedulePoll() {
  if (monitors_ == 0) return;
  QPointer<SystemNowPlayingService> self(this);
  pollTimer_ = clock_->startTimer(pollIntervalSeconds, [self] {
    if (self) self->poll();
  });
}

void SystemNowPlayingService::fetchAndApply() {
  // Set before fetch() is called: if the client answers without suspending, apply() clears the
  // flag inside that call, and setting it afterwards would block every later fetch.
  refreshIsInFlight_ = true;
  lastRefreshUptime_ = clock_->uptime();
  // The coroutine runs on after its task object is dropped; the result arrives through apply().
  [[maybe_unused]] auto fetching = fetch();
}

QCoro::Task<void> SystemNowPlayingService::fetch() {
  QPointer<SystemNowPlayingService> self(this);
  auto fetching = client_->fetchNowPlaying();
  auto item = co_await fetching;
  if (!self) co_return;
  apply(std::move(item));
}

void SystemNowPlayingService::apply(std::optional<SystemNowPlayingItem> item) {
  const bool wasAvailable = item_.has_value();
  const bool isAvailable = item.has_value();
  const bool changed = item_ != item;
  item_ = std::move(item);
  // Cleared before the notices, so a listener already sees the fetch as finished.
  refreshIsInFlight_ = false;
  if (changed) emit itemChanged();
  // Going from one track to another emits itemChanged() alone; this handler runs only when an item
  // appears or disappears.
  if (wasAvailable != isAvailable && availabilityDidChange) availabilityDidChange();
}

QCoro::Task<void> SystemNowPlayingService::send(SystemNowPlayingCommand command) {
  QPointer<SystemNowPlayingService> self(this);
  auto sending = client_->send(command);
  const bool accepted = co_await sending;
  if (!self || !accepted) co_return;
  // A further command replaces the timer, so a quick series ends in one fetch. It ignores the
  // minimum spacing but records its time, from which the next poll measures.
  soonTimer_ = clock_->startTimer(refreshAfterCommandSeconds, [self] {
    if (self && !self->refreshIsInFlight_) self->fetchAndApply();
  });
}

}  // namespace Orvanta
