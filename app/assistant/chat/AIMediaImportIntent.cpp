/*
 * Both functions lower-case the message and look for fixed pieces of text in it. One decides
 * whether the message asks for an import at all, needing a verb and a noun together; the other
 * always names a module, so it says nothing about whether an import was asked for.
 */
#include "app/assistant/chat/AIMediaImportIntent.h"

#include <initializer_list>

namespace Orvanta {

namespace {

bool containsAny(const QString& text, std::initializer_list<const char*> needles) {
  for (const char* needle : needles) {
    if (text.contains(QLatin1String(needle))) return true;
  }
  return false;
}

}  // namespace

std::optional<QString> mediaImportFolderHint(const QString& text) {
  const QString lower = text.toLower();
  // "add" counts only with a file word: "add a video" gives nothing, "add a video file" gives
  // "media". "download" contains "load", so it passes as a verb too.
  const bool importVerb = containsAny(lower, {"import", "load"}) ||
                          (lower.contains(QLatin1String("add")) && containsAny(lower, {"file", "folder", "downloads"}));
  const bool mediaNoun = containsAny(lower, {"video", "movie", "media file", "audio file", "downloads", "midi",
                                             "score file", "image", "photo", "picture"});
  if (!importVerb || !mediaNoun) return std::nullopt;
  return lower.contains(QLatin1String("download")) ? QStringLiteral("downloads") : QStringLiteral("media");
}

// The first match wins, so the order matters: "add a photo to the timeline" gives "videoEditor",
// because "timeline" is tested before "photo".
QString mediaImportModule(const QString& text) {
  const QString lower = text.toLower();
  if (containsAny(lower, {"midi", "score file"})) return QStringLiteral("synthesizer");
  if (containsAny(lower, {"dj", "deck"})) return QStringLiteral("djDeck");
  if (containsAny(lower, {"audio editor", "audio clip"})) return QStringLiteral("videoEditor");
  if (containsAny(lower, {"image editor", "photo editor"})) return QStringLiteral("imageEditor");
  if (containsAny(lower, {"video", "movie", "timeline"})) return QStringLiteral("videoEditor");
  if (containsAny(lower, {"image", "photo", "picture"})) return QStringLiteral("imageEditor");
  return QStringLiteral("videoEditor");
}

}  // namespace Orvanta
