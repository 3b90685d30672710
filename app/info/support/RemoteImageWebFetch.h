#pragma once
// The remote image loader's transfer over the platform's bounded web
// exchange: a GET over http or https (the exchange refuses a redirect to any
// other scheme), the loader's byte cap as the exchange's, the platform's
// default time-out. A status outside 200–299 and every failure of the
// exchange but two are downloadFailed; its cap is tooLarge, a stop cancelled.
// A picture's address comes from fetched data (a feed, a post): it and its
// redirects reach public addresses only, unless a caller says otherwise.
// Thread: main thread; a load once the session has gone fails.
#include <QNetworkAccessManager>

#include "app/info/support/RemoteImageLoader.h"
#include "app/platform/http/HTTPExchange.h"

namespace Orvanta {

RemoteImageFetch remoteImageWebFetch(QNetworkAccessManager* session,
                                     HTTPAddresses addresses = HTTPAddresses::publicOnly);

// The loader the information modules' views share (artwork, avatars), over
// a session of its own; made on first use, after the application.
RemoteImageLoader& sharedRemoteImageLoader();

}  // namespace Orvanta
