#pragma once
// Where the providers' public interfaces live. The hosts are configuration
// with the public addresses as defaults; only tests replace them, through
// the call below, which no setting, file or environment variable reaches.
// Thread: read from any thread; the override is set before requests start.
#include <QString>
#include <QUrl>

#include "app/assistant/providers/AIProvider.h"

namespace Orvanta {

// The scheme and host (and port) every path of a provider is put on.
QUrl providerBaseURL(AIProvider provider);
// `path` begins with "/".
QUrl providerEndpoint(AIProvider provider, const QString& path);

// Test-only: sends every provider's requests to `base` (an https loopback
// address); an empty URL restores the public hosts.
void overrideProviderBaseURLForTesting(const QUrl& base);

}  // namespace Orvanta
