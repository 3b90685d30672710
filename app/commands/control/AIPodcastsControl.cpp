// The podcasts module: the directory search, subscriptions, the listed
// episodes and playback, and the one workflow that plays a show asked for
// by name. Identifiers come from the podcasts scope, and every "not found"
// sends the assistant back to it.
#include <QPointer>

#include <optional>

#include "app/commands/control/AIModuleControl.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/assistant/prompts/AIAppData.h"
#include "app/interfaces/info/PodcastCatcher.h"
#include "app/platform/text/GraphemeText.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// Scores from here up mean that neither title contains the other. bestMatch uses it as the
// cut-off, so the related bands in titleMatchScore have to stay below it.
constexpr int unrelatedScore = 10000;

// Titles come from the directory and the feeds: bounded, without NULs,
// wherever the assistant reads them.
QString outside(const QString& title) { return AIAppData::boundedText(title, 500); }

// Lowest title score, the earlier element on a tie; none for an empty list
// or, when `bounded`, when even the best title is unrelated.
template <typename Element>
const Element* bestMatch(const QString& key, const std::vector<Element>& elements, bool bounded) {
  // The result points into the caller's vector, so it is valid only while that vector is
  // unchanged. Callers that wait or start playback copy the element first.
  const Element* best = nullptr;
  int bestScore = 0;
  for (std::size_t index = 0; index < elements.size(); ++index) {
    // The index affects only unrelated titles, whose scores rise with position. When nothing
    // relates to the key and the search is unbounded, the first element therefore wins.
    const int score = titleMatchScore(key, normalizedControlName(elements[index].title), static_cast<int>(index));
    if (!best || score < bestScore) {
      best = &elements[index];
      bestScore = score;
    }
  }
  if (best && bounded && bestScore >= unrelatedScore) return nullptr;
  return best;
}

// A pending error replaces the whole status, so any command that answers through here fails if the
// catcher holds one, even when its own step went through.
AIAppControlResult<QString> podcastsStatus(const PodcastCatcherControlling& catcher) {
  if (const auto error = catcher.errorMessage()) return std::unexpected(AIAppControlError::unavailable(*error));
  const auto current = catcher.currentEpisode();
  return QStringLiteral("Podcasts: %1 subscription(s), %2 episode(s); %3.")
      .arg(QString::number(catcher.subscriptions().size()), QString::number(catcher.episodes().size()),
           current ? outside(current->title) : QStringLiteral("nothing playing"));
}

void report(const AIControlProgress& progress, const QString& text) {
  // The callback is optional; calling an empty std::function would throw.
  if (progress) progress(text);
}

// On success the inner optional is known to hold a number, so the caller may dereference twice
// after checking only the outer result. A malformed value and a missing one give different errors.
AIOptionalArgument<double> requiredSeconds(const AIControlArguments& arguments) {
  const auto seconds = optionalNumberArgument("seconds", arguments);
  if (!seconds) return seconds;
  if (!*seconds) return std::unexpected(AIAppControlError::missing(QStringLiteral("seconds")));
  return seconds;
}

}  // namespace

// Lower is better, in bands: exact, prefix, contained, containing, unrelated. Within a band the
// smaller length difference wins. For the query "daily", "daily" scores 0, "daily_news" 100 + 10 -
// 5 = 105, and "the_daily" 1000 + 9 - 5 = 1004. The query "daily_news" against "daily" scores
// 2005, and an unrelated title at index 3 scores 10003. Comparison is case-sensitive, so callers
// pass normalized names.
int titleMatchScore(const QString& rawQuery, const QString& rawCandidate, int index) {
  // Canonically equivalent forms (a precomposed or a decomposed accent) match.
  const QString query = rawQuery.normalized(QString::NormalizationForm_C);
  const QString candidate = rawCandidate.normalized(QString::NormalizationForm_C);
  // Lengths count graphemes rather than UTF-16 units, so an emoji or a combined character weighs
  // as one character in the score.
  const auto queryLength = static_cast<int>(graphemeCount(query));
  const auto candidateLength = static_cast<int>(graphemeCount(candidate));
  // Equality has to be tested first, because an equal title also satisfies startsWith and would
  // otherwise score 100.
  if (candidate == query) return 0;
  if (candidate.startsWith(query)) return 100 + candidateLength - queryLength;
  if (candidate.contains(query)) return 1000 + candidateLength - queryLength;
  if (query.contains(candidate)) return 2000 + queryLength - candidateLength;
  return unrelatedScore + index;
}

const PodcastSubscription* bestTitleMatch(const QString& key, const std::vector<PodcastSubscription>& subscriptions) {
  return bestMatch(key, subscriptions, true);
}

const PodcastEpisode* bestTitleMatch(const QString& key, const std::vector<PodcastEpisode>& episodes) {
  return bestMatch(key, episodes, true);
}

const PodcastSearchResult* bestSearchResultMatch(const QString& key, const std::vector<PodcastSearchResult>& results) {
  // The directory already ranked its answer for the query: its best-ranked
  // result is taken even when no title relates to the words.
  return bestMatch(key, results, false);
}

// The first episode stands until one with a later date appears. A dated episode beats an undated
// one, equal dates keep the earlier entry, and if none has a date the first is returned. For
// undated, 3 May, 5 May, 5 May, the result is the third. Null only for an empty list.
const PodcastEpisode* latestEpisode(const std::vector<PodcastEpisode>& episodes) {
  const PodcastEpisode* latest = nullptr;
  for (const PodcastEpisode& episode : episodes) {
    if (!latest) {
      latest = &episode;
    } else if (episode.publishedAt && (!latest->publishedAt || *episode.publishedAt > *latest->publishedAt)) {
      latest = &episode;
    }
  }
  return latest;
}

// Finds the show among the subscriptions or else in the directory, loads its episodes, picks one
// and plays it. The text parameters are taken by value because the coroutine outlives the call
// that started it; the model is a reference and is watched separately.
QCoro::Task<AIAppControlResult<QString>> playRequestedPodcast(AppModel& model, QString show,
                                                              std::optional<QString> episode,
                                                              std::optional<bool> latest,
                                                              AIControlProgress progress, std::stop_token stop) {
  PodcastCatcherControlling* catcher = model.podcastCatcher();
  if (!catcher) co_return std::unexpected(controlNotAvailableYet(title(DesktopModule::podcasts)));
  const QString key = normalizedControlName(show);
  // An empty key must stop here: every title starts with an empty string, so titleMatchScore would
  // rank all of them as prefix matches and the shortest would be picked.
  if (key.isEmpty()) co_return std::unexpected(AIAppControlError::invalid(QStringLiteral("show cannot be empty")));
  // Becomes null if the model is destroyed during a wait. The catcher was obtained from the model,
  // so after each co_await this is checked before the catcher is used again.
  QPointer<AppModel> held(&model);
  // The bounded match lets a show with no related subscription fall through to the directory
  // search. The subscription pointer is not used after the wait, which may change the list.
  if (const PodcastSubscription* subscription = bestTitleMatch(key, catcher->subscriptions())) {
    report(progress, QStringLiteral("Loading %1\u2026").arg(outside(subscription->title)));
    auto selecting = catcher->selectSubscription(subscription->id, stop);
    co_await selecting;
    if (!held) co_return std::unexpected(applicationGone());
  } else {
    report(progress, QStringLiteral("Searching for %1\u2026").arg(show));
    auto searching = catcher->search(show, stop);
    co_await searching;
    if (!held) co_return std::unexpected(applicationGone());
    // Stopped while searching: nothing is subscribed.
    if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
    // Checked before the results are read, so a failed search is reported as such and not as a
    // show that was not found.
    if (const auto error = catcher->errorMessage()) co_return std::unexpected(AIAppControlError::unavailable(*error));
    const PodcastSearchResult* hit = bestSearchResultMatch(key, catcher->searchResults());
    if (!hit) {
      co_return std::unexpected(
          AIAppControlError::unavailable(QStringLiteral("No podcast search result matched '%1'.").arg(show)));
    }
    // Copied because the hit points into the catcher's result list, which may change while the
    // show is being added.
    const PodcastSearchResult chosen = *hit;
    report(progress, QStringLiteral("Adding %1 and loading its episodes\u2026").arg(outside(chosen.title)));
    auto adding = catcher->addSearchResult(chosen, stop);
    co_await adding;
    if (!held) co_return std::unexpected(applicationGone());
  }
  // Both branches meet here, so this covers a failed load of a subscribed show as well as a failed
  // addition.
  if (const auto error = catcher->errorMessage()) co_return std::unexpected(AIAppControlError::unavailable(*error));
  const auto& episodes = catcher->episodes();
  if (episodes.empty()) {
    co_return std::unexpected(
        AIAppControlError::unavailable(QStringLiteral("The selected podcast has no playable episodes.")));
  }
  const PodcastEpisode* chosen = nullptr;
  if (!episode || episode->isEmpty()) {
    // Without an episode title, the newest is played if "latest" is true or if neither argument
    // was sent. An empty title with no "latest" gives value_or(false) and is refused, as is
    // "latest" set to false. When a title is given, "latest" is not consulted.
    if (!latest.value_or(!episode.has_value())) {
      co_return std::unexpected(AIAppControlError::invalid(QStringLiteral("provide episode or set latest to true")));
    }
    chosen = latestEpisode(episodes);
  } else {
    chosen = bestTitleMatch(normalizedControlName(*episode), episodes);
  }
  // The user's own words serve as the name unless a listed subscription is the selected one, whose
  // title then replaces them.
  QString podcastTitle = show;
  for (const PodcastSubscription& subscription : catcher->subscriptions()) {
    if (catcher->selectedSubscriptionID() == subscription.id) podcastTitle = outside(subscription.title);
  }
  // Reached only with a named episode: the list is not empty here, so latestEpisode cannot return
  // null. That is why the message may dereference the optional.
  if (!chosen) {
    co_return std::unexpected(AIAppControlError::unavailable(
        QStringLiteral("Could not find the requested episode '%1' in %2. Read the podcasts scope to inspect available "
                       "episode titles.")
            .arg(*episode, podcastTitle)));
  }
  // Copied out of the catcher's list, so the final reply does not depend on that list staying
  // unchanged through play().
  const PodcastEpisode playing = *chosen;
  report(progress, QStringLiteral("Playing %1\u2026").arg(outside(playing.title)));
  catcher->play(playing);
  co_return QStringLiteral("Playing %1 from %2.").arg(outside(playing.title), podcastTitle);
}

QCoro::Task<AIAppControlResult<QString>> controlPodcasts(AppModel& model, QString command,
                                                         AIControlArguments arguments, AIControlProgress progress,
                                                         std::stop_token stop) {
  PodcastCatcherControlling* catcher = model.podcastCatcher();
  if (!catcher) co_return std::unexpected(controlNotAvailableYet(title(DesktopModule::podcasts)));
  QPointer<AppModel> held(&model);
  // Every branch below that waits and then reports status ends with this. It checks that the model
  // still exists before reading the catcher, which the branches without a wait do not need.
  const auto afterWait = [&]() -> AIAppControlResult<QString> {
    if (!held) return std::unexpected(applicationGone());
    return podcastsStatus(*catcher);
  };
  if (command == QLatin1String("status")) co_return podcastsStatus(*catcher);
  if (command == QLatin1String("play_requested")) {
    const auto show = requiredStringArgument("show", arguments);
    if (!show) co_return std::unexpected(show.error());
    const auto episode = optionalStringArgument("episode", arguments);
    if (!episode) co_return std::unexpected(episode.error());
    const auto latest = optionalBoolArgument("latest", arguments);
    if (!latest) co_return std::unexpected(latest.error());
    // All three arguments have been read by now, so a malformed one is refused before any search
    // or loading begins.
    auto playing = playRequestedPodcast(model, *show, *episode, *latest, std::move(progress), stop);
    co_return co_await playing;
  }
  if (command == QLatin1String("search")) {
    const auto query = requiredStringArgument("query", arguments);
    if (!query) co_return std::unexpected(query.error());
    auto searching = catcher->search(*query, stop);
    co_await searching;
    co_return afterWait();
  }
  if (command == QLatin1String("clear_search")) {
    catcher->clearSearch();
    co_return podcastsStatus(*catcher);
  }
  if (command == QLatin1String("add_feed")) {
    const auto url = requiredStringArgument("url", arguments);
    if (!url) co_return std::unexpected(url.error());
    auto adding = catcher->addFeed(*url, stop);
    co_await adding;
    co_return afterWait();
  }
  if (command == QLatin1String("add_search_result")) {
    const auto id = optionalIntegerArgument("id", arguments);
    if (!id) co_return std::unexpected(id.error());
    if (!*id) co_return std::unexpected(AIAppControlError::missing(QStringLiteral("id")));
    // Holds a copy rather than a pointer, because adding the result waits and the result list may
    // change meanwhile.
    std::optional<PodcastSearchResult> found;
    for (const PodcastSearchResult& result : catcher->searchResults()) {
      if (result.id == **id) {
        found = result;
        break;
      }
    }
    if (!found) {
      co_return std::unexpected(AIAppControlError::unavailable(
          QStringLiteral("Podcast search result was not found. Read the podcasts scope again.")));
    }
    auto adding = catcher->addSearchResult(*found, stop);
    co_await adding;
    co_return afterWait();
  }
  if (command == QLatin1String("select_subscription")) {
    const auto id = requiredStringArgument("id", arguments);
    if (!id) co_return std::unexpected(id.error());
    // The id is looked up first so that an unknown one is answered with advice to read the scope
    // again, without starting a load.
    bool known = false;
    for (const PodcastSubscription& subscription : catcher->subscriptions()) known = known || subscription.id == *id;
    if (!known) {
      co_return std::unexpected(AIAppControlError::unavailable(
          QStringLiteral("Podcast subscription was not found. Read the podcasts scope again.")));
    }
    auto selecting = catcher->selectSubscription(*id, stop);
    co_await selecting;
    co_return afterWait();
  }
  if (command == QLatin1String("remove_subscription")) {
    catcher->removeSelectedSubscription();
    co_return podcastsStatus(*catcher);
  }
  if (command == QLatin1String("refresh")) {
    const auto selected = catcher->selectedSubscriptionID();
    if (!selected) {
      co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("No podcast subscription is selected.")));
    }
    // Refreshing means selecting the current subscription again; there is no separate reload call.
    // The id was copied into a local before the selection is replaced.
    auto reloading = catcher->selectSubscription(*selected, stop);
    co_await reloading;
    co_return afterWait();
  }
  if (command == QLatin1String("play_episode")) {
    const auto id = requiredStringArgument("id", arguments);
    if (!id) co_return std::unexpected(id.error());
    for (const PodcastEpisode& episode : catcher->episodes()) {
      if (episode.id == *id) {
        // Copied before play() for the same reason as in playRequestedPodcast; the branch returns
        // at once, so the loop never goes on over a list that playback may have changed.
        const PodcastEpisode chosen = episode;
        catcher->play(chosen);
        co_return podcastsStatus(*catcher);
      }
    }
    co_return std::unexpected(AIAppControlError::unavailable(
        QStringLiteral("Podcast episode was not found. Read the podcasts scope again.")));
  }
  if (command == QLatin1String("play")) {
    // Only a toggle is used to start playback here, so the check keeps "play" from pausing an
    // episode that is already playing.
    if (!catcher->isPlaying()) catcher->togglePlayback();
    co_return podcastsStatus(*catcher);
  }
  if (command == QLatin1String("pause")) {
    catcher->pause();
    // A fixed reply instead of podcastsStatus, so a pending catcher error does not turn a pause
    // into a failure; "stop" does the same.
    co_return QStringLiteral("Podcast playback paused. The current episode and position are preserved.");
  }
  if (command == QLatin1String("toggle_playback")) {
    catcher->togglePlayback();
    co_return podcastsStatus(*catcher);
  }
  if (command == QLatin1String("skip") || command == QLatin1String("seek")) {
    const auto seconds = requiredSeconds(arguments);
    if (!seconds) co_return std::unexpected(seconds.error());
    // "skip" is relative and "seek" absolute. At 120 seconds, a value of 30 takes skip to 150 and
    // seek to 30, and skip with -30 goes back to 90. No range is applied here; the sum is passed
    // on as it is.
    catcher->seek(command == QLatin1String("skip") ? catcher->currentTime() + **seconds : **seconds);
    co_return podcastsStatus(*catcher);
  }
  if (command == QLatin1String("stop")) {
    catcher->stop();
    co_return QStringLiteral("Podcast playback stopped. The episode is unloaded and position reset.");
  }
  co_return std::unexpected(AIAppControlError::invalid(QStringLiteral("unsupported podcasts command '%1'").arg(command)));
}

}  // namespace Orvanta
