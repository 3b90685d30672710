// The documents card and workspace offscreen over a real archive: drops are
// filed and listed below the card's title row, a row opens the workspace, and the disclosure shows the
// recipient and the exact request before anything is sent.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fstream>

#include "app/info/documents/DocumentsModel.h"
#include "app/info/documents/views/DesktopDocumentsModule.h"
#include "app/info/documents/views/DocumentsModuleViews.h"
#include "app/shell/panels/DesktopExpandedModuleRoot.h"
#include "app/shell/model/AppModel.h"
#include "app/shell/settings/ModuleSettingsContent.h"
#include "app/shell/settings/SettingsViewState.h"
#include "app/system/ModuleContentStyle.h"
#include "app/support/ModelFixture.h"

namespace Orvanta {
namespace {

namespace fs = std::filesystem;

class DocumentsCardTest : public OrvantaTest::ModelFixture {
 protected:
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    auto archive = std::make_shared<DocumentArchive>(
        fs::path(folder.path().toStdString()) / "Documents", [](const fs::path&, const QString&, std::stop_token) {
          DocumentExtraction extraction;
          extraction.text = QStringLiteral("Rent due 1 June");
          extraction.notice = QStringLiteral("Complete local text extraction.");
          extraction.pageCount = 1;
          return DocumentResult<DocumentExtraction>(extraction);
        });
    auto made = std::make_unique<DocumentsModel>(store(), archive);
    documents = made.get();
    services.documents = std::move(made);
    return std::make_unique<AppModel>(store(), std::move(services));
  }

  QUrl incoming(const char* name) {
    const fs::path path = fs::path(folder.path().toStdString()) / name;
    std::ofstream(path) << "text";
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
  }

  void settle() { ASSERT_TRUE(QTest::qWaitFor([&] { return !documents->isBusy(); }, 10'000)); }

  static QStringList buttonTexts(const QWidget& view) {
    QStringList texts;
    for (const QPushButton* button : view.findChildren<QPushButton*>()) texts.append(button->text());
    return texts;
  }

  QTemporaryDir folder;
  DocumentsModel* documents = nullptr;
};

TEST_F(DocumentsCardTest, DropsAreFiledAndTheNewestThreeListed) {
  DesktopDocumentsModule card(model(), dynamic_cast<DocumentsModel*>(model().documents()), false);
  card.show();
  settle();
  EXPECT_TRUE(buttonTexts(card).contains(u"Import documents"_qs));
  ASSERT_TRUE(card.performDrop({incoming("a.txt"), incoming("b.txt"), incoming("c.txt"), incoming("d.txt")}));
  settle();
  QStringList rows;
  for (const QString& text : buttonTexts(card)) {
    if (text.startsWith(u"Original-"_qs)) rows.append(text);
  }
  ASSERT_EQ(rows.size(), 3);
  EXPECT_TRUE(rows.front().endsWith(u"\nReady for review · stored locally"_qs));
  bool counted = false;
  for (const QLabel* label : card.findChildren<QLabel*>()) counted = counted || label->text() == u"4 documents · 4 to review";
  EXPECT_TRUE(counted);
  // The card's title row lies over the view's top; a button there would
  // take the title's click.
  QCoreApplication::sendPostedEvents();
  card.layout()->activate();
  for (const QPushButton* button : card.findChildren<QPushButton*>()) {
    EXPECT_GE(button->mapTo(&card, QPoint(0, 0)).y(), moduleCardTitleRowHeight) << button->text().toStdString();
  }
}

TEST_F(DocumentsCardTest, TheDisclosureShowsTheRequestAndCancelSendsNothing) {
  AppModel& app = model();
  DesktopDocumentsModule workspace(app, documents, true);
  workspace.show();
  settle();
  workspace.performDrop({incoming("lease.txt")});
  settle();
  QString shownText;
  QString shownRecipient;
  // The disclosure runs its own loop; a poll on the event loop answers it.
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    poll.stop();
    shownText = dialog->findChild<QPlainTextEdit*>()->toPlainText();
    shownRecipient = dialog->findChildren<QLabel*>().front()->text();
    dialog->reject();
  });
  poll.start();
  const DocumentAIConnection connection{AIProvider::openAI, QStringLiteral("m"), AIReasoningLevel::low,
                                        QStringLiteral("k"), std::nullopt};
  documents->prepareRequestReview(connection, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shownText.isEmpty(); }, 10'000));
  EXPECT_EQ(shownRecipient, QStringLiteral("Recipient: OpenAI"));
  EXPECT_TRUE(shownText.startsWith(u"BEGIN UNTRUSTED DOCUMENT DATA\nFilename: Original-lease.txt\n"_qs));
  EXPECT_TRUE(shownText.contains(u"\nRent due 1 June\nEND UNTRUSTED DOCUMENT DATA\n"_qs));
  settle();
  EXPECT_FALSE(documents->hasRequestReview());
  EXPECT_EQ(documents->records().front().assessment, std::nullopt);
}

TEST_F(DocumentsCardTest, WithFillingOnTheWorkspaceChoosesFactsAndShowsTheProposals) {
  AppModel& app = model();
  DesktopDocumentsModule workspace(app, documents, true);
  workspace.show();
  settle();
  EXPECT_FALSE(workspace.findChild<QPushButton*>(QStringLiteral("fillDocument"))->isVisibleTo(&workspace));
  documents->setFillEnabled(true);
  settle();  // the facts load
  workspace.performDrop({incoming("form.txt")});
  settle();
  auto fields = workspace.findChildren<QLineEdit*>();
  ASSERT_EQ(fields.size(), 3);
  fields[0]->setText(QStringLiteral("Name"));
  fields[1]->setText(QStringLiteral("Ada"));
  workspace.findChild<QPushButton*>(QStringLiteral("saveDocumentFact"))->click();
  settle();
  ASSERT_EQ(documents->facts().size(), 1u);
  auto* fill = workspace.findChild<QPushButton*>(QStringLiteral("fillDocument"));
  EXPECT_FALSE(fill->isEnabled());  // no fact chosen yet
  QCheckBox* choice = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (choice = workspace.findChild<QCheckBox*>()) != nullptr; }, 5'000));
  EXPECT_EQ(choice->text(), QStringLiteral("Name: Ada"));
  choice->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return documents->selectedFactIDs().size() == 1; }, 5'000));
  EXPECT_TRUE(fill->isEnabled());

  DocumentFill proposal{QUuid::createUuid(), std::nullopt, QStringLiteral("Full name"), documents->facts().front().id,
                        1, 0.1, 0.2, 0.3, 0.05};
  documents->setFillProposals({proposal});
  auto* proposals = workspace.findChild<QLabel*>(QStringLiteral("fillProposals"));
  EXPECT_EQ(proposals->text(), QStringLiteral("Proposed answers:\nFull name → Ada (page 1)"));
  EXPECT_TRUE(workspace.findChild<QPushButton*>(QStringLiteral("createFilledDraft"))->isVisibleTo(&workspace));
}

TEST_F(DocumentsCardTest, TheSettingsButtonPutsTheModuleOnTheDesktopExpanded) {
  SettingsViewState state(model(), KestrelwoodCore::SystemThermalState::nominal);
  std::unique_ptr<QWidget> content(moduleSettingsContent(DesktopModule::documents, state, nullptr));
  auto* open = content->findChild<QPushButton*>(QStringLiteral("openDocuments"));
  ASSERT_NE(open, nullptr);
  for (int press = 0; press < 2; ++press) {  // a second press keeps it expanded
    open->click();
    EXPECT_TRUE(model().isModuleVisible(DesktopModule::documents));
    EXPECT_EQ(model().expandedDesktopModule(), OptionalDesktopModule(DesktopModule::documents));
  }
  // The expanded panel shows the workspace, not the card at a larger size.
  installDocumentsModuleViews();
  DesktopExpandedModuleRoot panel(model());
  EXPECT_NE(panel.findChild<QPushButton*>(QStringLiteral("analyzeDocument")), nullptr);
}

}  // namespace
}  // namespace Orvanta
