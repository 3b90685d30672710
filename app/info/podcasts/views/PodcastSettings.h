#pragma once
// The podcast module's settings: the directory search with up to eight
// hits (each with Add Podcast, or a checkmark when already followed), the
// RSS feed address with Add Podcast, and the note. Everything goes through
// the one catcher; the address and its result line are the settings
// window's state, so they survive a rebuild of the page.
//
// Owner: the caller (parented to `parent`). Thread: main thread.
#include <QString>
#include <QWidget>

#include <optional>

namespace Orvanta {

class AppModel;

struct PodcastSettingsDraft {
  QString podcastRSSFeedURL;
  std::optional<QString> podcastRSSFeedback;
};

// `draft` outlives the returned widget (the settings window's state).
QWidget* podcastSettings(AppModel& model, PodcastSettingsDraft& draft, QWidget* parent);

}  // namespace Orvanta
