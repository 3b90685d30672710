// The store page offscreen against the loopback store and a real library:
// the market's states and plain texts, signing in through the account
// sheet, adding a listing, and removal that asks first.
#include <QAccessible>
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QMenu>
#include <QPainter>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/created-modules/store/views/ModuleStoreView.h"
#include "app/kit/dialogs/DestructiveMenuEntries.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/windows/AppScenes.h"
#include "app/model/AppModel.h"
#include "app/support/AppearanceSwitch.h"
#include "app/support/TemporaryConfigHome.h"
#include "tests/app/created-modules/store/modulestore/StoreFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

// Runs the store page offscreen against a loopback server and a library loaded from a prepared
// document. A fixture fills `stored` and `unclean` first, SetUp then builds settings, app model,
// library and page in that order, and TearDown takes them down from the page inwards. A test
// queues the server's replies in the order the requests will come, shows the page, waits with
// settle(), and works the widgets by object name or by the words on them. It then checks the
// widgets, the library's document, or the requests the server received. The page rebuilds its rows
// and sheets as states change, so widgets are looked up again after a step rather than kept.
class StoreView : public StoreFixture {
 protected:
  // A derived fixture sets `stored` and `unclean` before calling this. Both are read here once, so
  // a later change to them does not reach the library.
  void SetUp() override {
    StoreFixture::SetUp();
    // A skip or a fatal failure in the base returns from the base's SetUp alone. Without this
    // check the code below would go on with a fixture that was not fully prepared.
    if (IsSkipped() || HasFatalFailure()) return;
    // Has to be on disk before loadedModel() runs: the library looks for the mark of an unfinished
    // session while loading and then comes up in safe mode.
    if (unclean) write("session.active", "active");
    // Opened inside the temporary home, so the settings a test changes stay out of the real user's
    // configuration.
    auto suite = UserDefaults::open(UserDefaults::standardSuiteName, home.path());
    ASSERT_TRUE(suite);
    defaults = std::move(*suite);
    app = std::make_unique<AppModel>(*defaults);
    // Written before the model is made, so the library loads this document instead of starting
    // empty.
    storeLibrary(stored);
    library = loadedModel([](ModuleCreatorModel::Dependencies& d) {
      // Stands in for the real check of a recipe and succeeds at once, so that adding or keeping a
      // module here does not depend on a module actually running.
      d.requests.runLocalCheck = [](ModuleCreatorModel&, ModuleRecipe, ModuleLocalTestReport&,
                                    std::stop_token) -> QCoro::Task<std::expected<void, ModuleCreatorError>> {
        co_return std::expected<void, ModuleCreatorError>{};
      };
    });
    view = std::make_unique<ModuleStoreView>(*app, library.get(), storeModel());
    // Replaces the message box. The answer is given inside the call, so a test can read `asked` on
    // the line after the click. `answer` starts as false: the first question in a test is declined
    // unless the test sets it to true beforehand.
    view->confirm = [this](const QString& title, const QString&, const QString&, ModuleStoreView::ConfirmationKind,
                       std::function<void(bool)> answered) {
      asked << title;
      answered(answer);
    };
  }
  void TearDown() override {
    // The page goes first because it was built on the app model and on a bare pointer to the
    // library. These resets are explicit because the members would otherwise be destroyed only
    // after StoreFixture::TearDown() has run.
    view.reset();
    library.reset();
    app.reset();
    StoreFixture::TearDown();
  }

  QStringList texts() const {
    QStringList found;
    // Asks whether a label would show if the page did, so it also works before show(). What is
    // left out is a label hidden by itself inside a parent that would show; labels inside a hidden
    // parent are still read. Widgets waiting for deletion are still children, so tests flush those
    // deletions before checking that a text is gone.
    for (auto* label : view->findChildren<QLabel*>()) {
      if (label->isVisibleTo(view.get()) || !label->parentWidget()->isVisibleTo(view.get())) found << label->text();
    }
    return found;
  }
  template <typename T>
  T* named(QWidget* root, const char* name) const {
    // Searches the whole tree below `root`, sheets owned by the page included, and gives the first
    // match in tree order. The result is null if nothing has that name or if the widget with that
    // name is not a T.
    return root->findChild<T*>(QString::fromLatin1(name));
  }
  // Clicks the first button under `root` that reads `title`.
  static bool click(QWidget* root, const QString& title) {
    for (auto* button : root->findChildren<QPushButton*>()) {
      if (button->text() == title) {
        // Returns straight after the click, because the click may rebuild the page and leave the
        // rest of the collected list pointing at old widgets. True means that a button was found,
        // not that it reacted: click() does nothing on a disabled button.
        button->click();
        return true;
      }
    }
    return false;
  }
  // The room between two widgets of one window, top to bottom.
  static int gapBetween(const QWidget* above, const QWidget* below) {
    // Both edges are taken in window coordinates, so the two widgets may have different parents. A
    // widget at y 26 and 20 high ends at 46; one below it at y 64 gives 18. Overlapping widgets
    // give a negative number.
    return below->mapTo(below->window(), QPoint(0, 0)).y() -
           above->mapTo(above->window(), QPoint(0, above->height())).y();
  }
  static QLabel* labelReading(QWidget* root, const QString& text) {
    for (auto* label : root->findChildren<QLabel*>()) {
      // Needs the label to be on screen, unlike texts(), so the window must have been shown. This
      // also passes over rows already hidden by a rebuild but not yet deleted.
      if (label->text() == text && label->isVisible()) return label;
    }
    return nullptr;
  }
  // Waits until the store and the library are idle again.
  bool settle() {
    // Waiting runs the event loop, which is what lets the queued replies arrive. Both sides are
    // checked because adding a listing occupies the store for the download and the library for the
    // install. The result is false after five seconds.
    return QTest::qWaitFor([&] { return !view->store().busy() && !library->isBusy(); }, 5000);
  }

  ModuleCreatorDocument stored;
  bool unclean = false;  // the last run ended without its quit
  // Members are destroyed in reverse order, so the folder declared here outlasts the settings that
  // were opened in it.
  TemporaryConfigHome home;
  std::unique_ptr<UserDefaults> defaults;
  std::unique_ptr<AppModel> app;
  std::unique_ptr<ModuleCreatorModel> library;
  std::unique_ptr<ModuleStoreView> view;
  QStringList asked;
  bool answer = false;
};

TEST_F(StoreView, TheMarketShowsItsStatesAndListingTextsVerbatim) {
  // The header's controls are symbols with their names for assistive tools.
  auto* options = named<QToolButton>(view.get(), "storeOptions");
  auto* refresh = named<HoverButton>(view.get(), "storeRefresh");
  ASSERT_TRUE(options && refresh);
  // A symbol nothing knows draws a bare bullet; the menu's must be its own.
  const QColor ink = options->palette().color(QPalette::ButtonText);
  EXPECT_NE(options->icon().pixmap(16, 16).toImage(), symbolIcon(QStringLiteral("no.such.symbol"), ink).pixmap(16, 16).toImage());
  EXPECT_EQ(options->accessibleName(), QStringLiteral("More options"));
  EXPECT_EQ(refresh->leadingSymbol(), QStringLiteral("arrow.clockwise"));
  EXPECT_TRUE(refresh->text().isEmpty());
  EXPECT_EQ(named<HoverButton>(view.get(), "createModule")->text(), QStringLiteral("Create a Module"));
  EXPECT_EQ(named<HoverButton>(view.get(), "createModule")->leadingSymbol(), QStringLiteral("plus"));
  EXPECT_TRUE(texts().contains(QStringLiteral("Refresh to browse the module store.")));
  // Nothing has been asked of the store yet, so neither a spinner nor a catalogue is due.
  EXPECT_FALSE(named<QProgressBar>(view.get(), "catalogLoading"));
  // The first load shows a spinner in place of the invitation.
  reply(200, catalogBody(Json::array()));
  // The store is busy by the time refresh() returns, before the event loop has handled a reply.
  // The loading state can therefore be checked without a wait, and finish() then runs the load to
  // its end.
  auto loading = view->store().refresh();
  ASSERT_TRUE(view->store().busy());
  EXPECT_TRUE(named<QProgressBar>(view.get(), "catalogLoading"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the rebuilt list's old rows
  EXPECT_FALSE(texts().contains(QStringLiteral("Refresh to browse the module store.")));
  finish(std::move(loading));
  Json listing = listingJSON();
  // Markup in a name has to appear as typed. A QLabel left to guess its format would draw this as
  // bold text.
  listing["name"] = "<b>Bold</b> name";
  listing["official"] = true;
  reply(200, catalogBody(Json::array({listing})));
  // Showing the page starts a load of its own, which takes the reply queued just above; the reply
  // must be queued first.
  view->show();
  ASSERT_TRUE(settle());
  ASSERT_TRUE(view->store().catalog()) << text(view->store().error());
  auto* name = named<QLabel>(view.get(), "listingName");
  ASSERT_TRUE(name);
  // The format is checked beside the text because text() gives back the source string even when
  // the label renders its tags, so the text alone would not reveal the difference.
  EXPECT_EQ(name->textFormat(), Qt::PlainText);
  EXPECT_EQ(name->text(), QStringLiteral("<b>Bold</b> name"));
  EXPECT_EQ(named<QLabel>(view.get(), "listingByline")->text(), QStringLiteral("Ada"));
  EXPECT_EQ(named<QLabel>(view.get(), "listingRevision")->text(), QStringLiteral("· v3"));
  EXPECT_FALSE(named<QLabel>(view.get(), "listingIcon")->pixmap().isNull());
  EXPECT_EQ(named<QLabel>(view.get(), "officialSeal")->accessibleName(), QStringLiteral("Official Orvanta module"));
  EXPECT_EQ(named<QPushButton>(view.get(), "listingAction")->text(), QStringLiteral("Add"));

  // A catalogue that loaded but is empty has its own words, different from the invitation shown
  // while none has loaded.
  reply(200, catalogBody(Json::array()));
  finish(view->store().refresh());
  QCoreApplication::processEvents();
  EXPECT_TRUE(texts().contains(QStringLiteral("New modules will appear here.")));
}

TEST_F(StoreView, TheMarketsStatesAreSecondaryAndThePageWearsTheTheme) {
  // Looked up on each use, since a refresh replaces the label and a kept pointer would be the old
  // one.
  const auto state = [&] { return named<QLabel>(view.get(), "marketState"); };
  ASSERT_TRUE(state());
  const QColor placeholder = view->palette().color(QPalette::PlaceholderText);
  // Reads the colour through the label's own foreground role, so the check fails if either the
  // role or the palette is wrong.
  const auto drawn = [&] { return state()->palette().color(state()->foregroundRole()); };
  EXPECT_EQ(drawn(), placeholder);
  reply(200, catalogBody(Json::array()));
  finish(view->store().refresh());
  // Until the old rows are deleted, the search by name could still return the label from before
  // the refresh.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(state());
  EXPECT_EQ(state()->text(), QStringLiteral("New modules will appear here."));
  EXPECT_EQ(drawn(), placeholder);

  app->setTessarineThemeColor(TessarineThemeColor{0.2, 0.4, 0.6});
  const QColor tint = QColor::fromRgbF(0.2f, 0.4f, 0.6f);
  EXPECT_EQ(view->palette().color(QPalette::Highlight), tint);
  // "Create a Module" stands on the theme colour, in the light ink that
  // rests grey and turns white under the pointer.
  auto* create = named<HoverButton>(view.get(), "createModule");
  EXPECT_EQ(create->groundColor(), tint);
  // Compared as 8-bit channels: QColor stores finer values, and two routes to the same grey may
  // differ there by rounding.
  EXPECT_EQ(create->labelColor().rgba(), QColor::fromRgbF(0.86f, 0.86f, 0.86f).rgba());
  QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
  // The enter event is sent by hand, so the hover does not depend on where a real pointer stands.
  QApplication::sendEvent(create, &enter);
  EXPECT_EQ(create->labelColor(), QColor(Qt::white));
}

TEST_F(StoreView, SignInThroughTheSheetThenAddAndRemoveTheListing) {
  reply(200, catalogBody(Json::array({listingJSON()})));
  view->show();
  ASSERT_TRUE(settle());
  named<QPushButton>(view.get(), "listingAction")->click();
  ASSERT_TRUE(view->accountSheet() && view->accountSheet()->isVisible()) << "adding asks to sign in first";
  // The one request is the catalogue load from showing the page. Clicking Add while signed out has
  // sent nothing.
  EXPECT_TRUE(server.requests.size() == 1);

  auto* sheet = view->accountSheet();
  QTest::keyClicks(named<QLineEdit>(sheet, "storeEmail"), QStringLiteral(" Ada@Example.org "));
  // Typed as text: the key table knows only ASCII.
  for (const QChar digit : QString::fromUtf8("\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6\xD9\xA7\xD9\xA8")) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(digit));
    QCoreApplication::sendEvent(named<QLineEdit>(sheet, "storeCode"), &press);
  }
  auto* signIn = named<QPushButton>(sheet, "signIn");
  // The button accepts the blanks around the address and digits outside ASCII; it must not demand
  // a tidied form before it can be pressed.
  ASSERT_TRUE(signIn->isEnabled());
  // Signing in uses two replies in this order: the answer to the sign-in itself, then the
  // catalogue, loaded again and now marked as signed in.
  reply(200, "{}");
  reply(200, catalogBody(Json::array({listingJSON()}), true));
  signIn->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->store().isSignedIn() && !view->store().busy(); }, 5000));
  // Sent as typed, blanks and capitals included: the service normalises.
  EXPECT_EQ(input(1), (Json{{"action", "signIn"},
                            {"email", " Ada@Example.org "},
                            {"code", "\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6\xD9\xA7\xD9\xA8"}}));
  EXPECT_TRUE(view->code().isEmpty()) << "a sign-in that worked empties the code";
  EXPECT_TRUE(named<HoverButton>(sheet, "signOut"));

  reply(200, downloadBody(sampleRecipe(0), 3));
  // The same button, found afresh after the reload. Now that the user is signed in, the click
  // downloads the listing instead of opening the sheet.
  named<QPushButton>(view.get(), "listingAction")->click();
  ASSERT_TRUE(settle());
  ASSERT_EQ(library->document().installed.size(), 1) << text(view->store().error());
  QCoreApplication::processEvents();
  EXPECT_EQ(named<QLabel>(view.get(), "listingState")->text(), QStringLiteral("Installed"));

  view->select(QStringLiteral("installed"));
  QCoreApplication::processEvents();
  // "Remove module" in the module's options: drawn as the destructive entry.
  const auto removeEntry = [&]() -> QAction* {
    auto* options = named<QToolButton>(view.get(), "moduleOptions");
    if (!options || !options->menu()) return nullptr;
    for (auto* action : options->menu()->actions())
      if (action->text() == QStringLiteral("Remove module")) return action;
    return nullptr;
  };
  ASSERT_TRUE(removeEntry());
  EXPECT_TRUE(isDestructive(*removeEntry()));
  // `answer` is still false here, so this first attempt is asked about and declined.
  removeEntry()->trigger();
  ASSERT_EQ(asked, QStringList{QStringLiteral("Remove this module and its local state?")});
  EXPECT_EQ(library->document().installed.size(), 1) << "declined: nothing removed";
  answer = true;
  // Lets any rebuild caused by the declined attempt finish, so that the next lookup finds the
  // current menu.
  QCoreApplication::processEvents();
  ASSERT_TRUE(removeEntry());
  removeEntry()->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return library->document().installed.isEmpty(); }, 5000));
}

TEST_F(StoreView, TheFieldBeingTypedInKeepsItsFocusWhileARequestRuns) {
  reply(200, catalogBody(Json::array({listingJSON()})));
  view->show();
  ASSERT_TRUE(settle());
  named<QPushButton>(view.get(), "listingAction")->click();
  auto* sheet = view->accountSheet();
  ASSERT_TRUE(sheet);
  auto* email = named<QLineEdit>(sheet, "storeEmail");
  email->setFocus();
  QTest::keyClicks(email, QStringLiteral("ada@example.org"));
  // Position 3 of 15 characters, neither the start nor the end, so a rebuilt field that merely
  // took a default cursor position would be noticed.
  email->setCursorPosition(3);
  ASSERT_EQ(sheet->focusWidget(), email);
  reply(200, "{}");
  // The request makes the store busy and then idle again, and the sheet is rebuilt along the way
  // while the user is still in the field.
  named<QPushButton>(sheet, "sendCode")->click();
  ASSERT_TRUE(settle());
  QCoreApplication::processEvents();
  auto* focused = qobject_cast<QLineEdit*>(sheet->focusWidget());
  ASSERT_TRUE(focused) << "the sheet was rebuilt without its focus";
  EXPECT_EQ(focused->objectName(), QStringLiteral("storeEmail"));
  // Only the address is compared, as the old field may already be gone. The check shows that the
  // sheet really was rebuilt; without it, the focus and cursor checks could pass simply because
  // nothing had changed.
  EXPECT_NE(focused, email) << "the sheet was rebuilt";
  EXPECT_EQ(focused->text(), QStringLiteral("ada@example.org"));
  EXPECT_EQ(focused->cursorPosition(), 3);
}

// Return in a sheet's field only edits: it neither sends nor closes the
// sheet through its first button.
TEST_F(StoreView, ReturnInASheetsFieldKeepsTheSheetAndSendsNothing) {
  reply(200, catalogBody(Json::array({listingJSON()})));
  view->show();
  ASSERT_TRUE(settle());
  named<QPushButton>(view.get(), "listingAction")->click();
  view->setShowsTools(true);
  // Signed out, both sheets carry a field named storeEmail, so each entry names its sheet as well
  // as its field.
  const std::pair<QDialog*, const char*> fields[] = {{view->accountSheet(), "storeEmail"},
                                                     {view->accountSheet(), "storeCode"},
                                                     {view->toolsSheet(), "storeEmail"},
                                                     {view->toolsSheet(), "publicName"}};
  for (const auto& [sheet, name] : fields) {
    ASSERT_TRUE(sheet && sheet->isVisible()) << name;
    auto* field = named<QLineEdit>(sheet, name);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("123456"));
    // The main Return key and the keypad's Enter are separate key codes in Qt, and a dialog takes
    // either as a press of its default button.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(field, key);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(sheet->isVisible()) << sheet->windowTitle().toStdString() << ": " << name;
  }
  // The single request is the load from showing the page.
  EXPECT_TRUE(server.requests.size() == 1) << "nothing was sent";
}

// The store's own confirmations (remove, replace local edits) take Return
// as Cancel: a stray key loses nothing.
TEST_F(StoreView, ReturnInTheStoresConfirmationDeclines) {
  // A second page, because the fixture has replaced its own page's `confirm`. This one still has
  // the built-in message box that is under test.
  ModuleStoreView asking(*app, library.get(), storeModel());
  asking.show();
  // Empty means not answered yet, which a plain bool could not tell apart from declined.
  std::optional<bool> confirmed;
  asking.confirm(QStringLiteral("Remove this module and its local state?"), QStringLiteral("Values go."),
                 QStringLiteral("Remove"), ModuleStoreView::ConfirmationKind::destructive,
                 [&](bool answer) { confirmed = answer; });
  // confirm() returns while the box is still open and the answer comes later through the callback,
  // so the test waits for the box here and for the answer below.
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000))
      << "no confirmation was shown";
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  ASSERT_NE(box, nullptr);
  QAbstractButton* remove = nullptr;
  for (auto* button : box->buttons()) {
    if (button->text() == QStringLiteral("Remove")) remove = button;
  }
  ASSERT_NE(remove, nullptr);
  // The role is checked as well as the key's effect, since Return must pass over this button and
  // decline.
  EXPECT_EQ(box->buttonRole(remove), QMessageBox::DestructiveRole);
  QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return confirmed.has_value(); }, 5000));
  EXPECT_FALSE(*confirmed);
}

class StoreViewWithDraft : public StoreView {
 protected:
  void SetUp() override {
    // Set before the base's SetUp, which writes the document the library loads.
    stored.draft = sampleRecipe(0);
    StoreView::SetUp();
  }
};

TEST_F(StoreViewWithDraft, CreatorToolsPublishTheDraftWithBoundedNotes) {
  Json mine = listingJSON();
  // A second listing that the signed-in user may not publish, so that the count of publish buttons
  // below tells the two apart: one, not two.
  Json theirs = listingJSON(QUuid::createUuid(), 1);
  theirs["canPublish"] = false;
  reply(200, catalogBody(Json::array({mine, theirs}), true, "Ada"));
  view->show();
  ASSERT_TRUE(settle());
  EXPECT_FALSE(named<HoverButton>(view.get(), "publishUpdate")) << "creator actions wait for the creator tools";
  view->setShowsTools(true);
  QDialog* tools = view->toolsSheet();
  ASSERT_TRUE(tools && tools->isVisible());
  EXPECT_EQ(tools->findChildren<HoverButton*>(QStringLiteral("publishUpdate")).size(), 1)
      << "only listings the user may publish";
  EXPECT_EQ(named<QLineEdit>(tools, "publicName")->text(), QStringLiteral("Ada"));

  named<HoverButton>(tools, "publishUpdate")->click();
  QDialog* sheet = view->publishingSheet();
  ASSERT_TRUE(sheet && sheet->isVisible());
  // The listing stands at revision 3, and the sheet announces the one about to be published, 3 + 1
  // = 4.
  EXPECT_EQ(named<QLabel>(sheet, "publishingListing")->text(), QStringLiteral("Daily habits · Revision 4"));
  auto* notes = named<QPlainTextEdit>(sheet, "releaseNotes");
  auto* publish = named<QPushButton>(sheet, "publish");
  EXPECT_TRUE(publish->isDefault()) << "the prominent button";
  // Three lines at rest, growing with the text up to five.
  const auto heightFor = [&](int lines) {
    // Joins that many one-letter lines: 3 gives "x", "x", "x" with two line breaks between them.
    // Events are then processed because the field takes its new height from the layout.
    notes->setPlainText(QStringList(lines, QStringLiteral("x")).join(u'\n'));
    QApplication::processEvents();
    return notes->height();
  };
  const int rest = heightFor(1);
  EXPECT_EQ(heightFor(3), rest);
  EXPECT_GT(heightFor(4), rest);
  const int tallest = heightFor(5);
  EXPECT_GT(tallest, heightFor(4));
  EXPECT_EQ(heightFor(12), tallest);
  // A lower bound taken from the font, so the resting height is truly three lines and not just a
  // constant that happens to match for one and three.
  EXPECT_GE(rest, notes->fontMetrics().lineSpacing() * 3);
  // The limit counts UTF-8 bytes, not characters. This sign takes three bytes, so 334 of them make
  // 1,002 and are refused, although 334 characters look far below the limit. The 1,000 plain
  // letters tried next are 1,000 bytes and still allowed, so the limit itself is included.
  notes->setPlainText(QString(334, QChar(0x20AC)));
  EXPECT_FALSE(publish->isEnabled()) << "1,002 bytes";
  notes->setPlainText(QString(1000, u'n'));
  EXPECT_TRUE(publish->isEnabled());
  notes->setPlainText(QStringLiteral("Faster."));

  // Publishing also uses two replies: the answer to the action, then the reloaded catalogue, in
  // which the listing has reached revision 4.
  reply(200, "{}");
  reply(200, catalogBody(Json::array({listingJSON(storeListingID, 4)}), true, "Ada"));
  publish->click();
  // The sheet's state and the store are both awaited: the publishing state must be cleared and the
  // reload that follows must have ended before requests are counted.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view->publishing() && !view->store().busy(); }, 5000))
      << text(view->store().error());
  // The load on showing the page, the publish action and the reload after it. The action is
  // therefore at index 1.
  ASSERT_EQ(server.requests.size(), 3);
  EXPECT_EQ(input(1)["action"], "publish");
  EXPECT_EQ(input(1)["notes"], "Faster.");
  EXPECT_EQ(view->store().notice(), QStringLiteral("Update published. Existing owners can choose when to install it."));
}

// The creator tools' look: the profile's rows 16 apart, the sign-in rows 12,
// the creator actions links in the caption size, the market's buttons small,
// and the publishing sheet padded by 26 with its rows 18 apart.
TEST_F(StoreViewWithDraft, TheCreatorToolsAndThePublishingSheetKeepTheirSpacing) {
  Json mine = listingJSON();
  reply(200, catalogBody(Json::array({mine}), true, "Ada"));
  view->show();
  ASSERT_TRUE(settle());
  auto* add = named<QPushButton>(view.get(), "listingAction");
  ASSERT_TRUE(add);
  // The size is relative to the page's font: where the page has 13 points, the button has 11.
  EXPECT_DOUBLE_EQ(add->font().pointSizeF(), view->font().pointSizeF() * 11 / 13) << "the small control size";
  view->setShowsTools(true);
  QDialog* tools = view->toolsSheet();
  ASSERT_TRUE(tools && tools->isVisible());
  QCoreApplication::processEvents();
  auto* title = labelReading(tools, QStringLiteral("Your creator profile"));
  auto* note = labelReading(tools, QStringLiteral("Your public name appears with the modules you publish. Your email "
                                                  "stays private."));
  ASSERT_TRUE(title && note);
  EXPECT_EQ(gapBetween(title, note), 16);
  auto* name = named<QLineEdit>(tools, "publicName");
  EXPECT_EQ(gapBetween(note, name), 16);
  auto* edit = named<HoverButton>(tools, "editInAIChat");
  auto* publish = named<HoverButton>(tools, "publishUpdate");
  ASSERT_TRUE(edit && publish);
  const QLabel* byline = nullptr;
  for (auto* label : tools->findChildren<QLabel*>(QStringLiteral("listingByline"))) byline = label;
  ASSERT_TRUE(byline);
  for (auto* link : {edit, publish}) {
    EXPECT_EQ(link->titleColor(), tools->palette().color(QPalette::Link)) << link->text().toStdString();
    // Compared with a byline in the same sheet instead of a fixed number, so the check holds
    // whatever the base font is.
    EXPECT_DOUBLE_EQ(link->font().pointSizeF(), byline->font().pointSizeF()) << "the caption size";
  }
  named<QToolButton>(tools, "advancedTroubleshooting")->click();
  QCoreApplication::processEvents();

  publish->click();
  QDialog* sheet = view->publishingSheet();
  ASSERT_TRUE(sheet && sheet->isVisible());
  QCoreApplication::processEvents();
  auto* heading = labelReading(sheet, QStringLiteral("Publish an update"));
  auto* listingLine = named<QLabel>(sheet, "publishingListing");
  ASSERT_TRUE(heading && listingLine);
  // pos() is relative to the parent widget, so this is the sheet's padding seen from its first
  // row. The layout's margins are checked below as well, which also covers the right and bottom
  // edges.
  EXPECT_EQ(heading->pos(), QPoint(26, 26));
  EXPECT_EQ(gapBetween(heading, listingLine), 18);
  EXPECT_EQ(sheet->layout()->contentsMargins(), QMargins(26, 26, 26, 26));
}

// Signed out, the profile's sign-in controls stand 12 apart.
TEST_F(StoreView, TheProfilesSignInRowsStandTwelveApart) {
  reply(200, catalogBody(Json::array({listingJSON()})));
  view->show();
  ASSERT_TRUE(settle());
  view->setShowsTools(true);
  QDialog* tools = view->toolsSheet();
  ASSERT_TRUE(tools);
  QCoreApplication::processEvents();
  auto* invitation = labelReading(tools, QStringLiteral("Sign in to add modules from the store."));
  auto* email = named<QLineEdit>(tools, "storeEmail");
  auto* code = named<QLineEdit>(tools, "storeCode");
  ASSERT_TRUE(invitation && email && code);
  EXPECT_EQ(gapBetween(email, code), 12);
  EXPECT_LE(gapBetween(invitation, email), 12) << "no more than the stack's spacing";
}

// The creator tools open folded each time, however they were left: by
// "Done" or by the platform's dismissal.
TEST_F(StoreView, CreatorToolsReopenWithTroubleshootingFolded) {
  reply(200, catalogBody(Json::array({listingJSON()})));
  view->show();
  ASSERT_TRUE(settle());
  struct Closing {
    const char* name;
    std::function<void(QDialog&)> close;
  };
  // reject() is the path QDialog takes for Escape and for the window's close button, so it reaches
  // the view without passing through the Done button.
  for (const Closing& closing : {Closing{"Done", [this](QDialog& tools) { named<QPushButton>(&tools, "toolsDone")->click(); }},
                                 Closing{"dismissal", [](QDialog& tools) { tools.reject(); }}}) {
    SCOPED_TRACE(closing.name);
    view->setShowsTools(true);
    QDialog* tools = view->toolsSheet();
    ASSERT_TRUE(tools);
    named<QToolButton>(tools, "advancedTroubleshooting")->click();
    ASSERT_TRUE(named<QToolButton>(tools, "advancedTroubleshooting")->isChecked());
    closing.close(*tools);
    ASSERT_FALSE(tools->isVisible());
    // In the dismissal case nobody has told the view that the tools are closed, so it must have
    // noticed by itself; otherwise this call would find the tools already open and do nothing.
    view->setShowsTools(true);
    // Removes the previous content, so that the search finds the toggle of the newly opened sheet
    // and not the unfolded one from before.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* toggle = named<QToolButton>(view->toolsSheet(), "advancedTroubleshooting");
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(toggle->arrowType(), Qt::RightArrow);
    // Leaves the tools closed for the next round of the loop.
    view->setShowsTools(false);
  }
}

class StoreViewWithAnEditedCopy : public StoreView {
 protected:
  void SetUp() override {
    CreatedModule edited = installedSample(0);
    // Installed from revision 2 and marked as edited locally. The listing offers revision 3, so
    // the row reads Update, and the edit mark is what makes the update ask first.
    edited.storeOrigin = ModuleStoreOrigin{storeListingID, 2, true};
    stored.installed = {edited};
    StoreView::SetUp();
  }
};

TEST_F(StoreViewWithAnEditedCopy, UpdatingLocalEditsAsksFirst) {
  reply(200, catalogBody(Json::array({listingJSON()}), true));
  view->show();
  ASSERT_TRUE(settle());
  auto* update = named<QPushButton>(view.get(), "listingAction");
  ASSERT_TRUE(update);
  EXPECT_EQ(update->text(), QStringLiteral("Update"));
  update->click();
  EXPECT_EQ(asked, QStringList{QStringLiteral("Replace local edits with the creator’s update?")});
  EXPECT_EQ(server.requests.size(), 1) << "declined: nothing downloaded";
  answer = true;
  reply(200, downloadBody(sampleRecipe(1), 3));
  // Accepted this time. The downloaded recipe is a different sample from the installed one, so the
  // checks below can tell the new version from the kept one.
  named<QPushButton>(view.get(), "listingAction")->click();
  ASSERT_TRUE(settle());
  const CreatedModule& updated = library->document().installed[0];
  // The origin moves to revision 3 and the edit mark is cleared, since the module now matches what
  // the creator published.
  EXPECT_EQ(updated.storeOrigin, (ModuleStoreOrigin{storeListingID, 3, false}));
  EXPECT_EQ(updated.previous->name, sampleRecipe(0).name) << "the edit stays as the previous version";
}

// The segmented picker is one element named "Browse" holding its two
// segments, which keep their own names and describe nothing more.
TEST_F(StoreView, TheBrowsePickerIsOneNamedElement) {
  view->show();
  ASSERT_TRUE(settle());
  auto* browse = named<QWidget>(view.get(), "storeBrowse");
  ASSERT_TRUE(browse);
  // Reads the picker as a screen reader would, through the accessibility tree. The children's
  // order counts too: Market comes before Installed.
  QAccessibleInterface* picker = QAccessible::queryAccessibleInterface(browse);
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->text(QAccessible::Name), QStringLiteral("Browse"));
  QStringList segments;
  for (int i = 0; i < picker->childCount(); ++i) {
    segments << picker->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(picker->child(i)->text(QAccessible::Description).isEmpty());
  }
  EXPECT_EQ(segments, (QStringList{QStringLiteral("Market"), QStringLiteral("Installed")}));
}

// A new text size reaches the page's title, subtitle, caption and status
// lines, and the creator tools' and account sheets' texts, while they are open.
TEST_F(StoreViewWithDraft, ThePageAndItsSheetsFollowTheTextSize) {
  // Starts from a known size, because the ratio checked below is between the standard and the
  // extra large setting.
  app->setAppFontSize(AppFontSize::standard);
  followingAppFontSize(*view, *app);
  Json listing = listingJSON();
  listing["official"] = true;
  reply(200, catalogBody(Json::array({listing}), true));
  view->show();
  ASSERT_TRUE(settle());
  // The tools, the account sheet and the publishing sheet are opened together, so a single change
  // of size has to reach all three while they are open.
  view->setShowsTools(true);
  view->openAccount();
  view->beginPublishingUpdate(view->store().catalog()->listings.front());
  QCoreApplication::processEvents();
  // The order is fixed: positions 1 and 2 are the seal's height and the symbol's size, which the
  // comparison below treats differently from the font sizes around them.
  const auto sizes = [&] {
    QList<double> found;
    // The market's row: the name a step above the body text, the seal as
    // tall as the byline's caption; the symbol of "Create a Module" as tall
    // as its title.
    found << named<QLabel>(view.get(), "listingName")->font().pointSizeF();
    found << named<QLabel>(view.get(), "officialSeal")->pixmap().height();
    found << named<HoverButton>(view.get(), "createModule")->symbolSize();
    if (auto* title = labelReading(view->publishingSheet(), QStringLiteral("Publish an update")))
      found << title->font().pointSizeF();
    for (const QString& text : {QStringLiteral("Modules"), QStringLiteral("Find something new for your desktop."),
                                QStringLiteral("Describe your idea in AI Chat."), QStringLiteral("Creator tools"),
                                QStringLiteral("Module store account")}) {
      // Stays 0 when no label has the text, and the check on the standard sizes then fails.
      double size = 0;
      for (auto* label : view->findChildren<QLabel*>())
        if (label->text() == text) size = label->font().pointSizeF();
      found << size;
    }
    for (const char* line : {"storeError", "storeNotice"}) found << named<QLabel>(view.get(), line)->font().pointSizeF();
    // The sheets' own body texts and fields, not only their styled titles.
    found << labelReading(view->toolsSheet(), QStringLiteral("Your creator profile"))->font().pointSizeF();
    found << named<QLineEdit>(view->toolsSheet(), "publicName")->font().pointSizeF();
    found << named<HoverButton>(view->accountSheet(), "signOut")->font().pointSizeF();
    found << named<QPlainTextEdit>(view->publishingSheet(), "releaseNotes")->font().pointSizeF();
    return found;
  };
  const auto standard = sizes();
  // A zero has to be caught here: 0 × 1.36 is still 0, so a missing label would pass the
  // comparison below unnoticed.
  for (double size : standard) ASSERT_GT(size, 0);
  app->setAppFontSize(AppFontSize::extraLarge);
  QCoreApplication::processEvents();
  const auto larger = sizes();
  ASSERT_EQ(larger.size(), standard.size());
  for (qsizetype i = 0; i < standard.size(); ++i) {
    // A symbol's side is whole pixels.
    const double slack = i == 1 || i == 2 ? 1.0 : 0.05;
    // Extra large is 1.36 times standard, so 13 points become 17.68. A 16 pixel symbol would come
    // to 21.76, and either 21 or 22 lies within the slack of one pixel.
    EXPECT_NEAR(larger[i], standard[i] * 1.36, slack) << i;
  }
  // The fixed-width sheets fit their content at each size, not the height
  // they had when the text size changed.
  const auto heights = [&] {
    return std::pair{view->accountSheet()->height(), view->publishingSheet()->height()};
  };
  // The sheets take their new height in posted events, so measuring straight after the change
  // could still give the old one.
  ASSERT_TRUE(waitForPostedEvents());
  const auto large = heights();
  app->setAppFontSize(AppFontSize::standard);
  ASSERT_TRUE(waitForPostedEvents());
  const auto back = heights();
  // Going back to the smaller text must make the sheets shorter again. A sheet that only ever grew
  // would pass at the large size and fail here.
  EXPECT_LT(back.first, large.first);
  EXPECT_LT(back.second, large.second);
}

// The options menus are borderless: the pointer and a press draw no frame
// around the symbol.
TEST_F(StoreView, TheOptionsMenuDrawsOnlyItsSymbolUnderThePointer) {
  view->show();
  ASSERT_TRUE(settle());
  auto* options = named<QToolButton>(view.get(), "storeOptions");
  ASSERT_TRUE(options);
  const QImage resting = options->grab().toImage();
  QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
  QApplication::sendEvent(options, &enter);
  // Gives the pressed look without a click, so the menu does not open and the button can be drawn
  // as it stands.
  options->setDown(true);
  EXPECT_EQ(options->grab().toImage(), resting);
  options->setDown(false);
  // Nothing but the symbol on the page's ground.
  QImage drawn = resting.convertToFormat(QImage::Format_ARGB32);
  // Builds the expected picture by hand: the window colour with the icon centred in the button's
  // area. Both images use the same format, so the comparison comes down to their pixels.
  QImage ground(drawn.size(), QImage::Format_ARGB32);
  ground.fill(options->palette().color(QPalette::Window));
  QPainter painter(&ground);
  options->icon().paint(&painter, QRect(QPoint(0, 0), options->size()), Qt::AlignCenter);
  painter.end();
  EXPECT_EQ(drawn, ground) << "a frame or a menu arrow drawn beside the symbol";
}

// The refresh button is a plain symbol in the hover style: the resting grey
// of either appearance, the full ink under the pointer, and no hover while
// a load runs.
TEST_F(StoreView, TheRefreshButtonRestsGreyAndLightsUnderThePointer) {
  view->show();
  ASSERT_TRUE(settle());
  auto* refresh = named<HoverButton>(view.get(), "storeRefresh");
  ASSERT_TRUE(refresh);
  // The same steps run under both appearances. The leave event comes first so that a round starts
  // from rest, whatever the one before it left behind.
  ASSERT_TRUE(walkAppearances([&](bool dark) {
    const QColor resting = QColor::fromRgbF(dark ? 0.86f : 0.18f, dark ? 0.86f : 0.18f, dark ? 0.86f : 0.18f);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(refresh, &leave);
    EXPECT_EQ(refresh->labelColor().rgba(), resting.rgba()) << (dark ? "dark" : "light");
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(refresh, &enter);
    EXPECT_EQ(refresh->labelColor(), dark ? QColor(Qt::white) : QColor(Qt::black)) << (dark ? "dark" : "light");
    QApplication::sendEvent(refresh, &leave);
  }));
  reply(200, catalogBody(Json::array()));
  auto loading = view->store().refresh();
  ASSERT_TRUE(view->store().busy());
  // Disabled as soon as the load starts, which also keeps a second refresh from being set off by
  // the pointer.
  EXPECT_FALSE(refresh->isEnabled());
  QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
  QApplication::sendEvent(refresh, &enter);
  EXPECT_NE(refresh->labelColor(), QColor(Qt::black)) << "a disabled button shows no hover";
  // Runs the load to its end while the page and its store still exist; TearDown destroys both.
  finish(std::move(loading));
}

// Nothing installed: "Explore the market" is the prominent button at its
// own width, and switches to the market without asking the store.
TEST_F(StoreView, TheEmptyInstalledTabOffersTheMarketProminently) {
  // Much wider than the button needs, so a button stretched across the list would clearly differ
  // from its size hint.
  view->resize(640, 480);
  view->show();
  ASSERT_TRUE(settle());
  // Counted after the page has settled, so its own load is included and only a request made by the
  // button would change the number.
  const auto requests = server.requests.size();
  view->select(QStringLiteral("installed"));
  QCoreApplication::processEvents();
  auto* explore = named<HoverButton>(view.get(), "exploreMarket");
  ASSERT_TRUE(explore);
  EXPECT_TRUE(explore->groundColor().isValid()) << "the prominent button";
  EXPECT_EQ(explore->width(), explore->sizeHint().width()) << "stretched across the list";
  explore->click();
  EXPECT_EQ(view->selection(), QStringLiteral("discover"));
  EXPECT_EQ(server.requests.size(), requests);
}

class StoreViewAfterACrash : public StoreView {
 protected:
  void SetUp() override {
    // Two installed modules, so that the review menu below has more than one to offer and the
    // choice of the first can be told from the second.
    stored = sampleLibrary(2);
    unclean = true;
    StoreView::SetUp();
  }
};

TEST_F(StoreViewAfterACrash, RecoveryOffersResumeReviewAndTheWaysOut) {
  // Follows from the session mark left by `unclean`; the rest of the test depends on starting in
  // this state.
  ASSERT_TRUE(library->isSafeMode());
  Json listing = listingJSON();
  reply(200, catalogBody(Json::array({listing}), true));
  view->show();
  ASSERT_TRUE(settle());
  EXPECT_FALSE(named<QPushButton>(view.get(), "listingAction")) << "safe mode offers Resume modules instead of Add";
  for (auto* button : view->findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("Resume modules")) {
      EXPECT_DOUBLE_EQ(button->font().pointSizeF(), view->font().pointSizeF() * 11 / 13) << "the small control size";
    }
  }
  // The click only leads to the Installed page. The library stays in safe mode until a way out is
  // chosen there or in the tools.
  ASSERT_TRUE(click(view.get(), QStringLiteral("Resume modules")));
  EXPECT_EQ(view->selection(), QStringLiteral("installed"));
  QCoreApplication::processEvents();
  // The recovery welcome: its three views 8 apart, the way out prominent at
  // its own width.
  auto* welcome = labelReading(view.get(), QStringLiteral("Let’s get your modules ready."));
  auto* explanation = labelReading(view.get(), QStringLiteral("A module may have had trouble opening. Continue with "
                                                              "your saved modules turned off, then turn them on "
                                                              "individually or add something new."));
  auto* continuing = named<HoverButton>(view.get(), "continueWithModulesOff");
  ASSERT_TRUE(welcome && explanation && continuing);
  EXPECT_EQ(gapBetween(welcome, explanation), 8);
  EXPECT_EQ(gapBetween(explanation, continuing), 8);
  EXPECT_TRUE(continuing->groundColor().isValid()) << "the prominent button";
  EXPECT_EQ(continuing->width(), continuing->sizeHint().width()) << "stretched across the list";
  // The Installed page's texts wrap at its width.
  for (auto* label : view->findChildren<QLabel*>()) {
    if (label->isVisible() && label->text().startsWith(u"A module may have had trouble")) EXPECT_TRUE(label->wordWrap());
  }

  view->setShowsTools(true);
  QDialog* tools = view->toolsSheet();
  named<QToolButton>(tools, "advancedTroubleshooting")->click();
  auto* review = named<QToolButton>(tools, "keepForReview");
  ASSERT_TRUE(review);
  // Only the content scrolls; the header with Done stays above it.
  auto* scroll = named<QScrollArea>(tools, "toolsScroll");
  ASSERT_TRUE(scroll);
  EXPECT_TRUE(scroll->isAncestorOf(review));
  EXPECT_FALSE(scroll->isAncestorOf(named<QPushButton>(tools, "toolsDone")));
  QStringList items;
  for (auto* action : review->menu()->actions()) items << action->text();
  EXPECT_EQ(items, (QStringList{QStringLiteral("Current draft"), stored.installed[0].recipe.name,
                                stored.installed[1].recipe.name}));
  // Entry 0 is the current draft, so entry 1 is the first installed module. Its recipe is the one
  // expected as the draft at the end of the test.
  review->menu()->actions().at(1)->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return library->localTest().has_value() && !library->isBusy(); }, 5000));
  named<QToolButton>(tools, "moduleDiagnostic")->click();
  auto* repair = named<QPushButton>(tools, "prepareRepair");
  ASSERT_TRUE(repair);
  // A kept recipe alone is not enough: the repair stays locked while the library is in safe mode
  // and opens up after "Start without modules" below.
  EXPECT_FALSE(repair->isEnabled()) << "restore first";
  auto* shield = named<QLabel>(tools, "recoveryShield");
  ASSERT_TRUE(shield) << "the recovery notice leads with its symbol";
  // The notice is one stack of its own, its rows 8 apart, inside the
  // troubleshooting content's 12-spaced column.
  // Rebuilt content: the old widgets gone and the new ones laid out.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  auto* notice = named<QWidget>(tools, "recoveryNotice");
  // Found again because keeping the module and unfolding the diagnostic rebuilt the content; the
  // earlier pointer belongs to the old widgets.
  review = named<QToolButton>(tools, "keepForReview");
  ASSERT_TRUE(notice && review);
  shield = named<QLabel>(tools, "recoveryShield");
  auto* pausedLabel = named<QLabel>(notice, "recoveryLabel");
  QLabel* preserved = nullptr;
  for (auto* label : notice->findChildren<QLabel*>())
    if (label->text().startsWith(u"Your library is preserved.")) preserved = label;
  ASSERT_TRUE(pausedLabel && preserved);
  for (QWidget* part : std::initializer_list<QWidget*>{shield, review})
    EXPECT_TRUE(notice->isAncestorOf(part)) << part->objectName().toStdString();
  // The shield stands as tall as its callout words, at every text size.
  EXPECT_DOUBLE_EQ(shield->font().pointSizeF(), pausedLabel->font().pointSizeF());
  // The picture's height is worked out from the label's font, so the symbol and the words beside
  // it grow together.
  EXPECT_EQ(shield->pixmap().height(), textSymbolSide(pausedLabel->font()));
  EXPECT_EQ(gapBetween(pausedLabel, preserved), 8);
  EXPECT_EQ(gapBetween(preserved, review), 8);
  EXPECT_EQ(review->x(), preserved->x()) << "leading-aligned";
  // Measured from the notice as a whole to the next row, so it shows the outer column's 12 and not
  // the 8 used inside the notice.
  EXPECT_EQ(gapBetween(notice, named<QToolButton>(tools, "moduleDiagnostic")), 12);
  EXPECT_NE(shield->pixmap().toImage(),
            symbolIcon(QStringLiteral("no.such.symbol"), shield->palette().color(QPalette::WindowText), 16)
                .pixmap(16, 16)
                .toImage());

  // Leaves safe mode with the saved modules turned off, which is what unlocks the repair.
  ASSERT_TRUE(click(tools, QStringLiteral("Start without modules")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !library->isSafeMode() && !library->isBusy(); }, 5000));
  QCoreApplication::processEvents();
  repair = named<QPushButton>(tools, "prepareRepair");
  ASSERT_TRUE(repair && repair->isEnabled());
  repair->click();
  // Preparing the repair closes the tools and turns to the AI chat, with the kept recipe as the
  // library's draft.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view->toolsSheet()->isVisible(); }, 5000));
  EXPECT_TRUE(app->showsAIChatModule());
  EXPECT_EQ(library->document().draft, stored.installed[0].recipe) << "the kept recipe is the draft to repair";
}

// An installed copy of the official listing after a crash: the market row
// says Installed and the troubleshooting sheet leads with the recovery notice.
class StoreViewWithAnInstalledListingAfterACrash : public StoreView {
 protected:
  void SetUp() override {
    CreatedModule copy = installedSample(0);
    // The same revision as the listing and not edited, so the market row has nothing to offer and
    // reads Installed instead of Update.
    copy.storeOrigin = ModuleStoreOrigin{storeListingID, 3, false};
    stored.installed = {copy};
    unclean = true;
    StoreView::SetUp();
  }
};

// Switching the appearance while the page and its sheet are open recolours
// their symbols and secondary texts in place.
TEST_F(StoreViewWithAnInstalledListingAfterACrash, SymbolsAndSecondaryTextsFollowAnAppearanceSwitch) {
  Json listing = listingJSON();
  listing["official"] = true;
  reply(200, catalogBody(Json::array({listing}), true));
  view->show();
  ASSERT_TRUE(settle());
  // A shown one: a rebuild leaves the old widgets hidden until deleted.
  const auto shown = [](QWidget* root, const char* name) -> QWidget* {
    for (auto* widget : root->findChildren<QWidget*>(QString::fromLatin1(name)))
      if (widget->isVisible()) return widget;
    return nullptr;
  };
  const auto market = [&] { view->select(QStringLiteral("market")); };
  // Out of recovery with the saved modules off, the Installed page lists them.
  const auto installed = [&] {
    view->select(QStringLiteral("installed"));
    ASSERT_TRUE(waitForPostedEvents());
    // Only present while the library is in recovery. Pressing it ends recovery for the rest of the
    // test, so a case that needs the recovery notice has to come before the cases that use this
    // step.
    if (auto* continuing = shown(view.get(), "continueWithModulesOff"))
      static_cast<QAbstractButton*>(continuing)->click();
    ASSERT_TRUE(waitUntil([&] { return !library->isSafeMode() && !library->isBusy(); }));
  };
  const auto troubleshooting = [&] {
    view->setShowsTools(true);
    // The button toggles, so it is pressed only while the section is folded; a second press would
    // hide the shield again.
    if (!shown(view->toolsSheet(), "recoveryShield"))
      static_cast<QAbstractButton*>(shown(view->toolsSheet(), "advancedTroubleshooting"))->click();
  };
  // Returns a finder to be run later, once the case has opened its page. The name is captured by
  // value because the parameter is gone by then.
  const auto onPage = [&](const char* name) { return [&, name] { return shown(view.get(), name); }; };
  const auto inTools = [&](const char* name) { return [&, name] { return shown(view->toolsSheet(), name); }; };
  const auto text = [](const QWidget& widget) { return textInk(widget); };
  // The casts here and on the next line do no checking, so the table must pair `picture` with
  // labels and `icon` with buttons.
  const auto picture = [](const QWidget& widget) { return pictureInk(static_cast<const QLabel&>(widget)); };
  const auto icon = [](const QWidget& widget) { return iconInk(static_cast<const QAbstractButton&>(widget)); };
  // One widget to follow: how to bring it on screen, how to find it, how to read its colour, and
  // the palette role it should match. `strength` scales that role's opacity for texts drawn
  // fainter than the role itself.
  struct Case {
    const char* what;
    std::function<void()> open;
    std::function<QWidget*()> find;
    std::function<QColor(const QWidget&)> shown;
    QPalette::ColorRole role;
    double strength = 1.0;
  };
  // The order matters. The shield appears only in recovery, and the last case leaves recovery to
  // reach the module's options, so it has to stay after the shield's.
  const std::vector<Case> cases{
      {"options symbol", market, onPage("storeOptions"), icon, QPalette::ButtonText},
      {"the page's title", market, [&] { return labelReading(view.get(), QStringLiteral("Modules")); }, text,
       QPalette::WindowText, 0.85},
      {"a listing's name", market, onPage("listingName"), text, QPalette::WindowText, 0.85},
      {"a listing's creator", market, onPage("listingByline"), text, QPalette::PlaceholderText},
      {"the official seal", market, onPage("officialSeal"), picture, QPalette::PlaceholderText},
      {"Installed", market, onPage("listingState"), text, QPalette::PlaceholderText, 0.6},
      {"the recovery shield", troubleshooting, inTools("recoveryShield"), picture, QPalette::WindowText},
      {"a module's options symbol", installed, onPage("moduleOptions"), icon, QPalette::ButtonText},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    each.open();
    ASSERT_TRUE(waitForPostedEvents());
    // Found once, before the appearance changes, and read again after the switch. The widget must
    // therefore be recoloured in place; one replaced by a new widget would not pass.
    QWidget* widget = each.find();
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(walkAppearances([&](bool dark) {
      // Taken from the application's palette inside the walk, so the expected colour is that of
      // the appearance now showing.
      QColor wanted = QApplication::palette().color(each.role);
      // Multiplies the opacity the role already has: an opaque role at strength 0.6 ends at 0.6,
      // and one at 0.5 would end at 0.3.
      wanted.setAlphaF(wanted.alphaF() * static_cast<float>(each.strength));
      EXPECT_EQ(each.shown(*widget), wanted) << (dark ? "dark" : "light");
    }));
  }
}

}  // namespace
}  // namespace OrvantaTest
