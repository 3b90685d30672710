// The todo card offscreen: heights, moves and drops, the two-second
// dismissal on a hand-driven clock, the burst's tile plan and limit, and
// the reminder editor's save paths over a scripted scheduler.
#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QPushButton>
#include <QTest>
#include <QLineF>
#include <limits>

#include <gtest/gtest.h>

#include <QAbstractScrollArea>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "app/info/todo/DesktopTodoListModule.h"
#include "app/platform/text/LocalDateText.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/info/todo/TodoCompletionAnchor.h"
#include "app/info/todo/TodoCompletionEffect.h"
#include "app/info/todo/TodoReminderEditor.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/info/todo/TodoTextField.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/model/AppModel.h"
#include "app/model/reminders/ReminderFixture.h"
#include "app/support/ManualClock.h"
#include "app/support/SteppedAnimations.h"
#include "app/support/PointerHover.h"
#include "app/support/PopupPlacement.h"
#include "app/support/UtilityModuleFixture.h"
#include "app/system/ReminderDatePicker.h"

namespace {

using namespace Orvanta;
using OrvantaTest::ManualClock;

class TodoListTest : public OrvantaTest::UtilityModuleFixture {
 protected:
  void TearDown() override {
    TodoCompletionEffect::shared().endAll();
    view_.reset();
    UtilityModuleFixture::TearDown();
  }

  DesktopTodoListModule& view() {
    if (!view_) {
      view_ = std::make_unique<DesktopTodoListModule>(model());
      view_->setClock(clock_);
      view_->setReduceMotion(true);
      view_->resize(358, view_->height());
    }
    return *view_;
  }

  QList<QUuid> addItems(std::initializer_list<const char*> texts) {
    QList<QUuid> ids;
    for (const char* text : texts) {
      model().addTodoItem(QString::fromUtf8(text));
      ids.append(model().todoItems().back().id);
    }
    return ids;
  }

  QStringList texts() const {
    QStringList shown;
    for (const auto& item : model_const().todoItems()) shown.append(item.text);
    return shown;
  }

  const AppModel& model_const() const { return const_cast<TodoListTest*>(this)->model(); }

  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  std::unique_ptr<DesktopTodoListModule> view_;
};

// Tab steps through what can be used (the rows' fields and buttons, the
// entry field); the scrolling frame around the rows is no stop of its own.
TEST_F(TodoListTest, TabStopsAreTheRowsControlsNotTheListsFrame) {
  addItems({"milk", "bread"});
  view().show();
  // The rows replaced as the items came go at the next turn.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QStringList stops;
  bool reachesFrame = false;
  for (QWidget* widget = view().nextInFocusChain(); widget != &view(); widget = widget->nextInFocusChain()) {
    if (!view().isAncestorOf(widget) || !widget->isVisibleTo(&view()) || !widget->isEnabled() ||
        !(widget->focusPolicy() & Qt::TabFocus)) {
      continue;
    }
    stops.append(widget->objectName());
    reachesFrame = reachesFrame || qobject_cast<QAbstractScrollArea*>(widget);
  }
  EXPECT_FALSE(reachesFrame) << stops.join(u',').toStdString();
  EXPECT_EQ(stops.count(QStringLiteral("todoRowText")), model().todoItems().size()) << stops.join(u',').toStdString();
  EXPECT_TRUE(stops.contains(QStringLiteral("todoEntryField")));
}

TEST_F(TodoListTest, HeightFollowsTheItemCountUpToSixRows) {
  struct Case {
    int items;
    int height;
  };
  view();
  int added = 0;
  for (const Case& c : {Case{0, 94}, Case{1, 94}, Case{2, 122}, Case{6, 234}, Case{9, 234}}) {
    while (added < c.items) {
      model().addTodoItem(QStringLiteral("item %1").arg(++added));
    }
    settle();
    EXPECT_EQ(view().height(), c.height) << c.items << " items";
    EXPECT_EQ(view().listArea()->isVisibleTo(&view()) ? view().listArea()->height() : 0, 28 * std::min(c.items, 6))
        << c.items << " items";
  }
}

TEST_F(TodoListTest, DropsMoveWithinTheListAndRefuseWhatIsNoItem) {
  view();
  const auto ids = addItems({"A", "B", "C"});
  const auto reset = [&] {
    model().setTodoItems({});
    for (int i = 0; i < 3; ++i) {
      DesktopTodoItem item{ids[i], QString(QChar('A' + i)), false, std::nullopt};
      auto items = model().todoItems();
      items.append(item);
      model().setTodoItems(items);
    }
  };
  const auto upper = [](const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); };
  struct Case {
    int dragged;
    std::optional<int> target;
    bool accepted;
    QStringList order;
  };
  for (const Case& c : {Case{0, 2, true, {"B", "A", "C"}}, Case{2, 0, true, {"C", "A", "B"}},
                        Case{0, std::nullopt, true, {"B", "C", "A"}}, Case{0, 0, false, {"A", "B", "C"}}}) {
    reset();
    const std::optional<QUuid> target = c.target ? std::optional(ids[*c.target]) : std::nullopt;
    EXPECT_EQ(view().performDrop({upper(ids[c.dragged])}, target), c.accepted);
    EXPECT_EQ(texts(), c.order);
  }
  reset();
  EXPECT_FALSE(view().performDrop({QStringLiteral("not an id")}, ids[1]));
  EXPECT_FALSE(view().performDrop({}, ids[1]));
  EXPECT_TRUE(view().performDrop({upper(QUuid::createUuid())}, ids[1]));
  EXPECT_EQ(texts(), (QStringList{"A", "B", "C"}));
}

TEST_F(TodoListTest, EntryAddsTheTrimmedDraftAndKeepsBlankOnes) {
  view().entryField()->setText(QStringLiteral("  buy milk \n"));
  EXPECT_TRUE(view().addButton()->isEnabled());
  view().addDraft();
  EXPECT_EQ(texts(), QStringList{"buy milk"});
  EXPECT_TRUE(view().entryField()->text().isEmpty());
  view().entryField()->setText(QStringLiteral("   "));
  EXPECT_FALSE(view().addButton()->isEnabled());
  view().addDraft();
  EXPECT_EQ(texts().size(), 1);
  EXPECT_EQ(view().entryField()->text(), QStringLiteral("   "));
}

// Tab goes through the rows in the list's order, each row's tick, text,
// bell and delete, and then to the entry field below them; a row added
// later or moved takes its place in that order, not the end of the window's.
TEST_F(TodoListTest, TabGoesThroughTheRowsInTheirOrderAndThenToTheEntry) {
  const auto ids = addItems({"A", "B"});
  QWidget window;
  view().setParent(&window);
  window.show();
  // A row's controls, found by its text.
  const auto rowControls = [&](const QString& text) {
    QWidget* row = nullptr;
    for (auto* field : view().findChildren<QLineEdit*>(QStringLiteral("todoRowText")))
      if (field->text() == text) row = field->parentWidget();
    if (!row) return QList<QWidget*>{};
    QList<QWidget*> controls;
    for (const char* name : {"todoCompleteButton", "todoRowText", "todoBellButton", "todoDeleteButton"})
      controls.append(row->findChild<QWidget*>(QString::fromLatin1(name)));
    return controls;
  };
  const auto expectOrder = [&](const QStringList& order) {
    QList<QWidget*> expected;
    for (const auto& text : order) expected += rowControls(text);
    expected += {view().entryField(), view().addButton()};
    QList<QWidget*> reached;
    QWidget* widget = expected.front();
    for (int step = 0; step < 400 && reached.size() < expected.size(); ++step) {
      if (expected.contains(widget)) reached.append(widget);
      widget = widget->nextInFocusChain();
    }
    EXPECT_EQ(reached, expected);
  };
  expectOrder({"A", "B"});
  view().entryField()->setText(QStringLiteral("C"));
  view().addDraft();
  expectOrder({"A", "B", "C"});
  model().moveTodoItem(model().todoItems().back().id, ids[0]);
  ASSERT_EQ(texts(), (QStringList{"C", "A", "B"}));
  expectOrder({"C", "A", "B"});
  view().setParent(nullptr);
}

// A text longer than its row shows from its start, as a field the user is
// not typing in does, whether it was added here or by the assistant.
TEST_F(TodoListTest, LongItemTextsShowTheirStart) {
  const QString text = QStringLiteral("A very long todo item text that will not fit into the width of the card at all");
  view().entryField()->setText(text);
  view().addDraft();
  model().addTodoItem(text + QStringLiteral(", again"));
  view().show();
  const auto fields = view().findChildren<QLineEdit*>(QStringLiteral("todoRowText"));
  ASSERT_EQ(fields.size(), 2);
  for (const auto* field : fields) {
    ASSERT_GT(field->fontMetrics().horizontalAdvance(field->text()), field->width());
    EXPECT_EQ(field->cursorPosition(), 0) << field->text().toStdString();
  }
}

// A completed item's text is struck through by a line of its own colour,
// ink 0.48 over the text's 0.38; the entry's insertion point is the theme's.
TEST_F(TodoListTest, ACompletedTextIsStruckInItsOwnInkAndTheEntryCaretIsTheTheme) {
  const auto ids = addItems({"done soon"});
  view().show();
  settle();
  auto* field = view().findChild<TodoTextField*>(QStringLiteral("todoRowText"));
  ASSERT_NE(field, nullptr);
  const QColor ink = modulePalette(model()).ink;
  EXPECT_FALSE(field->strikeColor().has_value());
  model().toggleTodoItemCompletion(ids[0]);
  settle();
  ASSERT_TRUE(field->strikeColor().has_value());
  EXPECT_EQ(*field->strikeColor(), withOpacity(ink, 0.48));
  EXPECT_EQ(field->palette().color(QPalette::Text), withOpacity(ink, 0.38));
  EXPECT_FALSE(field->font().strikeOut());
  // Drawn: the line's pixels take the line's colour, not the text's.
  const QImage drawn = field->grab().toImage();
  bool lineSeen = false;
  for (int y = 0; y < drawn.height() && !lineSeen; ++y) {
    int run = 0;
    for (int x = 0; x < drawn.width(); ++x) {
      // The text's own colour is lighter: 0.38 of the ink's alpha.
      run = drawn.pixelColor(x, y).alphaF() > withOpacity(ink, 0.45).alphaF() ? run + 1 : 0;
      lineSeen = lineSeen || run >= 20;
    }
  }
  EXPECT_TRUE(lineSeen) << "no line across the text";

  auto* entry = view().entryField();
  EXPECT_EQ(entry->caretColor(), entry->palette().color(QPalette::Highlight));
  entry->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return entry->hasFocus(); }, 2000));
  EXPECT_TRUE(entry->showsCaret());
}

// In the dark appearance, at start and after a switch, a row lies on its
// own faint rounded ground and nothing of the list fills a light one
// behind it.
TEST_F(TodoListTest, ARowLiesOnItsFaintRoundedGroundInTheDark) {
  for (const bool switched : {false, true}) {
    SCOPED_TRACE(switched ? "switched to dark" : "built dark");
    model().setUsesDarkDesktopAppearance(!switched);
    view_.reset();
    if (model().todoItems().isEmpty()) addItems({"Pay the invoice"});
    view().show();
    settle();
    if (switched) {
      model().setUsesDarkDesktopAppearance(true);
      settle();
    }
    auto* scroll = view().findChild<QScrollArea*>();
    auto* row = view().findChild<QWidget*>(QStringLiteral("todoRow"));
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(row, nullptr);
    // The fixture's new clock makes the row again, fading in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->graphicsEffect() == nullptr; }, 5000));
    // Drawn without the area's own window background, as over the card.
    QImage drawn(scroll->size(), QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    scroll->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    const QPoint corner = row->mapTo(scroll, QPoint(0, 0));
    EXPECT_LT(drawn.pixelColor(corner).alpha(), 3) << "a square ground behind the row";
    const QColor ground = drawn.pixelColor(row->mapTo(scroll, QPoint(row->width() / 2, 1)));
    EXPECT_LE(ground.alpha(), 20);
    EXPECT_GT(ground.alpha(), 0);
    EXPECT_GT(ground.lightness(), 200) << "the dark appearance's ground is white ink";
  }
}

TEST_F(TodoListTest, TickedItemLeavesAfterTwoSecondsUnlessUnticked) {
  view();
  const auto ids = addItems({"stay", "go"});
  settle();
  EXPECT_FALSE(view().clearButton()->isVisibleTo(&view()));
  model().toggleTodoItemCompletion(ids[0]);
  model().toggleTodoItemCompletion(ids[1]);
  settle();
  EXPECT_TRUE(view().clearButton()->isVisibleTo(&view()));
  clock_->advance(1.5);
  model().toggleTodoItemCompletion(ids[0]);
  // The same state again does not restart the wait.
  model().updateTodoItemText(ids[1], QStringLiteral("go now"));
  settle();
  clock_->advance(0.49);
  EXPECT_EQ(model().todoItems().size(), 2);
  clock_->advance(0.02);
  settle();
  EXPECT_EQ(texts(), QStringList{"stay"});
  clock_->advance(5);
  settle();
  EXPECT_EQ(texts(), QStringList{"stay"});
  EXPECT_FALSE(view().clearButton()->isVisibleTo(&view()));
}

// A row added to the shown list fades in; a dismissed row goes at once and
// the rows below ease up into its place, without motion when it is reduced.
TEST_F(TodoListTest, InsertedRowsFadeInAndADismissalMovesTheRowsBelow) {
  OrvantaTest::SteppedAnimations animations;
  view().setReduceMotion(false);
  const auto first = addItems({"first"});
  view().show();
  settle();
  const auto later = addItems({"middle", "last"});
  settle();
  animations.step(200);
  EXPECT_TRUE(view().isFadingIn(later[0]));
  animations.step(200);
  EXPECT_FALSE(view().isFadingIn(later[0]));
  EXPECT_FALSE(view().isFadingIn(later[1]));
  EXPECT_FALSE(view().isFadingIn(first[0]));  // came with the list

  struct Case {
    bool reduceMotion;
    bool moves;
  };
  for (const auto& c : {Case{false, true}, Case{true, false}}) {
    view().setReduceMotion(c.reduceMotion);
    const QUuid leaving = model().todoItems().front().id;
    const QUuid next = model().todoItems()[1].id;
    const int before = view().rowTop(next).value_or(-1);
    const int place = view().rowTop(leaving).value_or(-1);
    model().toggleTodoItemCompletion(leaving);
    settle();
    clock_->advance(2.01);
    settle();
    EXPECT_EQ(view().rowTop(leaving), std::nullopt) << c.reduceMotion;  // no removal transition
    EXPECT_EQ(view().isMovingRows(), c.moves) << c.reduceMotion;
    if (c.moves) {
      animations.step(100);
      settle();
      EXPECT_GT(view().rowTop(next).value_or(-1), (before + place) / 2);  // still near where it was
      for (int tick = 0; tick < 20 && view().isMovingRows(); ++tick) {
        animations.step(50);
        settle();
      }
      EXPECT_FALSE(view().isMovingRows());
    }
    EXPECT_EQ(view().rowTop(next), place) << c.reduceMotion;
    addItems({"refill"});
    settle();
    animations.step(400);
  }
}

// The desktop's Reduce Motion turned on while the card is shown: a new row
// comes without its fade and a dismissal closes the gap at once, and the
// height its host gave it (the expanded panel's) stays; turned off again,
// rows fade in once more.
TEST_F(TodoListTest, FollowsTheDesktopsReduceMotionWhileShown) {
  OrvantaTest::SteppedAnimations animations;
  std::function<void(bool)> changed;
  view().watchReducesMotion = [&](std::function<void(bool)> report) {
    changed = std::move(report);
    return std::make_unique<DesktopAnimationsWatch>();
  };
  view().setReduceMotion(false);
  addItems({"first", "second"});
  view().show();
  settle();
  ASSERT_TRUE(changed) << "the shown card does not watch the setting";
  const int hostHeight = view().height() + 40;
  view().setFixedHeight(hostHeight);

  changed(true);
  EXPECT_TRUE(view().reduceMotion());
  EXPECT_EQ(view().height(), hostHeight);
  const QUuid added = addItems({"third"}).front();
  settle();
  EXPECT_FALSE(view().isFadingIn(added));
  model().toggleTodoItemCompletion(model().todoItems().front().id);
  settle();
  clock_->advance(2.01);
  settle();
  EXPECT_EQ(model().todoItems().size(), 2);
  EXPECT_FALSE(view().isMovingRows());

  changed(false);
  EXPECT_FALSE(view().reduceMotion());
  const QUuid later = addItems({"fourth"}).front();
  settle();
  EXPECT_TRUE(view().isFadingIn(later));
  animations.step(400);
}

TEST(TodoCompletionEffectPlan, TilesFollowTheFixedSequence) {
  const QRectF row(100, 500, 300, 28);
  const QSizeF screen(1600, 1000);
  const auto first = todoShardTile(0, row, screen);
  EXPECT_EQ(first.column, 0);
  EXPECT_EQ(first.row, 0);
  EXPECT_DOUBLE_EQ(first.variation, 19.0 / 127.0);
  EXPECT_NEAR(first.duration, 3.365, 0.001);
  EXPECT_NEAR(first.finalRotation, -2.803, 0.001);
  EXPECT_NEAR(first.tintAlpha, 0.257, 0.001);
  // The bottom-left tile of the row, and the source at the snapshot's bottom.
  EXPECT_DOUBLE_EQ(first.start.x(), 105);
  EXPECT_DOUBLE_EQ(first.start.y(), 528 - 3.5);
  EXPECT_DOUBLE_EQ(first.source.y(), 21);
  const auto second = todoShardTile(1, row, screen);
  EXPECT_DOUBLE_EQ(second.variation, 92.0 / 127.0);
  EXPECT_NEAR(second.duration, 3.997, 0.001);
  const auto last = todoShardTile(119, row, screen);
  EXPECT_EQ(last.column, 29);
  EXPECT_EQ(last.row, 3);

  const auto begin = todoShardState(first, 0);
  EXPECT_NEAR(QLineF(begin.position, first.start).length(), 0, 0.05);
  EXPECT_DOUBLE_EQ(begin.opacity, 1);
  const auto end = todoShardState(first, first.duration);
  EXPECT_NEAR(end.position.x(), first.destination.x(), 0.5);
  EXPECT_NEAR(end.position.y(), first.destination.y(), 0.5);
  EXPECT_NEAR(end.rotation, first.finalRotation, 1e-6);
  EXPECT_NEAR(end.scale, 0.55, 1e-9);
  EXPECT_DOUBLE_EQ(end.opacity, 0);
  EXPECT_DOUBLE_EQ(todoShardState(first, 10).opacity, 0);
  // Paced: the share of the path's length covered at a moment is the eased
  // time (read off the rotation, which eases the same way), not the
  // curve's own parameter.
  for (const double share : {0.2, 0.5, 0.8}) {
    const auto state = todoShardState(first, first.duration * share);
    const double eased = state.rotation / first.finalRotation;
    constexpr int steps = 4000;
    double covered = 0;
    double atState = 0;
    double nearest = std::numeric_limits<double>::max();
    QPointF previous = first.start;
    for (int step = 1; step <= steps; ++step) {
      // One cubic: the percent is the curve's parameter.
      const QPointF point = first.flight.pointAtPercent(static_cast<double>(step) / steps);
      covered += QLineF(previous, point).length();
      previous = point;
      if (const double away = QLineF(point, state.position).length(); away < nearest) {
        nearest = away;
        atState = covered;
      }
    }
    EXPECT_NEAR(atState / covered, eased, 0.01) << share;
  }
}

TEST_F(TodoListTest, AtMostThreeBurstsRunAndTheRowStillLeaves) {
  auto& effect = TodoCompletionEffect::shared();
  const auto composited = effect.isComposited;
  effect.isComposited = [] { return false; };
  effect.systemReducesMotion = [] { return false; };
  view().setReduceMotion(false);
  view().show();
  const auto ids = addItems({"one", "two", "three", "four"});
  settle();
  std::vector<QWidget*> seen;
  for (const auto& id : ids) {
    model().toggleTodoItemCompletion(id);
    settle();
    clock_->advance(2);
    settle();
    ASSERT_FALSE(effect.bursts().empty());
    seen.push_back(effect.bursts().back());
  }
  EXPECT_TRUE(model().todoItems().isEmpty());
  const auto running = effect.bursts();
  ASSERT_EQ(running.size(), 3U);
  EXPECT_EQ(running.front(), seen[1]);
  // Without a compositor the shards paint over the card's own window.
  EXPECT_EQ(running.back()->window(), view().window());
  EXPECT_TRUE(running.back()->testAttribute(Qt::WA_TransparentForMouseEvents));
  effect.isComposited = composited;
}

class TodoReminderEditorTest : public TodoListTest {
 protected:
  std::shared_ptr<OrvantaTest::FakeReminderScheduler> scheduler_ = std::make_shared<OrvantaTest::FakeReminderScheduler>();
};

TEST_F(TodoReminderEditorTest, SaveClosesOnSuccessAndStaysOpenOnFailure) {
  model().reminderNotifications = scheduler_;
  const auto ids = addItems({"call the bank"});
  view().show();
  settle();
  view().openReminderEditor(ids[0]);
  QPointer<TodoReminderEditor> editor = view().reminderEditor();
  ASSERT_TRUE(editor);
  EXPECT_FALSE(editor->picker()->showsPicker());
  const QDateTime due(QDate(2031, 5, 1), QTime(10, 0));

  scheduler_->failures.push_back(ReminderNotificationError::dateIsNotInFuture);
  editor->setReminderDate(due);
  editor->save();
  EXPECT_TRUE(OrvantaTest::processEventsUntil([&] { return editor && !editor->isSaving(); }));
  ASSERT_TRUE(editor);
  EXPECT_TRUE(editor->saveButton()->isEnabled());
  EXPECT_FALSE(model().todoItems().front().reminderDate);
  // The popover says why it stayed; the next attempt takes the reason away.
  EXPECT_EQ(editor->failureText(), QStringLiteral("Choose a reminder time in the future."));

  auto gate = scheduler_->holdNext();
  editor->save();
  EXPECT_TRUE(editor->failureText().isEmpty());
  EXPECT_EQ(editor->saveButton()->text(), QStringLiteral("Saving…"));
  EXPECT_FALSE(editor->saveButton()->isEnabled());
  editor->save();
  gate->open();
  EXPECT_TRUE(OrvantaTest::processEventsUntil([&] { return !editor; }));
  EXPECT_EQ(scheduler_->requested.size(), 2U);
  EXPECT_EQ(model().todoItems().front().reminderDate, due);
}

// Cancel, Escape and a press outside close the popover at once while the
// notification check is held; the save then ends in the model: stored, or
// on a failure the item untouched and the reason in the model's error.
TEST_F(TodoReminderEditorTest, EveryDismissalClosesWhileASaveRunsWhichStillEndsInTheModel) {
  model().reminderNotifications = scheduler_;
  view().show();
  const QDateTime due(QDate(2031, 5, 1), QTime(10, 0));
  const auto pressOutside = [](TodoReminderEditor& editor) {
    QTest::mouseClick(&editor, Qt::LeftButton, {}, QPoint(-12, editor.height() / 2));
  };
  struct Dismissal {
    const char* name;
    std::function<void(TodoReminderEditor&)> close;
    bool fails;
  };
  const std::vector<Dismissal> dismissals{
      {"Cancel", [](TodoReminderEditor& editor) { editor.cancelButton()->click(); }, false},
      {"Escape", [](TodoReminderEditor& editor) { QTest::keyClick(&editor, Qt::Key_Escape); }, false},
      {"a press outside", pressOutside, false},
      {"a press outside, the check failing", pressOutside, true},
  };
  for (const Dismissal& dismissal : dismissals) {
    SCOPED_TRACE(dismissal.name);
    const QUuid id = addItems({dismissal.name}).front();
    settle();
    view().openReminderEditor(id);
    QPointer<TodoReminderEditor> editor = view().reminderEditor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->isVisible(); }, 2000));
    editor->setReminderDate(due);
    if (dismissal.fails) scheduler_->failures.push_back(ReminderNotificationError::notificationServiceDidNotAnswer);
    auto gate = scheduler_->holdNext();
    editor->save();
    ASSERT_TRUE(editor->isSaving());
    dismissal.close(*editor);
    EXPECT_FALSE(editor && editor->isVisible()) << "the popover waited for the save";
    gate->open();
    const auto item = [&] {
      const auto items = model().todoItems();
      return *std::find_if(items.begin(), items.end(), [&](const auto& each) { return each.id == id; });
    };
    if (dismissal.fails) {
      EXPECT_TRUE(OrvantaTest::processEventsUntil([&] { return model().errorMessage().has_value(); }));
      EXPECT_EQ(model().errorMessage().value_or(QString()),
                localizedMessage(ReminderNotificationError::notificationServiceDidNotAnswer));
      EXPECT_FALSE(item().reminderDate);
    } else {
      EXPECT_TRUE(OrvantaTest::processEventsUntil([&] { return item().reminderDate == due; }));
    }
    EXPECT_TRUE(OrvantaTest::processEventsUntil([&] { return !editor; }));
  }
}

// A failed save whose reason opens a modal alert (as the status menu does)
// leaves the popover open with the user's date and Save enabled again; the
// bell's help then names a stored reminder in the abbreviated date and the
// short time.
TEST_F(TodoReminderEditorTest, AFailureAlertKeepsThePopoverAndTheBellNamesTheReminder) {
  model().reminderNotifications = scheduler_;
  view();  // on the test's clock before the item's row is made
  const auto ids = addItems({"call the bank"});
  view().show();
  settle();
  view().openReminderEditor(ids[0]);
  QPointer<TodoReminderEditor> editor = view().reminderEditor();
  ASSERT_TRUE(editor);
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->isVisible(); }, 2000));
  QPointer<QDialog> alert;
  const auto connection = QObject::connect(&model(), &AppModel::errorMessageChanged, &view(), [&] {
    if (!model().errorMessage() || alert) return;
    alert = new QDialog(&view());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setModal(true);
    alert->show();
  });
  const QDateTime due(QDate(2031, 5, 1), QTime(10, 0));
  scheduler_->failures.push_back(ReminderNotificationError::dateIsNotInFuture);
  editor->setReminderDate(due);
  editor->save();
  EXPECT_TRUE(OrvantaTest::processEventsUntil([&] { return !editor || !editor->isSaving(); }));
  ASSERT_TRUE(alert);
  ASSERT_TRUE(editor);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->reminderDate(), due);
  EXPECT_TRUE(editor->saveButton()->isEnabled());
  EXPECT_EQ(editor->failureText(), QStringLiteral("Choose a reminder time in the future."));
  QObject::disconnect(connection);
  alert->close();
  model().setErrorMessage(std::nullopt);

  editor->save();
  EXPECT_TRUE(OrvantaTest::processEventsUntil([&] { return !editor; }));
  settle();
  ASSERT_EQ(model().todoItems().front().reminderDate, due);
  const auto bells = view().findChildren<DesktopIconButton*>(QStringLiteral("todoBellButton"));
  ASSERT_EQ(bells.size(), 1);
  EXPECT_EQ(bells.front()->toolTip(), QStringLiteral("Reminder: ") + abbreviatedDateShortTimeText(due)) << bells.front()->toolTip().toStdString();
}

// "Remove reminder" is a plain hover button: no panel, its title at the
// leading edge of the picker's stack and red at rest and under the pointer;
// pressed, it takes the popover's date away.
TEST_F(TodoReminderEditorTest, RemoveReminderIsAPlainRedHoverButton) {
  const auto ids = addItems({"call the bank"});
  view().show();
  settle();
  view().openReminderEditor(ids[0]);
  QPointer<TodoReminderEditor> editor = view().reminderEditor();
  ASSERT_TRUE(editor);
  editor->setReminderDate(QDateTime(QDate(2031, 5, 1), QTime(10, 0)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->isVisible(); }, 2000));
  HoverButton* remove = editor->picker()->removeButton();
  ASSERT_NE(remove, nullptr);
  ASSERT_TRUE(remove->isVisible());
  EXPECT_EQ(remove->mapTo(editor->picker(), QPoint(0, 0)).x(), 0);
  const QColor red(255, 59, 48);
  EXPECT_EQ(remove->titleColor(), red);
  OrvantaTest::pointerEnters(*remove);
  EXPECT_TRUE(remove->isHovered());
  EXPECT_EQ(remove->titleColor(), red);
  EXPECT_FALSE(remove->groundColor().isValid()) << "a panel under the pointer";
  OrvantaTest::pointerLeaves(*remove);
  remove->click();
  EXPECT_FALSE(editor->reminderDate());
  EXPECT_FALSE(editor->picker()->showsPicker());
}

// The popover takes the desktop's appearance, opened in it and switched
// while open: its ground is the desktop's surface and its texts and buttons
// stand in the other shade on it.
TEST_F(TodoReminderEditorTest, ThePopoverTakesTheDesktopsAppearanceAlsoWhileOpen) {
  const auto ids = addItems({"call the bank"});
  view().show();
  settle();
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "opened dark" : "opened light");
    model().setUsesDarkDesktopAppearance(dark);
    view().openReminderEditor(ids[0]);
    QPointer<TodoReminderEditor> editor = view().reminderEditor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->isVisible(); }, 2000));
    for (const bool shown : {dark, !dark}) {
      SCOPED_TRACE(shown ? "dark" : "light");
      model().setUsesDarkDesktopAppearance(shown);
      const QColor surface = DesktopDashboardPalette::forDarkAppearance(shown).surface;
      EXPECT_EQ(editor->palette().color(QPalette::Window).rgb(), surface.rgb());
      const QImage picture = editor->grab().toImage();
      EXPECT_EQ(picture.pixelColor(7, 7).lightnessF() < 0.5, shown) << "the ground";
      EXPECT_EQ(editor->cancelButton()->palette().color(QPalette::ButtonText).lightnessF() > 0.5, shown);
      // The default Save stands on the theme colour, its label read on that.
      EXPECT_EQ(editor->saveButton()->palette().color(QPalette::ButtonText),
                inkOnFill(editor->palette().color(QPalette::Highlight)));
      EXPECT_EQ(editor->palette().color(QPalette::WindowText).lightnessF() > 0.5, shown) << "the item's text";
    }
    editor->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor; }, 2000));
  }
}

// A long item shows on two lines, a word longer than a line broken inside
// it; the proposed date keeps up with the clock while the popover is open.
TEST_F(TodoReminderEditorTest, TheTextTakesTwoLinesAndTheProposalFollowsTheClock) {
  const auto ids = addItems({QString(60, u'W').toStdString().c_str()});
  model().setNow(coreDate(QDateTime(QDate(2031, 5, 1), QTime(9, 10))));
  view().show();
  settle();
  view().openReminderEditor(ids[0]);
  QPointer<TodoReminderEditor> editor = view().reminderEditor();
  ASSERT_TRUE(editor);
  auto* text = editor->findChild<QLabel*>(QStringLiteral("todoReminderText"));
  ASSERT_NE(text, nullptr);
  // In the headline style of the text size, cut again at each switch while
  // the popover is open.
  for (const AppFontSize size : {model().appFontSize(), AppFontSize::extraLarge, AppFontSize::small}) {
    model().setAppFontSize(size);
    EXPECT_DOUBLE_EQ(text->font().pointSizeF(), QApplication::font().pointSizeF() * scale(size) * 1.1);
    const QStringList lines = text->text().split(u'\n');
    ASSERT_EQ(lines.size(), 2) << text->text().toStdString();
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
    const QFontMetrics metrics(text->font());
    for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), editor->width() - 28);
    EXPECT_EQ(editor->width(), todoReminderEditorWidth);
  }
  EXPECT_EQ(editor->picker()->defaultDate(), QDateTime(QDate(2031, 5, 1), QTime(10, 0)));
  model().setNow(coreDate(QDateTime(QDate(2031, 5, 1), QTime(11, 5))));
  EXPECT_EQ(editor->picker()->defaultDate(), QDateTime(QDate(2031, 5, 1), QTime(12, 0)));
  editor->close();
}

// The popover hangs on the card, not on the row: centred below it, clear of
// its rows and the entry row; by the screen's bottom-right corner it opens
// above the card and stays whole on the screen, also once "Set reminder"
// has made it taller.
TEST_F(TodoReminderEditorTest, PopoverHangsOnTheCardAndStaysOnItsScreen) {
  const auto ids = addItems({"renew the passport", "water the plants", "post the letter"});
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect area = screen->availableGeometry();
  const QPoint shift = OrvantaTest::offscreenPopupShift();
  view().show();
  settle();
  struct Case {
    const char* where;
    QPoint cardAt;
    bool below;
  };
  for (const Case& c : {Case{"top left", area.topLeft() + QPoint(40, 40), true},
                        Case{"bottom right", QPoint(area.right() + 1 - view().width() + 60,
                                                    area.bottom() + 1 - view().height()), false}}) {
    SCOPED_TRACE(c.where);
    view().move(c.cardAt);
    settle();
    view().openReminderEditor(ids[0]);
    QPointer<TodoReminderEditor> editor = view().reminderEditor();
    ASSERT_TRUE(editor);
    settle();
    const QRect card(view().mapToGlobal(QPoint(0, 0)), view().size());
    const auto placed = [&] { return QRect(editor->pos() - shift, editor->size()); };
    EXPECT_TRUE(OrvantaTest::liesOnScreen(*editor, *screen, shift)) << editor->x() << "+" << editor->width();
    if (c.below) {
      EXPECT_EQ(placed().top(), card.bottom() + 1);
      EXPECT_EQ(placed().left(), card.left() + (card.width() - editor->width()) / 2);
    } else {
      EXPECT_EQ(placed().bottom(), card.top() - 1);
    }
    editor->picker()->pressSetReminder();
    settle();
    ASSERT_TRUE(editor->picker()->showsPicker());
    EXPECT_TRUE(OrvantaTest::liesOnScreen(*editor, *screen, shift)) << editor->y() << "+" << editor->height();
    // Moved while shown, the offscreen window takes no frame shift.
    const QRect grown(editor->pos(), editor->size());
    EXPECT_LE(grown.intersected(card).height(), std::abs(shift.y())) << "over the card's rows";
    editor->cancel();
    EXPECT_TRUE(OrvantaTest::processEventsUntil([&] { return !editor; }));
  }
}

// "Set reminder" stands at its own width at the leading edge; removing the
// date brings the popover back to the height it opens with, its rows at
// their spacing rather than spread over the picker's height.
TEST_F(TodoReminderEditorTest, RemovingTheDateGivesBackTheHeightItOpensWith) {
  const auto ids = addItems({"call the bank"});
  view().show();
  settle();
  view().openReminderEditor(ids[0]);
  QPointer<TodoReminderEditor> editor = view().reminderEditor();
  ASSERT_TRUE(editor);
  settle();
  QPushButton* set = editor->picker()->setButton();
  ASSERT_TRUE(set->isVisible());
  EXPECT_EQ(set->width(), set->sizeHint().width());
  EXPECT_EQ(set->mapTo(editor.data(), QPoint(0, 0)).x(), editor->contentsRect().left() + 14);
  const int fresh = editor->height();

  editor->picker()->pressSetReminder();
  settle();
  EXPECT_GT(editor->height(), fresh);
  editor->picker()->removeButton()->click();
  settle();
  EXPECT_EQ(editor->height(), fresh);
  auto* text = editor->findChild<QLabel*>(QStringLiteral("todoReminderText"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->y(), editor->contentsRect().top() + 14);
  EXPECT_EQ(set->y() + editor->picker()->y() - text->geometry().bottom() - 1, 12);
  editor->cancel();
}

// Reminders are whole minutes: no seconds field, even where the locale's
// short form has one.
TEST(ReminderDatePickerFormat, ShowsNoSecondsInAnyLocale) {
  const QLocale previous;
  for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                QLocale(QLocale::German, QLocale::Germany)}) {
    QLocale::setDefault(locale);
    std::optional<QDateTime> date = QDateTime(QDate(2031, 5, 1), QTime(10, 0));
    ReminderDatePicker picker(OptionalDateBinding{[&] { return date; }, [&](std::optional<QDateTime> d) { date = d; }},
                              *date);
    const QString format = picker.dateEdit()->displayFormat();
    EXPECT_FALSE(format.contains(u's')) << locale.name().toStdString() << ": " << format.toStdString();
    EXPECT_TRUE(format.contains(QStringLiteral("mm"))) << format.toStdString();
  }
  QLocale::setDefault(previous);
}

}  // namespace
