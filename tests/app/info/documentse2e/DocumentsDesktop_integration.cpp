// The Documents card on the two-screen dummy X server against a loopback
// hosted service: two PDFs dropped on the card are filed (the PDF engine
// is mapped only then), the approved analysis shows its assessment, a saved
// fact fills the form's draft, whose first page shows and whose text holds
// the value, and the assistant's `status` lists both records. Screenshots
// are kept under test-artifacts/.
//
// The release build trusts only the system's certificates, so a second run
// of this executable (on the xcb platform) runs the model, the desktop and
// the card as the application wires them, over the loopback service.
#include "TestPaths.h"
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/commands/control/AIModuleHandlers.h"
#include "app/assistant/hosted/TessarineBillingConfiguration.h"
#include "app/assistant/hosted/TessarineBillingKeychainStore.h"
#include "app/common/DesktopModule.h"
#include "app/info/documents/DocumentsModel.h"
#include "app/info/documents/views/DesktopDocumentsModule.h"
#include "app/info/documents/views/DocumentDraftPreview.h"
#include "app/info/documents/views/DocumentsModuleViews.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/kit/geometry/ScreenProvider.h"
#include "app/shell/lifecycle/AppDelegate.h"
#include "app/model/AppModel.h"
#include "app/model/reminders/ReminderFixture.h"
#include "app/model/settings-store/SettingsStore.h"
#include "app/support/FixedBillingCredential.h"
#include "app/support/DummyScreenChildRun.h"
#include "app/support/GUIStalls.h"
#include "app/support/RecordedReplyServer.h"
#include "app/support/TemporaryConfigHome.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;
using namespace std::chrono_literals;

// Tells the two runs of this executable apart: the parent names it when starting the child, and
// the desktop test skips itself where it is empty or unset.
constexpr const char* childVariable = "ORVANTA_DOCUMENTS_DESKTOP";

// The model's answer travels as a string inside the envelope, so its own JSON is escaped by
// QJsonDocument and must be parsed a second time by the receiver. Each reply has a fresh request
// id, and the token counts add up: 5 + 2 = 7.
QByteArray hostedReply(const QByteArray& text) {
  return QJsonDocument(QJsonObject{{"requestID", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                   {"model", "gpt-5.6-ivra"},
                                   {"text", QString::fromUtf8(text)},
                                   {"usage", QJsonObject{{"inputTokens", 5}, {"outputTokens", 2}, {"totalTokens", 7}}}})
      .toJson(QJsonDocument::Compact);
}

// The kernel lists every file mapped into this process here, so a library loaded at run time
// appears only once it is loaded. If the list cannot be opened, the answer is false.
bool engineMapped() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libpoppler");
}

void keepScreenshot(const char* name) {
  // Shown, laid out and painted now, not at the next turn of the event loop.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents();
  // repaint() paints at once, where update() would only queue a paint event.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) window->repaint();
  }
  const auto artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  // Captures the root window, so everything on the display is in the picture. The call waits for
  // the tool to end, but its exit code is ignored: a failed screenshot does not fail the test.
  QProcess::execute("import", {"-window", "root", QString::fromStdString((artifacts / name).string())});
}

// The shown documents view in the window whose title starts with `window`
// (a dashboard column holds the card, the expanded panel the workspace).
DesktopDocumentsModule* shownView(const char* window) {
  // The card and the workspace are instances of the same class, so only the window title tells
  // them apart. The result is null until a matching view is visible, which lets callers poll with
  // qWaitFor.
  for (auto* widget : QApplication::allWidgets()) {
    auto* view = qobject_cast<DesktopDocumentsModule*>(widget);
    if (view && view->isVisible() && view->window()->windowTitle().startsWith(QString::fromLatin1(window))) {
      return view;
    }
  }
  return nullptr;
}

// Answers the next disclosure with Send, from the event loop its dialog runs.
void sendAtTheDisclosure(QTimer& poll, bool& answered) {
  // Call this before the click that opens the dialog, because that click does not return while the
  // dialog runs. The timer and the flag are captured by reference and must outlive the polling.
  answered = false;
  poll.setInterval(20);
  // The test arms the same timer twice. Without this, the handler of the first round would still
  // be connected in the second.
  QObject::disconnect(&poll, nullptr, nullptr, nullptr);
  QObject::connect(&poll, &QTimer::timeout, [&poll, &answered] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // With no dialog open yet, or a different one in front, the handler returns and tries again at
    // the next tick, 20 ms later.
    if (dialog == nullptr) return;
    auto* send = dialog->findChild<QPushButton*>(QStringLiteral("sendDocumentRequest"));
    if (send == nullptr) return;
    // Stopped before the clicks, so that a tick arriving while they are handled cannot press the
    // buttons a second time.
    poll.stop();
    answered = true;
    // The box is ticked before Send is pressed, since click() does nothing on a disabled button.
    dialog->findChild<QCheckBox*>(QStringLiteral("disclosureUnderstood"))->click();
    send->click();
  });
  poll.start();
}

// Keeps a plain run of the executable from opening the desktop outside the dummy screens.
class DocumentsDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty(childVariable)) GTEST_SKIP() << "started by DocumentsOnTwoScreens";
  }
};

// One long test, since each step builds on the last: the filed records are needed for the
// analysis, and the saved fact and the form for the draft.
TEST_F(DocumentsDesktop, FilesAnalysesAndFillsAFormFromTheDesktop) {
  QTemporaryDir fixtures;
  // Starts as a failure, so a Python that does not start or runs longer than two minutes counts
  // the same as a script that fails.
  int made = 1;
  QProcess maker;
  maker.start(QStringLiteral("/usr/bin/python3"),
              {QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/info/documents/fixtures/make_document_fixtures.py"),
               fixtures.path()});
  if (maker.waitForFinished(120'000)) made = maker.exitCode();
  // Missing fixtures skip the test on a developer's machine, but in CI they reach the assertion
  // below and fail it.
  if (made != 0 && !runsInCI()) GTEST_SKIP() << "the fixture modules are missing";
  ASSERT_EQ(made, 0);

  RecordedReplyServer service;
  ASSERT_TRUE(service.start()) << "openssl is missing";
  // Captured by reference in the handler below. It stays empty until step 3 has saved a fact,
  // which is before the first request that uses it.
  QString factID;
  service.answer = [&](const RecordedRequest& request) -> std::optional<CannedResponse> {
    if (request.method != "POST" || request.path != "/api/tessarine/ai/chat") return std::nullopt;
    const QString body = QString::fromUtf8(request.body);
    // Both kinds of request go to the same path and are told apart by this phrase in the body:
    // without it the reply is an assessment, with it a list of fields to fill.
    if (!body.contains(u"LOCAL DRAFT"_qs)) {
      return CannedResponse{200, "application/json",
                            hostedReply(R"({"actionRequired":"yes","summary":"A form to return","nextAction":)"
                                        R"("Fill in your name","steps":["Fill it"],"deadlines":[],)"
                                        R"("missingInformation":[],"usefulInformation":[]})")};
    }
    // The reply has to name a field the application offered, so the first id of this form, for
    // example p0-a3, is taken from the request itself.
    const QString field = QRegularExpression(QStringLiteral("p0-a\\d+")).match(body).captured();
    return CannedResponse{200, "application/json",
                          hostedReply(R"({"fields":[{"fieldID":")" + field.toUtf8() + R"(","label":"Name","factID":")" +
                                      factID.toUtf8() +
                                      R"(","page":1,"x":0.1,"y":0.1,"width":0.3,"height":0.03}]})")};
  };
  ::setenv("TESSARINE_BILLING_MODE", "sandbox", 1);

  // The temporary homes are declared before the model and the delegate, so they are destroyed
  // after them and the folders outlast their users.
  TemporaryConfigHome home;
  QTemporaryDir archiveHome;
  auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, home.path());
  ASSERT_TRUE(defaults.has_value());
  // Leaves the documents module as the only visible one.
  for (const auto& keys : Settings::moduleSettingKeys()) {
    (*defaults)->set(keys.visibilityKey, keys.module == DesktopModule::documents);
  }
  (*defaults)->set("desktopDisplayMode", QStringLiteral("mirror"));
  (*defaults)->set("usesDarkDesktopAppearance", true);
  (*defaults)->set("tessarineHasShownShowDesktopShortcutRecommendation", true);
  (*defaults)->set("documentsFillEnabled", true);
  (*defaults)->set(tessarineBillingBaseURLKey, service.origin());

  // Built only now because the configuration is read from the defaults, where the loopback
  // service's address was stored just above.
  TessarineBillingClient billing(currentTessarineBillingConfiguration(**defaults), std::make_shared<OrvantaTest::FixedBillingCredential>(),
                                 sharedURLSession());
  ASSERT_TRUE(billing.configuration.isEnabled());
  installDocumentsModuleViews();
  AppModelServices services;
  services.billingClient = billing;
  // Puts the archive under the temporary folder. The factory copies the path, so it does not
  // depend on this variable when the model calls it.
  const std::filesystem::path root = std::filesystem::path(archiveHome.path().toStdString()) / "Documents";
  services.makeDocuments = [root](UserDefaults& given) -> std::unique_ptr<DocumentsControlling> {
    return DocumentsModel::standard(given, root);
  };
  AppModel model(**defaults, std::move(services));
  QtScreenProvider screens;
  AppDelegate delegate(**defaults, screens);
  delegate.connect(model);
  // The model hands out an interface. The test needs the concrete class to read records, facts and
  // proposals directly.
  auto* documents = dynamic_cast<DocumentsModel*>(model.documents());
  ASSERT_NE(documents, nullptr);

  // 1. The card files a text PDF and a form; the engine loads with them.
  DesktopDocumentsModule* card = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (card = shownView("Orvanta Desktop Dashboard")) != nullptr; }, 30'000))
      << "the Documents card did not show";
  // In scope from here to the end of the test, so the start-up before the card showed is not
  // covered.
  const OrvantaTest::LongStallCheck stalls;
  ASSERT_TRUE(QTest::qWaitFor([&] { return documents->loaded() && !documents->isBusy(); }, 20'000));
  // Has to be checked before the drop. Together with the opposite check after filing, it shows
  // that the PDFs are what brings the library in.
  EXPECT_FALSE(engineMapped()) << "the PDF engine was loaded before any PDF";
  auto fixture = [&](const char* name) { return QUrl::fromLocalFile(QDir(fixtures.path()).filePath(name)); };
  ASSERT_TRUE(card->performDrop({fixture("text.pdf"), fixture("form-unsigned.pdf")}));
  // Not being busy could also be true before the work begins, so the wait asks for both records as
  // well.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !documents->isBusy() && documents->records().size() == 2; }, 60'000))
      << documents->error().value_or(QString()).toStdString();
  EXPECT_TRUE(engineMapped());
  keepScreenshot("documents-card-filed.png");
  QUuid textID, formID;
  // The conditional picks which variable is assigned: form-unsigned.pdf contains "form" and sets
  // formID, while text.pdf sets textID.
  for (const DocumentRecord& record : documents->records()) {
    (record.filename.contains(u"form"_qs) ? formID : textID) = record.id;
  }

  // 2. The workspace's analysis: the disclosure, Send, the assessment.
  model.expandModule(DesktopModule::documents, false);
  // A second view over the same model. The steps below click in this one and read the results from
  // the model.
  DesktopDocumentsModule* workspace = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (workspace = shownView("Expanded Orvanta module")) != nullptr; }, 10'000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !documents->isBusy(); }, 20'000));
  documents->select(textID);
  QTimer poll;
  bool answered = false;
  // Armed before the click, which leads to the modal dialog.
  sendAtTheDisclosure(poll, answered);
  workspace->findChild<QPushButton*>(QStringLiteral("analyzeDocument"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return answered && !documents->isBusy() && documents->selectedRecord()->assessment; },
                              30'000))
      << documents->error().value_or(QString()).toStdString();
  bool shown = false;
  // The text searched for is the nextAction of the canned reply, so finding it in a label shows
  // that the service's answer reached the screen.
  for (const QLabel* label : workspace->findChild<QWidget*>(QStringLiteral("documentReview"))->findChildren<QLabel*>()) {
    shown = shown || label->text().contains(u"Fill in your name"_qs);
  }
  EXPECT_TRUE(shown);
  keepScreenshot("documents-analysed.png");

  // 3. A saved fact fills the form: the proposals, the draft and its page.
  workspace->findChild<QPushButton*>(QStringLiteral("personalInformationGroup"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !documents->isBusy(); }, 20'000));
  workspace->findChild<QLineEdit*>(QStringLiteral("factLabel"))->setText(QStringLiteral("Name"));
  workspace->findChild<QLineEdit*>(QStringLiteral("factValue"))->setText(QStringLiteral("Ada Lovelace"));
  workspace->findChild<QPushButton*>(QStringLiteral("saveDocumentFact"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !documents->isBusy() && documents->facts().size() == 1; }, 20'000))
      << documents->error().value_or(QString()).toStdString();
  // The fill reply refers to the fact by its id, so this must be set before the fill request goes
  // out.
  factID = QString::fromStdString(uuidText(documents->facts().front().id));
  documents->select(formID);
  QCheckBox* choice = nullptr;
  // The fact's row may appear only after the selection has been handled, so the wait looks it up
  // anew each time and keeps its check box for the click below.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        auto* row = workspace->findChild<QWidget*>(QStringLiteral("documentFact"));
        return row != nullptr && (choice = row->findChild<QCheckBox*>()) != nullptr;
      },
      5'000));
  choice->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return documents->selectedFactIDs().size() == 1; }, 5'000));
  // Arming again also resets the flag. Otherwise the wait below would accept the answer given to
  // the first disclosure.
  sendAtTheDisclosure(poll, answered);
  workspace->findChild<QPushButton*>(QStringLiteral("fillDocument"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return answered && !documents->isBusy() && !documents->fillProposals().empty(); },
                              30'000))
      << documents->error().value_or(QString()).toStdString();
  workspace->findChild<QPushButton*>(QStringLiteral("createFilledDraft"))->click();
  DocumentDraftPreview* preview = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        preview = workspace->findChild<DocumentDraftPreview*>();
        // A page count of at least one shows that the draft was opened as a PDF, not just that the
        // preview widget exists.
        return preview && preview->isVisible() && preview->pdfView()->pageCount() >= 1;
      },
      30'000))
      << documents->error().value_or(QString()).toStdString();
  QTest::qWait(300);  // painted before the screenshot
  keepScreenshot("documents-draft-preview.png");
  ASSERT_TRUE(documents->draftPreviewPath());
  QProcess text;
  // Reads the draft file with a separate tool, with "-" sending the text to standard output, so
  // the check does not rely on the application's own view.
  text.start(QStringLiteral("pdftotext"), {QString::fromStdString(documents->draftPreviewPath()->string()), "-"});
  ASSERT_TRUE(text.waitForFinished(20'000));
  // The canned reply held only the fact's id, never its value, so this text can only have come
  // from the fact saved locally.
  EXPECT_TRUE(text.readAllStandardOutput().contains("Ada Lovelace"));

  // 4. The assistant's status lists both records.
  auto status = finish(controlAIDocuments(model, QStringLiteral("status"), AIJSONValue::parse("{}"), {}), 20'000);
  ASSERT_TRUE(status.has_value()) << message(status.error()).toStdString();
  // Filing puts "Original-" before the name of the dropped file, so text.pdf is listed as
  // Original-text.pdf.
  EXPECT_TRUE(status->contains(u"Original-text.pdf"_qs)) << status->toStdString();
  EXPECT_TRUE(status->contains(u"Original-form-unsigned.pdf"_qs)) << status->toStdString();
}

// Names the tools the child run relies on: import takes the screenshots and pdftotext reads the
// draft.
class DocumentsOnTwoScreens : public DummyScreensParentRun {
 protected:
  void SetUp() override { start(childVariable, {"xwininfo", "import", "pdftotext"}, 232); }
};

TEST_F(DocumentsOnTwoScreens, TheCardFilesAnalysesAndFills) {
  if (IsSkipped() || HasFatalFailure()) return;
  // The filter selects only the child's fixture, so the second run does not start this test again.
  runChildOnDummyScreens(server_, childVariable, QStringLiteral("DocumentsDesktop.*"), 1);
}

}  // namespace
