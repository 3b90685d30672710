#pragma once
// The X feed's client as module control asks it for fresh posts: the user's
// bearer token and one recent-search request. The X feed area implements it
// over its client and installs it as `AppModel::xPostClient`; until then the
// model holds none.
//
// Thread: called on the main thread; requests run off it and resume on the
// main thread. Failures: the client's texts ("Enter one hashtag or X
// username in Settings first.", "X returned an invalid response.", "X API
// error N: ...", "X API returned error N.") or the loading or decoding
// error's.
#include <QString>

#include <expected>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/interfaces/info/XPostFeed.h"

namespace Orvanta {

using XPostFetch = std::expected<XPostFeed, QString>;

class XPostFetching {
 public:
  virtual ~XPostFetching() = default;
  // The stored token, or none.
  virtual QCoro::Task<std::optional<QString>> loadBearerToken() = 0;
  // The recent search for the hashtag and user name (as the settings hold
  // them), parsed into the feed of that selection at `fetchedAt`.
  virtual QCoro::Task<XPostFetch> fetchFeed(QString hashtag, QString mentionUsername, QString bearerToken,
                                            KestrelwoodCore::Date fetchedAt) = 0;
};

}  // namespace Orvanta
