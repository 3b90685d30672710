/*
 * Checks the plain text rules behind the X feed without a network or a model. One test runs a
 * table of typed hashtags and usernames through the query builder, expecting either an exact query
 * or the missing-term error, then checks the key made from a selection. The other builds one post
 * by hand and reads its links before and after it has a username, then the wording of API errors.
 */
#include <gtest/gtest.h>

#include "app/info/x-feed/XFeedRecords.h"

namespace Orvanta {
namespace {

TEST(XFeedSelectionRules, TermsAndQueries) {
  struct Case {
    const char* hashtag;
    const char* mention;
    const char* query;  // empty: missingSearchTerm
  };
  // Two terms stand in parentheses because the search joins terms by a space more tightly than by
  // OR; without them the retweet exclusion would bind to the second term alone. A doubled marker
  // collapses ("##aurora" gives "#aurora"), but a third one stays. A term with inner white space
  // counts as missing, so "night sky" beside "example" searches "@example" alone.
  const Case cases[] = {
      {"  #aurora  ", "", "#aurora -is:retweet"},
      {"aurora", "@example", "(#aurora OR @example) -is:retweet"},
      {"", "example", "@example -is:retweet"},
      {"##aurora", "", "#aurora -is:retweet"},
      {"###aurora", "", "##aurora -is:retweet"},
      {"# aurora", "", "#aurora -is:retweet"},
      {"night sky", "", ""},
      {"#", "@@", ""},
      {"a\tb", "", ""},
      {"", "#example", "@#example -is:retweet"},
      {"night sky", "example", "@example -is:retweet"},
      {"NightSky", "", "#NightSky -is:retweet"},
      {"c++", "", "#c++ -is:retweet"},
  };
  for (const Case& each : cases) {
    const XFeedSelection selection{QString::fromUtf8(each.hashtag), QString::fromUtf8(each.mention)};
    const auto query = xFeedSearchQuery(selection);
    if (std::string_view(each.query).empty()) {
      // The assertion comes before error() is read, since a result holding a query has no error to
      // read.
      ASSERT_FALSE(query.has_value()) << each.hashtag << " | " << each.mention;
      EXPECT_EQ(message(query.error()), QStringLiteral("Enter one hashtag or X username in Settings first."));
    } else {
      ASSERT_TRUE(query.has_value()) << each.hashtag << " | " << each.mention;
      EXPECT_EQ(query->toStdString(), each.query);
    }
  }
  // Outer blanks, the leading marker and letter case drop out of the key, so retyping the same
  // terms differently gives the same key. The separator stays even with both terms empty.
  EXPECT_EQ(xFeedSelectionKey({QStringLiteral(" #Aurora "), QStringLiteral("@Skywatch")}), QStringLiteral("aurora|skywatch"));
  EXPECT_EQ(xFeedSelectionKey({}), QStringLiteral("|"));
}

TEST(XFeedSelectionRules, LinksAndMessages) {
  // With an empty username there is no author link, and the post link falls back to the form that
  // needs just the id.
  XPost post{QStringLiteral("42"), {}, {}, QStringLiteral("Ada"), QString(), std::nullopt};
  EXPECT_FALSE(xPostAuthorURL(post).has_value());
  EXPECT_EQ(xPostWebURL(post)->toString(), QStringLiteral("https://x.com/i/web/status/42"));
  post.authorUsername = QStringLiteral("ada");
  EXPECT_EQ(xPostAuthorURL(post)->toString(), QStringLiteral("https://x.com/ada"));
  EXPECT_EQ(xPostWebURL(post)->toString(), QStringLiteral("https://x.com/ada/status/42"));
  EXPECT_EQ(message(XPostServiceError::api(429, std::nullopt)), QStringLiteral("X API returned error 429."));
  // An empty detail reads like an absent one, so the message never ends in a bare colon.
  EXPECT_EQ(message(XPostServiceError::api(429, QString())), QStringLiteral("X API returned error 429."));
  EXPECT_EQ(message(XPostServiceError::api(429, QStringLiteral("Too Many Requests"))),
            QStringLiteral("X API error 429: Too Many Requests"));
}

}  // namespace
}  // namespace Orvanta
