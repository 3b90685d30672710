// The read-only API read's refusals before any request: a body, an address
// the connection check refuses, a port other than 443, a private answer of
// the resolver, and a token it requires but nobody stored; then what a
// response reads as for a tracker and for a data explorer.
#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include "app/created-modules/trackers/ModuleDataExplorer.h"
#include "app/created-modules/trackers/ModuleTrackerRead.h"
#include "app/support/QtPrinters.h"

namespace {

using namespace Orvanta;

// Runs the tracker's API read with a stubbed resolver and a token loader that finds nothing, then
// calls the text extraction directly on fixed bodies. Each refusal row departs from a valid
// connection in one respect, so the message it expects belongs to that rule. The number of
// resolver calls shows how far a read got before it was refused. The second test needs neither a
// connection nor a resolver, since the extraction takes just a body, a pointer and the optional
// explorer settings.
TEST(TrackerRead, RefusesBeforeAnyRequest) {
  struct Case {
    const char* name;
    const char* url;
    const char* body;
    bool token;
    const char* answer;  // the resolver's address
    QString failure;
    // 0 means the connection was refused on its own fields, before its host was looked up; 1 means
    // the refusal came with or after the lookup. A missing token expects 1, so it is not reported
    // ahead of the host check.
    int lookups;
  };
  const std::vector<Case> cases{
      {"a body", "https://api.example.com/v", "{}", false, "93.184.216.34", QString::fromUtf8(invalidReadMessage), 0},
      {"not https", "http://api.example.com/v", "", false, "93.184.216.34", QString::fromUtf8(invalidReadMessage), 0},
      {"another port", "https://api.example.com:8443/v", "", false, "93.184.216.34",
       QString::fromUtf8(trackerPortMessage), 0},
      {"a private answer", "https://api.example.com/v", "", false, "10.0.0.7", QString::fromUtf8(trackerResolveMessage), 1},
      {"a missing token", "https://api.example.com/v", "", true, "93.184.216.34",
       QString::fromUtf8(ModuleTrackerTexts::tokenMissing), 1},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    int lookups = 0;
    const QString answer = QString::fromLatin1(each.answer);
    // Counts by reference and holds the address by value. The reference stays valid because
    // waitFor ends the read inside this loop pass.
    TrackerHostResolver resolver = [&lookups, answer](const QString&) -> std::optional<QList<QHostAddress>> {
      ++lookups;
      return QList<QHostAddress>{QHostAddress(answer)};
    };
    // An empty optional inside a successful result: the loader worked and found no token, which
    // differs from failing with a ModuleCreatorError.
    ModuleTrackerOperations::LoadToken noToken = [](QUuid, ModuleRecipe::Component)
        -> QCoro::Task<std::expected<std::optional<QString>, ModuleCreatorError>> { co_return std::nullopt; };
    ModuleRecipe::Connection connection{QString::fromLatin1(each.url), QStringLiteral("/v"),
                                        QString::fromLatin1(each.body), each.token};
    const auto read = QCoro::waitFor(
        readTrackerAPI(connection, QUuid::createUuid(), ModuleRecipe::Component(u"tracker", 100), noToken, {}, resolver));
    // Must stop the test here, as error() may not be called on a read that succeeded.
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, each.failure);
    EXPECT_EQ(lookups, each.lookups);
  }
}

TEST(TrackerRead, AResponseReadsAsTheFieldOrAsTheRecordList) {
  // Folds both outcomes into one string; the prefix keeps an error text from passing as a value.
  const auto tracker = [](const char* body, const char* path) {
    const auto text = trackerResponseText(QByteArray(body), QString::fromUtf8(path), std::nullopt);
    return text ? *text : QStringLiteral("error: ") + text.error().message;
  };
  EXPECT_EQ(tracker("42.5", ""), QStringLiteral("42.5")) << "a bare number at the top";
  EXPECT_EQ(tracker(R"({"price":{"usd":"12"}})", "/price/usd"), QStringLiteral("12"));
  EXPECT_EQ(tracker(R"({"price":1})", "/cost"), QStringLiteral("error: The selected JSON field is missing."));
  EXPECT_EQ(tracker("<html>busy</html>", "/price"),
            QStringLiteral("error: The value of the data is corrupted: The given data was not valid JSON."))
      << "the parser's own error";

  const auto explorer = ModuleDataExplorer::sampleRecipe().components[0].explorer;
  ASSERT_TRUE(explorer);
  const QByteArray body = R"({"reports":[{"id":"a","name":"Alpha","depth":120}]})";
  // Passing the explorer settings instead of nullopt makes the selected array come back as JSON
  // text holding a list of records.
  const auto records = trackerResponseText(body, QStringLiteral("/reports"), explorer);
  ASSERT_TRUE(records) << records.error().message.toStdString();
  const auto list = nlohmann::json::parse(records->toStdString());
  ASSERT_TRUE(list.is_array()) << records->toStdString();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], "a");
}

}  // namespace
