/*
 * Checks what the feed parser makes of RSS and Atom bytes: which episodes it keeps and in what
 * order, which errors it reports, and how it caps and cleans text. The parameterized test reads a
 * fixture folder, parses its feed.xml and compares the result with expected.json through the
 * optional-value helpers. The plain tests build their XML in memory instead, because they probe
 * limits such as episode count, byte size, entity expansion and title length, where the exact
 * numbers matter.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>
#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "TestPaths.h"
#include "app/info/podcasts/PodcastFeedParser.h"

namespace Orvanta {
namespace {

const std::filesystem::path feedFixtures =
    std::filesystem::path(ORVANTA_SOURCE_DIR) / "tests/app/info/podcasts/podcastcatcher/feeds";

// A file that cannot be opened gives empty bytes, so the caller cannot tell it from an empty feed.
QByteArray readBytes(const std::filesystem::path& path) {
  QFile file(QString::fromStdString(path.string()));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Turns a URL into text so that artwork addresses go through the same helper as descriptions, with
// an absent URL staying absent.
std::optional<QString> optionalURLText(const std::optional<QUrl>& url) {
  return url ? std::optional(url->toString()) : std::nullopt;
}

// Only the keys an expectation names are compared; null means absent.
void expectOptionalText(const nlohmann::json& expected, const char* key, const std::optional<QString>& actual) {
  // A key left out of expected.json means "not checked", which differs from a null, so a fixture
  // can stay silent on fields it is not about.
  if (!expected.contains(key)) return;
  if (expected[key].is_null()) {
    // The message reads the value without a check because it is built only when the expectation
    // fails, which is when a value is there.
    EXPECT_FALSE(actual.has_value()) << key << " is " << actual->toStdString();
  } else {
    // A failed ASSERT leaves this helper but not its caller, so the test still goes on to the
    // remaining fields.
    ASSERT_TRUE(actual.has_value()) << key;
    EXPECT_EQ(actual->toStdString(), expected[key].get<std::string>()) << key;
  }
}

void expectOptionalNumber(const nlohmann::json& expected, const char* key, const std::optional<double>& actual) {
  if (!expected.contains(key)) return;
  if (expected[key].is_null()) {
    EXPECT_FALSE(actual.has_value()) << key;
  } else {
    ASSERT_TRUE(actual.has_value()) << key;
    // Numbers pass through JSON and floating point, so they are compared within a millionth and
    // not for equality.
    EXPECT_NEAR(*actual, expected[key].get<double>(), 1e-6) << key;
  }
}

class PodcastFeedFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(PodcastFeedFixture, ReadsAsExpected) {
  const auto folder = feedFixtures / GetParam();
  const auto parsed = parsePodcastFeed(readBytes(folder / "feed.xml"));
  std::ifstream expectedFile(folder / "expected.json");
  // An unreadable or malformed expected.json makes parse throw, which fails the test instead of
  // comparing against nothing.
  const auto expected = nlohmann::json::parse(expectedFile);
  if (expected.contains("error")) {
    ASSERT_FALSE(parsed.has_value());
    // Names an expectation may use under "error". The lookup uses at(), so a misspelt or unlisted
    // name throws and fails the test.
    const std::map<std::string, PodcastCatcherError> errors{{"invalidFeed", PodcastCatcherError::invalidFeed},
                                                            {"noPlayableEpisodes", PodcastCatcherError::noPlayableEpisodes}};
    EXPECT_EQ(parsed.error(), errors.at(expected["error"].get<std::string>()));
    return;
  }
  ASSERT_TRUE(parsed.has_value()) << static_cast<int>(parsed.error());
  EXPECT_EQ(parsed->title.toStdString(), expected["title"].get<std::string>());
  if (expected.contains("author")) EXPECT_EQ(parsed->author.toStdString(), expected["author"].get<std::string>());
  expectOptionalText(expected, "artworkURL", optionalURLText(parsed->artworkURL));
  const auto& episodes = expected["episodes"];
  // This has to stop the test on a mismatch: the loop below indexes the parsed episodes by the
  // expected count.
  ASSERT_EQ(parsed->episodes.size(), episodes.size());
  for (std::size_t index = 0; index < episodes.size(); ++index) {
    SCOPED_TRACE("episode " + std::to_string(index));
    const PodcastEpisode& episode = parsed->episodes[index];
    const auto& want = episodes[index];
    EXPECT_EQ(episode.id.toStdString(), want["id"].get<std::string>());
    if (want.contains("title")) EXPECT_EQ(episode.title.toStdString(), want["title"].get<std::string>());
    if (want.contains("audioURL")) EXPECT_EQ(episode.audioURL.toString().toStdString(), want["audioURL"].get<std::string>());
    expectOptionalText(want, "descriptionText", episode.descriptionText);
    expectOptionalText(want, "artworkURL", optionalURLText(episode.artworkURL));
    expectOptionalNumber(want, "duration", episode.duration);
    // Expectations hold dates as seconds since the Unix epoch, so a date is converted first and an
    // absent one stays absent.
    const auto published = episode.publishedAt ? std::optional(KestrelwoodCore::unixSeconds(*episode.publishedAt))
                                               : std::nullopt;
    expectOptionalNumber(want, "publishedAt", published);
  }
}

// Every value is a folder name under the fixtures. GoogleTest allows no hyphen in a test name, so
// "rss-dates-durations" runs as "rss_dates_durations"; a new folder is tested only once it is
// listed here.
INSTANTIATE_TEST_SUITE_P(Feeds, PodcastFeedFixture,
                         ::testing::Values("rss-dates-durations", "atom-entries", "enclosures-cdata", "billion-laughs",
                                           "external-entity", "malformed", "latin1-cdata"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

QByteArray feedOfItems(int count, bool dated) {
  QByteArray xml = "<rss><channel><title>Many</title>";
  for (int index = 0; index < count; ++index) {
    xml += "<item><guid>" + QByteArray::number(index) + "</guid>";
    // Dated items climb by one day, so the last ones are the newest.
    if (dated) xml += "<pubDate>" + QByteArray::number(2000 + index / 365) + "-01-01T00:00:00Z</pubDate>";
    xml += "<enclosure url=\"https://cdn.example/" + QByteArray::number(index) + ".mp3\"/></item>";
  }
  return xml + "</channel></rss>";
}

// The undated item stands first in the document, so a parser that simply kept the first 512 items
// would keep it and fail. The dated ones run from year 1500 (guid 0) to 2011 (guid 511), which
// puts 511 at the front and 0 at the back.
TEST(PodcastFeedParser, KeepsTheNewestFiveHundredTwelveWithUndatedLast) {
  QByteArray xml = "<rss><channel><title>Many</title>";
  xml += "<item><guid>undated</guid><enclosure url=\"https://cdn.example/u.mp3\"/></item>";
  for (int index = 0; index < 512; ++index) {
    xml += "<item><guid>" + QByteArray::number(index) + "</guid><pubDate>" +
           QByteArray::number(1500 + index) + "-01-01T00:00:00Z</pubDate><enclosure url=\"https://cdn.example/" +
           QByteArray::number(index) + ".mp3\"/></item>";
  }
  const auto full = parsePodcastFeed(xml + "</channel></rss>");
  ASSERT_TRUE(full.has_value());
  ASSERT_EQ(full->episodes.size(), maximumPodcastEpisodes);
  EXPECT_EQ(full->episodes.front().id, QStringLiteral("511"));
  // The 513th (undated) loses to every dated one.
  EXPECT_EQ(full->episodes.back().id, QStringLiteral("0"));

  // With no dates to sort by, document order stands: of guids 0 to 512 the last one is dropped.
  const auto undated = parsePodcastFeed(feedOfItems(513, false));
  ASSERT_TRUE(undated.has_value());
  ASSERT_EQ(undated->episodes.size(), maximumPodcastEpisodes);
  EXPECT_EQ(undated->episodes.front().id, QStringLiteral("0"));
  EXPECT_EQ(undated->episodes.back().id, QStringLiteral("511"));
}

TEST(PodcastFeedParser, RefusesOverEightMegabytesAndNoPlayableEpisodes) {
  // Blanks alone would be no feed either, so the error shows that the size is judged first.
  EXPECT_EQ(parsePodcastFeed(QByteArray(maximumPodcastFeedBytes + 1, ' ')).error(), PodcastCatcherError::feedTooLarge);
  // The limit itself is still allowed. Trailing blanks are legal after the root element, so the
  // padding changes the size and nothing else.
  QByteArray exact = feedOfItems(1, false);
  exact.append(QByteArray(maximumPodcastFeedBytes - exact.size(), ' '));
  EXPECT_TRUE(parsePodcastFeed(exact).has_value());
  // The item has an enclosure, but an ftp address does not count as playable, which leaves the
  // feed with no episodes.
  EXPECT_EQ(parsePodcastFeed("<rss><channel><title>x</title><item><enclosure url=\"ftp://a/b.mp3\"/></item></channel></rss>").error(),
            PodcastCatcherError::noPlayableEpisodes);
}

// Entities a feed declares: nested ones (a billion laughs) and one large
// one named again and again are refused before they expand; a few small
// ones still read.
TEST(PodcastFeedParser, EntitiesExpandWithinABudget) {
  const auto feed = [](const QByteArray& declarations, const QByteArray& description) {
    return "<?xml version=\"1.0\"?><!DOCTYPE rss [" + declarations + "]><rss><channel><title>T</title><item>"
           "<description>" + description + "</description><enclosure url=\"https://a.example/x.mp3\"/>"
           "</item></channel></rss>";
  };
  // Every level names the one below it ten times, so lolN expands to 3 x 10^N characters: lol3 to
  // 3,000 and lol9 to 3 billion, from a few hundred bytes of declarations.
  const auto laughs = [](int levels) {
    QByteArray declarations = "<!ENTITY lol0 \"lol\">";
    for (int level = 1; level <= levels; ++level) {
      declarations += "<!ENTITY lol" + QByteArray::number(level) + " \"" +
                      QByteArray("&lol" + QByteArray::number(level - 1) + ";").repeated(10) + "\">";
    }
    return declarations;
  };
  // The next two stay under the reader's own limit per reference: 80 and 6
  // million characters in all.
  const QByteArray wide = "<!ENTITY e \"" + QByteArray(4000, 'a') + "\">";
  // Four shapes of the same refusal: deep nesting, one 4,000-character entity named 20,000 times,
  // shallow nesting named 2,000 times, and an entity that names itself. The documents themselves
  // stay far below the byte limit, so invalidFeed comes from the entities and not from the size.
  for (const auto& [declarations, description] : std::vector<std::pair<QByteArray, QByteArray>>{
           {laughs(9), "&lol9;"}, {wide, QByteArray("&e;").repeated(20'000)},
           {laughs(3), QByteArray("&lol3;").repeated(2'000)},
           {"<!ENTITY self \"&self;\">", "&self;"}}) {
    const auto parsed = parsePodcastFeed(feed(declarations, description));
    ASSERT_FALSE(parsed.has_value()) << description.left(20).toStdString();
    EXPECT_EQ(parsed.error(), PodcastCatcherError::invalidFeed);
  }
  // XML predefines only five entities, and nbsp is not among them, so it is declared here. The
  // no-break space must survive into the description and not become an ordinary one.
  const auto small = parsePodcastFeed(feed("<!ENTITY nbsp \"&#160;\"><!ENTITY show \"Hour\">", "One&nbsp;&show;"));
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(small->episodes.front().descriptionText, QStringLiteral("One\u00a0Hour"));
}

TEST(PodcastFeedParser, CapsElementTextWithoutSplittingACharacter) {
  // Reads the title without checking the result, so the feed has to parse; the one playable item
  // is there because a feed without any is refused.
  const auto titleOf = [](const QByteArray& title) {
    return parsePodcastFeed("<rss><channel><title>" + title +
                            "</title><item><enclosure url=\"https://a.example/x.mp3\"/></item></channel></rss>")
        ->title;
  };
  EXPECT_EQ(titleOf(QByteArray(10'000, 'a')).size(), 8192);
  // A three-byte character starting at byte 8,191 would end past the cap.
  const QString cut = titleOf(QByteArray(8190, 'a') + "\xE2\x82\xAC" + "tail");
  // 8,190 bytes plus the three of the euro sign make 8,193, one over the cap of 8,192. The
  // character is dropped whole and the text ends there, although the "t" after it would have
  // fitted.
  EXPECT_EQ(cut.toUtf8().size(), 8190);
}

TEST(PodcastFeedParser, DurationsAndDescriptions) {
  // Pieces count in sixties from the right: 1:02:03 is 3600 + 120 + 3 = 3723, and 62:03 is 62 x 60
  // + 3, the same. The leading piece may pass 59 but a later one may not, so 1:60 has no value.
  const std::vector<std::pair<const char*, std::optional<double>>> durations{
      {"3723", 3723}, {"1:02:03", 3723}, {"62:03", 3723}, {"1:60", std::nullopt}, {"1.5:30", std::nullopt},
      {"1::3", std::nullopt}, {"1:2:3:4", std::nullopt}, {"", std::nullopt}, {"-5", std::nullopt},
      {"inf", std::nullopt}, {"nan", std::nullopt},
      // C's syntax takes one leading "+", in a whole value and in a piece.
      {"+90", 90}, {"1:+30", 90}, {"+", std::nullopt}, {"++90", std::nullopt}, {"+-5", std::nullopt},
      {" 90", std::nullopt}, {"90 s", std::nullopt}};
  for (const auto& [text, seconds] : durations) EXPECT_EQ(parsePodcastDuration(QString::fromLatin1(text)), seconds) << text;
  // Entities are decoded once. A second pass would turn the escaped text into a real tag.
  EXPECT_EQ(cleanPodcastDescription(QStringLiteral("&amp;lt;b&amp;gt;")), QStringLiteral("&lt;b&gt;"));
  // Tags and the blank lines between them shrink to a single space, so the paragraphs neither run
  // together nor keep their breaks.
  EXPECT_EQ(cleanPodcastDescription(QStringLiteral("<p>a</p>\n\n<p>b</p>")), QStringLiteral("a b"));
}

}  // namespace
}  // namespace Orvanta
