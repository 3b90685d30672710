/*
 * Reads an RSS or Atom document in one streaming pass into channel details and a bounded list of
 * episodes, newest first. parsePodcastFeed repairs CDATA bytes, then hands the reader's events to
 * FeedReading: start() takes attributes, characters() gathers text, and end() files that text
 * under the channel or the current draft. The end of an item turns the draft into an episode or
 * drops it for want of a web audio address. Unreadable dates, durations and descriptions leave
 * just their own field empty, whereas a malformed document fails as a whole.
 */
#include "app/info/podcasts/PodcastFeedParser.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <string>

#include "app/platform/text/GraphemeText.h"
#include "app/platform/text/XMLEntityBudget.h"

namespace Orvanta {

namespace {

// Collects an item's parts in whatever order the elements come; nothing is judged complete until
// the item ends.
struct DraftEpisode {
  QString guid;
  QString title;
  std::optional<QString> descriptionText;
  std::optional<QUrl> audioURL;
  std::optional<QUrl> artworkURL;
  std::optional<KestrelwoodCore::Date> publishedAt;
  std::optional<double> duration;
};

// Any text that parses as a URL whose scheme is http or https.
std::optional<QUrl> feedWebURL(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!isWebURL(url)) return std::nullopt;
  return url;
}

// Takes any scheme and does not trim. An enclosure's scheme is judged in finishEpisode, when the
// item is complete.
std::optional<QUrl> anyURL(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.isEmpty()) return std::nullopt;
  return url;
}

// C-locale syntax, the whole text, no leading blank.
std::optional<double> plainNumber(const QString& text) {
  const std::string bytes = text.toStdString();
  // C takes one "+" before the number, which from_chars does not.
  const char* begin = bytes.data();
  const char* const last = bytes.data() + bytes.size();
  if (begin != last && *begin == '+') {
    ++begin;
    // from_chars takes a minus sign itself, so without this test "+-5" would read as -5. "+5"
    // gives 5, and a lone "+" gives nothing.
    if (begin == last || *begin == '+' || *begin == '-') return std::nullopt;
  }
  if (begin == last) return std::nullopt;
  double value = 0;
  // Independent of the locale, so the decimal point is a dot. It also accepts "inf" and "nan",
  // which is why callers test the value afterwards.
  const auto [end, failure] = std::from_chars(begin, last, value);
  // The whole text must be used up: "12 min" and "12" with a trailing blank are refused.
  if (failure != std::errc() || end != last) return std::nullopt;
  return value;
}

// Holds one text buffer that start() and end() both clear, so an element is filed with the text
// since the last tag. A title with a nested element thus keeps what follows the nested one.
// insideItem_ decides whether that text belongs to the draft or to the channel.
class FeedReading {
 public:
  void start(QStringView qualifiedName, const QXmlStreamAttributes& attributes) {
    resetText();
    const QString name = podcastLocalElementName(qualifiedName);
    if (name == QLatin1String("item") || name == QLatin1String("entry")) {
      insideItem_ = true;
      draft_ = {};
      return;
    }
    const auto attribute = [&attributes](QLatin1String key) -> std::optional<QString> {
      // Attribute names are matched exactly, prefix and case included, unlike element names.
      for (const QXmlStreamAttribute& each : attributes) {
        if (each.qualifiedName() == key) return each.value().toString();
      }
      return std::nullopt;
    };
    const auto attributeURL = [&attribute]() -> std::optional<QUrl> {
      // A present href decides alone: when it is not a web address, url is not tried.
      if (auto href = attribute(QLatin1String("href"))) return feedWebURL(*href);
      if (auto url = attribute(QLatin1String("url"))) return feedWebURL(*url);
      return std::nullopt;
    };
    if (insideItem_) {
      if (name == QLatin1String("enclosure")) {
        if (auto url = attribute(QLatin1String("url"))) {
          if (auto parsed = anyURL(*url)) {
            draft_.audioURL = parsed;
            return;
          }
        }
      }
      // The Atom way to name the audio: a link whose rel is exactly "enclosure". Other links of
      // the entry are passed over.
      if (name == QLatin1String("link") && attribute(QLatin1String("rel")) == QStringLiteral("enclosure")) {
        if (auto href = attribute(QLatin1String("href"))) {
          if (auto parsed = anyURL(*href)) {
            draft_.audioURL = parsed;
            return;
          }
        }
      }
      // Prefixes are already stripped, so "itunes:image" and "media:thumbnail" both land here. The
      // last usable address wins.
      if (name == QLatin1String("image") || name == QLatin1String("thumbnail")) {
        if (auto url = attributeURL()) {
          draft_.artworkURL = url;
          return;
        }
      }
      if (name == QLatin1String("content")) {
        const auto medium = attribute(QLatin1String("medium"));
        // Content of another medium, or of none, is not taken for artwork.
        if (medium && medium->compare(QLatin1String("image"), Qt::CaseInsensitive) == 0) {
          if (auto url = attributeURL()) draft_.artworkURL = url;
        }
      }
      // Keeps an episode's image from becoming the channel's.
      return;
    }
    if (name == QLatin1String("image")) {
      if (auto url = attributeURL()) channelArtworkURL_ = url;
    }
  }

  // One element's text may arrive in several events, CDATA among them, so it is appended and not
  // assigned.
  void characters(QStringView text) { append(text); }

  void end(QStringView qualifiedName) {
    const QString name = podcastLocalElementName(qualifiedName);
    const QString value = QString::fromUtf8(text_).trimmed();
    if (insideItem_) {
      endInsideItem(name, value);
    } else if (name == QLatin1String("title")) {
      // The first title that is not empty stays, so the title inside a later RSS image block does
      // not replace the show's name.
      if (channelTitle_.isEmpty()) channelTitle_ = value;
    } else if (name == QLatin1String("author") || name == QLatin1String("creator")) {
      if (channelAuthor_.isEmpty()) channelAuthor_ = value;
    } else if (name == QLatin1String("url")) {
      // Fills a gap only, while an image attribute overwrites, so the attribute wins whichever of
      // the two comes first.
      if (!channelArtworkURL_) channelArtworkURL_ = feedWebURL(value);
    }
    resetText();
  }

  // Moves the episodes out, hence callable on an rvalue only: a reading gives its result once. An
  // empty list is a failure, which keeps the promise that a parsed feed has episodes.
  std::expected<ParsedPodcastFeed, PodcastCatcherError> result() && {
    if (episodes_.empty()) return std::unexpected(PodcastCatcherError::noPlayableEpisodes);
    ParsedPodcastFeed feed;
    feed.title = channelTitle_.isEmpty() ? QCoreApplication::translate("Orvanta", "Untitled Podcast") : channelTitle_;
    feed.author = channelAuthor_;
    feed.artworkURL = channelArtworkURL_;
    feed.episodes = std::move(episodes_);
    return feed;
  }

 private:
  void resetText() {
    text_.clear();
    textWasTruncated_ = false;
  }

  // Capped in UTF-8 bytes without splitting a scalar.
  void append(QStringView incoming) {
    const qsizetype remaining = maximumPodcastElementTextBytes - static_cast<qsizetype>(text_.size());
    if (remaining < 1) {
      if (!incoming.isEmpty()) textWasTruncated_ = true;
      return;
    }
    const QByteArray bytes = incoming.toUtf8();
    if (bytes.size() <= remaining) {
      text_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
      return;
    }
    textWasTruncated_ = true;
    // With 10 bytes left and a three-byte character at indexes 9 to 11, index 10 is a continuation
    // byte, so the cut steps back to 9 and the character is left out whole.
    qsizetype cut = remaining;
    // Back to the start of the scalar that would not fit.
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
    text_.append(bytes.constData(), static_cast<std::size_t>(cut));
  }

  void endInsideItem(const QString& name, const QString& value) {
    if (name == QLatin1String("title")) {
      if (draft_.title.isEmpty() && !value.isEmpty()) draft_.title = value;
    } else if (name == QLatin1String("description") || name == QLatin1String("summary") ||
               name == QLatin1String("encoded")) {
      // The first description that still has text after cleaning wins; one made of tags alone
      // leaves the place free for a later element.
      if (draft_.descriptionText || value.isEmpty()) return;
      QString cleaned = cleanPodcastDescription(value);
      if (cleaned.isEmpty()) return;
      // A text has no more characters than UTF-8 bytes, so one within the limit by bytes needs no
      // cut and skips the slower grapheme walk.
      if (cleaned.toUtf8().size() > maximumPodcastDescriptionCharacters) {
        cleaned = graphemePrefix(cleaned, maximumPodcastDescriptionCharacters);
      }
      draft_.descriptionText = cleaned;
    } else if (name == QLatin1String("guid") || name == QLatin1String("id")) {
      // Two long ids that differ only past the cap would become equal, so a truncated one is
      // discarded and finishEpisode uses the audio address instead.
      draft_.guid = textWasTruncated_ ? QString() : value;
    } else if (name == QLatin1String("pubdate") || name == QLatin1String("published") ||
               name == QLatin1String("updated")) {
      // Unlike the title, the last date element of the item decides.
      draft_.publishedAt = parsePodcastPublicationDate(value);
    } else if (name == QLatin1String("duration")) {
      draft_.duration = parsePodcastDuration(value);
    } else if (name == QLatin1String("item") || name == QLatin1String("entry")) {
      finishEpisode();
    }
  }

  void finishEpisode() {
    DraftEpisode draft = std::move(draft_);
    draft_ = {};
    // Cleared before the early return below, so that channel elements after a dropped item are not
    // taken for that item's.
    insideItem_ = false;
    if (!draft.audioURL || !isWebURL(*draft.audioURL)) return;
    PodcastEpisode episode{draft.guid.isEmpty() ? absoluteURLText(*draft.audioURL) : draft.guid,
                           draft.title.isEmpty() ? QCoreApplication::translate("Orvanta", "Untitled Episode")
                                                 : draft.title,
                           draft.descriptionText,
                           *draft.audioURL,
                           draft.artworkURL,
                           draft.publishedAt,
                           draft.duration};
    const auto key = [](const PodcastEpisode& each) {
      return each.publishedAt.value_or(KestrelwoodCore::distantPast());
    };
    // Newest first; equal keys keep document order, undated ones go last.
    std::size_t low = 0;
    std::size_t high = episodes_.size();
    const auto newKey = key(episode);
    // Binary search for the first older entry. With days 9, 7, 7, 3 and a new 7, middle is 2 and
    // low becomes 3, then middle is 3 and high becomes 3: the new one goes in after both equals.
    // The order of the list has to hold before each insert.
    while (low < high) {
      const std::size_t middle = (low + high) / 2;
      if (key(episodes_[middle]) >= newKey) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    // A place at the cap means that the episode would come after all those kept. Otherwise the
    // last one makes room before the insert, so the list never exceeds the cap and low stays a
    // valid position.
    if (low >= maximumPodcastEpisodes) return;
    if (episodes_.size() >= maximumPodcastEpisodes) episodes_.pop_back();
    episodes_.insert(episodes_.begin() + static_cast<std::ptrdiff_t>(low), std::move(episode));
  }

  std::string text_;
  bool textWasTruncated_ = false;
  bool insideItem_ = false;
  DraftEpisode draft_;
  QString channelTitle_;
  QString channelAuthor_;
  std::optional<QUrl> channelArtworkURL_;
  std::vector<PodcastEpisode> episodes_;
};

// Whether the reader decodes the document as UTF-8: no declared encoding,
// or a declared UTF-8.
bool isDeclaredUTF8(const QByteArray& data) {
  // Judges the declaration at the head of the document only; the text itself is not tested. A byte
  // order mark is stepped over first.
  QByteArrayView head(data);
  if (head.startsWith("\xEF\xBB\xBF")) head = head.sliced(3);
  if (!head.startsWith("<?xml")) return true;
  const qsizetype end = head.indexOf("?>");
  static const QRegularExpression encoding(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
  // Latin-1 gives a character for any byte, so broken bytes can't upset the match. When the
  // declaration is not closed, at most 256 bytes are searched.
  const auto match = encoding.match(QString::fromLatin1(head.first(end < 0 ? std::min<qsizetype>(head.size(), 256) : end)));
  if (!match.hasMatch()) return true;
  const QString name = match.captured(1).trimmed().toLower();
  return name == u"utf-8" || name == u"utf8";
}

// A UTF-8 document's reader would stop at a broken sequence; a CDATA block's
// bytes are decoded with replacement instead, so its invalid sequences become
// U+FFFD before the reader sees them. A document in another encoding is the
// reader's to decode as declared: its bytes are left as they are.
QByteArray repairedCDATA(const QByteArray& data) {
  if (!isDeclaredUTF8(data)) return data;
  static constexpr QByteArrayView open("<![CDATA[");
  static constexpr QByteArrayView close("]]>");
  qsizetype start = data.indexOf(open);
  // Without a CDATA block the array is returned as it is, which shares its bytes instead of
  // copying them.
  if (start < 0) return data;
  QByteArray repaired;
  repaired.reserve(data.size());
  qsizetype copied = 0;
  while (start >= 0) {
    const qsizetype contentStart = start + open.size();
    const qsizetype end = data.indexOf(close, contentStart);
    // A block that is never closed is copied unchanged after the loop, and the reader judges it.
    if (end < 0) break;
    // copied marks how far the input has been taken over. This piece ends with the opening marker,
    // and the closing one goes along with the next piece.
    repaired.append(data.constData() + copied, contentStart - copied);
    // An invalid byte can turn into the three bytes of U+FFFD, so the result may outgrow the
    // reserved size.
    repaired.append(QString::fromUtf8(data.constData() + contentStart, end - contentStart).toUtf8());
    copied = end;
    start = data.indexOf(open, end + close.size());
  }
  repaired.append(data.constData() + copied, data.size() - copied);
  return repaired;
}

}  // namespace

// The limit itself is refused, as are negative values, infinities and NaN.
bool isUsablePodcastTime(double seconds) {
  return std::isfinite(seconds) && seconds >= 0 && seconds < podcastTimeLimitSeconds;
}

// "itunes:duration" becomes "duration" and "pubDate" becomes "pubdate", so comparisons with the
// result must use lower case. A name made of colons alone has no pieces and is returned as it is.
QString podcastLocalElementName(QStringView name) {
  const auto pieces = name.split(u':', Qt::SkipEmptyParts);
  if (pieces.isEmpty()) return name.toString().toLower();
  return pieces.back().toString().toLower();
}

// A plain number is seconds. "1:02:30" gives 3600 + 120 + 30 = 3750.
std::optional<double> parsePodcastDuration(const QString& text) {
  std::optional<double> candidate = plainNumber(text);
  if (!candidate) {
    const QStringList pieces = text.split(u':', Qt::KeepEmptyParts);
    if (pieces.size() < 2 || pieces.size() > 3) return std::nullopt;
    std::vector<double> numbers;
    for (qsizetype index = 0; index < pieces.size(); ++index) {
      const auto number = plainNumber(pieces[index]);
      if (!number || !std::isfinite(*number) || *number < 0) return std::nullopt;
      // The first piece has no upper limit of its own, so "90:15" is 5415 seconds, but "1:75" is
      // refused.
      if (index > 0 && *number >= 60) return std::nullopt;
      // Only the last piece may have a fraction: "1:30.5" is 90.5 seconds and "1.5:30" is nothing.
      if (index + 1 < pieces.size() && std::floor(*number) != *number) return std::nullopt;
      numbers.push_back(*number);
    }
    candidate = numbers.size() == 2 ? numbers[0] * 60 + numbers[1] : numbers[0] * 3600 + numbers[1] * 60 + numbers[2];
  }
  // Plain numbers were not range-checked above, so "-5" and "inf" are stopped here.
  if (!isUsablePodcastTime(*candidate)) return std::nullopt;
  return candidate;
}

std::optional<KestrelwoodCore::Date> parsePodcastPublicationDate(const QString& text) {
  static constexpr const char* patterns[] = {"EEE, dd MMM yyyy HH:mm:ss Z", "EEE, d MMM yyyy HH:mm:ss Z",
                                             "yyyy-MM-dd'T'HH:mm:ssZZZZZ", "yyyy-MM-dd'T'HH:mm:ss.SSSZZZZZ"};
  const icu::UnicodeString value(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
  // The first pattern that accepts the whole text decides.
  for (const char* pattern : patterns) {
    UErrorCode status = U_ZERO_ERROR;
    // The fixed locale lets English day and month names parse whatever the system's language is.
    icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(pattern), icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) continue;
    // Without this a day such as 32 Jan would roll over into February instead of being refused.
    format.setLenient(false);
    // The format takes ownership of the zone, so it is not deleted here.
    format.adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
    icu::ParsePosition position(0);
    const UDate parsed = format.parse(value, position);
    // ICU is content with a matching beginning, so the position must also have reached the end of
    // the text.
    if (position.getErrorIndex() >= 0 || position.getIndex() != value.length()) continue;
    // ICU counts milliseconds, the date type seconds.
    return KestrelwoodCore::dateFromUnixSeconds(parsed / 1000.0);
  }
  return std::nullopt;
}

QString cleanPodcastDescription(const QString& text) {
  static const QRegularExpression tags(QStringLiteral("<[^>]+>"));
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  QString cleaned = text;
  // Tags go before the entities are decoded, so escaped angle brackets survive as text. A blank
  // replaces each tag, or the words of neighbouring paragraphs would run together.
  cleaned.replace(tags, QStringLiteral(" "));
  cleaned.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
  cleaned.replace(QLatin1String("&quot;"), QLatin1String("\""));
  cleaned.replace(QLatin1String("&#39;"), QLatin1String("'"));
  cleaned.replace(QLatin1String("&apos;"), QLatin1String("'"));
  cleaned.replace(QLatin1String("&lt;"), QLatin1String("<"));
  cleaned.replace(QLatin1String("&gt;"), QLatin1String(">"));
  // Last of the entities, so that text is decoded once: "&amp;lt;" ends as "&lt;" and not as a
  // bracket.
  cleaned.replace(QLatin1String("&amp;"), QLatin1String("&"));
  cleaned.replace(blanks, QStringLiteral(" "));
  return cleaned.trimmed();
}

std::expected<ParsedPodcastFeed, PodcastCatcherError> parsePodcastFeed(const QByteArray& data) {
  // Measured on the bytes as received, before the CDATA repair can lengthen them.
  if (data.size() > maximumPodcastFeedBytes) return std::unexpected(PodcastCatcherError::feedTooLarge);
  const QByteArray document = repairedCDATA(data);
  QXmlStreamReader reader(document);
  // With namespaces on, a prefix that the feed never declares would be an error. Names keep their
  // prefix here, and podcastLocalElementName strips it.
  reader.setNamespaceProcessing(false);
  // Internal entities expand to at most this many characters each, and all
  // of them together within the entity budget; more is an error.
  reader.setEntityExpansionLimit(4096);
  FeedReading reading;
  // atEnd() also turns true on an error, so a malformed document ends the loop and the test after
  // it tells the two apart.
  while (!reader.atEnd()) {
    switch (readNextWithinEntityBudget(reader, document)) {
      case QXmlStreamReader::StartElement: reading.start(reader.qualifiedName(), reader.attributes()); break;
      case QXmlStreamReader::Characters: reading.characters(reader.text()); break;
      case QXmlStreamReader::EndElement: reading.end(reader.qualifiedName()); break;
      default: break;
    }
  }
  // Comes before the result is taken: a document cut off halfway fails even when complete episodes
  // were already read.
  if (reader.hasError()) return std::unexpected(PodcastCatcherError::invalidFeed);
  return std::move(reading).result();
}

}  // namespace Orvanta
