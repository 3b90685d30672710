/*
 * Turns feed data into the strings and pixel positions the card draws. Times go through ICU,
 * captions come from the trimmed settings, and the author line is measured and cut with one shared
 * rounding rule, so both of its functions agree on what fits.
 */
#include "app/info/x-feed/views/XFeedViewText.h"

#include <QCoreApplication>
#include <QFontMetricsF>

#include <unicode/datefmt.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/info/x-feed/XFeedRecords.h"
#include "app/platform/text/LocalDateText.h"

namespace Orvanta {

QString xPostRelativeTime(KestrelwoodCore::Date createdAt, KestrelwoodCore::Date now) {
  // A post stamped ahead of this clock was just made.
  return relativeDateText(std::min(createdAt, now), now);
}

QString xFeedShortTime(KestrelwoodCore::Date instant) {
  // The caller owns the created format; it is null when ICU cannot build one, and the text is then
  // empty.
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort));
  if (!format) return {};
  icu::UnicodeString text;
  // ICU counts in milliseconds since the epoch, so 1.5 seconds becomes 1500.
  format->format(KestrelwoodCore::unixSeconds(instant) * 1000.0, text);
  // Both sides hold UTF-16. The length is passed because the buffer need not end in a null.
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString xFeedModeCaption(const QString& hashtag, const QString& mentionUsername) {
  const bool hasHashtag = !hashtag.trimmed().isEmpty();
  const bool hasMention = !mentionUsername.trimmed().isEmpty();
  if (hasHashtag && hasMention) return QCoreApplication::translate("Orvanta", "HASHTAGS + MENTIONS");
  if (hasHashtag) return QCoreApplication::translate("Orvanta", "HASHTAGS");
  // Also the caption when both texts are blank.
  return QCoreApplication::translate("Orvanta", "MENTIONS");
}

QString xFeedSearchTermsTitle(const XFeedSelection& selection) {
  return xFeedSearchTerms(selection).join(QStringLiteral(" \u00B7 "));
}

namespace {

// Whole pixels that hold the text's fractional advance.
int advanceWidth(const QString& text, const QFont& font) {
  return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

}  // namespace

// Each part is rounded up by itself: 40.2 and 30.5 with spacing 4 give 41 + 4 + 31 = 76.
int xPostAuthorLineWidth(const QString& name, const QString& username, const QFont& nameFont,
                         const QFont& usernameFont, int spacing) {
  return advanceWidth(name, nameFont) + (username.isEmpty() ? 0 : spacing + advanceWidth(username, usernameFont));
}

XPostAuthorLine xPostAuthorLine(const QString& name, const QString& username, const QFont& nameFont,
                                const QFont& usernameFont, int spacing, int width) {
  XPostAuthorLine line;
  line.name = advanceWidth(name, nameFont) <= width ? name : QFontMetricsF(nameFont).elidedText(name, Qt::ElideRight, width);
  // Measured from the name as cut. In the example above, width 76 leaves 31 pixels for the
  // username, 60 leaves 15 and cuts it, and 45 leaves none.
  line.usernameLeft = advanceWidth(line.name, nameFont) + spacing;
  const int room = width - line.usernameLeft;
  if (username.isEmpty() || room <= 0) return line;
  line.username =
      advanceWidth(username, usernameFont) <= room ? username : QFontMetricsF(usernameFont).elidedText(username, Qt::ElideRight, room);
  return line;
}

}  // namespace Orvanta
