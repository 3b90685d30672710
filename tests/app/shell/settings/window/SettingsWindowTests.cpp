// The settings window's state, navigation, search, AI keys and pages, driven
// through its widgets offscreen.
#include "app/kit/controls/TourAnchor.h"
#include "app/shell/settings/AboutSettingsPage.h"
#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include <cmath>

#include <QAbstractItemView>
#include <QScreen>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QEnterEvent>
#include <QPointer>
#include <QSpinBox>
#include <QWheelEvent>

#include <functional>
#include <optional>

#include "app/kit/cards/DesktopOnboardingControlling.h"
#include "app/common/usage/UsageAnalytics.h"
#include "app/common/usage/UsageUpload.h"
#include "app/kit/cards/ModuleDiscovery.h"
#include "app/shell/settings/AISettingsSection.h"
#include "app/agent-access/mcp/OrvanMCPInstallation.h"
#include "app/shell/settings/ExternalAssistantSettings.h"
#include "app/shell/settings/AnimatedWallpaperSettings.h"
#include "app/shell/settings/GeneralSettingsPages.h"
#include "app/shell/settings/ModuleDocumentation.h"
#include "app/shell/settings/ModulesSettingsPage.h"
#include "app/kit/hover/ControlHover.h"
#include "app/shell/settings/SettingsRows.h"
#include "tests/app/shell/settings/window/SettingsFixture.h"
#include "app/support/AppearanceSwitch.h"
#include "app/support/EventWait.h"
#include "app/support/PointerHover.h"
#include "app/shell/desktop/DesktopUpdateButton.h"
#include "app/kit/windows/AppScenes.h"

using namespace Orvanta;

namespace OrvantaTest {
namespace {

// The suite is new for this test, so these are the values that hold without a stored choice. The
// first state() call already makes the window.
TEST_F(SettingsFixture, StartsOnGeneralAppWithNothingOpen) {
  EXPECT_EQ(state().selectedTab(), "general");
  EXPECT_EQ(state().generalPage(), "app");
  EXPECT_EQ(state().modulesPage(), "builtIn");
  EXPECT_EQ(state().aboutPage(), "about");
  EXPECT_TRUE(state().expandedModules().empty());
  EXPECT_TRUE(state().expandedAISettings().empty());
  EXPECT_EQ(state().completedTourVersion(), 0);
  // Checked as lower bounds: a larger minimum size passes, one under 620 by 560 fails.
  EXPECT_GE(view().minimumWidth(), 620);
  EXPECT_GE(view().minimumHeight(), 560);
}

// Each tab's page picker is named as its tab and offers its pages by these
// names, in this order.
TEST_F(SettingsFixture, ThePagePickersNameTheirPages) {
  const std::vector<std::tuple<QString, QString, std::string>> pickers{
      {QStringLiteral("GeneralPagePicker"), QStringLiteral("General"), "App | Layout | Thermal"},
      {QStringLiteral("ModulesPagePicker"), QStringLiteral("Modules"), "Built-in modules | Module Store"},
      {QStringLiteral("AboutPagePicker"), QStringLiteral("About"), "About | Documentation"}};
  for (const auto& [name, title, expected] : pickers) {
    auto* picker = find<SegmentedPicker>(name);
    // The labels are joined into one string so that a single comparison covers their number, order
    // and wording, and a failure prints the whole row.
    QStringList shown;
    for (auto* option : picker->buttons()) shown << option->text();
    EXPECT_EQ(shown.join(QStringLiteral(" | ")).toStdString(), expected) << name.toStdString();
    EXPECT_EQ(picker->accessibleName(), title);
  }
}

TEST_F(SettingsFixture, ModuleRequestLeftWhileClosedOpensItsCardOnShow) {
  // model() makes no window, so the request waits on the model. The state() call below builds the
  // window, which takes the request and leaves none behind, as the check of
  // moduleSettingsRequest() shows.
  model().setModuleSettingsRequest(ModuleSettingsRequest::make(DesktopModule::xFeed));
  EXPECT_EQ(state().selectedTab(), "modules");
  // The tab widget is checked beside the state, so that a state change the widgets did not follow
  // is caught as well. Index 1 is the Modules tab.
  EXPECT_EQ(view().tabs()->currentIndex(), 1);
  EXPECT_TRUE(state().isModuleExpanded(DesktopModule::xFeed));
  // ASSERT, because the following line dereferences the optional.
  ASSERT_TRUE(state().settingsScrollTarget());
  EXPECT_EQ(state().settingsScrollTarget()->module, DesktopModule::xFeed);
  EXPECT_FALSE(model().moduleSettingsRequest());
  EXPECT_TRUE(view().modulesPage()->card(DesktopModule::xFeed)->isExpanded());
}

// "Open" on a module's card opens the module launched and expanded.
TEST_F(SettingsFixture, OpenLaunchesTheModuleExpanded) {
  // An ASSERT in here returns from the lambda, not from the test: a missing card or button is
  // reported and the loop goes on to its checks of the model.
  const auto clickOpen = [&](DesktopModule module) {
    auto* card = view().modulesPage()->card(module);
    ASSERT_NE(card, nullptr);
    QPushButton* open = nullptr;
    for (auto* button : card->findChildren<QPushButton*>()) {
      if (button->text() == "Open") open = button;
    }
    ASSERT_NE(open, nullptr);
    open->click();
  };
  for (const DesktopModule module : {DesktopModule::synthesizer, DesktopModule::tides}) {
    // On the first pass no window exists yet, so the synthesizer's request is taken as clickOpen
    // makes the window. The request for tides then reaches a window that is already open, and both
    // ways are covered.
    model().setModuleSettingsRequest(ModuleSettingsRequest::make(module));
    clickOpen(module);
    EXPECT_EQ(model().menuLaunchedModule(), module) << rawValueString(module).toStdString();
    EXPECT_TRUE(model().isModuleExpanded(module)) << rawValueString(module).toStdString();
  }
}

TEST_F(SettingsFixture, BothRequestsTakenInOrderTheDestinationDecidesThePage) {
  // Makes the window first, so that the request is taken by a live window and not while one is
  // being built. The query set next is there to be cleared by the request.
  view();
  state().setSettingsQuery(QStringLiteral("wall"));
  model().setSettingsDestinationRequest(SettingsSearchDestination::layout);
  EXPECT_EQ(state().selectedTab(), "general");
  EXPECT_EQ(state().generalPage(), "layout");
  EXPECT_TRUE(state().settingsQuery().isEmpty());
  // isVisibleTo asks whether the list would show together with the window, so the answer does not
  // hang on the window being on screen.
  EXPECT_FALSE(view().searchResults()->isVisibleTo(&view()));
  EXPECT_FALSE(model().settingsDestinationRequest());
}

TEST_F(SettingsFixture, BothPendingBeforeShowKeepTheModuleOpenAndTheDestinationsTab) {
  // Both requests wait until state() makes the window. The module request alone would end on the
  // modules tab; with a destination beside it the destination's tab wins, while the expanded card
  // and the scroll target of the module request remain.
  model().setModuleSettingsRequest(ModuleSettingsRequest::make(DesktopModule::clock));
  model().setSettingsDestinationRequest(SettingsSearchDestination::documentation);
  EXPECT_EQ(state().selectedTab(), "about");
  EXPECT_EQ(state().aboutPage(), "documentation");
  EXPECT_TRUE(state().isModuleExpanded(DesktopModule::clock));
  EXPECT_EQ(state().settingsScrollTarget()->module, DesktopModule::clock);
}

TEST_F(SettingsFixture, OneModuleTwiceScrollsTwiceToItsCard) {
  // A small window makes the page taller than its viewport. Without a range to scroll in, the bar
  // would stay at 0 and the waits below would time out.
  view().resize(720, 640);
  state().openModuleSettings(DesktopModule::vocabularyStudy);
  // The module is the same in both targets, so the id is what tells the second request from the
  // first.
  const auto first = state().settingsScrollTarget()->id;
  auto* scroll = view().modulesPage()->scrollArea()->verticalScrollBar();
  EXPECT_TRUE(OrvantaTest::waitUntil([&] { return scroll->value() > 0; })) << "the page did not scroll to the card";
  // Puts the page back at the top by hand, so that the second wait can succeed only through a new
  // scroll.
  scroll->setValue(0);
  state().openModuleSettings(DesktopModule::vocabularyStudy);
  EXPECT_NE(state().settingsScrollTarget()->id, first);
  EXPECT_TRUE(OrvantaTest::waitUntil([&] { return scroll->value() > 0; })) << "the page did not scroll again";
  // Opening the same module again adds no second entry to the expanded modules.
  EXPECT_EQ(state().expandedModules().size(), 1u);
}

TEST_F(SettingsFixture, EscapeAndCtrlWCloseTheWindow) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  for (const auto& [key, modifiers] :
       std::vector<Case>{{Qt::Key_Escape, Qt::NoModifier}, {Qt::Key_W, Qt::ControlModifier}}) {
    SCOPED_TRACE(key);
    // The key of the previous pass closed the window, so it is shown again here. The same
    // SettingsView is used for both passes: closing hides it and does not destroy it.
    view().show();
    view().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
    auto* search = find<QLineEdit>(QStringLiteral("settingsSearchField"));
    // The field is empty on both passes, so Escape finds no query to clear and closes the window
    // at the first press.
    search->setFocus();
    QTest::keyClick(search, key, modifiers);
    // Waits up to two seconds, which allows the closing to happen on a later turn of the event
    // loop.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !view().isVisible(); }, 2000));
  }
}

// A typed search is given up by the first Escape, with the window left open;
// the next Escape closes it, and Ctrl+W closes it over a typed search.
TEST_F(SettingsFixture, EscapeInATypedSearchClearsItBeforeClosing) {
  view().show();
  view().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
  auto* search = find<QLineEdit>(QStringLiteral("settingsSearchField"));
  search->setFocus();
  // Real key presses, so the query reaches the state through the field itself and not through
  // setSettingsQuery. The ASSERT below proves that link before Escape is tried.
  QTest::keyClicks(search, QStringLiteral("weat"));
  ASSERT_EQ(state().settingsQuery(), QStringLiteral("weat"));
  QTest::keyClick(search, Qt::Key_Escape);
  EXPECT_TRUE(view().isVisible());
  EXPECT_EQ(search->text(), QString());
  EXPECT_EQ(state().settingsQuery(), QString());
  EXPECT_FALSE(view().searchResults()->isVisible());
  // The focus has to stay in the field after the first Escape, since a user's second Escape goes
  // to wherever the focus is.
  EXPECT_EQ(QApplication::focusWidget(), search);
  QTest::keyClick(search, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([this] { return !view().isVisible(); }, 2000));

  // A second round with a new query: Ctrl+W has to close the window over typed text, where Escape
  // would merely have cleared it.
  view().show();
  view().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
  search->setFocus();
  QTest::keyClicks(search, QStringLiteral("clock"));
  QTest::keyClick(search, Qt::Key_W, Qt::ControlModifier);
  EXPECT_TRUE(QTest::qWaitFor([this] { return !view().isVisible(); }, 2000));
}

TEST_F(SettingsFixture, SearchCombinesPagesAndModules) {
  view();
  struct Case {
    const char* query;
    std::optional<SettingsSearchDestination> firstPage;
    bool anything;
  };
  // firstPage is the front of the matching pages, or nothing if no page matches. A phrase such as
  // "change the wallpaper" finds the layout page, "set my" has words but finds neither page nor
  // module, and three blanks count as no query.
  for (const auto& [query, firstPage, anything] : std::vector<Case>{
           {"change the wallpaper", SettingsSearchDestination::layout, true},
           {"set my", std::nullopt, false},
           {"   ", std::nullopt, false},
           {"thermal", SettingsSearchDestination::thermal, true},
       }) {
    SCOPED_TRACE(query);
    state().setSettingsQuery(QString::fromUtf8(query));
    const auto pages = state().matchingSettingsDestinations();
    // front() on an empty list is undefined, so an empty list is turned into nullopt before the
    // comparison.
    EXPECT_EQ(pages.isEmpty() ? std::nullopt : std::optional(pages.front()), firstPage);
    // Blanks keep the result list hidden, while a query that finds nothing still has a label to
    // show in it. Queries with matches need no further check here.
    if (QString::fromUtf8(query).trimmed().isEmpty()) {
      EXPECT_FALSE(view().searchResults()->isVisibleTo(&view()));
    } else if (!anything) {
      EXPECT_TRUE(state().matchingModules().isEmpty());
      EXPECT_TRUE(view().searchResults()->findChild<QLabel*>());
    }
  }
}

// The privacy link shows once the hosted service has an address, and leads
// to that service's privacy page.
TEST_F(SettingsFixture, UsageSharingShowsThePrivacyLinkOfTheConfiguredService) {
  // Has to be set before state() makes the model, because the address is copied into the services
  // at that moment.
  hostedServiceBaseURL = QUrl(QStringLiteral("https://service.example"));
  UsageAnalytics usage(model().defaults(), std::nullopt, QStringLiteral("1.0.0"), 6);
  // Declared after usage and so destroyed before it, taking along the page that was built with a
  // pointer to usage.
  QWidget holder;
  appSettingsPage(state(), &usage, &holder);
  // The links are counted, not just looked for, so that a link shown twice fails as well as a
  // missing one.
  int links = 0;
  for (auto* button : holder.findChildren<QPushButton*>())
    if (button->text() == QStringLiteral("Usage sharing privacy details")) ++links;
  EXPECT_EQ(links, 1);
  EXPECT_EQ(usagePrivacyPage(hostedServiceBaseURL), QUrl(QStringLiteral("https://service.example/privacy")));
  // An address with plain http yields no privacy page, where the https one above gets "/privacy"
  // appended.
  EXPECT_EQ(usagePrivacyPage(QUrl(QStringLiteral("http://service.example"))), std::nullopt);
}

TEST_F(SettingsFixture, SearchListsAtMostEightModulesAndReturnPrefersAModule) {
  view();
  // A letter most titles hold.
  state().setSettingsQuery(QStringLiteral("e"));
  const auto modules = state().matchingModules();
  // The limit of eight shows only if more than eight modules match. Should the query find fewer,
  // the test stops here and does not pass for the wrong reason.
  ASSERT_GT(modules.size(), 8);
  const auto pages = state().matchingSettingsDestinations();
  const auto rows = view().searchResults()->findChildren<QPushButton*>();
  // One button per matching page plus the eight modules: with three matching pages, for example,
  // there would be 3 + 8 = 11 rows.
  EXPECT_EQ(rows.size(), pages.size() + 8);
  state().submitSettingsSearch();
  EXPECT_EQ(state().selectedTab(), "modules");
  // Submitting opens the first module of the full match list, and the query is emptied with it.
  EXPECT_TRUE(state().isModuleExpanded(modules.front()));
  EXPECT_TRUE(state().settingsQuery().isEmpty());
}

// Opens the AI chat card with its service and keys groups for the tests below. open() may be
// called again after the card was closed; it looks the section up anew, and a reference from an
// earlier call must not be used once the rows were remade.
class AISettingsTest : public SettingsFixture {
 protected:
  AISettingsSection& open() {
    state().openModuleSettings(DesktopModule::aiChat);
    state().setAISettingsExpanded(QString::fromLatin1(AISettingsTitle::service), true);
    state().setAISettingsExpanded(QString::fromLatin1(AISettingsTitle::keys), true);
    auto* section = find<AISettingsSection>(QStringLiteral("aiChatSettingsSection"));
    // EXPECT and not ASSERT, since ASSERT returns without a value and this function has to return
    // a reference.
    EXPECT_TRUE(section);
    return *section;
  }
  // Looked up on each call, so that a test does not hold on to a label whose row was remade in
  // between.
  QLabel* feedback() { return find<QLabel>(QStringLiteral("aiKeyFeedback")); }
};

// A group without a symbol of its own (a memory episode) keeps no empty room
// for one between its chevron and its title.
TEST(SettingsDisclosureHeader, WithoutASymbolThePictureIsTheChevronAlone) {
  const QPixmap with = SettingsDisclosure::headerPicture(false, QStringLiteral("gear"), Qt::black, 16);
  const QPixmap without = SettingsDisclosure::headerPicture(false, QString(), Qt::black, 16);
  // The chevron alone is 10 wide at a height of 16. With a symbol the picture is wider than 16 +
  // 10 = 26, because a gap lies between the two. The sizes are device independent, so a screen's
  // scale does not alter these numbers.
  EXPECT_EQ(without.deviceIndependentSize().toSize(), QSize(10, 16));
  EXPECT_GT(with.deviceIndependentSize().width(), 16 + 10);
}

// Each disclosure shows whether it is open: a chevron before its symbol,
// right while closed and down while open, following the header's click.
TEST_F(AISettingsTest, DisclosuresShowTheirChevronOpenOrClosed) {
  auto& section = open();
  auto groups = section.findChildren<SettingsDisclosure*>();
  ASSERT_FALSE(groups.isEmpty());
  // The picture the header button really carries, taken from its icon at a device pixel ratio of
  // 2.
  const auto shown = [](SettingsDisclosure& disclosure) {
    return disclosure.header()->icon().pixmap(disclosure.header()->iconSize(), 2.0).toImage();
  };
  // Draws the expected picture with the disclosure's own symbol, text colour and font-based size,
  // so that the expanded flag is all that can differ.
  const auto drawn = [](SettingsDisclosure& disclosure, bool expanded) {
    return SettingsDisclosure::headerPicture(expanded, disclosure.symbol(),
                                             disclosure.palette().color(QPalette::WindowText),
                                             textSymbolSide(disclosure.header()->font()))
        .toImage();
  };
  // An AI group, then the module's card (closing the card takes its groups
  // away); a click may remake the rows, so each is found again by name.
  for (const QString& name : {groups.front()->objectName(), QStringLiteral("moduleCard.aiChat")}) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_FALSE(name.isEmpty());
    auto* disclosure = find<SettingsDisclosure>(name);
    ASSERT_NE(disclosure, nullptr);
    // If the open and the closed picture were equal, the comparisons below would pass whatever the
    // header showed.
    ASSERT_NE(drawn(*disclosure, true), drawn(*disclosure, false));
    ASSERT_TRUE(disclosure->isExpanded());
    EXPECT_EQ(shown(*disclosure), drawn(*disclosure, true));
    // The disclosure starts open, so the first click closes it and the second opens it again. The
    // listed values are the states expected after those clicks.
    for (const bool expanded : {false, true}) {
      disclosure->header()->click();
      ASSERT_TRUE(QTest::qWaitFor(
          [&] {
            // Searched inside the wait because the old pointer may be dangling after the click.
            // While no disclosure of that name exists, the null check makes the wait go on.
            disclosure = find<SettingsDisclosure>(name);
            return disclosure && disclosure->isExpanded() == expanded;
          },
          2000));
      EXPECT_EQ(shown(*disclosure), drawn(*disclosure, expanded)) << "expanded " << expanded;
    }
  }
}

// The AI settings are found by what they show: "API key" once found nothing.
// Every group title and the key check box lead to them, and Return opens them.
TEST_F(AISettingsTest, SearchFindsTheAISettingsByTheTitlesTheyShow) {
  auto& section = open();
  QStringList shown;
  // The object names of the groups serve as queries, so a group added to the section is covered
  // without a change here.
  for (auto* group : section.findChildren<SettingsDisclosure*>()) shown.append(group->objectName());
  for (auto* box : section.findChildren<QCheckBox*>()) {
    if (box->text().contains(QStringLiteral("key"), Qt::CaseInsensitive)) shown.append(box->text());
  }
  // Makes sure that enough titles were collected; with an empty list the loop below would check
  // next to nothing.
  ASSERT_GT(shown.size(), 3);
  shown.append(QStringLiteral("API key"));
  shown.append(QStringLiteral("change my api keys"));
  for (const QString& query : shown) {
    SCOPED_TRACE(query.toStdString());
    state().setSettingsQuery(query);
    EXPECT_TRUE(state().matchingModules().contains(DesktopModule::aiChat));
  }
  // open() had expanded the card. It is closed here so that its being open at the end can come
  // only from submitting the search.
  state().setModuleExpanded(DesktopModule::aiChat, false);
  state().setSettingsQuery(QStringLiteral("API key"));
  state().submitSettingsSearch();
  EXPECT_EQ(state().selectedTab(), "modules");
  EXPECT_TRUE(state().isModuleExpanded(DesktopModule::aiChat));
}

TEST_F(AISettingsTest, ConnectAnAssistantIsThereWithOrWithoutTheEndpoint) {
  const QString title = QString::fromLatin1(AISettingsTitle::assistants);
  // Nothing has been installed by installMCPServer in this test yet, and the group is there all
  // the same.
  auto* without = open().disclosure(title);
  ASSERT_TRUE(without) << "the group does not wait for the endpoint";
  EXPECT_EQ(without->symbol(), "link");
  EXPECT_EQ(without->summary(), "Optional");
  without->setExpanded(true);
  EXPECT_TRUE(without->body());
  // Closing the card takes its groups away, so the next open() builds them anew with the control
  // that is installed in between. The pointer without is not to be used after this.
  state().setModuleExpanded(DesktopModule::aiChat, false);
  // Declared before control, which is made from its path, so that the folder is removed after the
  // control is gone.
  QTemporaryDir workspace;
  OrvanMCPControl control(OrvanMCPEnvironment{workspace.path().toStdString(), nullptr, {}, nullptr});
  installMCPServer(control, model(), {});
  auto* group = open().disclosure(title);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->symbol(), "link");
  EXPECT_EQ(group->summary(), "Optional");
  group->setExpanded(true);
  // Before the installation a body of whatever kind was enough; with the control in place it has
  // to be the assistant settings themselves.
  EXPECT_TRUE(qobject_cast<ExternalAssistantSettings*>(group->body()));
}

TEST(ExternalControlSummary, TheTunnelDecidesFirstThenTheSwitch) {
  using State = OrvanMCPChatGPTConnection::State;
  struct Case {
    State tunnel;
    bool enabled;
    const char* summary;
  };
  // The running tunnel is listed with the switch off and on and gives the same text both times.
  // Once the tunnel is stopped, the switch decides between "External control enabled" and
  // "Optional".
  for (const auto& [tunnel, enabled, summary] : std::vector<Case>{{State::running, false, "ChatGPT tunnel running"},
                                                                   {State::running, true, "ChatGPT tunnel running"},
                                                                   {State::stopping, true, "Disconnecting…"},
                                                                   {State::starting, false, "Starting ChatGPT tunnel…"},
                                                                   {State::stopped, true, "External control enabled"},
                                                                   {State::stopped, false, "Optional"}}) {
    EXPECT_EQ(externalControlSummary(tunnel, enabled), QString::fromUtf8(summary));
  }
}

TEST_F(AISettingsTest, AProviderChangeEmptiesTheDraftAndItsFeedback) {
  open();
  // Draft and feedback are set under the first provider so that the change has something to clear.
  // A half-typed key left standing could otherwise be saved under the new provider.
  state().setAIAPIKeyDraft(QStringLiteral("sk-half"));
  state().setAIKeyFeedback(QStringLiteral("API key removed."));
  model().setAIProvider(AIProvider::anthropic);
  EXPECT_TRUE(state().aiAPIKeyDraft().isEmpty());
  EXPECT_FALSE(state().aiKeyFeedback());
  // The field is checked beside the state: emptying the draft alone would leave the old key
  // standing in the widget.
  EXPECT_TRUE(find<QLineEdit>(QStringLiteral("aiAPIKeyField"))->text().isEmpty());
  EXPECT_EQ(find<QLineEdit>(QStringLiteral("aiAPIKeyField"))->echoMode(), QLineEdit::Password);
}

TEST_F(AISettingsTest, KeysAreSavedTrimmedAndBoundedAndNeverUnderAnotherProvider) {
  auto& section = open();
  auto* save = find<QPushButton>(QStringLiteral("saveAPIKeyButton"));
  struct Case {
    QString typed;
    bool saved;
  };
  // The limit is 4096 characters: a key of that length is saved, one of 4097 is refused. A line
  // break inside a key is refused too, while blanks around it are trimmed. The refused cases come
  // first, because the check that OpenAI is not configured holds only until the first save.
  for (const auto& [typed, saved] : std::vector<Case>{{QStringLiteral(" \n "), false},
                                                       {QString(4097, u'k'), false},
                                                       {QStringLiteral("sk-one\nsk-two"), false},
                                                       {QString(4096, u'k'), true},
                                                       {QStringLiteral("  sk-live  "), true}}) {
    SCOPED_TRACE(typed.size());
    state().setAIAPIKeyDraft(typed);
    // The button asks just whether something is left after trimming. An overlong key therefore
    // enables it and is turned down by the save itself.
    EXPECT_EQ(save->isEnabled(), !typed.trimmed().isEmpty());
    if (typed.trimmed().isEmpty()) continue;
    // The keyring double answers at once here, so the coroutine has run to its end when the call
    // returns and its results can be read directly.
    section.saveAIAPIKey();
    if (saved) {
      EXPECT_EQ(keychain->secrets[QStringLiteral("openAI")], typed.trimmed());
      EXPECT_TRUE(state().aiAPIKeyDraft().isEmpty());
      EXPECT_EQ(feedback()->text(), "API key saved securely in the desktop's keyring.");
    } else {
      EXPECT_EQ(feedback()->text(), "Add an API key in Orvanta Settings first.");
      // A refused draft stays exactly as typed, blanks and line breaks included, whereas a saved
      // one is emptied.
      EXPECT_EQ(state().aiAPIKeyDraft(), typed);
      EXPECT_FALSE(model().configuredAIProviders().contains(AIProvider::openAI));
    }
  }
  EXPECT_FALSE(keychain->secrets.contains(QStringLiteral("anthropic")));
}

// The keyring answers later: the window stays live meanwhile, a second
// press waits for nothing, and what the user typed meanwhile stays.
TEST_F(AISettingsTest, AKeySaveAwaitsTheKeyringAndKeepsADraftTypedMeanwhile) {
  keychain->answersLater = true;
  auto& section = open();
  state().setAIAPIKeyDraft(QStringLiteral("sk-first"));
  // The save suspends at the keyring double's LaterTurn, so the call comes back with an unfinished
  // task and without feedback.
  auto saving = section.saveAIAPIKey();
  EXPECT_FALSE(saving.isReady()) << "the keyring was waited for inside the press";
  EXPECT_FALSE(state().aiKeyFeedback());
  // With one save under way a second press ends at once and starts none of its own; the single log
  // entry below confirms it.
  auto pressedAgain = section.saveAIAPIKey();
  EXPECT_TRUE(pressedAgain.isReady());
  // Changes the draft between the press and the answer. The save has to store the text it began
  // with, "sk-first", and may not empty a draft that has become another one.
  state().setAIAPIKeyDraft(QStringLiteral("sk-second"));
  // Runs the event loop until the task is done, which also gives the keyring double the later turn
  // it waits for.
  QCoro::waitFor(std::move(saving));
  EXPECT_EQ(*log, CallLog{"save openAI"});
  EXPECT_EQ(keychain->secrets[QStringLiteral("openAI")], QStringLiteral("sk-first"));
  EXPECT_EQ(state().aiAPIKeyDraft(), QStringLiteral("sk-second"));
  EXPECT_EQ(feedback()->text(), "API key saved securely in the desktop's keyring.");

  auto removing = section.removeAIAPIKey();
  // Removal waits for the keyring in the same way, so this call too returns before the key is
  // gone.
  EXPECT_FALSE(removing.isReady());
  QCoro::waitFor(std::move(removing));
  EXPECT_FALSE(keychain->secrets.contains(QStringLiteral("openAI")));
  EXPECT_EQ(feedback()->text(), "API key removed.");
}

// The save's line belongs to the provider it saved for; meanwhile both
// buttons wait and the pressed one says so.
TEST_F(AISettingsTest, APendingSaveShowsItselfAndItsOutcomeStaysWithItsProvider) {
  keychain->answersLater = true;
  auto& section = open();
  auto* save = find<QPushButton>(QStringLiteral("saveAPIKeyButton"));
  auto* remove = find<QPushButton>(QStringLiteral("removeAPIKeyButton"));
  state().setAIAPIKeyDraft(QStringLiteral("sk-first"));
  auto saving = section.saveAIAPIKey();
  ASSERT_FALSE(saving.isReady());
  // Both buttons are disabled while the save is pending, so a removal cannot be pressed into the
  // middle of it. The pressed button alone changes its text.
  EXPECT_FALSE(save->isEnabled());
  EXPECT_EQ(save->text(), "Saving…");
  EXPECT_FALSE(remove->isEnabled());
  // The provider changes while the save is pending, so the outcome arrives with Anthropic showing.
  // The key must still go to OpenAI, and no line may appear, since it would read as one about
  // Anthropic.
  model().setAIProvider(AIProvider::anthropic);
  QCoro::waitFor(std::move(saving));
  EXPECT_EQ(keychain->secrets[QStringLiteral("openAI")], QStringLiteral("sk-first"));
  EXPECT_FALSE(keychain->secrets.contains(QStringLiteral("anthropic")));
  EXPECT_FALSE(state().aiKeyFeedback()) << "the OpenAI save spoke under Anthropic";
  // The button returns to its resting text although no feedback was shown: the end of the pending
  // state does not hang on the provider.
  EXPECT_EQ(save->text(), "Save API key");
  state().setAIAPIKeyDraft(QStringLiteral("sk-ant"));
  EXPECT_TRUE(save->isEnabled());

  model().setAIProvider(AIProvider::openAI);
  // Back under OpenAI the button is enabled, so the model learned of the saved key even though the
  // save ended under another provider.
  EXPECT_TRUE(remove->isEnabled());
  auto removing = section.removeAIAPIKey();
  EXPECT_EQ(remove->text(), "Removing…");
  EXPECT_FALSE(remove->isEnabled());
  QCoro::waitFor(std::move(removing));
  EXPECT_EQ(feedback()->text(), "API key removed.");
  EXPECT_EQ(remove->text(), "Remove API key");
}

TEST_F(AISettingsTest, RemovingTheVoicesKeyStopsTheVoiceFirst) {
  keychain->secrets[QStringLiteral("xAI")] = QStringLiteral("xai-key");
  // The keys were put straight into the double's map, behind the model's back, so the model has to
  // read the keyring again before it knows of them.
  model().refreshAIProviderKeys();
  model().setAIProvider(AIProvider::xAI);
  model().setAIRealtimeVoiceSelection(AIRealtimeVoiceSelection::xAI);
  auto& section = open();
  EXPECT_TRUE(find<QPushButton>(QStringLiteral("removeAPIKeyButton"))->isEnabled());
  // Drops what the setup may have logged, so that the comparison below covers the removal alone.
  log->clear();
  section.removeAIAPIKey();
  // Voice and keyring write to the same log, so this one comparison fixes the order across the two
  // objects: the voice is stopped before its key is deleted.
  EXPECT_EQ(*log, (CallLog{"voice stop", "delete xAI"}));
  EXPECT_EQ(feedback()->text(), "API key removed.");
  EXPECT_FALSE(find<QPushButton>(QStringLiteral("removeAPIKeyButton"))->isEnabled());
}

TEST_F(AISettingsTest, TheModelPickerFollowsTheStoredId) {
  keychain->secrets[QStringLiteral("openAI")] = QStringLiteral("sk");
  keychain->secrets[QStringLiteral("xAI")] = QStringLiteral("xai");
  model().refreshAIProviderKeys();
  model().setUsesPersonalAIKeys(true);
  open();
  auto* picker = find<QComboBox>(QStringLiteral("aiModelPicker"));
  auto* custom = find<QLineEdit>(QStringLiteral("customAIModelField"));
  ASSERT_TRUE(picker && custom);
  EXPECT_TRUE(find<QWidget>(QStringLiteral("aiModelGroup"))->isVisibleTo(&view()));

  // Choosing the custom entry empties the stored id. An empty id in turn keeps the picker on the
  // custom entry and the field visible, ready for typing.
  setAIModelSelection(model(), QString::fromLatin1(customAIModelTag));
  EXPECT_EQ(model().selectedAIModel(), "");
  EXPECT_EQ(picker->currentData().toString(), customAIModelTag);
  EXPECT_TRUE(custom->isVisibleTo(&view()));

  // The trailing blank sets this apart from the listed "gpt-6-sol", so it counts as a custom id.
  // Ids are compared as written, and the field shows the blank too.
  model().setSelectedAIModel(QStringLiteral("gpt-6-sol "));
  EXPECT_EQ(aiModelSelection(model()), customAIModelTag);
  EXPECT_EQ(custom->text(), "gpt-6-sol ");

  model().setAIProvider(AIProvider::xAI);
  model().setSelectedAIModel(QString());
  // The keys are sent straight to the field. Once its text equals an id listed for xAI, the picker
  // moves to that id and the custom field is hidden.
  QTest::keyClicks(custom, QStringLiteral("grok-4.3"));
  EXPECT_EQ(picker->currentData().toString(), "grok-4.3");
  EXPECT_FALSE(custom->isVisibleTo(&view()));
  EXPECT_EQ(find<SegmentedPicker>(QStringLiteral("reasoningLevelPicker"))->buttons().size(), 3);
}

// Each provider's ids are shown whole, whichever provider the window first showed.
TEST_F(AISettingsTest, TheModelPickerShowsEveryIdWhole) {
  keychain->secrets[QStringLiteral("openAI")] = QStringLiteral("sk");
  keychain->secrets[QStringLiteral("xAI")] = QStringLiteral("xai");
  model().refreshAIProviderKeys();
  model().setUsesPersonalAIKeys(true);
  // The window first opens with xAI's ids, so a picker width settled for that list would be put to
  // the test by OpenAI's.
  model().setAIProvider(AIProvider::xAI);
  open();
  auto* picker = find<QComboBox>(QStringLiteral("aiModelPicker"));
  ASSERT_TRUE(picker);
  // OpenAI comes twice, once following the provider the window opened with and once on the way
  // back from xAI.
  for (const auto provider : {AIProvider::openAI, AIProvider::xAI, AIProvider::openAI}) {
    model().setAIProvider(provider);
    // Lets the posted layout work for the new list run before widths are measured.
    QApplication::processEvents();
    QStyleOptionComboBox option;
    option.initFrom(picker);
    // Measures the part of the box in which the text is drawn. The whole widget is wider, since it
    // also holds the frame and the arrow, and would hide a cut id.
    const QRect field = picker->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, picker);
    for (int index = 0; index < picker->count(); ++index) {
      SCOPED_TRACE(picker->itemText(index).toStdString());
      // itemText's advance in the picker's own font is the room an id needs; the field must be at
      // least that wide, for ids that are not selected too.
      EXPECT_GE(field.width(), picker->fontMetrics().horizontalAdvance(picker->itemText(index)));
    }
  }
}

// Keystrokes go where the focus is, as a user's do: typing a custom id
// through a listed one stays in the field and never reaches the key field;
// Return on a listed id gives the focus to the picker.
TEST_F(AISettingsTest, TypingACustomIdThroughAListedOneStaysInTheField) {
  keychain->secrets[QStringLiteral("openAI")] = QStringLiteral("sk");
  model().refreshAIProviderKeys();
  model().setUsesPersonalAIKeys(true);
  model().setAIProvider(AIProvider::openAI);
  open();
  // The custom field has to be visible before it can take the focus below.
  setAIModelSelection(model(), QString::fromLatin1(customAIModelTag));
  auto* picker = find<QComboBox>(QStringLiteral("aiModelPicker"));
  auto* custom = find<QLineEdit>(QStringLiteral("customAIModelField"));
  auto* key = find<QLineEdit>(QStringLiteral("aiAPIKeyField"));
  auto* save = find<QPushButton>(QStringLiteral("saveAPIKeyButton"));
  ASSERT_TRUE(picker && custom && key && save);
  view().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
  // The receiver is looked up again for each character. Sending the keys to the custom field
  // directly would hide a focus that had jumped away halfway through. toLatin1 is enough because
  // the typed ids are plain ASCII.
  const auto type = [](const QString& text, Qt::Key last = Qt::Key_unknown) {
    for (const QChar character : text) QTest::keyClick(QApplication::focusWidget(), character.toLatin1());
    if (last != Qt::Key_unknown) QTest::keyClick(QApplication::focusWidget(), last);
  };

  custom->setFocus();
  ASSERT_TRUE(custom->hasFocus());
  // After nine characters the text reads "gpt-6-sol", a listed id. The remaining "-2027" must
  // still land in this field, so reaching a listed id may neither hide the field nor move the
  // focus while typing goes on.
  type(QStringLiteral("gpt-6-sol-2027"));
  EXPECT_TRUE(custom->hasFocus());
  EXPECT_TRUE(custom->isVisibleTo(&view()));
  EXPECT_EQ(custom->text(), "gpt-6-sol-2027");
  EXPECT_EQ(model().selectedAIModel(), "gpt-6-sol-2027");
  EXPECT_EQ(picker->currentData().toString(), customAIModelTag);
  // Had the focus moved on halfway, the rest of the id would have ended up in the key field and
  // enabled its save button.
  EXPECT_TRUE(key->text().isEmpty());
  EXPECT_TRUE(state().aiAPIKeyDraft().isEmpty());
  EXPECT_FALSE(save->isEnabled());

  // Starts the second round with an empty field and no stored id. clear() leaves the focus where
  // it is, so typing can go on at once.
  custom->clear();
  model().setSelectedAIModel(QString());
  // The same listed id, now finished with Return. The field is hidden this time, and as Qt passes
  // the focus on when a focused widget is hidden, the picker has to receive it on purpose.
  type(QStringLiteral("gpt-6-sol"), Qt::Key_Return);
  EXPECT_EQ(model().selectedAIModel(), "gpt-6-sol");
  EXPECT_EQ(picker->currentData().toString(), "gpt-6-sol");
  EXPECT_TRUE(picker->hasFocus());
  EXPECT_FALSE(custom->isVisibleTo(&view()));
  EXPECT_TRUE(key->text().isEmpty());
}

TEST_F(AISettingsTest, SubSectionsBuildTheirBodiesOnlyWhileOpen) {
  auto& section = open();
  auto* layout = section.disclosure(QString::fromLatin1(AISettingsTitle::chatLayout));
  ASSERT_TRUE(layout);
  EXPECT_FALSE(layout->body());
  // Shown as 252, not 253: the summary drops the fraction and does not round. It follows the model
  // although the group is closed and has no body.
  model().setAIChatStackHeight(252.9, false);
  EXPECT_EQ(layout->summary(), "252 points");
  layout->header()->click();
  EXPECT_TRUE(layout->body());
  section.disclosure(QString::fromLatin1(AISettingsTitle::moduleCreator))->header()->click();
  // Opening the second group leaves the first one open; the groups do not close one another.
  EXPECT_TRUE(state().isAISettingsExpanded(QString::fromLatin1(AISettingsTitle::chatLayout)));
  EXPECT_TRUE(state().isAISettingsExpanded(QString::fromLatin1(AISettingsTitle::moduleCreator)));
  layout->header()->click();
  // Closing drops the body and does not just hide it: body() is null again.
  EXPECT_FALSE(layout->body());
}

// The stack height slider saves what it ends on: a drag when it is released,
// a key press or a click on its groove at once; a drag's steps only apply.
TEST_F(AISettingsTest, TheStackHeightSliderSavesTheHeightItEndsOnHoweverItMoved) {
  auto& section = open();
  section.disclosure(QString::fromLatin1(AISettingsTitle::chatLayout))->header()->click();
  auto* slider = find<QSlider>(QStringLiteral("aiChatStackHeightSlider"));
  ASSERT_NE(slider, nullptr);
  // Reads the settings store and not the model, because during a drag the model is already ahead
  // of what was saved. A missing or non-numeric entry becomes nullopt, so an absent save fails the
  // comparisons.
  const auto stored = [&]() -> std::optional<double> {
    const auto* value = model().defaults().storedObject(QStringLiteral("aiChatStackHeight"));
    if (!value || !value->asDouble()) return std::nullopt;
    return *value->asDouble();
  };
  slider->setFocus();
  // A stored starting point for the numbers that follow: the Right key makes 300 into 310, and
  // Page Up adds another 10 for 320.
  model().setAIChatStackHeight(300, true);
  QTest::keyClick(slider, Qt::Key_Right);
  EXPECT_EQ(model().aiChatStackHeight(), 310);
  EXPECT_EQ(stored(), 310) << "a key press is not undone by a restart";
  QTest::keyClick(slider, Qt::Key_PageUp);
  EXPECT_EQ(stored(), 320);
  // Stands for a held mouse button. While the slider is down, the value 400 reaches the model, but
  // the store still has 320.
  slider->setSliderDown(true);
  slider->setValue(400);
  EXPECT_EQ(model().aiChatStackHeight(), 400);
  EXPECT_EQ(stored(), 320) << "a drag saves when it ends";
  // Letting go changes no value, so the save must come from the release itself and not from a
  // value change.
  slider->setSliderDown(false);
  EXPECT_EQ(stored(), 400);
}

TEST_F(SettingsFixture, PresetNamesAreCutAt24AndTheCutNameShows) {
  state().setGeneralPage(QStringLiteral("layout"));
  auto fields = view().findChildren<ClickToEditPresetNameField*>();
  ASSERT_EQ(fields.size(), 3);
  // Click focus means that Tab passes these fields by.
  EXPECT_EQ(fields[0]->focusPolicy(), Qt::ClickFocus);
  // Thirty characters are typed and 24 are kept. The field must show the cut name too, or it would
  // display six characters that were not stored.
  QTest::keyClicks(fields[1], QString(30, u'n'));
  EXPECT_EQ(model().storedDesktopPresetName(1), QString(24, u'n'));
  EXPECT_EQ(fields[1]->text(), QString(24, u'n'));
}

// The badge and its capsule are in the accent colour up to 45 °C, orange
// above (the exact value decides), and take a new theme colour at once.
TEST_F(SettingsFixture, TheCutoffBadgeTurnsOrangeAbove45) {
  state().setGeneralPage(QStringLiteral("thermal"));
  auto* badge = find<CapsuleBadge>(QStringLiteral("cutoffBadge"));
  ASSERT_NE(badge, nullptr);
  const QColor orange(255, 149, 0);
  // 45.5 is the telling case: its text drops the fraction and reads like that of 45, yet it
  // already counts as raised. 35 comes last, so the badge also has to find its way back from
  // orange.
  for (const auto& [celsius, text, raised] : std::vector<std::tuple<double, const char*, bool>>{
           {45, "45 °C", false}, {45.5, "45 °C", true}, {46, "46 °C", true}, {35, "35 °C", false}}) {
    SCOPED_TRACE(celsius);
    EXPECT_EQ(temperatureCutoffBadgeText(celsius), QString::fromUtf8(text));
    EXPECT_EQ(temperatureCutoffIsRaised(celsius), raised);
    model().setHighTemperatureThreshold(celsius);
    EXPECT_EQ(badge->text(), QString::fromUtf8(text));
    const QColor ink = raised ? orange : tintColor(model().tessarineThemeColor());
    EXPECT_EQ(badge->ink(), ink);
    QColor ground = ink;
    // The capsule is the ink at 12 percent opacity, so it must change together with the text.
    ground.setAlphaF(0.12f);
    EXPECT_EQ(badge->groundColor(), ground);
  }
  const TessarineThemeColor violet{0.5, 0.3, 0.9};
  // The cut-off is still 35 from the last case, so the badge is in the theme colour here and has
  // to follow the change.
  model().setTessarineThemeColor(violet);
  EXPECT_EQ(badge->ink(), tintColor(violet));
  EXPECT_TRUE(badge->styleSheet().isEmpty()) << "a style sheet would keep the colours it was polished with";
}

TEST_F(SettingsFixture, ARetentionBelowADayKeepsThirtyDays) {
  // Zero and negative numbers fall back to 30 days; 1 is the smallest number that is taken as it
  // stands.
  for (const auto& [stored, kept] : std::vector<std::pair<int, int>>{{0, 30}, {-4, 30}, {1, 1}, {7, 7}}) {
    model().setRetentionDays(stored);
    EXPECT_EQ(model().effectiveRetentionDays(), kept);
  }
}

TEST(ModuleDocumentationTest, TwentySevenDocumentsInFiveCategories) {
  const auto& all = ModuleDocumentation::all();
  ASSERT_EQ(all.size(), 27);
  std::map<ModuleDocumentationCategory, int> counts;
  for (const auto& document : all) {
    ++counts[document.category];
    // The retired module is left out of the list, but documentation() still answers for it further
    // down, with a short summary and no sections.
    EXPECT_NE(document.module, DesktopModule::rorirEvizar);
    // Looking a document up by its module must lead back to the same one, which would fail if two
    // differing documents shared a module.
    EXPECT_EQ(ModuleDocumentation::documentation(document.module), document);
  }
  // The counts add up to the whole list: 3 + 5 + 5 + 11 + 3 = 27. Comparing the maps also catches
  // a category that is missing or new.
  EXPECT_EQ(counts, (std::map<ModuleDocumentationCategory, int>{{ModuleDocumentationCategory::system, 3},
                                                                 {ModuleDocumentationCategory::environment, 5},
                                                                 {ModuleDocumentationCategory::productivity, 5},
                                                                 {ModuleDocumentationCategory::media, 11},
                                                                 {ModuleDocumentationCategory::intelligence, 3}}));
  const auto retired = ModuleDocumentation::documentation(DesktopModule::rorirEvizar);
  EXPECT_EQ(retired.summary, "Temporarily unavailable.");
  EXPECT_TRUE(retired.sections.isEmpty());
  EXPECT_EQ(moduleDocumentationSymbol(DesktopModule::rorirEvizar), "square.grid.2x2");
  EXPECT_EQ(desktopModulePresentationOrder().size(), 27);
}

// Each bullet of a document window stands beside its own accent dot, its words as written.
TEST(ModuleDocumentationTest, ADocumentsBulletsEachHaveTheirDot) {
  const auto document = ModuleDocumentation::documentation(DesktopModule::clock);
  qsizetype bullets = 0;
  for (const auto& section : document.sections) bullets += section.bullets.size();
  // With no bullets in the document the count of dots would agree at zero and prove nothing.
  ASSERT_GT(bullets, 0);
  ModuleDocumentationView view(DesktopModule::clock);
  EXPECT_EQ(view.findChildren<QLabel*>(QStringLiteral("bulletDot")).size(), bullets);
  const auto& first = document.sections.front().bullets.front();
  const auto labels = view.findChildren<QLabel*>();
  // The label's text must equal the bullet exactly, so the dot has to be a widget of its own and
  // not a character put before the words.
  EXPECT_TRUE(std::ranges::any_of(labels, [&](const QLabel* label) { return label->text() == first; }));
}

// The colour a card's glyph was last drawn in.
QColor glyphColor(const QLabel& glyph) { return glyph.property("tint").value<QColor>(); }

// A documentation card brightens its title and arrow to the ink's extreme
// under the pointer and goes back when it leaves; the accent symbol keeps
// its colour. Both inks: a dark window gives light ink, a light one dark.
TEST(ModuleDocumentationTest, ACardReactsToThePointerLikeTheOtherControls) {
  for (const bool darkWindow : {true, false}) {
    SCOPED_TRACE(darkWindow ? "dark window" : "light window");
    ModuleDocumentationSettingsView list({});
    QPalette colours = list.palette();
    colours.setColor(QPalette::Window, darkWindow ? QColor(30, 30, 30) : QColor(240, 240, 240));
    colours.setColor(QPalette::Highlight, QColor(0, 122, 255));
    colours.setColor(QPalette::PlaceholderText, QColor(128, 128, 128));
    // An explicit palette makes the resting colours independent of the desktop's theme, so that
    // they can be told from pure black and white.
    list.setPalette(colours);
    auto* card = list.findChild<QPushButton*>(QStringLiteral("documentCard.clock"));
    ASSERT_NE(card, nullptr);
    auto* title = card->findChild<QLabel*>(QStringLiteral("documentCardTitle"));
    auto* arrow = card->findChild<QLabel*>(QStringLiteral("documentCardArrow"));
    auto* symbol = card->findChild<QLabel*>(QStringLiteral("documentCardSymbol"));
    ASSERT_TRUE(title && arrow && symbol);
    const QColor extreme = darkWindow ? QColor(Qt::white) : QColor(Qt::black);
    const auto titleColor = [title] { return title->palette().color(QPalette::WindowText); };

    // Kept to show that the symbol's colour stays the same through the enter and the leave.
    const QColor accent = glyphColor(*symbol);
    // The events are made by hand and sent straight to the card, so the test needs neither a shown
    // window nor a real pointer.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QEvent leave(QEvent::Leave);
    const QColor restingTitle = titleColor();
    const QColor restingArrow = glyphColor(*arrow);
    // Title and arrow must not rest at the extreme already, or the hover checks would pass without
    // a change.
    EXPECT_NE(restingTitle, extreme);
    EXPECT_NE(restingArrow, extreme);

    QCoreApplication::sendEvent(card, &enter);
    EXPECT_EQ(titleColor(), extreme);
    EXPECT_EQ(glyphColor(*arrow), extreme);
    EXPECT_EQ(glyphColor(*symbol), accent);

    QCoreApplication::sendEvent(card, &leave);
    EXPECT_EQ(titleColor(), restingTitle);
    EXPECT_EQ(glyphColor(*arrow), restingArrow);
    EXPECT_EQ(glyphColor(*symbol), accent);

    // Disabled, the pointer changes nothing.
    card->setEnabled(false);
    QCoreApplication::sendEvent(card, &enter);
    // Compared with the extreme and not with the resting colours, since a disabled card may well
    // be drawn in other inks.
    EXPECT_NE(titleColor(), extreme);
    EXPECT_NE(glyphColor(*arrow), extreme);
  }
}

// The secondary texts take the secondary colour of the window's colours
// again when the appearance changes: a section's footer, the documentation
// list's subtitle and its cards' summaries under their style sheet.
TEST_F(SettingsFixture, SecondaryTextsFollowTheAppearanceInPlace) {
  state().setGeneralPage(QStringLiteral("thermal"));
  state().setSelectedTab(QStringLiteral("about"));
  state().setAboutPage(QStringLiteral("documentation"));
  // findChild does not ask whether a widget is showing, so a footer is found even on a page the
  // window has moved away from.
  auto* footer = find<QLabel>(QStringLiteral("sectionFooter"));
  auto* summary = find<QLabel>(QStringLiteral("documentCardSummary"));
  QLabel* subtitle = nullptr;
  // The subtitle is found by the beginning of its text.
  for (auto* label : view().findChildren<QLabel*>())
    if (label->text().startsWith(QStringLiteral("Technical details for every"))) subtitle = label;
  ASSERT_TRUE(footer && summary && subtitle);
  // Asks for the role the label really draws its text with, which need not be WindowText. The
  // summary is checked at WindowText instead.
  const auto ink = [](const QLabel* label) { return label->palette().color(label->foregroundRole()); };
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // The two greys differ, so a label that kept the dark colours fails in the light pass.
    const QColor secondary = dark ? QColor(170, 170, 170) : QColor(110, 110, 110);
    QPalette colours = view().palette();
    colours.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
    colours.setColor(QPalette::PlaceholderText, secondary);
    view().setPalette(colours);
    EXPECT_EQ(ink(footer), secondary);
    EXPECT_EQ(ink(subtitle), secondary);
    EXPECT_EQ(summary->palette().color(QPalette::WindowText), secondary);
  }
}

// The open scene list holds every title whole ("Audio Focus Fractal" was
// cut in the middle), at every text size: each row looks as it does in a
// list with room to spare.
TEST_F(SettingsFixture, TheSceneListHoldsEveryTitleWhole) {
  state().setGeneralPage(QStringLiteral("layout"));
  auto* picker = find<QComboBox>(QStringLiteral("animationPicker"));
  ASSERT_NE(picker, nullptr);
  QAbstractItemView* list = picker->view();
  // One picture per entry, cut out of the list's viewport at the place where that row is drawn.
  const auto rows = [&] {
    std::vector<QImage> pictures;
    for (int row = 0; row < picker->count(); ++row)
      pictures.push_back(list->viewport()->grab(list->visualRect(list->model()->index(row, 0))).toImage());
    return pictures;
  };
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::standard, AppFontSize::large, AppFontSize::extraLarge}) {
    model().setAppFontSize(size);
    picker->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 5000));
    const QRect screen = picker->screen()->availableGeometry();
    QWidget* popup = list->window();
    // The popup may not make room for long titles by growing past the edge of the screen.
    EXPECT_TRUE(screen.contains(QRect(popup->mapToGlobal(QPoint()), popup->size())));
    const std::vector<QImage> shown = rows();
    // Taken before the popup is widened: the pictures in shown belong to this width.
    const int width = list->viewport()->width();
    // With 300 pixels more the list serves as the reference. A title that was shortened before
    // would now be drawn differently, and the pictures would not match.
    popup->resize(popup->width() + 300, popup->height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->viewport()->width() >= width + 300; }, 5000));
    const std::vector<QImage> roomy = rows();
    // The last 16 pixels are left out of the comparison: for a width of 200, columns 0 to 183 are
    // compared. The smaller of the two widths is used so that the rectangle stays within the
    // picture shown first.
    for (int row = 0; row < picker->count(); ++row) {
      // What the list showed, left of where a selection's edge lies.
      const QRect compared(0, 0, std::min(shown[row].width(), width) - 16, shown[row].height());
      EXPECT_EQ(shown[row].copy(compared), roomy[row].copy(compared))
          << picker->itemText(row).toStdString() << " at size " << static_cast<int>(size);
    }
    // Closed again so that the next text size opens a popup laid out for that size.
    picker->hidePopup();
  }
}

TEST_F(SettingsFixture, AnimatedWallpaperRowsFollowTheChosenScene) {
  state().setGeneralPage(QStringLiteral("layout"));
  auto* section = find<QWidget>(QStringLiteral("animatedWallpaperSection"));
  ASSERT_NE(section, nullptr);
  auto* picker = section->findChild<QComboBox*>(QStringLiteral("animationPicker"));
  auto* block = section->findChild<QWidget*>(QStringLiteral("sceneControls"));
  ASSERT_TRUE(picker && block);
  // Counts both kinds of row together, and anew on each call, because the rows in this block
  // change with the scene.
  const auto rows = [block] {
    return block->findChildren<QWidget*>(QStringLiteral("countRow")).size() +
           block->findChildren<QWidget*>(QStringLiteral("percentRow")).size();
  };
  const auto footers = [section] {
    return section->findChildren<QLabel*>(QStringLiteral("sectionFooter")).size();
  };
  EXPECT_EQ(picker->count(), 8);  // no generated scene: no "AI Generated"
  EXPECT_EQ(rows(), 2);
  EXPECT_EQ(footers(), 2);

  auto configuration = model().desktopAnimatedWallpaper();
  // Stored now and read back at the end of the test, after two other scenes have been chosen in
  // between.
  configuration.fluidStreamCount = 20;
  model().setDesktopAnimatedWallpaper(configuration);
  picker->setCurrentIndex(picker->findData(static_cast<int>(DesktopWallpaperAnimation::fluidTracers)));
  // setCurrentIndex does not emit activated, which Qt reserves for a user's choice. Emitting it
  // here makes the change count as one.
  emit picker->activated(picker->currentIndex());
  EXPECT_EQ(model().desktopAnimatedWallpaper().animation, DesktopWallpaperAnimation::fluidTracers);
  EXPECT_EQ(rows(), 4);
  auto* tracers = block->findChild<QSpinBox*>();
  ASSERT_NE(tracers, nullptr);
  EXPECT_EQ(tracers->singleStep(), 8);
  EXPECT_EQ(tracers->minimum(), 32);
  EXPECT_EQ(tracers->maximum(), 180);
  // One step of 8 leads to 104, so the count stood at 96 before.
  tracers->stepBy(1);
  EXPECT_EQ(model().desktopAnimatedWallpaper().tracerCount, 104);

  // Read back from the model and not taken from the older copy, which does not have the new tracer
  // count and would undo it.
  configuration = model().desktopAnimatedWallpaper();
  configuration.animation = DesktopWallpaperAnimation::audioFocusFractal;
  configuration.isEnabled = false;
  model().setDesktopAnimatedWallpaper(configuration);
  // The spin box is looked up again because the one found before belonged to the other scene's
  // rows. The step of 60 shows that this is a new one.
  EXPECT_EQ(block->findChild<QSpinBox*>()->singleStep(), 60);
  EXPECT_EQ(footers(), 3);
  EXPECT_NE(block->findChild<SegmentedPicker*>(QStringLiteral("focusPatternPicker")), nullptr);
  EXPECT_TRUE(block->isVisibleTo(section));  // switched off, still editable
  // No capture service: no system-audio row.
  EXPECT_EQ(block->findChild<QWidget*>(QStringLiteral("systemAudioRow")), nullptr);

  configuration.animation = DesktopWallpaperAnimation::fluidSilk;
  model().setDesktopAnimatedWallpaper(configuration);
  EXPECT_EQ(block->findChild<QSpinBox*>()->value(), 20);  // each scene keeps its values
  EXPECT_EQ(footers(), 2);
}

TEST_F(SettingsFixture, AnimatedWallpaperSlidersShowWholePercentagesAndTerrainChangesOnlyItsSeed) {
  state().setGeneralPage(QStringLiteral("layout"));
  auto* section = find<QWidget>(QStringLiteral("animatedWallpaperSection"));
  ASSERT_NE(section, nullptr);
  auto* translucency = section->findChildren<QSlider*>().value(0);
  ASSERT_NE(translucency, nullptr);
  // The slider is moved to its own ends, so the test does not depend on the whole numbers it uses
  // inside. They stand for opacities of 0.05 and 0.65.
  translucency->setValue(translucency->minimum());
  EXPECT_DOUBLE_EQ(model().desktopAnimatedWallpaper().opacity, 0.05);
  translucency->setValue(translucency->maximum());
  EXPECT_DOUBLE_EQ(model().desktopAnimatedWallpaper().opacity, 0.65);
  EXPECT_EQ(wholePercentText(0.65), QStringLiteral("65%"));
  EXPECT_EQ(wholePercentText(0.05), QStringLiteral("5%"));

  auto configuration = model().desktopAnimatedWallpaper();
  configuration.animation = DesktopWallpaperAnimation::fractalTerrain;
  model().setDesktopAnimatedWallpaper(configuration);
  // Replaces the source of seeds with a constant, so that the result of the click is known
  // beforehand.
  model().terrainSeedSource = [] { return std::int64_t{424242}; };
  auto* generate = section->findChild<QPushButton*>(QStringLiteral("generateTerrainButton"));
  ASSERT_NE(generate, nullptr);
  // Copied before the click, after which only the seed is altered by hand. Comparing whole
  // configurations thus also catches a click that touches another setting.
  auto expected = model().desktopAnimatedWallpaper();
  generate->click();
  expected.terrainSeed = 424242;
  EXPECT_EQ(model().desktopAnimatedWallpaper(), expected);

  EXPECT_EQ(animatedWallpaperSceneOptions(configuration).size(), 8);
  // Works on the local copy and leaves the model alone. A generated scene in the configuration
  // adds its own entry at the end of the options.
  configuration.generatedScene = AIGeneratedWallpaper{};
  EXPECT_EQ(animatedWallpaperSceneOptions(configuration).back(), DesktopWallpaperAnimation::aiGenerated);
}

}  // namespace
}  // namespace OrvantaTest

namespace OrvantaTest {
namespace {

TEST_F(SettingsFixture, TheModuleStorePageIsMadeWhenFirstShown) {
  view().show();
  state().setSelectedTab(QStringLiteral("modules"));
  QCoreApplication::processEvents();
  // findChild also finds hidden widgets, so no result means that the store has not been built.
  // Events were processed before, which rules out a making that was merely put off to the next
  // turn.
  EXPECT_FALSE(view().findChild<QWidget*>(QStringLiteral("moduleStoreView")));
  state().setModulesPage(QStringLiteral("store"));
  QCoreApplication::processEvents();
  auto* store = view().findChild<QWidget*>(QStringLiteral("moduleStoreView"));
  ASSERT_TRUE(store);
  // The page must really be on screen after the switch, not just exist.
  EXPECT_TRUE(store->isVisible());
}

}  // namespace
}  // namespace OrvantaTest

namespace OrvantaTest {
namespace {

// A scroll over the pages moves the page, never a value under the pointer:
// sliders, spin boxes and pickers turn with the wheel only once clicked.
TEST_F(SettingsFixture, TheWheelScrollsPastValueControlsNoClickFocused) {
  // QComboBox is the last case and is cast without a check, so the loop below must pass in nothing
  // but the three kinds handled here.
  const auto valueOf = [](QWidget* control) {
    if (auto* slider = qobject_cast<QAbstractSlider*>(control)) return slider->value();
    if (auto* spin = qobject_cast<QSpinBox*>(control)) return spin->value();
    return qobject_cast<QComboBox*>(control)->currentIndex();
  };
  // One notch downwards at the middle of the control. Qt counts wheel angles in eighths of a
  // degree, so -120 is a turn of 15 degrees.
  const auto turn = [](QWidget* control) {
    const QPointF at(control->width() / 2.0, control->height() / 2.0);
    QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(control, &wheel);
  };
  struct Place {
    const char* name;
    std::function<void()> open;
  };
  const Place places[] = {
      {"layout", [&] { state().setGeneralPage(QStringLiteral("layout")); }},
      {"thermal", [&] { state().setGeneralPage(QStringLiteral("thermal")); }},
      {"module cards",
       [&] {
         for (auto module : {DesktopModule::earthquakes, DesktopModule::flightTracker, DesktopModule::xFeed,
                             DesktopModule::clock, DesktopModule::aiChat}) {
           state().openModuleSettings(module);
         }
       }},
  };
  int checked = 0;
  for (const auto& place : places) {
    SCOPED_TRACE(place.name);
    place.open();
    QApplication::processEvents();
    // A value that does change may remake rows: hold them weakly.
    QList<QPointer<QWidget>> controls;
    for (auto* control : view().findChildren<QWidget*>()) controls.append(control);
    for (const auto& control : controls) {
      // The weak pointer is null if an earlier control's change deleted this one.
      if (!control) continue;
      const bool valued = qobject_cast<QAbstractSlider*>(control) || qobject_cast<QSpinBox*>(control) ||
                          qobject_cast<QComboBox*>(control);
      // A scroll bar is a QAbstractSlider as well, but it is meant to move with the wheel and has
      // to be left out. Hidden and disabled controls are passed over too.
      if (!valued || qobject_cast<QScrollBar*>(control) || !control->isVisible() || !control->isEnabled()) continue;
      SCOPED_TRACE(control->objectName().isEmpty() ? control->metaObject()->className()
                                                   : control->objectName().toStdString());
      // A control that has the focus may turn with the wheel, so the focus is taken away before it
      // is tried.
      control->clearFocus();
      const int before = valueOf(control);
      turn(control);
      // The second notch catches a control that ignores the first one but lets it prepare a
      // change, for instance by taking the focus from it.
      turn(control);
      EXPECT_EQ(valueOf(control), before);
      ++checked;
    }
  }
  // Guards against a loop that found nothing to try: at least eight controls over the three places
  // must have been turned.
  EXPECT_GE(checked, 8);

  // Clicked into, a stepper takes the wheel.
  auto* stepper = find<QSpinBox>(QStringLiteral("xFeedDisplayCount"));
  ASSERT_NE(stepper, nullptr);
  stepper->setValue(4);
  view().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
  // Focus given for the reason of a mouse click, as a user's click would. The same wheel event
  // that was ignored before must now change the 4.
  stepper->setFocus(Qt::MouseFocusReason);
  turn(stepper);
  EXPECT_NE(stepper->value(), 4);
}

// A card's own settings: the media editor explains itself; a module without
// settings shows its documentation summary alone.
TEST_F(SettingsFixture, ModuleCardsShowTheirOwnSettingsOrTheSummary) {
  // The editor's text is the beginning of a longer explanation, which is why labels are matched by
  // how they start. The calculator's is taken from its documentation, so a change of wording there
  // does not break this test.
  const std::vector<std::pair<DesktopModule, QString>> cases{
      {DesktopModule::videoEditor, QStringLiteral("A super-light local editor that starts with one video")},
      {DesktopModule::calculator, ModuleDocumentation::documentation(DesktopModule::calculator).summary}};
  for (const auto& [module, text] : cases) {
    state().openModuleSettings(module);
    auto* card = find<SettingsDisclosure>(QStringLiteral("moduleCard.") + rawValueString(module));
    ASSERT_NE(card, nullptr);
    QStringList texts;
    for (auto* label : card->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(std::ranges::any_of(texts, [&](const QString& shown) { return shown.startsWith(text); }))
        << rawValue(module) << ": " << texts.join(QStringLiteral(" / ")).toStdString();
  }
}

// The flight key as typed and the last key message belong to the window's
// state: closing and opening the Flight tracker card again keeps both, until
// the next save clears the typed key.
TEST_F(SettingsFixture, TheFlightKeyDraftAndItsMessageOutliveTheCard) {
  // Field and message are looked up on each use, because closing the card destroys them and
  // opening it makes new ones.
  const auto field = [this] { return find<QLineEdit>(QStringLiteral("aviationstackKey")); };
  const auto feedback = [this] { return find<QLabel>(QStringLiteral("flightKeyFeedback")); };
  state().openModuleSettings(DesktopModule::flightTracker);
  ASSERT_TRUE(waitUntil([&] { return field() != nullptr; }));
  QTest::keyClicks(field(), QStringLiteral("first-key"));
  find<QPushButton>(QStringLiteral("saveFlightKey"))->click();
  // The save finishes later, so the test waits for the model to have the key and then for the
  // message before it types again.
  ASSERT_TRUE(waitUntil([&] { return model().hasAviationstackAPIKey(); }));
  ASSERT_TRUE(waitUntil([&] { return feedback()->isVisibleTo(&view()); }));
  const QString saved = feedback()->text();
  EXPECT_FALSE(saved.isEmpty());
  // The field reads "second-key" at the end and not "first-keysecond-key", so the save must have
  // emptied it before this typing.
  QTest::keyClicks(field(), QStringLiteral("second-key"));

  state().setModuleExpanded(DesktopModule::flightTracker, false);
  // Waiting until the field is gone proves that the one read afterwards is a new widget filled
  // from the window's state.
  ASSERT_TRUE(waitUntil([&] { return field() == nullptr; }));
  state().openModuleSettings(DesktopModule::flightTracker);
  ASSERT_TRUE(waitUntil([&] { return field() != nullptr; }));
  EXPECT_EQ(field()->text(), QStringLiteral("second-key"));
  EXPECT_TRUE(find<QPushButton>(QStringLiteral("saveFlightKey"))->isEnabled());
  EXPECT_EQ(feedback()->text(), saved);
  EXPECT_TRUE(feedback()->isVisibleTo(&view()));
}

// About's "Data Sources & API Usage…" rests in the secondary colour and
// takes the hover ink under the pointer, its symbol with its words.
TEST_F(SettingsFixture, TheDataSourcesLinkTakesTheHoverInkUnderThePointer) {
  state().setSelectedTab(QStringLiteral("about"));
  state().setAboutPage(QStringLiteral("about"));
  auto* link = find<HoverButton>(QStringLiteral("dataSourcesButton"));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->leadingSymbol(), QStringLiteral("network"));
  // The resting colour is read from the link's own palette, so no particular grey is assumed. The
  // black expected under the pointer is the hover ink of a light window.
  const QColor secondary = link->palette().color(QPalette::PlaceholderText);
  EXPECT_EQ(link->titleColor(), secondary);
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(link, &enter);
  EXPECT_EQ(link->titleColor(), QColor(Qt::black));
  EXPECT_EQ(link->leadingSymbolColor(), QColor(Qt::black));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(link, &leave);
  EXPECT_EQ(link->titleColor(), secondary);
}

// A disclosure's summary keeps one line: where it has no room it ends in
// "…", never losing its beginning.
TEST(SettingsDisclosureSummary, EndsInAnEllipsisWhereItHasNoRoom) {
  SettingsDisclosure group(QStringLiteral("Flight tracker"), QStringLiteral("airplane"),
                           [](QWidget* owner) { return new QWidget(owner); }, nullptr);
  const QString summary = QStringLiteral("ChatGPT tunnel running with a very long summary of what is connected");
  group.setSummary(summary);
  // At 900 pixels the whole summary fits; at 260 it does not.
  group.resize(900, 40);
  group.show();
  // Computes the layout at once, so the shown text can be read without waiting for the event loop.
  group.layout()->activate();
  EXPECT_EQ(group.shownSummary(), summary);
  group.resize(260, 40);
  group.layout()->activate();
  const QString shown = group.shownSummary();
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  // chopped(1) takes off the ellipsis, which is a single character. What is left has to be the
  // beginning of the full summary.
  EXPECT_TRUE(summary.startsWith(shown.chopped(1))) << shown.toStdString();
  // Shortening concerns the shown text alone; summary() still returns the whole one.
  EXPECT_EQ(group.summary(), summary);
}

// The cut-off slider reads out its temperature as its value, following the
// setting and the user's move of the slider.
TEST_F(SettingsFixture, TheCutoffSliderReadsItsTemperatureAsItsValue) {
  state().setGeneralPage(QStringLiteral("thermal"));
  auto* cutoff = find<QSlider>(QStringLiteral("cutoffSlider"));
  ASSERT_NE(cutoff, nullptr);
  const auto readValue = [&] {
    // Asked anew on each read, so the answer is the current one. Without an interface the text is
    // empty and the comparison fails, with no null pointer followed.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(cutoff);
    return read ? read->text(QAccessible::Value) : QString();
  };
  model().setHighTemperatureThreshold(45);
  EXPECT_EQ(readValue(), QStringLiteral("45 degrees Celsius"));
  // The other direction: moving the slider has to change the model's cut-off and the value read
  // out.
  cutoff->setValue(38);
  EXPECT_EQ(model().highTemperatureThreshold(), 38);
  EXPECT_EQ(readValue(), QStringLiteral("38 degrees Celsius"));
  // The temperature belongs in the value; repeated in the description, it could be read out twice.
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(cutoff)->text(QAccessible::Description).isEmpty());
}

// Status lines beside a symbol are caption-sized, as the other caption rows,
// and keep their own colour: the connected displays and the keyring warning.
TEST_F(SettingsFixture, SymbolStatusLinesAreCaptionSized) {
  const auto captionOf = [&](const char* name) -> QLabel* {
    auto* line = find<QWidget>(QString::fromLatin1(name));
    // Null if the line or its label is missing, so the ASSERT after each call covers both.
    return line ? line->findChild<QLabel*>(QStringLiteral("text")) : nullptr;
  };
  // A caption is 0.85 of the window's font size: with a 10 point body that makes 8.5 points.
  const double body = view().font().pointSizeF();
  state().setGeneralPage(QStringLiteral("layout"));
  auto* displays = captionOf("connectedDisplays");
  ASSERT_NE(displays, nullptr);
  EXPECT_NEAR(displays->font().pointSizeF(), body * 0.85, 0.01);
  state().openModuleSettings(DesktopModule::aiChat);
  auto* warning = captionOf("keychainWarning");
  ASSERT_NE(warning, nullptr);
  EXPECT_NEAR(warning->font().pointSizeF(), body * 0.85, 0.01);
  EXPECT_EQ(warning->palette().color(QPalette::WindowText), QColor(Qt::red));
}

// The last wallpaper result shows under the wallpaper rows, beside its
// symbol, and only once there is one.
TEST_F(SettingsFixture, TheWallpaperFeedbackShowsTheLastResult) {
  state().setGeneralPage(QStringLiteral("layout"));
  auto* feedback = find<QWidget>(QStringLiteral("wallpaperFeedback"));
  ASSERT_NE(feedback, nullptr);
  // The row exists from the start and is merely hidden while there is no result to show.
  EXPECT_FALSE(feedback->isVisibleTo(&view()));
  state().setWallpaperFeedback(wallpaperFeedbackText(DesktopWallpaperAppearance::dark, std::nullopt));
  EXPECT_TRUE(feedback->isVisibleTo(&view()));
  const auto texts = feedback->findChildren<QLabel*>();
  // ASSERT, because at(1) below needs both labels. The symbol comes first and the text second.
  ASSERT_EQ(texts.size(), 2) << "a symbol and the text";
  EXPECT_EQ(texts.at(1)->text(), QStringLiteral("Orvanta applied the Dark Gray wallpaper."));
}

TEST_F(SettingsFixture, TheAppearanceSwitchesCarryTheirSymbolsAndTheOpacityReadsAsWritten) {
  state().setGeneralPage(QStringLiteral("layout"));
  for (const auto* name :
       {"followsSystemAppearance", "darkWallpaperMode", "showsDashboard", "snapsToGrid", "animatedWallpaperToggle"}) {
    auto* box = find<QCheckBox>(QString::fromLatin1(name));
    ASSERT_NE(box, nullptr) << name;
    EXPECT_FALSE(box->icon().isNull()) << name;
  }
  // The tour's animation step points at the wallpaper switch.
  auto* anchor = find<QCheckBox>(QStringLiteral("animatedWallpaperToggle"))->findChild<TourAnchor*>();
  ASSERT_NE(anchor, nullptr);
  EXPECT_EQ(anchor->step(), DesktopTourStep::animation);
  model().setDesktopWallpaperTintStyle(DesktopWallpaperTintStyle::dark);
  model().setDesktopWallpaperTintOpacity(0.22);
  auto* percent = find<QLabel>(QStringLiteral("tintOpacityPercent"));
  ASSERT_NE(percent, nullptr);
  EXPECT_EQ(percent->text(), QStringLiteral("22%"));
  // The label's width is pinned at 36 pixels, whatever number it shows.
  EXPECT_EQ(percent->width(), 36);
  // The slider is continuous over its range: a position between two whole
  // percentages stores that opacity, and the ends are 5 % and 80 %.
  auto* slider = find<QSlider>(QStringLiteral("tintOpacitySlider"));
  ASSERT_NE(slider, nullptr);
  // Goes to 11.1 percent of the slider's own range. The range of 0.05 to 0.80 spans 0.75, so the
  // opacity is 0.05 + 0.75 * 0.111 = 0.13325. A slider that snapped to whole percentages would
  // store 0.13 and miss the tolerance of 0.001.
  slider->setValue(slider->minimum() + static_cast<int>(std::lround((slider->maximum() - slider->minimum()) * 0.111)));
  EXPECT_NEAR(model().desktopWallpaperTintOpacity(), 0.05 + 0.75 * 0.111, 1e-3);
  slider->setValue(slider->maximum());
  EXPECT_DOUBLE_EQ(model().desktopWallpaperTintOpacity(), 0.8);
  slider->setValue(slider->minimum());
  EXPECT_DOUBLE_EQ(model().desktopWallpaperTintOpacity(), 0.05);
  // The guided tour's wallpaper step points at the solid wallpaper row.
  auto* solid = find<QWidget>(QStringLiteral("solidWallpaperRow"))->findChild<TourAnchor*>();
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(solid->step(), DesktopTourStep::wallpaper);
}

// Takes the place of the onboarding controller and notes which display each arrangement was asked
// for. It holds just a reference to the test's vector, which therefore has to outlive it.
class RecordingArrangement final : public DesktopOnboardingControlling {
 public:
  explicit RecordingArrangement(std::vector<DesktopDisplayContext>& arranged) : arranged_(arranged) {}
  void begin(AppModel&, bool) override {}
  void finish() override {}
  void arrangeModules(AppModel&, DesktopDisplayContext context) override { arranged_.push_back(context); }
  void registerSettingsWindow(QWidget*) override {}

 private:
  std::vector<DesktopDisplayContext>& arranged_;
};

// The tour's prominent button is filled with the theme colour and answers
// the pointer; it and the update badge take a new theme colour while open,
// and the colours of the other appearance.
TEST_F(SettingsFixture, TheAppPageTakesTheThemeColourWhileOpen) {
  std::vector<DesktopDisplayContext> arranged;
  installDesktopOnboardingControllerMaker([&arranged] { return std::make_unique<RecordingArrangement>(arranged); });
  // Used as a scope guard: a shared_ptr made with a deleter runs it even for a null pointer. It is
  // declared after arranged and so takes the maker away before the vector its lambda refers to is
  // destroyed.
  const std::shared_ptr<void> uninstall(nullptr, [](void*) { installDesktopOnboardingControllerMaker({}); });
  const QPalette light = QApplication::palette();
  // The application's palette is global, so it is put back even if an ASSERT leaves the test
  // early.
  const auto restore = qScopeGuard([light] { QApplication::setPalette(light); });
  auto* tour = find<HoverButton>(QStringLiteral("tourPrimaryButton"));
  auto* badge = view().findChild<DesktopUpdateButton*>();
  ASSERT_TRUE(tour && badge);
  EXPECT_EQ(tour->text(), QStringLiteral("Take the Orvanta tour"));
  EXPECT_FALSE(find<QPushButton>(QStringLiteral("tourReplayButton"))->isVisibleTo(&view()));
  EXPECT_LT(tour->width(), tour->parentWidget()->width()) << "centred at its own width";
  // First the colour already in use, then another one, so that the second pass shows the open page
  // following a change.
  for (const TessarineThemeColor colour : {model().tessarineThemeColor(), TessarineThemeColor{0.8, 0.2, 0.3}}) {
    model().setTessarineThemeColor(colour);
    EXPECT_EQ(tour->groundColor(), tintColor(colour));
    EXPECT_EQ(badge->themeColor(), colour);
  }
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    QApplication::setPalette(dark ? darkColours(light) : light);
    // Widgets learn of the new palette through events, so these have to be delivered before the
    // colours are read.
    ASSERT_TRUE(waitForPostedEvents());
    EXPECT_EQ(tour->groundColor(), tintColor(model().tessarineThemeColor()));
    // The ink follows the appearance and not the theme colour, which is the same in both passes.
    EXPECT_EQ(tour->lightInk(), dark);
    // Read again in each appearance, as the colour to return to differs between them.
    const QColor resting = tour->titleColor();
    pointerEnters(*tour);
    EXPECT_EQ(tour->titleColor(), QColor(dark ? Qt::white : Qt::black));
    pointerLeaves(*tour);
    EXPECT_EQ(tour->titleColor(), resting);
  }
}

// "Arrange modules" arranges the edited display only while the displays have
// separate layouts; in any other mode it is the primary display, whatever
// was chosen before.
TEST_F(SettingsFixture, ArrangeModulesTakesTheExternalChoiceOnlyWithSeparateLayouts) {
  std::vector<DesktopDisplayContext> arranged;
  installDesktopOnboardingControllerMaker([&arranged] { return std::make_unique<RecordingArrangement>(arranged); });
  const std::shared_ptr<void> uninstall(nullptr, [](void*) { installDesktopOnboardingControllerMaker({}); });
  model().setDesktopDisplayMode(DesktopDisplayMode::separate);
  state().setSelectedTab(QStringLiteral("modules"));
  auto* picker = find<SegmentedPicker>(QStringLiteral("editingDashboardPicker"));
  EXPECT_EQ(picker->accessibleDescription(),
            QStringLiteral("Module visibility and side changes are saved to the selected display preset."))
      << "read out as the picker's hint";
  picker->buttons().at(1)->click();  // external
  auto* arrange = find<QPushButton>(QStringLiteral("arrangeModules"));
  ASSERT_NE(arrange, nullptr);
  arrange->click();
  // In mirror mode the arrangement must go to the primary display even though external is still
  // the choice made above.
  model().setDesktopDisplayMode(DesktopDisplayMode::mirror);
  arrange->click();
  model().setDesktopDisplayMode(DesktopDisplayMode::separate);
  // Back in separate mode the external choice counts again without another click, so the other
  // mode sets it aside and does not erase it.
  arrange->click();
  EXPECT_EQ(arranged, (std::vector{DesktopDisplayContext::external, DesktopDisplayContext::primary,
                                   DesktopDisplayContext::external}));
}

// A page picker is a stop of Tab between the tabs and the page, with the
// chosen option focused; the arrows move the choice along it, as a radio
// group's do.
TEST_F(SettingsFixture, TabReachesThePagePickerAndTheArrowsChooseAPage) {
  state().setSelectedTab(QStringLiteral("modules"));
  view().show();
  view().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
  auto* picker = find<SegmentedPicker>(QStringLiteral("ModulesPagePicker"));
  auto* tabBar = view().tabs()->tabBar();
  // Starts on the tab bar, so that a single Tab has to lead into the picker.
  tabBar->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(tabBar, Qt::Key_Tab);
  auto* focused = QApplication::focusWidget();
  ASSERT_TRUE(focused && picker->isAncestorOf(focused)) << (focused ? focused->metaObject()->className() : "none");
  EXPECT_EQ(focused, picker->buttons().at(0)) << "the chosen option takes the focus";
  QTest::keyClick(focused, Qt::Key_Right);
  EXPECT_EQ(state().modulesPage(), QStringLiteral("store"));
  // The arrow moves the focus together with the choice, so the next key goes to the button that is
  // now chosen.
  EXPECT_EQ(QApplication::focusWidget(), picker->buttons().at(1));
  QTest::keyClick(picker->buttons().at(1), Qt::Key_Left);
  EXPECT_EQ(state().modulesPage(), QStringLiteral("builtIn"));
  QTest::keyClick(picker->buttons().at(0), Qt::Key_Tab);
  EXPECT_FALSE(picker->isAncestorOf(QApplication::focusWidget())) << "one stop for the whole picker";
  EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(QApplication::focusWidget()), nullptr)
      << "Tab goes on to the page's first control, not to its scrolling frame, which shows no focus";
  // Going backwards must also land on the chosen option, button 0, and not on the last button,
  // which is the nearest one from this side.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), picker->buttons().at(0));
}

// A confirmation of what cannot be undone answers Return with Cancel: the
// destructive button is never the default one.
TEST_F(SettingsFixture, ReturnInADestructiveConfirmationCancels) {
  view().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
  struct Case {
    const char* confirmation;
    std::function<void(bool)> ask;
    std::function<bool()> asking;
  };
  // Each case raises its question through the state, as the pages do, and can tell whether the
  // state still counts it as open.
  const Case cases[] = {
      {"clear history", [this](bool on) { state().setConfirmingClearHistory(on); },
       [this] { return state().confirmingClearHistory(); }},
      {"reset AI history", [this](bool on) { state().setConfirmingResetAIHistory(on); },
       [this] { return state().confirmingResetAIHistory(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.confirmation);
    c.ask(true);
    auto* box = qobject_cast<QMessageBox*>(view().dialog());
    ASSERT_NE(box, nullptr);
    // The box has to be on screen before a key is sent to it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
    std::optional<QMessageBox::ButtonRole> chosen;
    // Connected before the key press, and read while the box is still alive. With box as the
    // context, the connection ends together with it.
    QObject::connect(box, &QMessageBox::finished, box, [&chosen, box] { chosen = box->buttonRole(box->clickedButton()); });
    QWidget* focused = QApplication::focusWidget();
    // Return goes to the focused widget inside the box, as a user's would. If the focus lies
    // elsewhere the box itself gets the key and passes it to its default button.
    QTest::keyClick(focused && box->isAncestorOf(focused) ? focused : box, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.has_value(); }, 2000));
    EXPECT_EQ(*chosen, QMessageBox::RejectRole);
    // Cancelling must also lower the flag in the state, or the question would still count as being
    // asked.
    EXPECT_FALSE(c.asking());
  }
}

}  // namespace
}  // namespace OrvantaTest
