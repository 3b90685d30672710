// Anonymous issue reports: the fixed categories only, the user's answer
// before anything is written, the 100-report window and the file's size
// bound, against a real temporary AI Workspace folder.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

#include "app/commands/control/AIModuleIssueReport.h"
#include "app/model/AppModel.h"
#include "app/support/Gate.h"
#include "app/support/ManualClock.h"
#include "core/AtomicFile.h"
#include "tests/app/commands/control/modulecontrol/ControlFixture.h"

namespace {

using namespace Orvanta;

// One message for each kind of malformed report, so the answer never repeats the text that was
// sent.
const char* const fixedRefusal =
    "Invalid app action: Issue reports require only an allowed module, operation category, and reason category. No "
    "free text is accepted.";

// Each test gets its own temporary folder and a consent question that is answered from approves_.
// Each question is recorded in asked_, so a test can tell a refusal made before asking from one
// made by the user.
class IssueReports : public OrvantaTest::ControlFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(workspace_.isValid());
    installIssueReportConsent([this](AIModuleIssueReport report) -> QCoro::Task<bool> {
      asked_.append(report);
      co_return approves_;
    });
  }
  void TearDown() override {
    // The installed function captures this fixture, so it has to be removed before the fixture is
    // destroyed. Otherwise a later question would reach a dead object.
    installIssueReportConsent({});
    ControlFixture::TearDown();
  }

  // The dispatcher writes into the model's AI Workspace: the test's folder.
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    services.storageRoot = workspace_.path().toStdString();
    return std::make_unique<AppModel>(store(), std::move(services));
  }

  // Calls the request directly, without the dispatcher, so replies and errors come back as plain
  // text without an "ok: " or "error: " prefix.
  QString report(const char* arguments) {
    auto task = requestIssueReport(root(), AIJSONValue::parse(arguments));
    const auto reply = QCoro::waitFor(task);
    return reply ? *reply : message(reply.error());
  }
  // The fixture does not create this folder itself. Its absence can therefore show that a refused
  // report wrote nothing.
  std::filesystem::path root() const { return workspace_.filePath("AI Workspace").toStdString(); }
  // A new store for each call, so what a test reads back has come from the file and not from an
  // object kept in memory.
  AIModuleIssueStore issueStore() const { return {root()}; }

  QTemporaryDir workspace_;
  bool approves_ = true;
  QList<AIModuleIssueReport> asked_;
};

TEST_F(IssueReports, OnlyTheFixedCategoriesAreAccepted) {
  // Each entry breaks one rule: a missing reason, an extra field, a wrong case, a name that is no
  // module, the settings name "app", a created module's ID, a hyphen in place of the underscore,
  // and a reason that is not text.
  const char* refused[] = {
      R"({"module":"clock","operation":"read"})",
      R"({"module":"clock","operation":"read","reason":"tool_error","note":"it broke"})",
      R"({"module":"Clock","operation":"read","reason":"tool_error"})",
      R"({"module":"rorirEvizar","operation":"read","reason":"tool_error"})",
      R"({"module":"app","operation":"read","reason":"tool_error"})",
      R"({"module":"created:6F1C6F4C-1B9E-4C47-9D9B-0C7A3C5D2E10","operation":"read","reason":"tool_error"})",
      R"({"module":"videoEditor","operation":"import-export","reason":"tool_error"})",
      R"({"module":"clock","operation":"read","reason":7})",
  };
  for (const char* arguments : refused) EXPECT_EQ(report(arguments), fixedRefusal) << arguments;
  // The refusal comes before the question: the user is never asked about a report that could not
  // be saved.
  EXPECT_TRUE(asked_.isEmpty());
  EXPECT_FALSE(std::filesystem::exists(root()));

  // "unknown" is itself one of the allowed names, for a failure that cannot be tied to a module.
  // Only the parsing is tested here, so nothing is written.
  for (const char* module : {"clock", "unknown", "wallpaper", "documents"}) {
    const auto parsed = AIModuleIssueReport::fromArguments(AIJSONValue::parse(
        QStringLiteral(R"({"module":"%1","operation":"import_export","reason":"incorrect_result"})")
            .arg(module)
            .toStdString()));
    EXPECT_TRUE(parsed.has_value()) << module;
  }
}

TEST_F(IssueReports, TheAnswerDecidesWhetherAnythingIsWritten) {
  // The declined report has to come first. After an approved one the folder would exist, and its
  // absence could no longer be checked.
  approves_ = false;
  EXPECT_EQ(report(R"({"module":"clock","operation":"read","reason":"tool_error"})"),
            "Issue report declined. Nothing was saved. Do not offer again for this incident.");
  ASSERT_EQ(asked_.size(), 1);
  // The section call skips the first two lines of the details and compares only the last part,
  // which lists the three categories.
  EXPECT_EQ(issueReportDetails(asked_.front()).section('\n', 2), "clock \u00B7 read \u00B7 tool_error");
  EXPECT_FALSE(std::filesystem::exists(root() / "Diagnostics"));

  approves_ = true;
  EXPECT_EQ(report(R"({"module":"weather","operation":"configure","reason":"unavailable"})"),
            "Anonymous local issue report saved. Nothing was uploaded.");
  const auto text = KestrelwoodCore::readRegularFile(issueStore().fileURL());
  ASSERT_TRUE(text.has_value());
  // The file is compared byte for byte, including the blank before each colon and the missing line
  // break at the end.
  EXPECT_EQ(*text, "[\n  {\n    \"module\" : \"weather\",\n    \"operation\" : \"configure\",\n    \"reason\" : "
                   "\"unavailable\"\n  }\n]");

  // Through the dispatcher, as the assistant sends it.
  EXPECT_EQ(control("assistantSupport", "report_failure",
                    R"({"module":"clock","operation":"read","reason":"tool_error"})"),
            "ok: Anonymous local issue report saved. Nothing was uploaded.");
  EXPECT_EQ(control("assistantSupport", "report", "{}"), "error: Invalid app action: unsupported support command");
}

// The user's answer may take longer than a quick command's deadline: the
// assistant hears what the user chose, not that the module is unavailable.
TEST_F(IssueReports, TheAnswerWaitsForTheUsersChoice) {
  // Time on this clock moves only when the test advances it, so a deadline can pass without a real
  // wait.
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  model().installClock(clock);
  OrvantaTest::Gate answered;
  // Replaces the fixture's immediate answer with one held at the gate. It refers to the local
  // gate, so the call has to finish before this test returns.
  installIssueReportConsent([&](AIModuleIssueReport) -> QCoro::Task<bool> {
    co_await answered;
    co_return true;
  });
  auto asking = performAppToolCall(
      controlCall("assistantSupport", "report_failure",
                  AIJSONValue::parse(R"({"module":"clock","operation":"read","reason":"tool_error"})")),
      model(), {});
  // Lets the call get as far as the question before time is moved.
  QCoreApplication::processEvents();
  // Goes 40 seconds past the short deadline. The events processed next give a timeout the chance
  // to fire, so a call still pending after them is really waiting for the user.
  clock->advance(shortModuleCommandSeconds + 40);
  QCoreApplication::processEvents();
  EXPECT_FALSE(asking.isReady()) << "answered before the user chose";
  answered.open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return asking.isReady(); }, 10'000));
  const auto reply = QCoro::waitFor(asking);
  EXPECT_EQ(reply ? *reply : message(reply.error()), "Anonymous local issue report saved. Nothing was uploaded.");
  EXPECT_TRUE(std::filesystem::exists(issueStore().fileURL()));
  QCoreApplication::processEvents();
}

TEST_F(IssueReports, TheHundredAndFirstReportDropsTheOldest) {
  const AIModuleIssueReport first{"clock", AIModuleIssueReport::Operation::read,
                                  AIModuleIssueReport::Reason::tool_error};
  const AIModuleIssueReport later{"notepad", AIModuleIssueReport::Operation::edit,
                                  AIModuleIssueReport::Reason::other};
  // This one and the 100 after it make 101. The two reports differ in each field, so finding the
  // first again would mean that the wrong one was dropped.
  ASSERT_TRUE(issueStore().append(first, true));
  for (int index = 0; index < 100; ++index) ASSERT_TRUE(issueStore().append(later, true));
  const auto reports = issueStore().loadReports();
  ASSERT_TRUE(reports.has_value());
  EXPECT_EQ(reports->size(), 100);
  EXPECT_FALSE(reports->contains(first));
  // With the second argument false, append answers false and does not report an error.
  EXPECT_EQ(issueStore().append(first, false), false);
}

TEST_F(IssueReports, TheFileIsReadUpToItsSizeBound) {
  // The file is written by hand here, so its folder, which the store would otherwise make, has to
  // exist first.
  ASSERT_TRUE(KestrelwoodCore::createDirectories(issueStore().fileURL().parent_path()));
  const std::string entry = R"({"module":"clock","operation":"read","reason":"tool_error"})";
  // The last size that is accepted and the first that is refused.
  for (const std::size_t size : {std::size_t{65'536}, std::size_t{65'537}}) {
    // An array padded with blanks to exactly `size` bytes.
    std::string text = "[" + entry + "]";
    // The blanks go in after the opening bracket, where JSON allows them, so the content stays
    // valid and only the size differs. The array is 61 bytes long, so 65475 blanks bring it to
    // 65536.
    text.insert(1, size - text.size(), ' ');
    ASSERT_TRUE(KestrelwoodCore::writeFileAtomically(issueStore().fileURL(), text));
    const auto reports = issueStore().loadReports();
    if (size == 65'536) {
      ASSERT_TRUE(reports.has_value());
      EXPECT_EQ(reports->size(), 1);
    } else {
      ASSERT_FALSE(reports.has_value());
      EXPECT_EQ(message(reports.error()), "The issue report file exceeds its size limit.");
      // A new report is refused as well, and the file keeps its size. An oversized file is neither
      // replaced nor cut down, so reports already in it are not lost.
      EXPECT_EQ(report(R"({"module":"clock","operation":"read","reason":"tool_error"})"),
                "The issue report file exceeds its size limit.");
      EXPECT_EQ(KestrelwoodCore::readRegularFile(issueStore().fileURL())->size(), size);
    }
  }
}

}  // namespace
