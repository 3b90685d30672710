/*
 * Runs the X client against a scripted reply server and checks both directions: the request it
 * sends and what it makes of the reply. The fixture points the client's X host at that server
 * through settings, and each test queues a reply before it fetches. The tests cover the exact
 * address and authorization header, the reading of posts and authors, and which error text wins
 * when a fetch fails.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include "app/info/x-feed/XPostClient.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/support/RecordedReplyServer.h"

namespace Orvanta {
namespace {

using OrvantaTest::CannedResponse;
using OrvantaTest::RecordedReplyServer;

// Builds a fresh server, settings folder and client for each test. A failed assertion in SetUp
// keeps the test body from running, so the tests can use client_ without checking it.
class XPostClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.start());
    ASSERT_TRUE(folder_.isValid());
    auto defaults = UserDefaults::open(QStringLiteral("x-hosts"), folder_.path().toStdString());
    ASSERT_TRUE(defaults.has_value());
    (*defaults)->set(serviceHostSettingsKey(ServiceHost::xAPI), server_.origin());
    // The hosts are read from settings here, so the server's origin has to be stored first. The
    // keychain is null because these tests hand the token straight to fetch.
    client_ = std::make_unique<XPostClient>(&session_, ServiceHosts::fromSettings(**defaults), nullptr, KeychainItem{});
  }

  XPostFetchResult fetch(const XFeedSelection& selection, const QString& token) {
    // The time passed in is fixed, so results don't depend on when the test runs. waitFor then
    // runs an event loop until the coroutine ends, which lets the tests read a finished result.
    auto task = client_->fetch(selection, token, KestrelwoodCore::dateFromUnixSeconds(1'714'000'000));
    return QCoro::waitFor(task);
  }

  RecordedReplyServer server_;
  QTemporaryDir folder_;
  // Declared before client_, which holds a pointer to it: members are destroyed in reverse order,
  // so the client goes first.
  QNetworkAccessManager session_;
  std::unique_ptr<XPostClient> client_;
};

TEST_F(XPostClientTest, SendsTheQueryInOrderWithTheTrimmedToken) {
  // An empty JSON object is a valid answer with no posts, not a failure.
  server_.responses.append(CannedResponse{200, "application/json", "{}"});
  const auto feed = fetch({QStringLiteral("c++"), QStringLiteral("@example")}, QStringLiteral("  secret\n"));
  ASSERT_TRUE(feed.has_value()) << feed.error().text.toStdString();
  EXPECT_TRUE(feed->posts.empty());
  ASSERT_EQ(server_.requests.size(), 1);
  const auto& request = server_.requests.front();
  // The typed "c++" becomes "#c++" and is sent as "%23c%2B%2B": a bare # would start the address's
  // fragment, and a bare + may be read as a space. Parentheses, @ and colons go out as they are.
  // The whole string is compared, so the order of the parameters counts as well.
  EXPECT_EQ(request.path.toStdString(),
            "/2/tweets/search/recent?query=(%23c%2B%2B%20OR%20@example)%20-is:retweet&max_results=10"
            "&tweet.fields=author_id,created_at&expansions=author_id&user.fields=name,username,profile_image_url");
  // The token was passed with blanks and a line break around it; a line break must not get into a
  // header value.
  EXPECT_EQ(request.headers.value("authorization"), QByteArray("Bearer secret"));
}

TEST_F(XPostClientTest, ReadsPostsKeepingFirstIdsBothTimeFormsAndUnknownAuthors) {
  auto reply = RecordedReplyServer::readReplyFolder(RecordedReplyServer::repliesOf("info/x-feed/xfeed") / "posts");
  ASSERT_TRUE(reply.has_value());
  server_.responses.append(*reply);
  const auto feed = fetch({QStringLiteral("aurora"), {}}, QStringLiteral("token"));
  ASSERT_TRUE(feed.has_value()) << feed.error().text.toStdString();
  ASSERT_EQ(feed->posts.size(), 3u);
  // Entities and tags come through as written, so whatever shows the text must treat it as plain
  // text.
  EXPECT_EQ(feed->posts[0].text, QStringLiteral("First &amp; <b>plain</b>"));
  EXPECT_EQ(feed->posts[0].authorName, QStringLiteral("Ada"));
  EXPECT_EQ(feed->posts[0].authorProfileImageURL, QUrl(QStringLiteral("https://img.example/ada.png")));
  // This time keeps its milliseconds, while the next post's has none; both forms have to parse.
  EXPECT_NEAR(KestrelwoodCore::unixSeconds(feed->posts[0].createdAt), 1714566896.789, 1e-3);
  EXPECT_EQ(feed->posts[1].id, QStringLiteral("2"));
  EXPECT_NEAR(KestrelwoodCore::unixSeconds(feed->posts[1].createdAt), 1714566896, 1e-3);
  EXPECT_FALSE(feed->posts[1].authorProfileImageURL.has_value());
  // A post whose author can't be found is kept under a placeholder name. Its username stays empty,
  // which marks that there is no profile to link to.
  EXPECT_EQ(feed->posts[2].authorName, QStringLiteral("Unknown author"));
  EXPECT_TRUE(feed->posts[2].authorUsername.isEmpty());
}

TEST_F(XPostClientTest, FailuresTakeTheirPrecedence) {
  struct Case {
    CannedResponse response;
    const char* text;
  };
  // A top-level detail wins over the title, and the title is used when there is no detail. Details
  // nested under "errors" are not used, so that reply gives the plain status text. With status 200
  // the body decides: one that is not JSON, or a post without its time, makes the whole reply
  // invalid.
  const Case cases[] = {
      {{401, "application/json", R"({"title":"Unauthorized","detail":"Bad token"})"}, "X API error 401: Bad token"},
      {{403, "application/json", R"({"title":"Forbidden"})"}, "X API error 403: Forbidden"},
      {{429, "application/json", R"({"errors":[{"message":"x"},{"detail":"later"}]})"}, "X API returned error 429."},
      {{429, "text/plain", ""}, "X API returned error 429."},
      {{200, "text/html", "<html></html>"}, "X returned an invalid response."},
      {{200, "application/json", R"({"data":[{"id":"1","text":"no time"}]})"}, "X returned an invalid response."},
  };
  for (const Case& each : cases) {
    server_.responses.append(each.response);
    const auto feed = fetch({QStringLiteral("aurora"), {}}, QStringLiteral("token"));
    ASSERT_FALSE(feed.has_value()) << each.text;
    EXPECT_EQ(feed.error().text.toStdString(), each.text);
  }
  // Nothing is sent without a token, which is checked before the terms.
  const qsizetype sent = server_.requests.size();
  // Both the terms and the token are missing here, so the message shows which check comes first,
  // and the unchanged request count shows that it stops before sending.
  const auto blank = fetch({}, QStringLiteral(" \n"));
  ASSERT_FALSE(blank.has_value());
  EXPECT_EQ(blank.error().text, QStringLiteral("Add an X API bearer token in Settings first."));
  EXPECT_EQ(server_.requests.size(), sent);
}

}  // namespace
}  // namespace Orvanta
