/*
 * Cleans the two typed texts into search terms, and writes and reads the feed's records as JSON.
 * Encoding nests: a feed writes its selection and each of its posts through their own encoders.
 * Decoding mirrors that and stops at the first error, handing it up unchanged, so a caller gets a
 * whole record or none. The functions share no state, and the key names are the contract between
 * each encoder and its decoder.
 */
#include "app/interfaces/info/XPostFeed.h"

#include "app/interfaces/info/InfoJSON.h"

namespace Orvanta {

namespace {

using KestrelwoodCore::DecodingError;
using KestrelwoodCore::KeyedDecoder;
using namespace InfoJSON;

// Null counts as missing here, so callers dereference the pointer without a check of their own.
std::expected<const nlohmann::json*, DecodingError> requiredValue(const KeyedDecoder& decoder, const char* key) {
  if (decoder.isNullOrAbsent(key)) return std::unexpected(KestrelwoodCore::keyNotFound(key));
  return decoder.find(key);
}

QChar prefixOf(XFeedInputKind kind) { return kind == XFeedInputKind::hashtag ? u'#' : u'@'; }

}  // namespace

QString xFeedStrippedInput(const QString& raw, XFeedInputKind kind) {
  QString text = raw.trimmed();
  // Trimming comes first so that a prefix behind leading spaces is still found. Spaces after the
  // prefix stay: "# aurora" becomes " aurora".
  if (text.startsWith(prefixOf(kind))) text.remove(0, 1);
  return text;
}

std::optional<QString> xFeedSearchTerm(const QString& stripped, XFeedInputKind kind) {
  const QString text = xFeedStrippedInput(stripped, kind);
  if (text.isEmpty()) return std::nullopt;
  for (const QChar character : text) {
    // Only inner white space can get this far, since the ends are already trimmed: "new york"
    // gives no term.
    if (character.isSpace()) return std::nullopt;
  }
  return prefixOf(kind) + text;
}

QStringList xFeedSearchTerms(const XFeedSelection& selection) {
  QStringList terms;
  const std::pair<const QString*, XFeedInputKind> fields[] = {{&selection.hashtag, XFeedInputKind::hashtag},
                                                               {&selection.mentionUsername, XFeedInputKind::mention}};
  for (const auto& [text, kind] : fields) {
    // The text is stripped here and again inside xFeedSearchTerm, which is why "# aurora" works:
    // the first pass leaves " aurora", the second "aurora", and the term is "#aurora".
    if (auto term = xFeedSearchTerm(xFeedStrippedInput(*text, kind), kind)) terms << *term;
  }
  return terms;
}

nlohmann::ordered_json encodeJSON(const XFeedSelection& selection) {
  nlohmann::ordered_json object;
  object["hashtag"] = utf8(selection.hashtag);
  object["mentionUsername"] = utf8(selection.mentionUsername);
  return object;
}

nlohmann::ordered_json encodeJSON(const XPost& post) {
  nlohmann::ordered_json object;
  object["id"] = utf8(post.id);
  object["text"] = utf8(post.text);
  object["createdAt"] = encodeInstant(post.createdAt);
  object["authorName"] = utf8(post.authorName);
  object["authorUsername"] = utf8(post.authorUsername);
  if (post.authorProfileImageURL) {
    // Percent-encoding leaves no raw spaces for the strict parse in decodeXPost to reject.
    object["authorProfileImageURL"] = utf8(post.authorProfileImageURL->toString(QUrl::FullyEncoded));
  }
  return object;
}

nlohmann::ordered_json encodeJSON(const XPostFeed& feed) {
  nlohmann::ordered_json object;
  object["selection"] = encodeJSON(feed.selection);
  object["fetchedAt"] = encodeInstant(feed.fetchedAt);
  // Starting from an explicit array makes a feed without posts write [] and not null, which
  // decodeXPostFeed would refuse as a missing key.
  auto posts = nlohmann::ordered_json::array();
  for (const auto& post : feed.posts) posts.push_back(encodeJSON(post));
  object["posts"] = std::move(posts);
  return object;
}

std::expected<XFeedSelection, DecodingError> decodeXFeedSelection(const nlohmann::json& value) {
  auto decoder = KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  auto hashtag = requiredText(*decoder, "hashtag");
  if (!hashtag) return std::unexpected(hashtag.error());
  auto mention = requiredText(*decoder, "mentionUsername");
  if (!mention) return std::unexpected(mention.error());
  return XFeedSelection{std::move(*hashtag), std::move(*mention)};
}

std::expected<XPost, DecodingError> decodeXPost(const nlohmann::json& value) {
  auto decoder = KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  XPost post;
  // Each key is paired with the member it fills, and the order of the reads decides which error is
  // reported when several keys are bad.
  for (auto [key, field] : {std::pair{"id", &XPost::id}, std::pair{"text", &XPost::text}}) {
    auto text = requiredText(*decoder, key);
    if (!text) return std::unexpected(text.error());
    post.*field = std::move(*text);
  }
  auto createdAt = requiredInstant(*decoder, "createdAt");
  if (!createdAt) return std::unexpected(createdAt.error());
  post.createdAt = *createdAt;
  for (auto [key, field] :
       {std::pair{"authorName", &XPost::authorName}, std::pair{"authorUsername", &XPost::authorUsername}}) {
    auto text = requiredText(*decoder, key);
    if (!text) return std::unexpected(text.error());
    post.*field = std::move(*text);
  }
  auto address = optionalText(*decoder, "authorProfileImageURL");
  if (!address) return std::unexpected(address.error());
  // Two layers: the outer result held a failed read, the inner optional tells whether there is an
  // address at all.
  if (*address) {
    // Strict mode refuses a raw space or a stray percent sign, which the default tolerant mode
    // would repair.
    QUrl url(**address, QUrl::StrictMode);
    if (address->value().isEmpty() || !url.isValid()) {
      return std::unexpected(KestrelwoodCore::dataCorrupted("authorProfileImageURL", "Invalid URL string."));
    }
    post.authorProfileImageURL = std::move(url);
  }
  return post;
}

std::expected<XPostFeed, DecodingError> decodeXPostFeed(const nlohmann::json& value) {
  auto decoder = KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  XPostFeed feed;
  auto selectionValue = requiredValue(*decoder, "selection");
  if (!selectionValue) return std::unexpected(selectionValue.error());
  auto selection = decodeXFeedSelection(**selectionValue);
  if (!selection) return std::unexpected(selection.error());
  feed.selection = std::move(*selection);
  auto fetchedAt = requiredInstant(*decoder, "fetchedAt");
  if (!fetchedAt) return std::unexpected(fetchedAt.error());
  feed.fetchedAt = *fetchedAt;
  auto postsValue = requiredValue(*decoder, "posts");
  if (!postsValue) return std::unexpected(postsValue.error());
  // Iterating a JSON object visits its values and iterating a scalar visits it once, so without
  // this check other types would reach decodeXPost as posts.
  if (!(*postsValue)->is_array()) return std::unexpected(KestrelwoodCore::typeMismatch("posts", "an array"));
  for (const auto& element : **postsValue) {
    auto post = decodeXPost(element);
    // One bad post fails the whole feed; none is skipped.
    if (!post) return std::unexpected(post.error());
    feed.posts.push_back(std::move(*post));
  }
  return feed;
}

}  // namespace Orvanta
