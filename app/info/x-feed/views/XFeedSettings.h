#pragma once
// The X feed's settings: the hashtag and the account (stored as typed), how
// many posts show, the automatic refresh, and the bearer token, saved to or
// removed from the keyring (never the settings file). The token draft and
// the last token message are the settings window's state.
//
// Owner: the caller (parented to `parent`). Thread: main thread.
#include <QString>
#include <QWidget>

#include <optional>

namespace Orvanta {

class AppModel;

struct XFeedSettingsDraft {
  QString xAPITokenDraft;
  std::optional<QString> xTokenFeedback;
};

// `draft` outlives the returned widget (the settings window's state).
QWidget* xFeedSettings(AppModel& model, XFeedSettingsDraft& draft, QWidget* parent);

}  // namespace Orvanta
