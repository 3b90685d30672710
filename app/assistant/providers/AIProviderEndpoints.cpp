/*
 * Puts a path on the base address of a provider, or on one process-wide replacement that takes the
 * place of all of them while it is not empty.
 */
#include "app/assistant/providers/AIProviderEndpoints.h"

#include <mutex>

namespace Orvanta {

namespace {

std::mutex overrideMutex;
QUrl& testBaseURL() {
  static QUrl url;
  return url;
}

}  // namespace

QUrl providerBaseURL(AIProvider provider) {
  {
    // The inner block frees the lock before the switch, which reads no shared state; the URL is
    // copied while the lock is held.
    std::lock_guard lock(overrideMutex);
    if (!testBaseURL().isEmpty()) return testBaseURL();
  }
  switch (provider) {
    case AIProvider::openAI: return QUrl(QStringLiteral("https://api.openai.com"));
    case AIProvider::anthropic: return QUrl(QStringLiteral("https://api.anthropic.com"));
    case AIProvider::xAI: return QUrl(QStringLiteral("https://api.x.ai"));
  }
  return {};
}

QUrl providerEndpoint(AIProvider provider, const QString& path) {
  QUrl url = providerBaseURL(provider);
  url.setPath(path);
  return url;
}

void overrideProviderBaseURLForTesting(const QUrl& base) {
  std::lock_guard lock(overrideMutex);
  testBaseURL() = base;
}

}  // namespace Orvanta
