// The assistant's documents import on the two-screen dummy X server: it
// opens the file dialog the card's import opens, and the file the user
// chooses there is filed; a cancelled dialog files nothing.
#include "TestPaths.h"
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

#include "app/support/AssistantBridgeCall.h"
#include "app/support/TwoScreenApplicationTest.h"

namespace {

using namespace std::chrono_literals;

const QString importDialogTitle = QStringLiteral("Import documents locally");

class DocumentsImportOverMCP : public OrvantaTest::TwoScreenApplicationTest {
 protected:
  void SetUp() override { startServer({"xwininfo", "xdotool"}, 176); }

  // The import's answer once the dialog that opened for it was answered
  // by `answer`; none when no dialog opened or no answer came.
  std::optional<QJsonObject> importAnswering(const std::function<bool()>& answer) {
    OrvantaTest::AssistantBridgeCall call;
    if (!call.startTool(server_, QStringLiteral("control_tessarine_module"),
                        {{"module", "documents"}, {"command", "import"}, {"arguments", QJsonObject{}}})) {
      ADD_FAILURE() << "the bridge did not start";
      return std::nullopt;
    }
    // Waiting on the bridge also sends it the request.
    std::optional<QJsonObject> early;
    const auto opened = [&] {
      if (!early) early = call.wait(200ms);
      return early || !viewable(importDialogTitle).empty();
    };
    if (!OrvantaTest::waitFor(opened, 30s) || viewable(importDialogTitle).empty()) {
      ADD_FAILURE() << "no file dialog opened; the import answered: "
                    << (early ? OrvantaTest::AssistantBridgeCall::text(*early).toStdString() : "nothing");
      return std::nullopt;
    }
    if (!answer()) return std::nullopt;
    return call.wait(60s);
  }
};

TEST_F(DocumentsImportOverMCP, OpensTheFileDialogAndFilesTheChosenDocument) {
  launch([](Orvanta::UserDefaults& defaults) {
    defaults.set("OrvantaMCPEnabled", true);
    showOnlyModule(defaults, "showsDocumentsModule");
  });
  ASSERT_TRUE(waitForFirstColumn());
  QTemporaryDir folder;
  const QString invoice = folder.filePath("invoice.txt");
  {
    QFile file(invoice);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Invoice 123\nDue date: 2027-01-15\nAmount: 42 EUR\n");
  }

  const auto cancelled = importAnswering([&] {
    const auto shown = viewable(importDialogTitle);
    return !shown.empty() && focusWindow(shown.front()) && server_.tool("xdotool", {"key", "Escape"});
  });
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(OrvantaTest::AssistantBridgeCall::text(*cancelled), "Document import cancelled; nothing imported");

  const auto imported =
      importAnswering([&] { return OrvantaTest::typeIntoDialog(server_, importDialogTitle, invoice); });
  ASSERT_TRUE(imported);
  const QString text = OrvantaTest::AssistantBridgeCall::text(*imported);
  EXPECT_FALSE(imported->value("result").toObject().value("isError").toBool()) << text.toStdString();
  EXPECT_TRUE(text.contains("name=Original-invoice.txt")) << text.toStdString();

  quitCleanly();
}

}  // namespace
