#pragma once
// The X feed's computed texts: a post's age from ICU ("5 minutes ago") and
// the header's caption and terms line.
// Pure; any thread.
#include <QString>

#include "app/interfaces/info/XPostFeed.h"

namespace Orvanta {

QString xPostRelativeTime(KestrelwoodCore::Date createdAt, KestrelwoodCore::Date now);
// The locale's short time (hours and minutes) in the local zone, from ICU.
QString xFeedShortTime(KestrelwoodCore::Date instant);
// "HASHTAGS + MENTIONS", "HASHTAGS" or "MENTIONS", from the trimmed texts.
QString xFeedModeCaption(const QString& hashtag, const QString& mentionUsername);
// The valid terms joined by " · ".
QString xFeedSearchTermsTitle(const XFeedSelection& selection);

}  // namespace Orvanta
