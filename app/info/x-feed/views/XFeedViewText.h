#pragma once
// The X feed's computed texts: a post's age from ICU ("5 minutes ago") and
// the header's caption and terms line.
// Pure; any thread.
#include <QFont>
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

// A post's author line: the name, then `spacing` pixels, then the
// "@username", measured in fractional widths so that a line given its
// width draws whole; each part is cut with "…" only where it does not fit.
struct XPostAuthorLine {
  QString name;
  QString username;  // empty where nothing of it fits
  int usernameLeft = 0;
};
int xPostAuthorLineWidth(const QString& name, const QString& username, const QFont& nameFont,
                         const QFont& usernameFont, int spacing);
XPostAuthorLine xPostAuthorLine(const QString& name, const QString& username, const QFont& nameFont,
                                const QFont& usernameFont, int spacing, int width);

}  // namespace Orvanta
