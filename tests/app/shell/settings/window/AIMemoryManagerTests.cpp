// The memory manager offscreen over a real chat session and memory database
// on a temporary AI Workspace.
#include "TestPaths.h"
#include <QDir>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

#include <utility>

#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/assistant/memory/AIMemoryStore.h"
#include "app/shell/settings/AIMemoryManagerView.h"
#include "app/shell/settings/SettingsRows.h"
#include "app/support/PoolWorkDrain.h"
#include "app/support/EventWait.h"
#include "app/support/AppearanceSwitch.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/windows/AppScenes.h"

using namespace Orvanta;

namespace OrvantaTest {
namespace {

// Checks the filter and text helpers directly, then drives the memory window with simulated clicks
// and keystrokes and reads the outcome from its widgets, the session and the store. The fixture
// and the session share one store, so what a test writes there is what the window lists. Tests
// store their data first, then open the window. Pinning, editing and forgetting finish after the
// click returns, so tests wait on a condition with a deadline, settle, and look the widgets up
// again, because a rebuild replaces them.
AIMemoryItem fact(AIMemoryKind kind, const QString& key, const QString& value) {
  AIMemoryItem item;
  item.id = QUuid::createUuid();
  item.kind = kind;
  item.key = key;
  item.value = value;
  return item;
}

// Each call makes a new conversation ID, so no two of these episodes belong to the same
// conversation.
AIMemoryEpisode episode(const QString& title, const QString& summary) {
  AIMemoryEpisode result;
  result.id = QUuid::createUuid();
  result.conversationID = QUuid::createUuid();
  result.createdAt = QDateTime::currentDateTimeUtc();
  result.title = title;
  result.summary = summary;
  return result;
}

TEST(AIMemoryManagerFilterTest, SearchesTextAndKindLabelsNeverKeys) {
  // The first value lacks the words "open work", so finding it shows that the kind label is
  // searched. The last fact holds "secretword" in its key alone, so a match there would mean that
  // keys are searched too.
  const QList<AIMemoryItem> items{
      fact(AIMemoryKind::commitment, QStringLiteral("report"), QStringLiteral("Finish the quarterly report")),
      fact(AIMemoryKind::project, QStringLiteral("garden"), QStringLiteral("Has open work on the garden shed")),
      fact(AIMemoryKind::preference, QStringLiteral("tea.secretword"), QStringLiteral("Prefers green tea")),
  };
  // The double space in "Plans  for Kyoto" is what the query of two blanks finds; with a single
  // space that case would give no episode.
  const QList<AIMemoryEpisode> episodes{episode(QStringLiteral("Trip"), QStringLiteral("Plans  for Kyoto")),
                                        episode(QStringLiteral("Work"), QStringLiteral("Budget review"))};
  struct Case {
    QString query;
    qsizetype facts;
    qsizetype episodes;
  };
  for (const auto& [query, facts, episodeCount] : {
           Case{QStringLiteral("OPEN work"), 2, 0},     // the kind label and a text
           Case{QStringLiteral("  open work "), 2, 0},  // facts trim; episodes take it as typed
           Case{QStringLiteral("secretword"), 0, 0},    // only in a key
           Case{QStringLiteral("  "), 3, 1},            // blanks: every fact, episodes holding them
           Case{QStringLiteral("kyoto"), 0, 1},
           Case{QStringLiteral(""), 3, 2},
           Case{QStringLiteral("nothing like this"), 0, 0},
       }) {
    // Names the query in a failure, since all cases share the same two assertions.
    SCOPED_TRACE(query.toStdString());
    EXPECT_EQ(filteredMemoryItems(items, query).size(), facts);
    EXPECT_EQ(filteredMemoryEpisodes(episodes, query).size(), episodeCount);
  }
}

TEST(AIMemoryManagerFilterTest, DraftsAndLastRequestTexts) {
  // Characters as the reader sees them: two of them never pass, however
  // many UTF-16 units they take.
  for (const auto& [draft, saves] : {
           std::pair{QStringLiteral("  ab \n"), false},
           std::pair{QStringLiteral(" abc "), true},
           std::pair{QStringLiteral("\U0001F600\U0001F600"), false},                      // 4 units
           std::pair{QStringLiteral("\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD"), false},  // 8 units
           std::pair{QStringLiteral("e\u0301e\u0301"), false},
           std::pair{QStringLiteral("\U0001F1EF\U0001F1F5\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA"), true},
       }) {
    // The limit lies between two and three characters, counted after trimming: "  ab \n" leaves
    // two and fails, " abc " leaves three and passes. The six regional indicators join into three
    // flags, so they pass as three characters.
    EXPECT_EQ(canSaveMemoryDraft(draft), saves) << draft.toStdString();
  }
  // Empty diagnostics give a sentence of their own instead of a count of zero.
  EXPECT_EQ(lastMemoryRequestText({}), QStringLiteral("No memories used by the last request"));
  AIMemoryDiagnostics used;
  used.lastRetrievedCount = 3;
  used.lastEstimatedTokens = 120;
  EXPECT_EQ(lastMemoryRequestText(used), QStringLiteral("Last request: 3 memories · ~120 tokens"));
}

class AIMemoryManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion in SetUp makes GoogleTest skip the test body, so no test runs without its
    // folder.
    ASSERT_TRUE(folder.isValid());
    store = std::make_shared<AIMemoryStore>(root());
    AIChatSessionDependencies dependencies;
    // The pointer is copied, not moved, so the test can still write to and query the store that
    // the session works with.
    dependencies.memoryStore = store;
    session = std::make_unique<AIChatSessionModel>(root(), true, std::move(dependencies));
  }
  // The view was built on a reference to the session, so it goes first. Settling after each step
  // lets work that is still queued finish before the next object, and at last the folder,
  // disappears.
  void TearDown() override {
    view.reset();
    settle();
    session.reset();
    settle();
  }
  // The lookups below call this first, so they read the list after pending work and not in the
  // middle of it.
  static void settle() { OrvantaTest::finishPoolWork(); }
  std::filesystem::path root() const { return std::filesystem::path(folder.path().toStdString()); }

  // Returns void because ASSERT needs that. A failure ends only this helper: it is recorded, and
  // the calling test carries on.
  void remember(AIMemoryKind kind, const QString& key, const QString& value) {
    ASSERT_TRUE(store->remember({AIMemoryCandidate{kind, key, value, 0.9, std::nullopt}}, std::nullopt,
                                std::nullopt, false)
                    .has_value());
  }

  // Settles before returning, so the first load is already on screen. The reference lasts until
  // the view is reset or open() runs again.
  AIMemoryManagerView& open() {
    view = std::make_unique<AIMemoryManagerView>(*session);
    view->show();
    settle();
    return *view;
  }

  // The rows shown once pending reloads, queued shows and deletions have run.
  QList<QWidget*> rows() const {
    settle();
    QList<QWidget*> found;
    for (auto* row : view->findChildren<QWidget*>(QStringLiteral("memoryRow"))) {
      // isHidden() is true for a row hidden by the search as well as for an old one awaiting
      // deletion, so both are left out.
      if (!row->isHidden()) found.append(row);
    }
    // Layout order is top to bottom.
    std::ranges::sort(found, {}, [](QWidget* row) { return row->y(); });
    return found;
  }
  // The shown one: a rebuild leaves the old widgets hidden until deleted.
  template <typename W>
  W* shown(const char* name) const {
    settle();
    for (auto* widget : view->findChildren<W*>(QString::fromLatin1(name))) {
      if (!widget->isHidden()) return widget;
    }
    // Null means that no such widget is showing, so callers assert the result before using it.
    return nullptr;
  }
  // Needs a row that has its value label; the lookup is not checked for null.
  static QString valueOf(QWidget* row) { return row->findChild<QLabel*>(QStringLiteral("memoryValue"))->text(); }
  template <typename W>
  W* in(QWidget* row, const char* name) const {
    // Null when the row lacks the widget, which tests also use to show that a pin mark or button
    // is absent.
    return row->findChild<W*>(QString::fromLatin1(name));
  }
  // The name belongs to a container, and its wording sits in a child label called "text".
  QString footer(const char* name) const {
    return view->findChild<QWidget*>(QString::fromLatin1(name))->findChild<QLabel*>(QStringLiteral("text"))->text();
  }

  // Declared first and so destroyed last: the directory is removed only after the objects that
  // work in it are gone.
  QTemporaryDir folder;
  std::shared_ptr<AIMemoryStore> store;
  std::unique_ptr<AIChatSessionModel> session;
  std::unique_ptr<AIMemoryManagerView> view;
};

TEST_F(AIMemoryManagerTest, NothingSavedShowsTheEmptyStateWithCountsOfZero) {
  auto& manager = open();
  EXPECT_EQ(manager.size(), QSize(620, 500));
  EXPECT_TRUE(manager.findChild<QWidget*>(QStringLiteral("emptyMemories"))->isVisible());
  auto* mark = manager.findChild<QLabel*>(QStringLiteral("emptyMemoriesSymbol"));
  ASSERT_NE(mark, nullptr);
  EXPECT_TRUE(mark->isVisible());
  EXPECT_EQ(mark->property("symbolName").toString(), QStringLiteral("brain"));
  EXPECT_FALSE(manager.searchField()->isVisible());
  EXPECT_EQ(footer("activeCount"), QStringLiteral("0 memories"));
  EXPECT_EQ(footer("pinnedCount"), QStringLiteral("0 pinned"));
  // Only checked for being filled in, since the figure depends on the database file.
  EXPECT_FALSE(footer("databaseSize").isEmpty());
  EXPECT_EQ(manager.findChild<QLabel*>(QStringLiteral("lastRequest"))->text(),
            QStringLiteral("No memories used by the last request"));
}

TEST_F(AIMemoryManagerTest, SearchingOpenWorkListsTheCommitmentsAndMatchingTexts) {
  remember(AIMemoryKind::commitment, QStringLiteral("report"), QStringLiteral("Finish the quarterly report"));
  remember(AIMemoryKind::project, QStringLiteral("shed"), QStringLiteral("Open work remains on the garden shed"));
  remember(AIMemoryKind::preference, QStringLiteral("tea"), QStringLiteral("Prefers green tea"));
  open();
  // Kept as widget pointers, so that the later comparisons tell a reused row from a rebuilt one
  // with the same text.
  const auto all = rows();
  ASSERT_EQ(all.size(), 3);
  EXPECT_EQ(footer("activeCount"), QStringLiteral("3 memories"));
  // Sends one key at a time, so the filter runs for "o", "oP" and each longer prefix, in mixed
  // case.
  QTest::keyClicks(view->searchField(), QStringLiteral("oPeN WoRk"));
  const auto found = rows();
  ASSERT_EQ(found.size(), 2);
  QStringList values;
  for (auto* row : found) values.append(valueOf(row));
  EXPECT_TRUE(values.contains(QStringLiteral("Finish the quarterly report")));
  EXPECT_TRUE(values.contains(QStringLiteral("Open work remains on the garden shed")));
  // Each keystroke shows and hides the rows in place: none is built anew.
  for (auto* row : found) EXPECT_TRUE(all.contains(row));
  view->searchField()->clear();
  // Compares pointers in layout order: clearing the search brings back the same widgets in the
  // same places.
  EXPECT_EQ(rows(), all);
}

TEST_F(AIMemoryManagerTest, SaveStaysOffAtTwoLettersAndARefusedEditStoresNothing) {
  remember(AIMemoryKind::profile, QStringLiteral("name"), QStringLiteral("The user's name is Ada"));
  open();
  auto listed = rows();
  ASSERT_EQ(listed.size(), 1);
  QTest::mouseClick(in<QToolButton>(listed[0], "editMemory"), Qt::LeftButton);
  auto* editor = shown<QPlainTextEdit>("memoryEditor");
  auto* save = shown<QPushButton>("saveEdit");
  ASSERT_TRUE(editor && save);
  EXPECT_EQ(editor->toPlainText(), QStringLiteral("The user's name is Ada"));
  EXPECT_EQ(in<QToolButton>(editor->parentWidget(), "pinMemory"), nullptr);  // no pin or forget while editing
  editor->setPlainText(QStringLiteral("  ab  "));
  EXPECT_FALSE(save->isEnabled());
  editor->setPlainText(QStringLiteral(" abc "));
  EXPECT_TRUE(save->isEnabled());

  // A credential is refused: the store's message, the fact unchanged, edit mode left.
  editor->setPlainText(QStringLiteral("password: hunter2-rotates-weekly"));
  QTest::mouseClick(save, Qt::LeftButton);
  // Checked right after the click, before waiting for the store: edit mode ends without knowing
  // whether the edit is accepted.
  EXPECT_FALSE(view->editingID().has_value());
  // The refusal arrives later, so the event loop has to run until the session carries the message.
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->errorMessage().has_value(); }, 5000));
  EXPECT_EQ(*session->errorMessage(), QStringLiteral("That memory is empty or contains sensitive data."));
  settle();
  listed = rows();
  ASSERT_EQ(listed.size(), 1);
  EXPECT_EQ(valueOf(listed[0]), QStringLiteral("The user's name is Ada"));
  // Asks the store itself, so that a list which merely failed to refresh cannot pass for an
  // unchanged fact.
  EXPECT_EQ(store->activeMemories(10)->at(0).value, QStringLiteral("The user's name is Ada"));

  // An accepted edit reaches the store and the list.
  QTest::mouseClick(in<QToolButton>(listed[0], "editMemory"), Qt::LeftButton);
  // The earlier pointers belong to the finished edit, so both widgets are looked up anew.
  editor = shown<QPlainTextEdit>("memoryEditor");
  save = shown<QPushButton>("saveEdit");
  ASSERT_TRUE(editor && save);
  editor->setPlainText(QStringLiteral("Goes by Ada L."));
  QTest::mouseClick(save, Qt::LeftButton);
  // Each poll fetches the rows again, and the check for an empty list guards the access to the
  // first row while the list reloads.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto shown = rows();
    return !shown.isEmpty() && valueOf(shown[0]) == "Goes by Ada L.";
  }, 5000));
}

TEST_F(AIMemoryManagerTest, PinningTheLastFactMovesItToTheTop) {
  remember(AIMemoryKind::profile, QStringLiteral("name"), QStringLiteral("The user's name is Ada"));
  remember(AIMemoryKind::preference, QStringLiteral("tea"), QStringLiteral("Prefers green tea"));
  remember(AIMemoryKind::project, QStringLiteral("shed"), QStringLiteral("Building a garden shed"));
  open();
  auto listed = rows();
  ASSERT_EQ(listed.size(), 3);
  // The fact is remembered by its text, because the row widget may be replaced once the pin is
  // stored.
  const QString last = valueOf(listed.back());
  EXPECT_EQ(in<QLabel>(listed.back(), "pinnedMark"), nullptr);
  QTest::mouseClick(in<QToolButton>(listed.back(), "pinMemory"), Qt::LeftButton);
  // Waits for the session's count, not for the row, so the check of the order below starts from a
  // stored pin.
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->memoryDiagnostics().pinnedCount == 1; }, 5000));
  settle();
  listed = rows();
  ASSERT_EQ(listed.size(), 3);
  EXPECT_EQ(valueOf(listed.front()), last);
  EXPECT_NE(in<QLabel>(listed.front(), "pinnedMark"), nullptr);
  EXPECT_EQ(footer("pinnedCount"), QStringLiteral("1 pinned"));
  // Hides the fixture's temporary folder of the same name, so the picture lands in the build
  // directory and outlives the test.
  const QString folder = QStringLiteral(ORVANTA_BINARY_DIR "/test-artifacts");
  QDir().mkpath(folder);
  view->grab().save(folder + QStringLiteral("/memory-manager.png"));

  // Forgetting it takes it off the list and the counts.
  QTest::mouseClick(in<QToolButton>(listed.front(), "forgetMemory"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->memoryDiagnostics().activeCount == 2; }, 5000));
  settle();
  EXPECT_EQ(rows().size(), 2);
  // The forgotten fact was the pinned one, so this count drops from 1 to 0 while the active count
  // goes from 3 to 2.
  EXPECT_EQ(footer("pinnedCount"), QStringLiteral("0 pinned"));
}

TEST_F(AIMemoryManagerTest, EpisodesWithoutFactsAndForgettingContext) {
  // No fact is remembered first in this test, so it opens the store itself before saving the
  // episode.
  ASSERT_TRUE(store->openIfNeeded().has_value());
  AIMemoryEpisode trip = episode(QStringLiteral("Planning the Kyoto trip"), QStringLiteral("Flights and a ryokan"));
  ASSERT_TRUE(store->saveEpisode(trip).has_value());
  open();
  // One episode is enough to keep the empty state away, even with no fact to list.
  EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("emptyMemories"))->isVisible());
  EXPECT_TRUE(rows().isEmpty());
  auto* group = shown<SettingsDisclosure>("episodeGroup");
  ASSERT_NE(group, nullptr);
  EXPECT_FALSE(group->isExpanded());
  // The group starts collapsed, so it is opened before its button is looked up and clicked.
  QTest::mouseClick(group->header(), Qt::LeftButton);
  auto* forget = shown<QPushButton>("forgetEpisode");
  ASSERT_NE(forget, nullptr);
  QTest::mouseClick(forget, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->memoryEpisodes().isEmpty(); }, 5000));
  settle();
  // With the only episode gone there are neither facts nor episodes left, and the empty state
  // returns.
  EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("emptyMemories"))->isVisible());
}

// The sheet's body texts take the text size of the window it opens over and
// follow a change of it, above their captions, and the row's symbols with
// them; forgetting is drawn in red; the edit field is two lines high at first
// and grows with its text to five, over small buttons.
TEST_F(AIMemoryManagerTest, BodyTextsFollowTheTextSizeForgettingIsRedAndTheEditorGrows) {
  remember(AIMemoryKind::profile, QStringLiteral("name"), QStringLiteral("The user's name is Ada"));
  // Pinned so that the row carries the pin mark, whose size is measured below.
  ASSERT_TRUE(store->setPinned(true, store->activeMemories(1)->at(0).id).has_value());
  ASSERT_TRUE(store->openIfNeeded().has_value());
  ASSERT_TRUE(store->saveEpisode(episode(QStringLiteral("Planning the trip"), QStringLiteral("Flights"))).has_value());
  QWidget window;
  // Set before the sheet exists, so the first pass below tests the size it opens with and the
  // second a change while it is open.
  applyingAppFontSize(window, AppFontSize::extraLarge);
  // The sheet goes before the window that would delete it.
  const auto closeSheet = qScopeGuard([this] { view.reset(); });
  view = std::make_unique<AIMemoryManagerView>(*session, &window);
  view->show();
  settle();
  // The unscaled base: the size is applied to the window, so the application font stays a fixed
  // reference for both passes.
  const double body = QApplication::font().pointSizeF();
  const auto sizeOf = [&](const char* name) { return shown<QWidget>(name)->font().pointSizeF(); };
  ASSERT_EQ(rows().size(), 1);
  for (const auto& [size, factor] : {std::pair{AppFontSize::extraLarge, 1.36}, std::pair{AppFontSize::small, 0.88}}) {
    SCOPED_TRACE(rawValueString(size).toStdString());
    applyingAppFontSize(window, size);
    EXPECT_NEAR(sizeOf("memoryValue"), body * factor, 0.01);
    EXPECT_NEAR(sizeOf("memorySearch"), body * factor, 0.01);
    // Captions take 0.85 of the body size. With a 10 pt base, Extra Large gives 13.6 pt for body
    // text and 11.56 pt here.
    EXPECT_NEAR(sizeOf("lastRequest"), body * factor * 0.85, 0.01);
    auto* row = rows()[0];
    const int bodySide = textSymbolSide(in<QLabel>(row, "memoryValue")->font());
    const auto* kind = in<QLabel>(row, "memoryKindSymbol");
    EXPECT_EQ(kind->pixmap().deviceIndependentSize().toSize(), QSize(bodySide, bodySide));
    // The symbol's column is at least 18 wide and widens once the symbol itself is larger.
    EXPECT_GE(kind->width(), std::max(18, bodySide));
    for (const char* button : {"editMemory", "pinMemory", "forgetMemory"}) {
      EXPECT_EQ(in<QToolButton>(row, button)->iconSize(), QSize(bodySide, bodySide)) << button;
    }
    // The pin beside the caption-2 kind label, at its size.
    const auto* pin = in<QLabel>(row, "pinnedMark");
    const int captionSide = textSymbolSide(pin->font());
    // The pin takes a further 0.9 of the caption size: from a 10 pt base at Extra Large, 13.6 ×
    // 0.85 × 0.9 is about 10.4 pt.
    EXPECT_NEAR(pin->font().pointSizeF(), body * factor * 0.85 * 0.9, 0.01);
    EXPECT_EQ(pin->pixmap().deviceIndependentSize().toSize(), QSize(captionSide, captionSide));
  }

  const QColor red = systemRed();
  auto* trash = in<QToolButton>(rows()[0], "forgetMemory");
  // The trash is a picture, so its colour is read from the drawn pixels; the episode button below
  // has text and is checked by its palette.
  EXPECT_EQ(inkOf(trash->icon().pixmap(trash->iconSize())), red);
  QTest::mouseClick(shown<SettingsDisclosure>("episodeGroup")->header(), Qt::LeftButton);
  EXPECT_EQ(shown<QPushButton>("forgetEpisode")->palette().color(QPalette::ButtonText), red);

  QTest::mouseClick(in<QToolButton>(rows()[0], "editMemory"), Qt::LeftButton);
  auto* editor = shown<QPlainTextEdit>("memoryEditor");
  ASSERT_NE(editor, nullptr);
  // The multiplication comes first and in floating point, so 11 / 13 is not cut to zero as an
  // integer division: a 13 pt editor calls for 11 pt buttons.
  EXPECT_NEAR(shown<QPushButton>("saveEdit")->font().pointSizeF(), editor->font().pointSizeF() * 11 / 13, 0.01);
  // Wide enough that the short test lines do not wrap, so the height depends on the line breaks
  // alone.
  editor->resize(400, editor->height());
  const int line = editor->fontMetrics().lineSpacing();
  // Taken as the base because it includes the frame and margins; the checks below then add whole
  // line spacings only.
  const int twoLines = editor->height();
  editor->setPlainText(QStringLiteral("one\ntwo\nthree"));
  EXPECT_TRUE(waitUntil([&] { return editor->height() == twoLines + line; }));
  editor->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"));
  // Eight lines stop at five, which is the two-line height plus three.
  EXPECT_TRUE(waitUntil([&] { return editor->height() == twoLines + 3 * line; }));
  editor->setPlainText(QStringLiteral("short"));
  // One line shrinks the field back to two lines, not below.
  EXPECT_TRUE(waitUntil([&] { return editor->height() == twoLines; }));
}

}  // namespace
}  // namespace OrvantaTest
