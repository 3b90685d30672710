// The documents card and workspace offscreen over a real archive: drops are
// filed and listed below the card's title row, a row opens the workspace, and the disclosure shows the
// recipient and the exact request before anything is sent.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>

#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/LineLimitedText.h"
#include "app/kit/text/ModuleText.h"
#include "app/kit/text/ModuleContentStyle.h"
#include <QScrollArea>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <functional>
#include <fstream>

#include "app/info/documents/DocumentsModel.h"
#include "app/info/documents/views/DesktopDocumentsModule.h"
#include "app/info/documents/views/DocumentDraftPreview.h"
#include "app/info/documents/views/DocumentTransmissionDisclosure.h"
#include "app/info/documents/views/DocumentsModuleViews.h"
#include "app/info/documents/views/FullDesktopDocumentsView.h"
#include "app/platform/settings/RawValueEnum.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/kit/panels/DesktopExpandedModulePanelController.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/kit/panels/ExpandedModulePanel.h"
#include "app/kit/windows/AppScenes.h"
#include "app/model/AppModel.h"
#include "app/shell/settings/ModuleSettingsContent.h"
#include "app/shell/settings/SettingsViewState.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/support/EventWait.h"
#include "app/support/ModelFixture.h"

namespace Orvanta {
namespace {

namespace fs = std::filesystem;

// Each test gets an app model over an archive in its own temporary folder, with text extraction
// replaced by a fixed answer. A test builds a view on that model, drops files or sets model state,
// waits until the model is idle, and then reads child widgets found by their object names. The
// model works in the background and the views follow through events, so the waits between an
// action and its check are part of each test. The documents pointer is null until model() has
// built the app, so tests call model() first.
class DocumentsCardTest : public OrvantaTest::ModelFixture {
 protected:
  // Builds the app around one DocumentsModel whose archive lies in the folder Documents of the
  // temporary directory. The views, the model and the files on disk are real; the extractor alone
  // is replaced, so no test depends on how a file type is parsed.
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    auto archive = std::make_shared<DocumentArchive>(
        fs::path(folder.path().toStdString()) / "Documents", [](const fs::path&, const QString&, std::stop_token) {
          // The answer is the same for each file whatever it holds. The word that incoming()
          // writes is therefore not what a request carries: the disclosure test looks for "Rent
          // due 1 June".
          DocumentExtraction extraction;
          extraction.text = QStringLiteral("Rent due 1 June");
          extraction.notice = QStringLiteral("Complete local text extraction.");
          extraction.pageCount = 1;
          return DocumentResult<DocumentExtraction>(extraction);
        });
    auto made = std::make_unique<DocumentsModel>(store(), archive);
    // Taken before the move below, because the unique_ptr is null afterwards. The services own the
    // model from then on and this pointer only observes it.
    documents = made.get();
    services.documents = std::move(made);
    return std::make_unique<AppModel>(store(), std::move(services));
  }

  // Writes a small file beside the archive folder, not inside it, and returns its local URL.
  // Calling it again with the same name overwrites the file and gives an equal URL. The temporary
  // stream is destroyed at the end of its statement, so the text is on disk before the URL is
  // handed out.
  QUrl incoming(const char* name) {
    const fs::path path = fs::path(folder.path().toStdString()) / name;
    std::ofstream(path) << "text";
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
  }

  // Runs the event loop until the model is idle, for ten seconds at most. An idle model makes it
  // return at once without processing an event, so call it after the operation has begun, and use
  // waitForPostedEvents where a layout or a repaint must catch up. The assertion ends this helper
  // and not the test that called it.
  void settle() { ASSERT_TRUE(QTest::qWaitFor([&] { return !documents->isBusy(); }, 10'000)); }

  static QStringList buttonTexts(const QWidget& view) {
    QStringList texts;
    for (const QPushButton* button : view.findChildren<QPushButton*>()) texts.append(button->text());
    return texts;
  }

  // The card on the desktop, in a backdrop as wide as a column, its view made.
  std::pair<std::unique_ptr<QWidget>, ModuleCard*> shownCard() {
    // Done before the card makes its view further down, so that the documents views are in place
    // by then.
    installDocumentsModuleViews();
    auto backdrop = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(backdrop.get());
    auto* shown = new ModuleCard(model(), DesktopModule::documents, backdrop.get());
    layout->addWidget(shown);
    // The fixed width decides whether the title and the buttons fit in one row, which the tests of
    // the title row depend on.
    backdrop->setFixedWidth(358);
    backdrop->show();
    // The card's content is made here by an explicit call, and the wait after it lets the first
    // reading of the archive end.
    shown->makeView();
    settle();
    // The backdrop owns the card as its parent. The caller must keep the first half of the pair
    // for as long as it uses the raw pointer in the second.
    return {std::move(backdrop), shown};
  }

  // The workspace in the expanded panel on one screen.
  std::unique_ptr<DesktopExpandedModulePanelController> openWorkspacePanel() {
    installDocumentsModuleViews();
    // One screen of 1440 by 900, whose second rectangle is 48 points less high. The panel has to
    // fit this screen, which is what the size checks of the expanded workspace measure against.
    screens.screens_ = {{QStringLiteral("display-main"), QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 852), false}};
    // The controller gets a function that makes the panel's root widget. It also works with the
    // fixture's screen provider, which outlives it because tests hold the controller as a local
    // variable.
    auto controller = std::make_unique<DesktopExpandedModulePanelController>(
        store(), screens, [](AppModel& app, QWidget* parent) { return new DesktopExpandedModuleRoot(app, parent); });
    // The module is expanded and the dashboard marked visible before start, so the panel already
    // shows when this helper returns; callers assert that without waiting.
    model().expandModule(DesktopModule::documents, false);
    controller->dashboardIsVisible = true;
    controller->start(model());
    return controller;
  }

  // Removed with the fixture, and the test framework makes a new fixture for each test, so each
  // one begins with an empty archive.
  QTemporaryDir folder;
  // Not owned: the app model holds the object through its services. It is set in makeModel and
  // null before that.
  DocumentsModel* documents = nullptr;
  OrvantaTest::FakeScreenProvider screens;
};

// Follows one drop from the busy state to the listed rows, then tries the limits of a drop. Four
// files are filed, yet three rows appear, while the summary line still counts all four.
TEST_F(DocumentsCardTest, DropsAreFiledAndTheNewestThreeListed) {
  // The last argument chooses the form of the view: false makes the card, true the workspace.
  DesktopDocumentsModule card(model(), dynamic_cast<DocumentsModel*>(model().documents()), false);
  card.show();
  // The first load has to end here. Otherwise the busy state checked after the drop could belong
  // to that load and not to the filing.
  settle();
  // The import and open buttons are plain hover buttons of the title row,
  // the Rado Redozuz button the desktop's icon button, 18 by 18.
  const QStringList symbols{u"plus"_qs, u"arrow.up.left.and.arrow.down.right"_qs};
  const QStringList helps{u"Import documents"_qs, u"Open Documents"_qs};
  for (int index = 0; index < 2; ++index) {
    auto* button = card.findChild<HoverButton*>(index == 0 ? u"importDocuments"_qs : u"openDocuments"_qs);
    ASSERT_NE(button, nullptr) << index;
    EXPECT_EQ(button->leadingSymbol(), symbols[index]);
    EXPECT_EQ(button->accessibleName(), helps[index]);
    EXPECT_EQ(button->toolTip(), helps[index]);
  }
  auto* full = card.findChild<DesktopIconButton*>(u"openDocumentsFullDesktop"_qs);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->systemName(), u"rectangle.inset.filled"_qs);
  EXPECT_EQ(full->size(), QSize(18, 18));
  EXPECT_EQ(full->toolTip(), u"Open Documents in Rado Redozuz"_qs);
  // A true result means that the drop was taken, not that the files are filed. The filing goes on
  // in the background, as the busy check right after it shows.
  ASSERT_TRUE(card.performDrop({incoming("a.txt"), incoming("b.txt"), incoming("c.txt"), incoming("d.txt")}));
  // The running filing shows as a spinner beside its activity.
  ASSERT_TRUE(documents->isBusy());
  auto* spinner = card.findChild<QProgressBar*>(QStringLiteral("documentActivitySpinner"));
  ASSERT_NE(spinner, nullptr);
  // isVisibleTo asks whether the widget would show if the card did, so the answer depends on the
  // view's own show and hide calls and not on the state of the window.
  EXPECT_TRUE(spinner->isVisibleTo(&card));
  // The running operation in the stack's own ink.
  EXPECT_NEAR(card.findChild<QLabel*>(QStringLiteral("documentActivityText"))->palette().color(QPalette::WindowText).alphaF(),
              0.68, 0.01);
  settle();
  EXPECT_FALSE(spinner->isVisibleTo(&card));
  const auto rows = card.findChildren<HoverButton*>(QStringLiteral("documentRow"));
  // Four records are in the archive, so a count of three proves the cap and not just that rows
  // appear.
  ASSERT_EQ(rows.size(), 3);
  // Each row: the symbol in the row's ink, the name on one line, and under
  // it the next step on one line in the caption at ink 0.48.
  const auto* name = rows.front()->findChild<ElidedLineLabel*>(QStringLiteral("documentRowName"));
  const auto* detail = rows.front()->findChild<ElidedLineLabel*>(QStringLiteral("documentRowDetail"));
  ASSERT_TRUE(name && detail);
  EXPECT_TRUE(name->text().startsWith(u"Original-"_qs));
  EXPECT_EQ(detail->text(), u"Ready for review · stored locally"_qs);
  // Compared exactly because both sides are rounded alike. The checks against a plain number such
  // as 0.68 use a tolerance, as QColor keeps its channels in 16 bits and does not give the same
  // fraction back.
  EXPECT_EQ(detail->palette().color(QPalette::WindowText).alphaF(), inkColor(model(), 0.48).alphaF());
  EXPECT_NEAR(name->palette().color(QPalette::WindowText).alphaF(), 0.68, 0.01);
  EXPECT_LT(detail->font().pointSizeF(), name->font().pointSizeF());
  // Under the pointer the row's texts turn to the hover colour, and back.
  const bool lightInk = modulePalette(model()).isForDarkWallpaper;
  // The expected colour is worked out from the row's resting ink, 0.68, and from the wallpaper's
  // tone, so the check holds for a light and a dark palette.
  const QColor hovered = hoverForegroundColor(inkColor(model(), 0.68), true, true, true, lightInk);
  HoverButton* row = rows.front();
  // The event is made by hand and sent directly, so no real pointer is needed. sendEvent delivers
  // it before it returns, which is why the colours can be read on the next line.
  QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), row->mapToGlobal(QPointF(4, 4)));
  QApplication::sendEvent(row, &enter);
  EXPECT_EQ(name->palette().color(QPalette::WindowText), hovered);
  // For the smaller line it is enough that it leaves its resting ink; its exact hover colour is
  // not fixed here.
  EXPECT_NE(detail->palette().color(QPalette::WindowText), inkColor(model(), 0.48));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(row, &leave);
  EXPECT_NEAR(name->palette().color(QPalette::WindowText).alphaF(), 0.68, 0.01);
  EXPECT_EQ(rows.front()->findChild<QLabel*>(QStringLiteral("documentRowSymbol"))->property("symbol").toString(), "doc.text");
  // Nine at once are refused whole, with the message; none while busy.
  QList<QUrl> nine;
  // Nine equal URLs are enough, because the limit counts the entries of the drop. Nine is the
  // smallest number over the limit of eight.
  for (int index = 0; index < 9; ++index) nine.append(incoming("n.txt"));
  // The drop is taken although nothing is filed: the answer to the user is the error text, and the
  // record count stays at four. An empty list, in contrast, is not taken at all.
  EXPECT_TRUE(card.performDrop(nine));
  EXPECT_EQ(documents->error(), QStringLiteral("Drop up to eight documents at once."));
  EXPECT_EQ(documents->records().size(), 4u);
  EXPECT_FALSE(card.performDrop({}));

  // The count line reads as the rows' next steps: the caption at ink 0.48.
  const auto* count = card.findChild<QLabel*>(QStringLiteral("documentsSummary"));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->text(), u"4 documents · 4 to review"_qs);
  const auto* nextStep = card.findChild<ElidedLineLabel*>(QStringLiteral("documentRowDetail"));
  ASSERT_NE(nextStep, nullptr);
  EXPECT_EQ(count->font().pointSizeF(), nextStep->font().pointSizeF());
  EXPECT_NEAR(count->palette().color(QPalette::WindowText).alphaF(), 0.48, 0.01);
  // The card's title row lies over the view's top; the three controls are
  // its accessory, and nothing else stands there to take the title's click.
  QCoreApplication::sendPostedEvents();
  // The layout is brought up to date by hand after the posted events, because the loop below
  // compares positions that would otherwise be those of an earlier pass.
  card.layout()->activate();
  QWidget* controls = moduleTitleAccessory(&card);
  ASSERT_NE(controls, nullptr);
  // Walks all buttons inside the card at any depth, hidden ones included. Leaving out the
  // accessory's own buttons and the document rows, each must begin at or below the title row's
  // lower edge.
  for (const QAbstractButton* button : card.findChildren<QAbstractButton*>()) {
    if (controls->isAncestorOf(button) || button->objectName() == u"documentRow") continue;
    EXPECT_GE(button->mapTo(&card, QPoint(0, 0)).y(), moduleCardTitleRowHeight) << button->text().toStdString();
  }
}

// Without documents the card shows one stack, the tray over the prompt
// over the explanation six apart, centred in an area at least 116 high.
TEST_F(DocumentsCardTest, TheEmptyCardsDropAreaIsOneCentredStack) {
  // This call has to come before the card is made, since it is what sets the documents pointer
  // passed to it.
  AppModel& app = model();
  DesktopDocumentsModule card(app, documents, false);
  // Set before the card is shown, so that the wrapped explanation has its final height when the
  // gaps are measured.
  card.setFixedWidth(330);
  card.show();
  settle();
  auto* area = card.findChild<QWidget*>(QStringLiteral("documentsDropArea"));
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  ASSERT_TRUE(area->isVisible());
  EXPECT_GE(area->height(), 116);
  const auto* prompt = area->findChild<QLabel*>(QStringLiteral("documentsDropPrompt"));
  const auto* explanation = area->findChild<QLabel*>(QStringLiteral("documentsExplanation"));
  ASSERT_TRUE(prompt && explanation);
  // The tray is recognised as the label that carries a pixmap; the prompt and the explanation are
  // found by name.
  QLabel* tray = nullptr;
  for (auto* label : area->findChildren<QLabel*>()) {
    if (!label->pixmap().isNull()) tray = label;
  }
  ASSERT_NE(tray, nullptr);
  // QRect::bottom() is the last row inside the rectangle, hence the extra 1. A tray at 20 with
  // height 24 has its bottom at 43, and a prompt at 50 gives 50 - 43 - 1 = 6.
  EXPECT_EQ(prompt->geometry().top() - tray->geometry().bottom() - 1, 6);
  EXPECT_EQ(explanation->geometry().top() - prompt->geometry().bottom() - 1, 6);
  const int above = tray->geometry().top();
  const int below = area->height() - explanation->geometry().bottom() - 1;
  // An odd remainder cannot be halved in whole points: 21 left over gives 10 above and 11 below,
  // so a difference of one still counts as centred.
  EXPECT_LE(std::abs(above - below), 1) << above << " above, " << below << " below";
}

// The card's error line is an orange caption of two lines at most; what
// does not fit ends in "…".
TEST_F(DocumentsCardTest, TheCardsErrorLineIsACaptionOfTwoLinesAtMost) {
  AppModel& app = model();  // makes `documents`
  DesktopDocumentsModule card(app, documents, false);
  card.setFixedWidth(330);
  card.show();
  settle();
  auto* error = card.findChild<QLabel*>(QStringLiteral("documentError"));
  ASSERT_NE(error, nullptr);
  // Twelve sentences of 31 characters make about 370, far more than two caption lines hold at a
  // width of 330.
  QString longText;
  for (int sentence = 0; sentence < 12; ++sentence) longText += QStringLiteral("The archive could not be read. ");
  documents->setError(longText.trimmed());
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  ASSERT_TRUE(error->isVisible());
  // The label is found as a plain QLabel first; the cast then proves that it is the kind that
  // limits its lines and gives access to the lines really drawn.
  auto* limited = dynamic_cast<FirstLinesLabel*>(error);
  ASSERT_NE(limited, nullptr);
  // Drawn in two lines; read out whole.
  EXPECT_EQ(limited->shownLines().size(), 2) << limited->shownLines().join(u'|').toStdString();
  EXPECT_TRUE(limited->shownLines().last().endsWith(u'…')) << limited->shownLines().last().toStdString();
  // The label keeps the full text although it draws two lines of it, so a screen reader is not
  // given the shortened form.
  EXPECT_EQ(error->text(), longText.trimmed());
  // A wrapped label can be laid out lower than its text needs. Comparing its height with
  // heightForWidth at the present width catches a second line that is cut off.
  EXPECT_GE(error->height(), error->heightForWidth(error->width())) << "the line is cut";
  EXPECT_LT(error->font().pointSizeF(), QApplication::font().pointSizeF());
  EXPECT_EQ(error->palette().color(QPalette::WindowText), systemOrange());
  const QString shortText = QStringLiteral("Drop up to eight documents at once.");
  documents->setError(shortText);
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  EXPECT_EQ(error->text(), shortText);
}

// At a text size where the buttons would cut "DOCUMENTS" beside them, they
// take the line below it, over the drop area; switched back, the row.
TEST_F(DocumentsCardTest, TheNameStaysWholeAndTheButtonsTakeTheLineBelowWhereTheRowIsFull) {
  // The backdrop is not used by name below, but it owns the card and has to stay in scope.
  auto [backdrop, shown] = shownCard();
  // Each pair names a text size and whether the buttons then stand below the title. Starting with
  // the largest means that the second round proves the way back into the row.
  for (const auto [size, below] : {std::pair{AppFontSize::extraLarge, true}, std::pair{AppFontSize::standard, false},
                                   std::pair{AppFontSize::small, false}}) {
    SCOPED_TRACE(rawValue(size));
    model().setAppFontSize(size);
    // The title and the button are looked up after the size has changed, so no pointer from the
    // round before is used.
    const auto* title = shown->findChild<DesktopModuleTitle*>();
    auto* import = shown->findChild<QAbstractButton*>(QStringLiteral("importDocuments"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return title->shownTitle() == u"DOCUMENTS"_qs; }, 2000))
        << title->shownTitle().toStdString();
    // A function and not a stored rectangle, so each poll below reads the present position. mapTo
    // gives it in the card's coordinates, since the button's own position is relative to its
    // parent.
    const auto placed = [&] { return QRect(import->mapTo(shown, QPoint(0, 0)), import->size()); };
    // One condition covers both directions. With below true it waits until the button's top
    // reaches the title row's lower edge; with below false it waits until the top is above that
    // edge.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (placed().top() >= moduleCardTitleRowHeight) == below; }, 2000))
        << placed().top();
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents()) << "the card's layout did not settle";
    EXPECT_TRUE(import->isVisible());
    // The view draws its content below a title row's height of its own.
    const auto* view = shown->findChild<DesktopDocumentsModule*>();
    ASSERT_NE(view, nullptr);
    // The buttons may use the strip at the top of the view that is as high as a title row, and
    // must end there, because the drop area starts under it.
    EXPECT_LE(placed().bottom(), view->mapTo(shown, QPoint(0, 0)).y() + moduleCardTitleRowHeight) << "over the drop area";
  }
}

// On the desktop the import, open and Rado Redozuz buttons stand in the
// card's title row, right of the title; the explanation is a quieter caption.
TEST_F(DocumentsCardTest, TheCardsControlsStandInItsTitleRow) {
  auto [backdrop, shown] = shownCard();
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents()) << "the card's layout did not settle";
  const QRect title = shown->findChild<DesktopModuleTitle*>()->geometry();
  // "DOCUMENTS" is whole beside them.
  EXPECT_EQ(shown->findChild<DesktopModuleTitle*>()->shownTitle(), u"DOCUMENTS"_qs);
  for (const char* name : {"importDocuments", "openDocuments", "openDocumentsFullDesktop"}) {
    auto* button = shown->findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    const QRect at(button->mapTo(shown, QPoint(0, 0)), button->size());
    // The lower edge is compared, so the whole button must lie in the row and not just its top.
    EXPECT_LE(at.bottom(), moduleCardTitleRowHeight) << name;
    EXPECT_GE(at.left(), title.right()) << name;
  }
  auto* explanation = shown->findChild<QLabel*>(QStringLiteral("documentsExplanation"));
  ASSERT_NE(explanation, nullptr);
  EXPECT_LT(explanation->font().pointSizeF(), QApplication::font().pointSizeF());
  EXPECT_NEAR(explanation->palette().color(QPalette::WindowText).alphaF(), 0.48, 0.01);
}

// The first opening: the card and its workspace appear together (as
// "documents expand" on a fresh home does) and read the archive once, and a
// first load that meets another operation waits for it; no view is left
// with the guard's wait message.
TEST_F(DocumentsCardTest, TheFirstOpeningLoadsOnceWithoutTheWaitMessage) {
  AppModel& app = model();
  // This local name hides the fixture's model() function, so the app model is fetched on the line
  // before.
  DocumentsModel& model = *documents;
  model.loadFacts();  // an operation of its own, before the inbox was ever read
  ASSERT_TRUE(model.isBusy());
  DesktopDocumentsModule card(app, &model, false);
  DesktopDocumentsModule workspace(app, &model, true);
  // Both views come up while the facts are still being read, so each meets a busy model at its
  // first load and must wait without raising an error.
  card.show();
  workspace.show();
  EXPECT_FALSE(model.error().has_value());
  // Both conditions are needed: the model can be idle for a moment between the end of the facts
  // operation and the start of the first load, and loaded() tells that the inbox itself was read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.loaded() && !model.isBusy(); }, 10'000));
  EXPECT_FALSE(model.error().has_value()) << model.error().value_or(QString()).toStdString();
  // Hiding and showing is the occasion on which a second load would begin. None does, so the model
  // is idle right after it.
  card.hide();
  card.show();
  EXPECT_FALSE(model.isBusy());  // loaded once per run
}

// The workspace's inbox is a column from the leading edge: the view filter,
// then the picker, or the empty inbox's line in its place.
TEST_F(DocumentsCardTest, TheInboxStacksTheFilterOverThePicker) {
  AppModel& app = model();  // makes `documents`
  DesktopDocumentsModule workspace(app, documents, true);
  workspace.resize(700, 600);
  workspace.show();
  settle();
  auto* inbox = workspace.findChild<QWidget*>(QStringLiteral("documentInbox"));
  auto* filter = workspace.findChild<QComboBox*>(QStringLiteral("documentFilter"));
  ASSERT_TRUE(inbox && filter);
  // True when the widget's top lies at or under the filter's lower edge, both taken in the inbox's
  // coordinates so that nested parents do not matter.
  const auto below = [&](const QWidget* widget) {
    return widget->mapTo(inbox, QPoint(0, 0)).y() >= filter->mapTo(inbox, QPoint(0, filter->height())).y();
  };
  QLabel* empty = nullptr;
  for (auto* label : inbox->findChildren<QLabel*>()) {
    if (label->text() == u"Drop files here, or choose Import."_qs) empty = label;
  }
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->isVisible());
  EXPECT_TRUE(below(empty));
  EXPECT_EQ(empty->mapTo(inbox, QPoint(0, 0)).x(), 0);
  workspace.performDrop({incoming("a.txt")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return documents->records().size() == 1 && !documents->isBusy(); }, 10'000));
  auto* picker = workspace.findChild<QComboBox*>(QStringLiteral("documentPicker"));
  // The picker and the empty line take each other's place, so one must have gone when the other is
  // there. The wait allows for a view that follows the model a little later.
  ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isVisible() && !empty->isVisible(); }, 5000));
  EXPECT_TRUE(below(picker));
}

// A damaged record is named by its folder; the other documents stay listed.
TEST_F(DocumentsCardTest, ADamagedItemIsNamedByItsFolderBesideTheOthers) {
  DesktopDocumentsModule card(model(), dynamic_cast<DocumentsModel*>(model().documents()), false);
  card.resize(320, 400);
  card.show();
  settle();
  ASSERT_TRUE(card.performDrop({incoming("a.txt"), incoming("b.txt")}));
  settle();
  ASSERT_EQ(documents->records().size(), 2u);
  // An item's folder is named after its record's id, so the id is enough to find the file to
  // damage and the text to expect.
  const QString folderName = QString::fromStdString(uuidText(documents->records().back().id));
  // Leaves the record as JSON that breaks off after the first key. The temporary stream is closed
  // at the end of the statement, so the reload below meets the damaged file.
  std::ofstream(fs::path(folder.path().toStdString()) / "Documents" / "Items" / folderName.toStdString() /
                "Record.json", std::ios::trunc)
      << "{\"id\":";
  documents->reload();
  settle();
  // Damage to one item is not an error of the whole archive: the error stays empty, the sound
  // record is still listed, and the damaged one has a line of its own.
  EXPECT_FALSE(documents->error().has_value());
  EXPECT_EQ(documents->records().size(), 1u);
  const auto* damaged = card.findChild<QLabel*>(QStringLiteral("damagedDocumentItem"));
  ASSERT_NE(damaged, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return damaged->isVisible(); }, 5000));
  // Plain text keeps names taken from the disk from being read as markup.
  EXPECT_EQ(damaged->textFormat(), Qt::PlainText);
  EXPECT_TRUE(damaged->text().contains(QStringLiteral("Items/") + folderName)) << damaged->text().toStdString();
  EXPECT_TRUE(damaged->text().contains(QStringLiteral("Record.json.corrupt")));
}

// The disclosure holds the control flow while it is open, so a timer inspects and answers it, and
// the results are checked after it has closed. Declining must leave the record without an
// assessment and the model without a pending review.
TEST_F(DocumentsCardTest, TheDisclosureShowsTheRequestAndCancelSendsNothing) {
  AppModel& app = model();
  // A colour set on purpose, so that the Send button's face can be told from a default one.
  TessarineThemeColor theme;
  theme.red = 1;
  theme.green = 0.5;
  theme.blue = 0;
  app.setTessarineThemeColor(theme);
  DesktopDocumentsModule workspace(app, documents, true);
  workspace.show();
  settle();
  workspace.performDrop({incoming("lease.txt")});
  settle();
  // Filled by the timer while the disclosure is open and compared later, because its widgets
  // cannot be relied on once it has closed. The first values are chosen so that a callback that
  // did not run makes the checks fail.
  QString shownText;
  QString shownRecipient;
  QString shownExplanation;
  bool sendWaited = false;
  QRect requestFrame;
  QRect groundFrame;
  QColor sendFace;
  // The disclosure runs its own loop; a poll on the event loop answers it.
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // No dialog is up yet, so the next tick, 10 milliseconds later, looks again.
    if (dialog == nullptr) return;
    // Stopped before the dialog is touched, so that a tick arriving during the key press below
    // cannot run this callback a second time.
    poll.stop();
    auto* request = dialog->findChild<QPlainTextEdit*>(QStringLiteral("disclosureRequest"));
    shownText = request->toPlainText();
    requestFrame = request->geometry();
    // The request's geometry is relative to its parent, so the inset means something only if the
    // ground is that parent. Otherwise the frame stays empty and the assertion after the loop
    // fails.
    if (auto* ground = dialog->findChild<QWidget*>(QStringLiteral("disclosureRequestGround")); ground == request->parentWidget()) {
      groundFrame = ground->rect();
    }
    shownRecipient = dialog->findChild<QLabel*>(QStringLiteral("disclosureRecipient"))->text();
    shownExplanation = dialog->findChild<QLabel*>(QStringLiteral("disclosureExplanation"))->text();
    auto* send = dialog->findChild<QPushButton*>(QStringLiteral("sendDocumentRequest"));
    auto* understood = dialog->findChild<QCheckBox*>(QStringLiteral("disclosureUnderstood"));
    // The flag gathers three states: Send is disabled at first, enabled once the box is ticked,
    // and disabled again when the tick is removed. One wrong state leaves it false to the end.
    sendWaited = !send->isEnabled() && send->text() == u"Send to OpenAI";
    sendFace = send->palette().color(QPalette::Active, QPalette::Button);
    understood->click();
    sendWaited = sendWaited && send->isEnabled();
    understood->click();
    sendWaited = sendWaited && !send->isEnabled();
    QTest::keyClick(dialog, Qt::Key_Escape);  // as "Keep local"
  });
  poll.start();
  const DocumentAIConnection connection{AIProvider::openAI, QStringLiteral("m"), AIReasoningLevel::low,
                                        QStringLiteral("k"), std::nullopt};
  documents->prepareRequestReview(connection, false);
  // The text serves as the signal that the callback has run, since the request it copies is not
  // empty.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shownText.isEmpty(); }, 10'000));
  EXPECT_EQ(shownRecipient, QStringLiteral("Recipient: OpenAI"));
  EXPECT_TRUE(sendWaited);
  // The request lies 8 points inside its rounded ground; Send is the
  // prominent button, a face of the theme colour.
  ASSERT_FALSE(groundFrame.isEmpty());
  EXPECT_EQ(requestFrame.topLeft(), QPoint(8, 8));
  // Eight points on the left and eight on the right: a ground 600 wide holds a request 584 wide.
  EXPECT_EQ(requestFrame.width(), groundFrame.width() - 16);
  EXPECT_EQ(sendFace, tintColor(theme));
  EXPECT_TRUE(shownExplanation.startsWith(u"This sends extracted text and form-field information from "
                                          "Original-lease.txt. Documents themselves"_qs))
      << shownExplanation.toStdString();
  // The document's text is enclosed between a begin and an end line. The file name stands inside
  // them, and so does the text from the fixture's extractor.
  EXPECT_TRUE(shownText.startsWith(u"BEGIN UNTRUSTED DOCUMENT DATA\nFilename: Original-lease.txt\n"_qs));
  EXPECT_TRUE(shownText.contains(u"\nRent due 1 June\nEND UNTRUSTED DOCUMENT DATA\n"_qs));
  settle();
  // Declining drops the review from the model, unlike a workspace that goes away under its sheet.
  EXPECT_FALSE(documents->hasRequestReview());
  EXPECT_EQ(documents->records().front().assessment, std::nullopt);
}

// The workspace goes while its disclosure is open (the assistant hides the
// module, a preset or a layout command replaces it): the sheet goes with it
// unanswered, nothing is sent, and the review stays for the user.
TEST_F(DocumentsCardTest, AWorkspaceThatGoesUnderItsDisclosureTakesTheSheetAlong) {
  AppModel& app = model();
  // Made on the heap because the timer callback deletes it while the disclosure's own event loop
  // is still running.
  auto* workspace = new DesktopDocumentsModule(app, documents, true);
  workspace->show();
  settle();
  workspace->performDrop({incoming("lease.txt")});
  settle();
  // A QPointer becomes null when its dialog is destroyed, so the test can watch the sheet go
  // without holding a dangling pointer.
  QPointer<QDialog> shown;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || workspace == nullptr) return;
    poll.stop();
    shown = dialog;
    // Deleted from inside the sheet's loop, which is the hard case: the code that opened the sheet
    // must cope with its workspace being gone when the loop ends. The null set next tells both the
    // callback and the wait below that it happened.
    delete workspace;
    workspace = nullptr;
  });
  poll.start();
  const DocumentAIConnection connection{AIProvider::openAI, QStringLiteral("m"), AIReasoningLevel::low,
                                        QStringLiteral("k"), std::nullopt};
  documents->prepareRequestReview(connection, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace == nullptr; }, 10'000)) << "the disclosure never showed";
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }, 5'000)) << "the sheet outlived its workspace";
  // The sheet was taken away and not answered, so the review is still pending, and the record
  // still has no assessment.
  EXPECT_TRUE(documents->hasRequestReview());
  settle();
  EXPECT_EQ(documents->records().front().assessment, std::nullopt);
  // Ends the review by hand, so that none is pending when the test ends.
  documents->clearRequestReview();
}

// A review prepared while no workspace shows (over MCP, or pending when its
// workspace was hidden) is put before the user whenever the workspace
// appears; hiding it takes the sheet away and keeps the review.
TEST_F(DocumentsCardTest, APendingReviewShowsWheneverTheWorkspaceAppears) {
  AppModel& app = model();
  DesktopDocumentsModule card(app, documents, false);
  card.show();
  settle();
  ASSERT_TRUE(card.performDrop({incoming("lease.txt")}));
  settle();
  const DocumentAIConnection connection{AIProvider::openAI, QStringLiteral("m"), AIReasoningLevel::low,
                                        QStringLiteral("k"), std::nullopt};
  // Prepared while the card is the one view there is, so the review stays in the model with
  // nothing to show it.
  documents->prepareRequestReview(connection, false);
  settle();
  ASSERT_TRUE(documents->hasRequestReview());
  // Gives null both when no modal window is up and when the one that is up is of another kind.
  const auto disclosure = [] { return qobject_cast<DocumentTransmissionDisclosure*>(QApplication::activeModalWidget()); };
  // Lets waiting events run first; without that, a sheet that the card was about to open would
  // escape the next check.
  QTest::qWait(0);
  EXPECT_EQ(disclosure(), nullptr);  // the card asks nothing

  DesktopDocumentsModule workspace(app, documents, true);
  workspace.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return disclosure() != nullptr; }, 10'000)) << "no view showed the review";
  // Taken anew for this showing. After the hide it turns null, which proves that the sheet is
  // destroyed and not just out of sight.
  QPointer<QDialog> shown = disclosure();
  workspace.hide();
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }, 5'000));
  EXPECT_TRUE(documents->hasRequestReview());
  workspace.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return disclosure() != nullptr; }, 10'000)) << "the kept review never came back";
  // An answer ends the review, whereas hiding the workspace kept it. The sheet's two ways of going
  // differ in exactly this.
  QTest::keyClick(disclosure(), Qt::Key_Escape);  // as "Keep local"
  EXPECT_TRUE(QTest::qWaitFor([&] { return !documents->hasRequestReview(); }, 5'000));
  settle();
  EXPECT_EQ(documents->records().front().assessment, std::nullopt);
}

// Switching on goes through a message box, and the toggle shows the model's state and not the
// click. Switching off needs no question and takes the proposals with it.
TEST_F(DocumentsCardTest, FormFillingIsSwitchedOnOnlyThroughItsConfirmation) {
  AppModel& app = model();
  DesktopDocumentsModule workspace(app, documents, true);
  workspace.show();
  settle();
  auto* toggle = workspace.findChild<QCheckBox*>(QStringLiteral("enableFormFilling"));
  // The body of the personal information group is reached as the parent of one of its buttons, so
  // this depends on the save button being a direct child of it.
  auto* body = workspace.findChild<QPushButton*>(QStringLiteral("saveDocumentFact"))->parentWidget();
  EXPECT_FALSE(body->isVisibleTo(&workspace));  // collapsed, nothing read
  // Declining comes first, because accepting leaves filling switched on, as the checks after the
  // loop need it.
  for (const bool accept : {false, true}) {
    toggle->click();
    EXPECT_FALSE(toggle->isChecked());  // off until accepted
    // The click has already returned and the box is open, so this box does not hold the flow as
    // the disclosure does and needs no timer to answer it.
    auto* box = workspace.findChild<QMessageBox*>(QStringLiteral("fillingConfirmation"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->informativeText().contains(u"are transmitted to OpenAI. They can include"_qs))
        << box->informativeText().toStdString();
    for (QAbstractButton* button : box->buttons()) {
      // Equality picks the right button in both rounds: with accept true the one in the accept
      // role, with accept false the first that has another role.
      if ((box->buttonRole(button) == QMessageBox::AcceptRole) == accept) {
        button->click();
        break;
      }
    }
    settle();
    EXPECT_EQ(documents->fillEnabled(), accept);
    EXPECT_EQ(toggle->isChecked(), accept);
    EXPECT_EQ(body->isVisibleTo(&workspace), accept);  // accepting opens the facts
  }
  EXPECT_TRUE(workspace.findChild<QPushButton*>(QStringLiteral("fillDocument"))->isVisibleTo(&workspace));

  // Off at once, with the proposals gone.
  documents->setFillProposals({DocumentFill{QUuid::createUuid(), std::nullopt, u"Name"_qs, QUuid::createUuid(), 1,
                                            0.1, 0.1, 0.2, 0.05}});
  // Read back on the next lines without a wait: the model and both widgets have changed by the
  // time the click returns.
  toggle->click();
  EXPECT_FALSE(documents->fillEnabled());
  EXPECT_TRUE(documents->fillProposals().empty());
  EXPECT_FALSE(workspace.findChild<QPushButton*>(QStringLiteral("fillDocument"))->isVisibleTo(&workspace));
  EXPECT_FALSE(workspace.findChild<QWidget*>(QStringLiteral("fillProposals"))->isVisibleTo(&workspace));
}

// Builds the dialog from a review made by hand, without an app model or a request. The recipient
// must read the same on the Send button and in its own line, and the explanation speaks of
// personal facts exactly when the review is for filling.
TEST(DocumentDisclosureTest, TheRecipientAndTheFactsClauseFollowTheReview) {
  DocumentRequestReview review;
  review.record.filename = QStringLiteral("Original-form.pdf");
  // The hosted flag decides before the provider does: the first two cases have the same provider
  // and differ in the recipient.
  struct Case {
    bool filling;
    bool hosted;
    AIProvider provider;
    const char* recipient;
  };
  for (const Case& c : {Case{false, true, AIProvider::xAI, "Orvanta AI"}, Case{true, false, AIProvider::xAI, "xAI"},
                        Case{true, false, AIProvider::anthropic, "Anthropic"}}) {
    review.filling = c.filling;
    // Reset in each round, because the managed client set for the first case would otherwise
    // remain and decide the recipient of the later ones.
    review.connection = DocumentAIConnection();
    review.connection.provider = c.provider;
    if (c.hosted) review.connection.managedClient = TessarineBillingClient();
    // Never shown; the texts are complete as soon as the dialog has been constructed.
    DocumentTransmissionDisclosure dialog(review);
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("sendDocumentRequest"))->text(),
              u"Send to "_qs + QString::fromUtf8(c.recipient));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("disclosureRecipient"))->text(),
              u"Recipient: "_qs + QString::fromUtf8(c.recipient));
    EXPECT_EQ(DocumentTransmissionDisclosure::explanation(review).contains(
                  u"Original-form.pdf, plus the personal facts listed below. Documents"_qs),
              c.filling);
  }
}

// Takes the whole way of filling in one run: saving a fact, choosing it, then correcting and
// discarding proposed answers. Each part rests on the state the one before left, so the order of
// the steps matters.
TEST_F(DocumentsCardTest, WithFillingOnTheWorkspaceChoosesFactsAndShowsTheProposals) {
  AppModel& app = model();
  DesktopDocumentsModule workspace(app, documents, true);
  workspace.show();
  settle();
  // Set on the model directly; the question asked when a user switches it on has its own test.
  documents->setFillEnabled(true);
  workspace.performDrop({incoming("form.txt")});
  settle();
  workspace.findChild<QPushButton*>(QStringLiteral("personalInformationGroup"))->click();
  settle();  // the facts load
  auto* save = workspace.findChild<QPushButton*>(QStringLiteral("saveDocumentFact"));
  auto* label = workspace.findChild<QLineEdit*>(QStringLiteral("factLabel"));
  auto* value = workspace.findChild<QLineEdit*>(QStringLiteral("factValue"));
  label->setText(QStringLiteral("Name"));
  EXPECT_FALSE(save->isEnabled());  // both entries are needed
  // Three blanks are enough for the button, which asks only that the entries are not empty. The
  // save itself then turns them down with a message, so the two checks differ on purpose.
  value->setText(QStringLiteral("   "));
  ASSERT_TRUE(save->isEnabled());
  save->click();
  EXPECT_EQ(documents->error(), QStringLiteral("Enter a field name and value."));
  EXPECT_EQ(value->text(), QStringLiteral("   "));  // the entries keep their text
  value->setText(QStringLiteral("Ada"));
  save->click();
  settle();
  ASSERT_EQ(documents->facts().size(), 1u);
  EXPECT_EQ(documents->facts().front().source, QStringLiteral("User-provided"));
  auto* fill = workspace.findChild<QPushButton*>(QStringLiteral("fillDocument"));
  EXPECT_FALSE(fill->isEnabled());  // no fact chosen yet
  QCheckBox* choice = nullptr;
  // The row is made in response to an event, so the toggle is looked for inside the wait. The
  // assignment in the condition leaves the one that was found in choice.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        auto* row = workspace.findChild<QWidget*>(QStringLiteral("documentFact"));
        return row != nullptr && (choice = row->findChild<QCheckBox*>()) != nullptr;
      },
      5'000));
  // The fact reads beside its bare toggle as text the user can select, over
  // its source and the day it was saved, the month as a word.
  EXPECT_TRUE(choice->text().isEmpty());
  const auto* factText = workspace.findChild<QLabel*>(QStringLiteral("documentFactText"));
  ASSERT_NE(factText, nullptr);
  EXPECT_EQ(factText->text(), QStringLiteral("Name: Ada"));
  EXPECT_TRUE(factText->textInteractionFlags() & Qt::TextSelectableByMouse);
  QString dated;
  // "User-provided · " is 16 characters long, so mid(16) leaves the date alone: "User-provided · 1
  // Jun 2030" becomes "1 Jun 2030".
  for (const QLabel* label : factText->parentWidget()->findChildren<QLabel*>()) {
    if (label->text().startsWith(QStringLiteral("User-provided · "))) dated = label->text().mid(16);
  }
  EXPECT_TRUE(dated.contains(QString::number(QDate::currentDate().year()))) << dated.toStdString();
  // Three letters in a row stand for a month written as a word. A date in digits, such as
  // 01/06/2030, has none and fails, and the letters may be of any script.
  EXPECT_TRUE(dated.contains(QRegularExpression(QStringLiteral("\\p{L}{3}")))) << dated.toStdString();
  EXPECT_FALSE(dated.contains(u':')) << "no time: " << dated.toStdString();
  choice->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return documents->selectedFactIDs().size() == 1; }, 5'000));
  EXPECT_TRUE(fill->isEnabled());

  // Two overlays: one is left blank, the other moved with a number in the
  // user's own notation; text that is no number changes nothing.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const QUuid factID = documents->facts().front().id;
  DocumentFill name{QUuid::createUuid(), std::nullopt, QStringLiteral("Full name"), factID, 1, 0.1, 0.2, 0.3, 0.05};
  DocumentFill other{QUuid::createUuid(), std::nullopt, QStringLiteral("Signature line"), factID, 1, 0.1, 0.6, 0.3, 0.05};
  // The proposals are set after the default locale has been changed, so the entries are written in
  // that notation: x = 0.1 reads "0,1". The last four numbers of each are x, y, width and height.
  documents->setFillProposals({name, other});
  auto* proposals = workspace.findChild<QWidget*>(QStringLiteral("fillProposals"));
  EXPECT_TRUE(proposals->isVisibleTo(&workspace));
  auto rows = proposals->findChildren<QWidget*>(QStringLiteral("fillProposal"));
  ASSERT_EQ(rows.size(), 2);
  // The second row belongs to the second proposal, so leaving it blank must keep the first one,
  // which the id confirms.
  rows[1]->findChild<QAbstractButton*>(QStringLiteral("leaveProposalBlank"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return documents->fillProposals().size() == 1; }, 5'000));
  EXPECT_EQ(documents->fillProposals().front().id, name.id);
  // Looked up at each use, so no row is held across a change of the proposals. One proposal is
  // left at this point, so the first row found is the right one.
  auto entry = [&](const char* title) {
    return workspace.findChild<QWidget*>(QStringLiteral("fillProposal"))
        ->findChild<QLineEdit*>(QStringLiteral("overlay") + QString::fromLatin1(title));
  };
  EXPECT_EQ(entry("X")->text(), QStringLiteral("0,1"));
  entry("X")->setText(QStringLiteral("0,25"));
  // setText does not emit editingFinished, so the signal is sent by hand to stand for the user
  // leaving the entry.
  emit entry("X")->editingFinished();
  // 0.25 has an exact binary form, so reading "0,25" gives this very value and a plain comparison
  // is enough.
  ASSERT_TRUE(QTest::qWaitFor([&] { return documents->fillProposals().front().x == 0.25; }, 5'000));
  entry("Width")->setText(QStringLiteral("wide"));
  emit entry("Width")->editingFinished();
  // Gives a late change the chance to arrive; without it the check below could pass before the
  // text had been handled.
  QCoreApplication::processEvents();
  EXPECT_EQ(documents->fillProposals().front().width, 0.3);
  // The default locale belongs to the whole process, so it is put back for the tests that follow.
  QLocale::setDefault(QLocale::c());
  EXPECT_TRUE(workspace.findChild<QPushButton*>(QStringLiteral("createFilledDraft"))->isVisibleTo(&workspace));

  // The last one left blank hides the review.
  workspace.findChild<QAbstractButton*>(QStringLiteral("leaveProposalBlank"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return documents->fillProposals().empty(); }, 5'000));
  EXPECT_FALSE(proposals->isVisibleTo(&workspace));
}

// A fact that comes from the assistant cannot be chosen until the user has confirmed it, and no
// fact goes without a question. The removal is declined first and accepted second, so the same
// fact serves both rounds.
TEST_F(DocumentsCardTest, AFactIsRemovedOnlyAfterConfirmationAndTheAssistantsWaitsForTheUser) {
  AppModel& app = model();
  DesktopDocumentsModule workspace(app, documents, true);
  workspace.show();
  settle();
  documents->setFillEnabled(true);
  workspace.findChild<QPushButton*>(QStringLiteral("personalInformationGroup"))->click();
  settle();
  // The origin argument is what makes this fact wait for confirmation; facts saved with the user's
  // origin can be chosen at once.
  documents->saveFact(QStringLiteral("Phone"), QStringLiteral("555"), QStringLiteral("AI Chat"),
                      DocumentFactOrigin::assistant);
  settle();
  QWidget* row = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (row = workspace.findChild<QWidget*>(QStringLiteral("documentFact"))); },
                              5'000));
  EXPECT_FALSE(row->findChild<QCheckBox*>()->isEnabled());
  row->findChild<QPushButton*>(QStringLiteral("confirmDocumentFact"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !documents->isBusy() && documents->facts().front().confirmed; }, 5'000));
  // Fetched again, because the earlier row may have been replaced when the fact was confirmed.
  row = workspace.findChild<QWidget*>(QStringLiteral("documentFact"));
  EXPECT_TRUE(row->findChild<QCheckBox*>()->isEnabled());
  EXPECT_EQ(row->findChild<QPushButton*>(QStringLiteral("confirmDocumentFact")), nullptr);

  for (const bool confirmed : {false, true}) {
    auto* remove = workspace.findChild<QAbstractButton*>(QStringLiteral("removeDocumentFact"));
    EXPECT_EQ(remove->accessibleName(), QStringLiteral("Remove Phone"));
    remove->click();
    auto* box = workspace.findChild<QMessageBox*>(QStringLiteral("removeFactConfirmation"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Remove this personal fact?"));
    // The default button is the one Return presses, so a hasty key press cancels and the fact
    // stays.
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel)) << "Return keeps the fact";
    for (QAbstractButton* button : box->buttons()) {
      // Picks the removing button when confirmed is true and the first other button when it is
      // false.
      if ((box->buttonRole(button) == QMessageBox::DestructiveRole) == confirmed) {
        button->click();
        break;
      }
    }
    settle();
    EXPECT_EQ(documents->facts().empty(), confirmed);
  }
}

// Goes from a saved draft to its preview and back several times, with the file manager replaced by
// a list of paths. The list shows that a draft is revealed only after its box is ticked, and the
// later rounds show that nothing is carried over from one showing to the next.
TEST_F(DocumentsCardTest, ASavedDraftOpensInThePreviewWhichRevealsItOnlyAfterTheCheck) {
  AppModel& app = model();
  std::vector<fs::path> revealed;
  // Replaces the call that would open the file manager. The paths collect in a local list, whose
  // size tells how often something was revealed.
  documents->setFileRevealer([&](const fs::path& path) { revealed.push_back(path); });
  DesktopDocumentsModule workspace(app, documents, true);
  workspace.show();
  settle();
  workspace.performDrop({incoming("form.txt")});
  settle();
  // A copy of the record just filed, since the drop selects it. Changing the copy touches nothing
  // until it is saved below.
  DocumentRecord record = *documents->selectedRecord();
  const fs::path item = fs::path(folder.path().toStdString()) / "Documents" / "Items" / uuidText(record.id);
  // A draft's name is the user's text: its "&" is shown, not read as a mnemonic.
  std::ofstream(item / "Draft R&D.pdf") << "not a PDF";
  record.drafts = {QStringLiteral("Draft R&D.pdf")};
  // Saved straight to the archive, past the model, so the workspace learns of the draft only
  // through the reload that follows.
  ASSERT_TRUE(documents->archive()->save(record));
  documents->reload();
  settle();

  auto* showOriginal = workspace.findChild<QPushButton*>(QStringLiteral("showOriginal"));
  EXPECT_EQ(showOriginal->text(), QStringLiteral("Show original"));
  showOriginal->click();
  settle();
  ASSERT_EQ(revealed.size(), 1u);
  // The archive keeps the dropped file under its own name with "Original-" in front.
  EXPECT_EQ(revealed.front().filename(), "Original-form.txt");

  // The group starts closed and its draft buttons appear after it has been opened, hence the wait.
  workspace.findChild<QPushButton*>(QStringLiteral("savedDraftsGroup"))->click();
  QPushButton* open = nullptr;
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return (open = workspace.findChild<QPushButton*>(QStringLiteral("openDraft"))) != nullptr; },
                      5'000));
  // In a button's text a single "&" marks a shortcut letter and "&&" draws one "&". The button
  // therefore holds "Draft R&&D.pdf", has no shortcut, and reads as the file name once the pair is
  // undone.
  EXPECT_TRUE(QKeySequence::mnemonic(open->text()).isEmpty());
  EXPECT_EQ(QString(open->text()).replace("&&", "&"), "Draft R&D.pdf");
  open->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return documents->draftPreviewPath().has_value(); }, 5'000));
  auto* preview = workspace.findChild<QDialog*>(QStringLiteral("documentDraftPreview"));
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->isVisible());
  EXPECT_EQ(preview->size(), QSize(820, 720));
  // The sheet is its title, caption, PDF view, toggle and buttons; a file
  // that is no PDF leaves the view empty, without a message.
  EXPECT_EQ(preview->findChildren<QPushButton*>().size(), 2);
  auto* pdf = preview->findChild<DocumentPDFView*>();
  ASSERT_NE(pdf, nullptr);
  // Background work has to end and its result be delivered before the labels are read. Otherwise
  // they could be empty just because the file had not been tried yet.
  ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10'000));
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  for (const QLabel* label : pdf->findChildren<QLabel*>()) EXPECT_TRUE(label->text().isEmpty());
  // The reminder is a caption under the title.
  EXPECT_LT(preview->findChild<QLabel*>(QStringLiteral("draftReminder"))->font().pointSizeF(),
            QApplication::font().pointSizeF());
  auto* reveal = preview->findChild<QPushButton*>(QStringLiteral("showDraftInFiles"));
  auto* checked = preview->findChild<QCheckBox*>();
  // The box governs the reveal button in both directions: ticking enables it, and removing the
  // tick below disables it again.
  EXPECT_FALSE(reveal->isEnabled());
  checked->click();
  reveal->click();
  ASSERT_EQ(revealed.size(), 2u);
  EXPECT_EQ(revealed.back().filename(), "Draft R&D.pdf");
  EXPECT_TRUE(preview->isVisible());  // revealing keeps it open
  checked->click();
  EXPECT_FALSE(reveal->isEnabled());

  // Closing it in any way only ends the preview; a new one starts unchecked.
  preview->reject();
  EXPECT_FALSE(documents->draftPreviewPath());
  // Ticked while the preview is closed, so that the later check proves a reset at the next
  // showing. The box was unticked just before, and without this click the check would pass by
  // itself.
  checked->click();
  workspace.findChild<QPushButton*>(QStringLiteral("openDraft"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return documents->draftPreviewPath().has_value(); }, 5'000));
  // The pointer from the first showing is still the right one: one dialog serves each showing,
  // which is why its state has to be reset.
  EXPECT_TRUE(preview->isVisible());
  EXPECT_FALSE(checked->isChecked());
  preview->findChild<QPushButton*>(QStringLiteral("backToFieldPositions"))->click();
  EXPECT_FALSE(documents->draftPreviewPath());
  EXPECT_FALSE(preview->isVisible());

  // Each showing reads the file again: a draft written anew since shows its
  // new pages.
  const auto writePDF = [&](int pages) {
    // Builds a minimal PDF in which object 1 is the catalog, object 2 the page list, and the pages
    // follow from 3. For two pages the list reads "3 0 R 4 0 R " with a count of 2. There is no
    // cross-reference table, so a reader has to find the objects by going through the file.
    std::string kids;
    std::string objects;
    for (int page = 0; page < pages; ++page) {
      kids += std::to_string(3 + page) + " 0 R ";
      objects += std::to_string(3 + page) + " 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>> endobj\n";
    }
    std::ofstream(item / "Draft R&D.pdf", std::ios::trunc)
        << "%PDF-1.4\n1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj\n2 0 obj <</Type/Pages/Kids[" << kids
        << "]/Count " << pages << ">> endobj\n" << objects << "trailer <</Root 1 0 R>>\n%%EOF\n";
  };
  // One page first and two next under the same file name, so a preview that kept the first reading
  // would still count one.
  for (const int pages : {1, 2}) {
    writePDF(pages);
    workspace.findChild<QPushButton*>(QStringLiteral("openDraft"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return documents->draftPreviewPath().has_value(); }, 5'000));
    // Polled, because the pages are read after the preview has opened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->findChild<DocumentPDFView*>()->pageCount() == pages; }, 10'000))
        << pages;
    // Closes the preview, so that the next round opens a new showing.
    preview->reject();
  }
}

// Opening the personal information opens Information.md in the default
// application, made with only its header when there is none yet; no
// control of the workspace offers it.
TEST_F(DocumentsCardTest, ThePersonalFileOpensAndIsMadeWhenMissing) {
  AppModel& app = model();
  std::vector<fs::path> opened;
  // Stands in for the default application and records which file it would have been given.
  documents->setFileOpener([&](const fs::path& file) { opened.push_back(file); });
  DesktopDocumentsModule workspace(app, documents, true);
  workspace.show();
  settle();
  workspace.findChild<QPushButton*>(QStringLiteral("personalInformationGroup"))->click();
  settle();
  for (const QAbstractButton* button : workspace.findChildren<QAbstractButton*>()) {
    EXPECT_NE(button->text(), u"Open Information.md"_qs);
  }
  const fs::path file = fs::path(folder.path().toStdString()) / "Documents" / "Personal" / "Information.md";
  // Opening the group and reading the facts must not create the file, so the one found further
  // down was made by openPersonalInformation.
  ASSERT_FALSE(fs::exists(file));
  documents->openPersonalInformation();
  settle();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.front(), file);
  ASSERT_TRUE(fs::exists(file));
  // Reads the new file back: a header alone must give no facts and must not count as damage.
  documents->loadFacts();
  settle();
  EXPECT_TRUE(documents->facts().empty());
  EXPECT_FALSE(documents->error().has_value());
}

// The archive button hands the root folder to the opener, which is replaced here by a list. The
// banner follows the model's error: setting one shows it, and its close mark clears the error in
// the model and not just the view.
TEST_F(DocumentsCardTest, TheWorkspaceHeaderOpensTheArchiveAndTheBannerIsDismissed) {
  AppModel& app = model();
  std::vector<fs::path> opened;
  documents->setFolderOpener([&](const fs::path& folder) { opened.push_back(folder); });
  DesktopDocumentsModule workspace(app, documents, true);
  workspace.show();
  settle();
  workspace.findChild<QPushButton*>(QStringLiteral("openDocumentArchive"))->click();
  settle();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.front(), documents->archive()->root());
  // The personal file exists after the button was pressed although this test saved no fact.
  EXPECT_TRUE(fs::exists(opened.front() / "Personal" / "Information.md"));

  documents->setError(QStringLiteral("Something failed."));
  auto* dismiss = workspace.findChild<HoverButton*>(QStringLiteral("dismissDocumentError"));
  ASSERT_NE(dismiss, nullptr);
  EXPECT_TRUE(dismiss->isVisibleTo(&workspace));
  EXPECT_EQ(dismiss->leadingSymbol(), QStringLiteral("xmark"));
  // Under the pointer the close mark is red.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QCoreApplication::sendEvent(dismiss, &enter);
  EXPECT_EQ(dismiss->labelColor(), systemRed());
  dismiss->click();
  EXPECT_FALSE(documents->error());
  EXPECT_FALSE(dismiss->isVisibleTo(&workspace));
}

// The filter narrows what the picker offers, while the choice itself lives in the model. A chosen
// document can therefore be absent from the list and still be chosen.
TEST_F(DocumentsCardTest, TheInboxFiltersByStatusAndPicksTheReviewedDocument) {
  AppModel& app = model();
  DesktopDocumentsModule workspace(app, documents, true);
  workspace.show();
  settle();
  auto* filter = workspace.findChild<QComboBox*>(QStringLiteral("documentFilter"));
  auto* picker = workspace.findChild<QComboBox*>(QStringLiteral("documentPicker"));
  // Finds the label by its text in a function called on the spot. The cast in the last return is
  // needed because both returns must give the same type.
  auto* empty = [&] {
    for (QLabel* label : workspace.findChildren<QLabel*>()) {
      if (label->text() == u"Drop files here, or choose Import.") return label;
    }
    return static_cast<QLabel*>(nullptr);
  }();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(filter->currentText(), QStringLiteral("All documents"));
  EXPECT_TRUE(empty->isVisibleTo(&workspace));
  workspace.performDrop({incoming("rent.txt"), incoming("tax.txt")});
  settle();
  // The selection is the last document filed, so this is the tax file and the rent file keeps its
  // first status.
  DocumentRecord tax = *documents->selectedRecord();  // the last filed
  tax.status = DocumentStatus::blocked;
  ASSERT_TRUE(documents->archive()->save(tax));
  documents->reload();
  settle();
  QStringList options;
  for (int index = 0; index < picker->count(); ++index) options.append(picker->itemText(index));
  EXPECT_EQ(options.front(), QStringLiteral("Choose a document"));
  EXPECT_TRUE(options.contains(u"Original-tax.txt · Blocked"_qs)) << options.join(u'|').toStdString();
  EXPECT_EQ(picker->currentText(), QStringLiteral("Original-tax.txt · Blocked"));

  // A filter that hides the selection keeps it; one that matches nothing shows the empty text.
  filter->setCurrentIndex(filter->findText(QStringLiteral("Needs User")));
  // The two entries are "Choose a document" and the rent file. The chosen tax file is blocked, so
  // it has no entry under this filter and the picker has no current index.
  EXPECT_EQ(picker->count(), 2);
  EXPECT_EQ(picker->currentIndex(), -1);
  EXPECT_EQ(documents->selectedID(), tax.id);
  filter->setCurrentIndex(filter->findText(QStringLiteral("Completed")));
  EXPECT_TRUE(empty->isVisibleTo(&workspace));
  EXPECT_FALSE(picker->isVisibleTo(&workspace));

  // The first filter shows all documents again, so that the tax file is back in the picker for the
  // choices below.
  filter->setCurrentIndex(0);
  // Changing the index in code does not emit activated, which Qt keeps for a choice made by the
  // user, so the signal is sent by hand.
  emit picker->activated(0);  // "Choose a document"
  EXPECT_FALSE(documents->selectedID());
  EXPECT_FALSE(workspace.findChild<QWidget*>(QStringLiteral("documentReview"))->isVisibleTo(&workspace));
  emit picker->activated(picker->findText(QStringLiteral("Original-tax.txt · Blocked")));
  EXPECT_EQ(documents->selectedID(), tax.id);
}

// Gives the record an assessment as an analysis would, by saving it to the archive, and reads how
// the pane answers from it. The later part turns an extracted value into a fact and completes the
// document, which needs a note.
TEST_F(DocumentsCardTest, TheReviewPaneAnswersFromTheAssessmentAndTracksCompletion) {
  AppModel& app = model();
  DesktopDocumentsModule workspace(app, documents, true);
  workspace.show();
  settle();
  workspace.performDrop({incoming("bill.txt")});
  settle();
  auto* analyze = workspace.findChild<QPushButton*>(QStringLiteral("analyzeDocument"));
  EXPECT_EQ(analyze->text(), QStringLiteral("Analyze document…"));
  // The bordered prominent button, in the theme colour under a label that reads on it.
  EXPECT_EQ(analyze->palette().color(QPalette::Button), tintColor(app.tessarineThemeColor()));
  EXPECT_EQ(analyze->palette().color(QPalette::ButtonText), inkOnFill(tintColor(app.tessarineThemeColor())));
  EXPECT_FALSE(workspace.findChild<QWidget*>(QStringLiteral("completionGroup"))->isVisibleTo(&workspace));

  DocumentRecord record = *documents->selectedRecord();
  // No deadline and no list of things to obtain are set. The first must lead to a line that says
  // so, the second to no heading at all.
  DocumentAssessment assessment;
  assessment.actionRequired = DocumentAssessment::Action::unclear;
  assessment.summary = QStringLiteral("An electricity bill.");
  assessment.steps = {QStringLiteral("Check the amount."), QStringLiteral("Pay by 1 June.")};
  // The name, the value and the place where it was found. The place comes back later at the end of
  // the saved fact's source, after the dash.
  assessment.usefulInformation = {{QStringLiteral("Account"), QStringLiteral("77-1"), QStringLiteral("top right")}};
  record.assessment = assessment;
  ASSERT_TRUE(documents->archive()->save(record));
  documents->reload();
  settle();
  // Collects the labels of the pane, hidden ones too, so a text that is not in the list has no
  // label at all and is not merely out of sight.
  auto texts = [&] {
    QStringList shown;
    for (const QLabel* label : workspace.findChild<QWidget*>(QStringLiteral("documentReview"))->findChildren<QLabel*>()) {
      shown.append(label->text());
    }
    return shown;
  };
  EXPECT_EQ(analyze->text(), QStringLiteral("Analyze again…"));
  EXPECT_TRUE(texts().contains(u"Unclear — An electricity bill."_qs)) << texts().join(u'|').toStdString();
  // The pane holds no line of the file's name and status; each step is a
  // line of its own under the heading, 6 apart.
  for (const QString& text : texts()) EXPECT_FALSE(text.startsWith(record.filename)) << text.toStdString();
  const auto steps = workspace.findChildren<QLabel*>(QStringLiteral("documentStep"));
  ASSERT_EQ(steps.size(), 2);
  EXPECT_EQ(steps[0]->text(), u"1. Check the amount."_qs);
  EXPECT_EQ(steps[1]->text(), u"2. Pay by 1 June."_qs);
  EXPECT_TRUE(steps[0]->textInteractionFlags() & Qt::TextSelectableByMouse);
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  auto* heading = workspace.findChild<QLabel*>(QStringLiteral("documentStepsHeading"));
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->text(), u"3. Step by step"_qs);
  // Position plus height is the first row below the heading, so no 1 is taken off here as with
  // QRect::bottom(). Both positions are relative to a parent, so the check needs the heading and
  // the steps to share one.
  EXPECT_EQ(steps[0]->y() - (heading->y() + heading->height()), 6);
  EXPECT_TRUE(texts().contains(u"No deadline was identified in the analyzed text. Check the original and confirm "
                               "timing with the issuer if action is needed."_qs));
  EXPECT_FALSE(texts().contains(u"Missing information — where to get it"_qs));

  // A group's title is its text alone, its state the chevron beside it.
  const auto group = [&](const char* name) { return workspace.findChild<QPushButton*>(QString::fromUtf8(name)); };
  // Returns the title and the chevron's name together, so one comparison covers both. A check on
  // the icon runs at each call.
  const auto disclosure = [&](const char* name) {
    QPushButton* button = group(name);
    EXPECT_FALSE(button->icon().isNull()) << name;
    return std::pair(button->text(), button->property("symbolName").toString());
  };
  EXPECT_EQ(disclosure("extractedInformationGroup"), std::pair(u"4. Extracted information"_qs, u"chevron.right"_qs));
  EXPECT_EQ(disclosure("completionGroup"), std::pair(u"Track completion"_qs, u"chevron.right"_qs));

  // A verified extracted value becomes a fact that names its review.
  group("extractedInformationGroup")->click();
  // The button for keeping a value appears after the group has opened, so it is looked for inside
  // the wait.
  QPushButton* keep = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (keep = workspace.findChild<QPushButton*>(QStringLiteral("keepExtractedFact"))) != nullptr; }, 5'000));
  EXPECT_EQ(disclosure("extractedInformationGroup").second, u"chevron.down"_qs);
  keep->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !documents->isBusy() && documents->facts().size() == 1; }, 5'000));
  EXPECT_EQ(documents->facts().front().source,
            u"Items/"_qs + QString::fromStdString(uuidText(record.id)) + u"/Review.md — top right"_qs);

  // The status buttons store the workspace's note; Completed needs one.
  group("completionGroup")->click();
  EXPECT_EQ(disclosure("completionGroup").second, u"chevron.down"_qs);
  auto* note = workspace.findChild<QLineEdit*>(QStringLiteral("completionNote"));
  // Finds a status button by its title, since all of them share one object name. It gives null
  // when none has that title.
  auto status = [&](const char* title) {
    for (QPushButton* button : workspace.findChildren<QPushButton*>(QStringLiteral("documentStatus"))) {
      if (button->text() == QString::fromUtf8(title)) return button;
    }
    return static_cast<QPushButton*>(nullptr);
  };
  // Blanks do not count as a note. The refusal names what to record, and the status changes only
  // after the second press with a real text.
  note->setText(QStringLiteral("   "));
  status("Completed")->click();
  EXPECT_EQ(documents->error(), QStringLiteral("Record what was completed and where the submission or payment proof is "
                                               "saved. Preparing a draft does not complete the task."));
  note->setText(QStringLiteral("Paid online, receipt in Mail"));
  status("Completed")->click();
  settle();
  EXPECT_EQ(documents->selectedRecord()->status, DocumentStatus::completed);
  EXPECT_EQ(workspace.findChild<QLabel*>(QStringLiteral("savedCompletionNote"))->text(),
            QStringLiteral("Paid online, receipt in Mail"));
  EXPECT_EQ(note->text(), QStringLiteral("Paid online, receipt in Mail"));  // the entry keeps it
}

// The view is built once and must follow the appearance and the theme colour in place. Each new
// colour is read right after the change, without a wait.
TEST_F(DocumentsCardTest, RadoRedozuzShowsTheWorkspaceInTheDesktopsAppearance) {
  AppModel& app = model();
  app.setUsesDarkDesktopAppearance(true);
  FullDesktopDocumentsView view(app, documents);
  EXPECT_NE(view.findChild<QPushButton*>(QStringLiteral("analyzeDocument")), nullptr);
  // Kept from the dark appearance, so that the light one is measured against it and no fixed
  // colour value is needed.
  const QColor dark = view.palette().color(QPalette::Window);
  app.setUsesDarkDesktopAppearance(false);
  EXPECT_GT(view.palette().color(QPalette::Window).lightness(), dark.lightness());
  TessarineThemeColor theme;
  theme.red = 1;
  theme.green = 0;
  theme.blue = 0;
  app.setTessarineThemeColor(theme);
  EXPECT_EQ(view.palette().color(QPalette::Highlight), QColor(255, 0, 0));
}

// The workspace fills the screen there: its header names it and holds the
// module's controls, the way back to the panel and off the screen.
TEST_F(DocumentsCardTest, RadoRedozuzLeadsWithTheTitleAndTheModulesControls) {
  AppModel& app = model();
  // The app must already show this module on the full desktop, because the control pressed at the
  // end changes that state.
  app.showFullDesktop(DesktopModule::documents);
  FullDesktopDocumentsView view(app, documents);
  QStringList texts;
  for (const QLabel* label : view.findChildren<QLabel*>()) texts.append(label->text());
  EXPECT_TRUE(texts.contains(QStringLiteral("Documents"))) << texts.join(u'|').toStdString();
  auto* controls = view.findChild<ModulePresentationControls*>();
  ASSERT_NE(controls, nullptr);
  // The workspace's buttons share the header's row, unbounded in height.
  auto* title = view.findChild<QLabel*>(QStringLiteral("documentsFullDesktopTitle"));
  auto* import = view.findChild<QPushButton*>(QStringLiteral("importDocuments"));
  ASSERT_NE(import, nullptr);
  // The buttons sit in a container of their own, and that container is a neighbour of the title,
  // so the comparison goes up two parents on one side and one on the other.
  EXPECT_EQ(import->parentWidget()->parentWidget(), title->parentWidget());
  // QWIDGETSIZE_MAX is Qt's value for no limit. In the expanded panel the same view is held to 720
  // points.
  EXPECT_EQ(view.findChild<DesktopDocumentsModule*>()->maximumHeight(), QWIDGETSIZE_MAX);
  // Leads from the full desktop back to the panel: the first state is cleared and the module
  // counts as expanded.
  controls->changePresentation();
  EXPECT_FALSE(app.fullDesktopModule().has_value());
  EXPECT_EQ(app.expandedDesktopModule(), DesktopModule::documents);
}

// Starts from the button in the module's settings and follows it to the expanded panel, then
// checks how that panel divides the workspace between its title bar and its scroll area.
TEST_F(DocumentsCardTest, TheSettingsButtonPutsTheModuleOnTheDesktopExpanded) {
  SettingsViewState state(model(), KestrelwoodCore::SystemThermalState::nominal);
  // Made without a parent, so the unique_ptr is what deletes it.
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
  // One header row: the panel's title bar holds the workspace's buttons, and
  // below it only the panes scroll.
  auto* bar = panel.findChild<QWidget*>(QStringLiteral("expandedTitleBar"));
  ASSERT_NE(bar, nullptr);
  for (const char* name : {"importDocuments", "refreshDocuments", "openDocumentArchive"}) {
    EXPECT_NE(bar->findChild<QPushButton*>(QString::fromLatin1(name)), nullptr) << name;
  }
  // The workspace's own header leads with its title, in the title-2 font.
  auto* heading = bar->findChild<QLabel*>(QStringLiteral("documentsWorkspaceTitle"));
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->text(), QStringLiteral("Documents"));
  // The expected size comes from the app's present text size, so the check does not depend on
  // which size is the default.
  EXPECT_EQ(heading->font().pixelSize(), scaledFont(17, model().appFontSize(), QFont::DemiBold).pixelSize());
  EXPECT_EQ(heading->font().weight(), QFont::DemiBold);
  auto* workspace = panel.findChild<DesktopDocumentsModule*>();
  ASSERT_NE(workspace, nullptr);
  // The workspace may grow from 520 to 720 points in the panel; what does not fit scrolls inside
  // it.
  EXPECT_EQ(workspace->minimumHeight(), 520);
  EXPECT_EQ(workspace->maximumHeight(), 720);
  auto* panes = workspace->findChild<QScrollArea*>(QStringLiteral("documentPanes"));
  ASSERT_NE(panes, nullptr);
  // The activity line stays outside the scroll area, so it remains in view however far the panes
  // are scrolled, while the review scrolls with them.
  EXPECT_FALSE(panes->isAncestorOf(workspace->findChild<QWidget*>(QStringLiteral("documentActivity"))));
  EXPECT_TRUE(panes->isAncestorOf(workspace->findChild<QPushButton*>(QStringLiteral("analyzeDocument"))));
}

// The workspace's scroll area holds, in order, the inbox, the review pane
// of a chosen record (with its "Show original" row), the personal
// information pane and the proposed answers, each pane after a divider;
// the card's drop prompt and count line are not part of it.
TEST_F(DocumentsCardTest, TheWorkspaceScrollsItsPanesInOrder) {
  AppModel& app = model();
  DesktopDocumentsModule workspace(app, documents, true);
  workspace.resize(700, 900);
  workspace.show();
  settle();
  auto* import = workspace.findChild<QPushButton*>(QStringLiteral("importDocuments"));
  ASSERT_NE(import, nullptr);
  EXPECT_EQ(import->text(), QStringLiteral("Import"));
  EXPECT_TRUE(import->icon().isNull());
  for (const QLabel* label : workspace.findChildren<QLabel*>()) {
    // Labels that are hidden are passed over: the check is about what the workspace shows, not
    // about what exists in it.
    if (!label->isVisibleTo(&workspace)) continue;
    EXPECT_NE(label->text(), QStringLiteral("Drop documents here"));
    EXPECT_FALSE(label->text().contains(QStringLiteral(" to review"))) << label->text().toStdString();
  }
  auto* inbox = workspace.findChild<QWidget*>(QStringLiteral("documentInbox"));
  auto* review = workspace.findChild<QWidget*>(QStringLiteral("documentReviewPane"));
  auto* personal = workspace.findChild<QWidget*>(QStringLiteral("personalInformationPane"));
  auto* proposals = workspace.findChild<QWidget*>(QStringLiteral("fillProposals"));
  ASSERT_TRUE(inbox && review && personal && proposals);
  // Both edges are in the workspace's coordinates. The lower one is the first row after the pane,
  // so two panes 16 apart differ by exactly 16.
  const auto top = [&](const QWidget* pane) { return pane->mapTo(&workspace, QPoint(0, 0)).y(); };
  const auto bottom = [&](const QWidget* pane) { return top(pane) + pane->height(); };
  // The divider must be the first item of the pane's own layout, so it comes and goes together
  // with the pane.
  const auto ledByADivider = [](const QWidget* pane) {
    const auto* first = pane->layout()->itemAt(0)->widget();
    return first && first->objectName() == QStringLiteral("documentsDivider");
  };
  // No record chosen: the personal information pane follows the inbox.
  EXPECT_FALSE(review->isVisibleTo(&workspace));
  EXPECT_FALSE(workspace.findChild<QPushButton*>(QStringLiteral("showOriginal"))->isVisibleTo(&workspace));
  // The hidden review pane must not leave a second gap behind: one spacing of 16 separates the two
  // panes that show.
  EXPECT_EQ(top(personal), bottom(inbox) + 16);
  EXPECT_TRUE(ledByADivider(personal));
  EXPECT_FALSE(proposals->isVisibleTo(&workspace));

  workspace.performDrop({incoming("form.txt")});
  settle();
  documents->setFillEnabled(true);
  // The fact is saved and settled before the proposal is made, because the proposal refers to it
  // by its id.
  documents->saveFact(QStringLiteral("Name"), QStringLiteral("Ada"), QStringLiteral("me"), DocumentFactOrigin::user);
  settle();
  documents->setFillProposals({DocumentFill{QUuid::createUuid(), std::nullopt, QStringLiteral("Full name"),
                                            documents->facts().front().id, 1, 0.1, 0.2, 0.3, 0.05}});
  workspace.findChild<QPushButton*>(QStringLiteral("personalInformationGroup"))->click();
  settle();
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  ASSERT_TRUE(review->isVisibleTo(&workspace) && proposals->isVisibleTo(&workspace));
  EXPECT_TRUE(review->isAncestorOf(workspace.findChild<QPushButton*>(QStringLiteral("showOriginal"))));
  // The same gap of 16 now repeats between all four panes, which fixes their order as well as
  // their spacing.
  EXPECT_EQ(top(review), bottom(inbox) + 16);
  EXPECT_EQ(top(personal), bottom(review) + 16);
  EXPECT_EQ(top(proposals), bottom(personal) + 16);
  EXPECT_TRUE(ledByADivider(proposals));
  // The new fact's name, its value and "Save locally" stand one under the other.
  const QWidget* label = workspace.findChild<QLineEdit*>(QStringLiteral("factLabel"));
  const QWidget* value = workspace.findChild<QLineEdit*>(QStringLiteral("factValue"));
  const QWidget* save = workspace.findChild<QPushButton*>(QStringLiteral("saveDocumentFact"));
  // Equal x and rising y together mean one column. The positions are relative to the parent, so
  // the three must share one.
  EXPECT_EQ(value->x(), label->x());
  EXPECT_EQ(save->x(), label->x());
  EXPECT_GE(value->y(), label->y() + label->height());
  EXPECT_GE(save->y(), value->y() + value->height());
}

// Shared by the test of the card's rows and the test of the expanded panel, which take the sizes
// in this order.
constexpr std::array shownTextSizes{AppFontSize::small, AppFontSize::standard, AppFontSize::extraLarge};

// At every text size the card's rows are as tall as their two lines and the
// 2 points between them, so neither line is drawn over the other or cut.
TEST_F(DocumentsCardTest, EachRowHoldsItsTwoLinesAtEveryTextSize) {
  AppModel& app = model();  // makes `documents`
  QWidget column;
  auto* layout = new QVBoxLayout(&column);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* card = new DesktopDocumentsModule(app, documents, false, &column);
  layout->addWidget(card);
  // The stretch takes the spare height of the column, so the card is not pulled taller than it
  // asks to be and a row that is too low shows up.
  layout->addStretch(1);
  column.setFixedWidth(358);
  column.show();
  settle();
  ASSERT_TRUE(card->performDrop({incoming("letter.txt"), incoming("invoice.txt")}));
  settle();
  for (const AppFontSize size : shownTextSizes) {
    SCOPED_TRACE(std::string(rawValue(size)));
    // As the column does at a change of the text size, in place.
    applyingAppFontSize(column, size);
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents()) << "the card's layout did not settle";
    const auto rows = card->findChildren<QAbstractButton*>(QStringLiteral("documentRow"));
    ASSERT_EQ(rows.size(), 2);
    for (const QAbstractButton* row : rows) {
      const auto* name = row->findChild<QLabel*>(QStringLiteral("documentRowName"));
      const auto* detail = row->findChild<QLabel*>(QStringLiteral("documentRowDetail"));
      ASSERT_TRUE(name && detail);
      // A label that gets less height than its size hint draws its text cut off, so the hint at
      // the present font is the lower bound.
      EXPECT_GE(name->height(), name->sizeHint().height()) << "the name is cut";
      EXPECT_GE(detail->height(), detail->sizeHint().height()) << "the next step is cut";
      EXPECT_GE(detail->y() - (name->y() + name->height()), 2) << "the lines overlap";
      EXPECT_LE(detail->y() + detail->height(), row->height()) << "the next step runs out of the row";
      // With a name 20 high and a next step 17 high the row needs at least 20 + 2 + 17 = 39.
      EXPECT_GE(row->height(), name->sizeHint().height() + 2 + detail->sizeHint().height());
    }
  }
}

// The expanded panel as the desktop shows it: at every text size the empty
// inbox's line takes the pane's width and its whole height, the workspace
// keeps its 520 points below the title bar, and the last control of the
// proposed answers lies inside the panel once scrolled to.
TEST_F(DocumentsCardTest, TheExpandedWorkspaceFitsItsPanelAtEveryTextSize) {
  auto controller = openWorkspacePanel();
  ExpandedModulePanel* panel = controller->panel();
  ASSERT_TRUE(panel && panel->isVisible());
  // Looked up at each use, because a change of the text size makes the workspace anew and an older
  // pointer would dangle.
  const auto workspace = [&] { return panel->findChild<DesktopDocumentsModule*>(); };
  // True when the whole widget lies within the panel, measured in the panel's coordinates.
  const auto inside = [&](const QWidget* widget) {
    return QRect(QPoint(0, 0), panel->size()).contains(QRect(widget->mapTo(panel, QPoint(0, 0)), widget->size()));
  };
  for (const AppFontSize size : shownTextSizes) {
    SCOPED_TRACE(std::string(rawValue(size)));
    model().setAppFontSize(size);
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents()) << "the panel's layout did not settle";
    ASSERT_TRUE(workspace());
    // The new workspace may start work of its own, so the model is left to finish before the inbox
    // is measured.
    settle();
    auto* inbox = workspace()->findChild<QWidget*>(QStringLiteral("documentInbox"));
    auto* empty = workspace()->findChild<QLabel*>(QStringLiteral("emptyDocumentInbox"));
    ASSERT_TRUE(inbox && empty && empty->isVisible());
    EXPECT_EQ(empty->width(), inbox->width());
    // The line wraps, so the height it needs grows as the text does; a height kept from a smaller
    // size would cut it.
    EXPECT_GE(empty->height(), empty->heightForWidth(empty->width())) << "the empty inbox's line is cut";
    // Up to 8 points may be lost to margins; beyond that the inbox would not be using the pane's
    // width.
    EXPECT_GE(inbox->width(), workspace()->findChild<QScrollArea*>()->viewport()->width() - 8);
  }

  // One document, one saved fact, and the proposed answers for it.
  ASSERT_TRUE(workspace()->performDrop({incoming("form.txt")}));
  settle();
  documents->setFillEnabled(true);
  documents->saveFact(QStringLiteral("Name"), QStringLiteral("Ada"), QStringLiteral("me"), DocumentFactOrigin::user);
  settle();
  ASSERT_EQ(documents->facts().size(), 1u);
  // The proposal names the saved fact, so the fact has to be in the model first. The proposals
  // live in the model and are still there when the workspace is made anew for each size below.
  documents->setFillProposals({DocumentFill{QUuid::createUuid(), std::nullopt, QStringLiteral("Full name"),
                                            documents->facts().front().id, 1, 0.1, 0.2, 0.3, 0.05}});
  const QWidget* bar = panel->findChild<QWidget*>(QStringLiteral("expandedTitleBar"));
  ASSERT_NE(bar, nullptr);
  for (const AppFontSize size : shownTextSizes) {
    SCOPED_TRACE(std::string(rawValue(size)));
    model().setAppFontSize(size);
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents()) << "the panel's layout did not settle";
    // The title bar is fetched again after the change of size, like the workspace, and the one
    // found before the loop is not used in it.
    bar = panel->findChild<QWidget*>(QStringLiteral("expandedTitleBar"));
    DesktopDocumentsModule* shown = workspace();
    ASSERT_TRUE(bar && shown);
    // The group opened, as the user opens it to choose the fact.
    shown->findChild<QPushButton*>(QStringLiteral("personalInformationGroup"))->click();
    settle();
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    EXPECT_GE(shown->height(), 520);
    // The workspace must begin at or under the bar's lower edge, so that the two do not cover each
    // other at a larger size.
    EXPECT_GE(shown->mapTo(panel, QPoint(0, 0)).y(), bar->mapTo(panel, QPoint(0, bar->height())).y());
    EXPECT_TRUE(inside(shown)) << "the workspace reaches past the panel";
    auto* panes = shown->findChild<QScrollArea*>(QStringLiteral("documentPanes"));
    auto* create = shown->findChild<QPushButton*>(QStringLiteral("createFilledDraft"));
    ASSERT_TRUE(panes && create && create->isVisibleTo(shown));
    // Scrolls as little as needed to bring the button into view; the posted events then have to
    // run before its position is read.
    panes->ensureWidgetVisible(create);
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    EXPECT_TRUE(inside(create)) << "the create button cannot be reached";
    // Lying inside the panel is not enough, because the scroll area cuts off what is outside its
    // viewport, so the button is also compared with that rectangle.
    const QRect viewport(panes->viewport()->mapTo(panel, QPoint(0, 0)), panes->viewport()->size());
    EXPECT_TRUE(viewport.contains(QRect(create->mapTo(panel, QPoint(0, 0)), create->size())));
  }
}

// The entries, the filter and the personal group stay while the workspace
// is made anew for a new look; a workspace opened again starts empty.
TEST_F(DocumentsCardTest, TheWorkspacesEntriesOutliveARestyleButNotAReopening) {
  auto controller = openWorkspacePanel();
  ASSERT_TRUE(controller->panel() && controller->panel()->isVisible());
  // Follows the current workspace and turns null when it is destroyed, which tells the old one
  // from its successor.
  QPointer<DesktopDocumentsModule> shown;
  // The next workspace once the one before is gone.
  const auto next = [&] {
    // The order within the condition matters: the old workspace must be gone before a new one is
    // looked for, or the search could return the old one. On the first call the pointer is null,
    // so the search starts at once.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !shown && (shown = controller->panel()->findChild<DesktopDocumentsModule*>()) != nullptr; },
        10'000));
    settle();
  };
  next();
  // These helpers go through the current pointer at each call, so they read the new workspace
  // after a switch without being set up again.
  const auto entry = [&](const char* name) { return shown->findChild<QLineEdit*>(QString::fromLatin1(name)); };
  const auto filter = [&] { return shown->findChild<QComboBox*>(QStringLiteral("documentFilter")); };
  // Whether the group is open is read from its chevron, which must be the symbol that
  // disclosureSymbol gives for the open state.
  const auto personalOpen = [&] {
    return shown->findChild<QPushButton*>(QStringLiteral("personalInformationGroup"))->property("symbolName") ==
           disclosureSymbol(true);
  };
  shown->findChild<QPushButton*>(QStringLiteral("personalInformationGroup"))->click();
  settle();
  entry("factLabel")->setText(QStringLiteral("Name"));
  entry("factValue")->setText(QStringLiteral("Ada"));
  entry("completionNote")->setText(QStringLiteral("Paid by card"));
  // The filter is chosen by the status stored with the entry and not by its position, so the check
  // after a switch holds whatever the order of the entries.
  filter()->setCurrentIndex(filter()->findData(static_cast<int>(DocumentStatus::blocked)));
  // The two changes are lambdas of different types, so std::function gives them one type for the
  // array.
  const std::array<std::pair<const char*, std::function<void()>>, 2> switches{
      std::pair{"appearance", std::function<void()>([&] { model().setUsesDarkDesktopAppearance(true); })},
      std::pair{"text size", std::function<void()>([&] { model().setAppFontSize(AppFontSize::extraLarge); })}};
  // The changes follow each other without a reset, so the entries written once must survive two
  // new workspaces in a row.
  for (const auto& [name, change] : switches) {
    SCOPED_TRACE(name);
    change();
    next();
    ASSERT_TRUE(shown);
    EXPECT_EQ(entry("factLabel")->text(), QStringLiteral("Name"));
    EXPECT_EQ(entry("factValue")->text(), QStringLiteral("Ada"));
    EXPECT_EQ(entry("completionNote")->text(), QStringLiteral("Paid by card"));
    EXPECT_EQ(filter()->currentData().toInt(), static_cast<int>(DocumentStatus::blocked));
    EXPECT_TRUE(personalOpen());
  }
  // Closing the module destroys the workspace with no successor. The wait for null has to come
  // before the module is expanded again, so that the next one is a real reopening.
  model().collapseModule(std::nullopt);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shown; }, 10'000));
  model().expandModule(DesktopModule::documents, false);
  next();
  ASSERT_TRUE(shown);
  for (const char* name : {"factLabel", "factValue", "completionNote"}) {
    EXPECT_TRUE(entry(name)->text().isEmpty()) << name;
  }
  EXPECT_EQ(filter()->currentIndex(), 0);
  EXPECT_FALSE(personalOpen());
}

// The symbols beside the texts and the overlay's number entries follow the
// text size in place: the header's, a row's, the banner's at the caption's.
TEST_F(DocumentsCardTest, SymbolsAndOverlayEntriesFollowTheTextSize) {
  AppModel& app = model();
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  // Both forms of the view share one model and one window, so a single drop, fact, proposal and
  // error fill them both.
  auto* card = new DesktopDocumentsModule(app, documents, false, &window);
  auto* workspace = new DesktopDocumentsModule(app, documents, true, &window);
  layout->addWidget(card);
  layout->addWidget(workspace);
  // From here on the window's font follows the app's text size, so setting the size in the model
  // is enough for the rounds below.
  followingAppFontSize(window, app);
  window.resize(720, 1200);
  window.show();
  settle();
  ASSERT_TRUE(workspace->performDrop({incoming("form.txt")}));
  settle();
  documents->setFillEnabled(true);
  documents->saveFact(QStringLiteral("Name"), QStringLiteral("Ada"), QStringLiteral("me"), DocumentFactOrigin::user);
  settle();
  workspace->findChild<QPushButton*>(QStringLiteral("personalInformationGroup"))->click();
  settle();
  documents->setFillProposals({DocumentFill{QUuid::createUuid(), std::nullopt, QStringLiteral("Full name"),
                                            documents->facts().front().id, 1, 0.1, 0.2, 0.3, 0.05}});
  // Set so that the banner and its close mark are there to be measured.
  documents->setError(QStringLiteral("The original changed after review."));
  for (const AppFontSize size : {AppFontSize::extraLarge, AppFontSize::small}) {
    SCOPED_TRACE(std::string(rawValue(size)));
    app.setAppFontSize(size);
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    // Symbols beside body text start from a side of 16, those beside a caption from 16 * 0.85 =
    // 13.6, and both are scaled by the text size, so the banner's mark stays the smaller one.
    const int body = scaledSymbolSide(16, scale(size));
    const int caption = scaledSymbolSide(16 * 0.85, scale(size));
    for (const char* name : {"refreshDocuments", "openDocumentArchive"}) {
      auto* button = workspace->findChild<QPushButton*>(QString::fromLatin1(name));
      ASSERT_NE(button, nullptr) << name;
      EXPECT_EQ(button->iconSize(), QSize(body, body)) << name;
    }
    for (const char* name : {"removeDocumentFact", "leaveProposalBlank"}) {
      auto* button = workspace->findChild<HoverButton*>(QString::fromLatin1(name));
      ASSERT_NE(button, nullptr) << name;
      EXPECT_EQ(button->symbolSize(), body) << name;
    }
    auto* dismiss = workspace->findChild<HoverButton*>(QStringLiteral("dismissDocumentError"));
    ASSERT_NE(dismiss, nullptr);
    EXPECT_EQ(dismiss->symbolSize(), caption);
    auto* symbol = card->findChild<QLabel*>(QStringLiteral("documentRowSymbol"));
    ASSERT_TRUE(symbol && !symbol->pixmap().isNull());
    // The pixmap's size is divided by its device pixel ratio first: 32 pixels at a ratio of 2
    // count as 16, so the check holds on dense screens as well.
    EXPECT_EQ(symbol->pixmap().deviceIndependentSize().toSize(), QSize(body, body));
    // The entries read at the size of the captions beside them.
    auto* proposal = workspace->findChild<QWidget*>(QStringLiteral("fillProposal"));
    ASSERT_NE(proposal, nullptr);
    QLabel* page = nullptr;
    // The caption that names the page is found by how its text starts, and its font then serves as
    // the measure for the four number entries.
    for (QLabel* label : proposal->findChildren<QLabel*>()) {
      if (label->text().startsWith(QStringLiteral("Page "))) page = label;
    }
    ASSERT_NE(page, nullptr);
    for (const char* title : {"X", "Y", "Width", "Height"}) {
      auto* entry = proposal->findChild<QLineEdit*>(QStringLiteral("overlay") + QString::fromLatin1(title));
      ASSERT_NE(entry, nullptr) << title;
      EXPECT_DOUBLE_EQ(entry->font().pointSizeF(), page->font().pointSizeF()) << title;
      // The entries must also be smaller than the window's own font; equality with the caption
      // alone would hold if both had stayed at the body size.
      EXPECT_LT(entry->font().pointSizeF(), window.font().pointSizeF()) << title;
    }
  }
}

// With a document chosen and a fact saved, the workspace's texts follow a
// change of the text size and of the appearance in place.
TEST_F(DocumentsCardTest, TheFirstUsesTextsFollowTheTextSizeAndTheAppearance) {
  AppModel& app = model();
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* workspace = new DesktopDocumentsModule(app, documents, true, &window);
  layout->addWidget(workspace);
  followingAppFontSize(window, app);
  window.resize(720, 900);
  window.show();
  settle();
  ASSERT_TRUE(workspace->performDrop({incoming("invoice.txt")}));
  settle();
  // The fact is what brings the row with its text and its toggle into being, two of the four
  // widgets read below.
  documents->saveFact(QStringLiteral("Name"), QStringLiteral("Ada"), QStringLiteral("me"), DocumentFactOrigin::user);
  settle();
  workspace->findChild<QPushButton*>(QStringLiteral("personalInformationGroup"))->click();
  settle();
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  // Collects the four texts anew at each call. A fatal assertion cannot be used in a function that
  // returns a value, so a null is reported here and passed over by the loops.
  const auto shown = [&] {
    QList<QWidget*> texts{workspace->findChild<QWidget*>(QStringLiteral("enableFormFilling")),
                          workspace->findChild<QWidget*>(QStringLiteral("personalInformationGroup")),
                          workspace->findChild<QWidget*>(QStringLiteral("documentFactText")),
                          workspace->findChild<QWidget*>(QStringLiteral("chooseDocumentFact"))};
    for (QWidget* text : texts) EXPECT_NE(text, nullptr);
    return texts;
  };
  // The standard size comes last, so the appearance is then switched at the usual text size.
  for (const AppFontSize size : {AppFontSize::extraLarge, AppFontSize::small, AppFontSize::standard}) {
    SCOPED_TRACE(std::string(rawValue(size)));
    app.setAppFontSize(size);
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    // Read after the change: the window follows the app's size, and its font is what each text has
    // to equal.
    const double body = window.font().pointSizeF();
    for (QWidget* text : shown()) {
      if (text) EXPECT_DOUBLE_EQ(text->font().pointSizeF(), body) << text->objectName().toStdString();
    }
  }
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    app.setUsesDarkDesktopAppearance(dark);
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    // Worked out after the switch, because the ink depends on the appearance.
    const QColor ink = inkColor(app, 0.9);
    for (QWidget* text : shown()) {
      if (text) EXPECT_EQ(text->palette().color(QPalette::WindowText), ink) << text->objectName().toStdString();
    }
  }
}

// The orange heading deepens over a light sheet and stays the system orange
// over a dark one; a larger text size, switched while the sheet shows, grows
// the sheet so that the request's ground holds the whole request.
TEST(DocumentDisclosureTest, TheHeadingReadsAndTheGroundHoldsTheRequestAfterASwitch) {
  // Everything except the file name keeps its default, which is enough for the dialog's layout and
  // its heading.
  DocumentRequestReview review;
  review.record.filename = QStringLiteral("Original-form.pdf");
  DocumentTransmissionDisclosure dialog(review);
  dialog.show();
  QLabel* heading = nullptr;
  for (QLabel* label : dialog.findChildren<QLabel*>())
    if (label->text() == u"Information will be sent outside your computer") heading = label;
  ASSERT_NE(heading, nullptr);
  // A sheet colour, the text colour that goes with it, and whether the heading should become
  // darker than the system orange on it.
  struct Case {
    QColor window;
    QColor text;
    bool deepens;
  };
  for (const Case& c : {Case{QColor(236, 236, 236), QColor(Qt::black), true},
                        Case{QColor(40, 40, 40), QColor(Qt::white), false}}) {
    // A copy of the palette is changed and set back on the dialog. The heading's colour is read
    // right after, so it must have followed the change without a wait.
    QPalette colours = dialog.palette();
    colours.setColor(QPalette::Window, c.window);
    colours.setColor(QPalette::WindowText, c.text);
    dialog.setPalette(colours);
    const QColor ink = heading->palette().color(QPalette::WindowText);
    if (c.deepens) {
      EXPECT_LT(ink.lightness(), systemOrange().lightness());
      // The hue is in degrees, so the darker tone may drift by three of them and still counts as
      // the same orange.
      EXPECT_NEAR(ink.hslHue(), systemOrange().hslHue(), 3);
    } else {
      EXPECT_EQ(ink.rgb(), systemOrange().rgb());
    }
  }
  QFont larger = dialog.font();
  // A font of 10 points becomes one of 16. The dialog is already on screen, so it has to lay
  // itself out again.
  larger.setPointSizeF(larger.pointSizeF() * 1.6);
  dialog.setFont(larger);
  auto* request = dialog.findChild<QPlainTextEdit*>(QStringLiteral("disclosureRequest"));
  auto* ground = dialog.findChild<QWidget*>(QStringLiteral("disclosureRequestGround"));
  // Waits for three things at once: the request fits in its ground, the ground fits in the dialog,
  // and the layout has at least the height it needs at the present width. The sheet may take a few
  // events to reach its new size.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return ground->rect().contains(request->geometry()) && dialog.rect().contains(ground->geometry()) &&
               dialog.layout()->geometry().height() >= dialog.layout()->totalHeightForWidth(dialog.width());
      },
      5'000));
  // The request keeps its height of 240 and the dialog its width of 640, so the larger text is
  // made room for by height alone.
  EXPECT_EQ(request->height(), 240);
  EXPECT_EQ(dialog.width(), 640);
}

}  // namespace
}  // namespace Orvanta
