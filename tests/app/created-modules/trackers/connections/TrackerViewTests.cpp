// The tracker view offscreen over a runtime whose read answers at once:
// the value lines, which sources link, the controls' states, the search
// note and token group, and the presentation it reports while shown,
// minimised, scrolled or laid out of sight, and gone.
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "app/created-modules/trackers/ModuleTrackerLive.h"
#include "app/created-modules/trackers/views/ModuleTrackerView.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/support/ManualClock.h"
#include "app/support/QtPrinters.h"

namespace {

using namespace Orvanta;

// An unconnected component keeps its connection empty, which the view shows as a search with a
// note. The token flag fills the connection's last member and decides whether the token group
// exists. The interval of 60 is what the view words as "Every 1 hour(s)".
ModuleRecipe::Component viewTracker(bool connected, bool token = false) {
  ModuleRecipe::Component component(u"tracker", 100);
  component.id = QStringLiteral("level");
  component.tracking = ModuleTracker{QStringLiteral("river level"), 60};
  if (connected) {
    component.connection = ModuleRecipe::Connection{QStringLiteral("https://api.example.com/level"),
                                                    QStringLiteral("/level"), QString(), token};
  }
  return component;
}

// Tests build runtimes through make(), which remembers them so that TearDown can end their work
// while the cache directory and the clock still exist.
class TrackerView : public ::testing::Test {
 protected:
  // Each call draws a new id, so two runtimes in one test share the store and the clock but not
  // the id.
  std::shared_ptr<ModuleTrackerLive> make(ModuleRecipe::Component component) {
    ModuleTrackerOperations operations;
    // The read returns without suspending, so a refresh needs no network and its value is known
    // beforehand.
    operations.read = [](ModuleRecipe::Connection, QUuid, ModuleRecipe::Component,
                         std::stop_token) -> QCoro::Task<std::expected<QString, ModuleConnectionFailure>> {
      co_return QStringLiteral("1.8 m");
    };
    auto runtime = ModuleTrackerLive::make(QUuid::createUuid(), std::move(component), store, operations, clock);
    made_.push_back(runtime);
    return runtime;
  }
  // Every runtime is invalidated first, then the event loop runs until none is loading or busy,
  // for at most five seconds. This must happen here, since the fixture's members, the temporary
  // directory among them, are destroyed right afterwards. A timeout is not reported as a failure.
  void TearDown() override {
    for (auto& runtime : made_) runtime->invalidate();
    QTest::qWaitFor([&] {
      return std::none_of(made_.begin(), made_.end(), [](const auto& runtime) { return runtime->loading() || runtime->busy(); });
    }, 5000);
  }

  // Visibility is asked relative to the view, since several tests never show it and isVisible()
  // would then be false for every label. A label the view has hidden counts as absent, so an empty
  // list means "not shown", not "not created".
  static QStringList texts(const QWidget& view, const QString& name) {
    QStringList found;
    for (auto* label : view.findChildren<QLabel*>(name))
      if (label->isVisibleTo(&view)) found.append(label->text());
    return found;
  }
  // Looks for the common base class, so push, tool and hover buttons are all found by name. The
  // result is null when no such button exists.
  static QAbstractButton* button(const QWidget& view, const QString& name) {
    return view.findChild<QAbstractButton*>(name);
  }

  // Must stay declared before the store, whose initializer reads this path; members are built in
  // this order and destroyed in reverse, so the directory outlives the fixture's hold on the
  // store.
  QTemporaryDir root;
  std::shared_ptr<ModuleTrackerCacheStore> store =
      std::make_shared<ModuleTrackerCacheStore>(std::filesystem::path(root.path().toStdString()) / "Tracker Cache");
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  std::vector<std::shared_ptr<ModuleTrackerLive>> made_;
};

// American English in both Qt and ICU, whose short date is numeric.
struct AmericanLocale {
  // The members below are initialised before this body runs, so they already hold the earlier
  // defaults when the new ones are set.
  AmericanLocale() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  // Both defaults belong to the whole process; left changed, they would reach the tests that run
  // later.
  ~AmericanLocale() {
    QLocale::setDefault(qtBefore);
    icu::Locale::setDefault(icuBefore, status);
  }
  // A default-constructed QLocale is the current default, so this is the saved value and not a
  // placeholder.
  QLocale qtBefore;
  icu::Locale icuBefore = icu::Locale::getDefault();
  // ICU calls do nothing when handed a failed status, so it has to start at zero.
  UErrorCode status = U_ZERO_ERROR;
};

TEST_F(TrackerView, ShowsTheValueSourcesAndControls) {
  // Stands before the view so that every text is formed under this locale, and is undone only
  // after the view is gone.
  AmericanLocale american;
  auto runtime = make(viewTracker(true));
  ModuleTrackerView view(runtime, {});
  EXPECT_EQ(texts(view, QStringLiteral("trackerValue")), QStringList{QStringLiteral("No data yet")});
  EXPECT_TRUE(texts(view, QStringLiteral("trackerUpdated")).isEmpty());
  EXPECT_TRUE(texts(view, QStringLiteral("trackerSearchNote")).isEmpty());
  EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("trackerToken")), nullptr);
  EXPECT_EQ(texts(view, QStringLiteral("trackerInterval")), QStringList{QStringLiteral("Every 1 hour(s)")});

  QCoro::waitFor(runtime->refresh());
  // The view is polled rather than read once, which leaves room for an update that arrives through
  // the event loop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return texts(view, QStringLiteral("trackerValue")) == QStringList{u"1.8 m"_qs}; }, 5000));
  EXPECT_EQ(texts(view, QStringLiteral("trackerSource")).size(), 1);
  const QStringList updated = texts(view, QStringLiteral("trackerUpdated"));
  // A single label must exist before front() is read. The pattern takes one non-word character
  // before AM or PM, so both a plain space and the narrow no-break space of newer ICU data match.
  ASSERT_EQ(updated.size(), 1);
  // "Updated Jan 2, 2027, 8:30 AM": the abbreviated date, never "1/2/27".
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Updated [A-Z][a-z]{2} \\d{1,2}, \\d{4}, \\d{1,2}:\\d{2}\\W[AP]M$"))
                  .match(updated.front())
                  .hasMatch())
      << updated.front().toStdString();

  QCoro::waitFor(runtime->setPaused(true));
  // The button is looked up again at each poll, so the wait holds even if the row is replaced
  // meanwhile.
  ASSERT_TRUE(QTest::qWaitFor([&] { return button(view, QStringLiteral("trackerPause")) &&
                                           button(view, QStringLiteral("trackerPause"))->text() == u"Resume"; }, 5000));
  EXPECT_FALSE(button(view, QStringLiteral("trackerRefresh"))->isEnabled());
  EXPECT_EQ(texts(view, QStringLiteral("trackerStatus")), QStringList{QStringLiteral("Paused")});

  // A second view over the same runtime, which has its value by now: the missing label can only
  // come from the option, not from a lack of data.
  ModuleTrackerView explorerPart(runtime, {.showsValue = false});
  EXPECT_TRUE(texts(explorerPart, QStringLiteral("trackerValue")).isEmpty());
}

TEST_F(TrackerView, SearchNoteTokenGroupAndUncheckedSources) {
  auto search = make(viewTracker(false));
  ModuleTrackerView searchView(search, {});
  EXPECT_EQ(texts(searchView, QStringLiteral("trackerSearchNote")).size(), 1);

  auto withToken = make(viewTracker(true, true));
  ModuleTrackerView tokenView(withToken, {});
  EXPECT_NE(tokenView.findChild<QWidget*>(QStringLiteral("trackerToken")), nullptr);
  // Nothing has been typed yet, so there is nothing to save; the next test types and sees the
  // button enabled.
  EXPECT_FALSE(button(tokenView, QStringLiteral("saveToken"))->isEnabled());
}

// A run, a pause or a new status changes the rows where they stand: the
// token being typed keeps its field and focus; leaving the screen drops it.
TEST_F(TrackerView, UpdatesInPlaceAndDropsAnUnsavedTokenWhenGone) {
  auto runtime = make(viewTracker(true, true));
  QWidget window;
  // The window owns the view and deletes it. A real, shown and activated window is needed here
  // because keyboard focus is part of what is checked.
  auto* view = new ModuleTrackerView(runtime, {}, &window);
  window.resize(300, 300);
  window.show();
  window.activateWindow();
  auto* group = view->findChild<QWidget*>(QStringLiteral("trackerToken"));
  ASSERT_NE(group, nullptr);
  auto* header = group->findChild<QToolButton*>();
  // The group's header is its only tool button looked up here; the click opens the group so that
  // the field can be shown and typed into.
  header->click();
  auto* field = view->findChild<QLineEdit*>(QStringLiteral("tokenField"));
  auto* pause = button(*view, QStringLiteral("trackerPause"));
  ASSERT_NE(field, nullptr);
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("abc"));
  EXPECT_TRUE(button(*view, QStringLiteral("saveToken"))->isEnabled());

  QCoro::waitFor(runtime->setPaused(true));
  EXPECT_EQ(texts(*view, QStringLiteral("trackerStatus")), QStringList{QStringLiteral("Paused")});
  EXPECT_EQ(pause->text(), u"Resume");
  // Compares pointers, not contents: a rebuilt field with the text copied over would still lose
  // the cursor and focus, and would fail here.
  EXPECT_EQ(view->findChild<QLineEdit*>(QStringLiteral("tokenField")), field);
  EXPECT_EQ(button(*view, QStringLiteral("trackerPause")), pause);
  EXPECT_EQ(field->text(), u"abc");
  EXPECT_TRUE(field->isVisibleTo(view));
  // Without a focus window on the platform no widget can have focus, so the check then passes
  // without proving anything.
  EXPECT_TRUE(field->hasFocus() || !QGuiApplication::focusWindow());

  QCoro::waitFor(runtime->setPaused(false));
  EXPECT_TRUE(texts(*view, QStringLiteral("trackerStatus")).isEmpty());

  // Hiding delivers its event before the call returns, so the field can be read at once without
  // waiting.
  view->hide();
  EXPECT_TRUE(field->text().isEmpty());
}

// A new appearance and text size restyle the view in place: its rows take
// the new ink and size, the open token group and a typed token stay.
TEST_F(TrackerView, ANewAppearanceRestylesInPlaceAndKeepsTheTypedToken) {
  auto runtime = make(viewTracker(true, true));
  ModuleTrackerView view(runtime, {.ink = Qt::black, .fontScale = 1.0});
  view.findChild<QWidget*>(QStringLiteral("trackerToken"))->findChild<QToolButton*>()->click();
  view.findChild<QLineEdit*>(QStringLiteral("tokenField"))->setText(QStringLiteral("abc"));
  // The size is kept as a number, because the label itself may be replaced by the restyling and is
  // looked up again afterwards.
  const double size = view.findChild<QLabel*>(QStringLiteral("trackerInterval"))->font().pointSizeF();

  view.setAppearance(Qt::white, 1.36);
  // Children given to deleteLater() stay findable until this event is handled. Handling it now
  // keeps the lookups below from returning an old row about to vanish.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* interval = view.findChild<QLabel*>(QStringLiteral("trackerInterval"));
  ASSERT_NE(interval, nullptr);
  EXPECT_NEAR(interval->font().pointSizeF(), size * 1.36, 0.01);
  // White has lightness 1 and black 0, so the middle separates the new ink from the old.
  EXPECT_GT(interval->palette().color(QPalette::WindowText).lightnessF(), 0.5) << "still the old dark ink";
  auto* field = view.findChild<QLineEdit*>(QStringLiteral("tokenField"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), u"abc");
  EXPECT_TRUE(field->isVisibleTo(&view)) << "the token group closed";
  EXPECT_TRUE(button(view, QStringLiteral("saveToken"))->isEnabled());
  // The control row's plain hover buttons, its token field and buttons take
  // the row's size, and the refresh symbol grows with the text beside it.
  auto* refresh = qobject_cast<HoverButton*>(button(view, QStringLiteral("trackerRefresh")));
  // The cast gives null for any button that is not a HoverButton, which the assertion below turns
  // into a clear failure.
  auto* pause = qobject_cast<HoverButton*>(button(view, QStringLiteral("trackerPause")));
  ASSERT_TRUE(refresh && pause) << "a framed push button in the control row";
  EXPECT_TRUE(pause->lightInk());
  EXPECT_EQ(refresh->leadingSymbol(), u"arrow.clockwise");
  EXPECT_EQ(refresh->symbolSize(), scaledSymbolSide(10, 1.36));
  // Guards the line above: if both scales gave the same side, that comparison would pass for a
  // symbol that never grew.
  EXPECT_GT(refresh->symbolSize(), scaledSymbolSide(10, 1.0));
  // The casts give the list one element type. Each control is measured against the interval label,
  // so the row must agree within itself and not only with the factor 1.36.
  for (QWidget* sized : {static_cast<QWidget*>(pause), static_cast<QWidget*>(field),
                         static_cast<QWidget*>(button(view, QStringLiteral("saveToken")))})
    EXPECT_NEAR(sized->font().pointSizeF(), interval->font().pointSizeF(), 0.01) << sized->objectName().toStdString();
}

TEST_F(TrackerView, ReportsItsPresentationWhileOnScreen) {
  auto runtime = make(viewTracker(true));
  QWidget window;
  auto* view = new ModuleTrackerView(runtime, {}, &window);
  window.resize(300, 200);
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->reportedVisible() == true; }, 5000));
  // Lets events still queued after the report run before the timer is read.
  QCoreApplication::processEvents();
  EXPECT_TRUE(runtime->hasTimer());
  // A minimised window counts as out of sight although the view was never hidden itself, and the
  // runtime must then drop its timer.
  window.showMinimized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->reportedVisible() == false; }, 5000));
  QCoreApplication::processEvents();
  EXPECT_FALSE(runtime->hasTimer());
}

// The tracker sits in a section of a column inside a scroll area, as in a
// card: scrolling moves the column, a new layout moves the section; neither
// moves the tracker inside its own parent.
TEST_F(TrackerView, NoticesBeingScrolledOrLaidOutOfAndIntoView) {
  auto runtime = make(viewTracker(true));
  QScrollArea window;
  // Lets the column follow its layout, so a new height for the row above really moves the section.
  window.setWidgetResizable(true);
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  auto* above = new QWidget(column);
  // Three times the window's height of 200, so the tracker starts below the visible part: the
  // window is shown and the tracker must still report false.
  above->setFixedHeight(600);
  layout->addWidget(above);
  auto* section = new QWidget(column);
  auto* sectionLayout = new QVBoxLayout(section);
  auto* view = new ModuleTrackerView(runtime, {}, section);
  sectionLayout->addWidget(view);
  layout->addWidget(section);
  window.setWidget(column);
  window.resize(300, 200);
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->reportedVisible() == false; }, 5000));
  EXPECT_FALSE(runtime->hasTimer());

  // The section is the column's last row, so the end of the scroll range brings it into view.
  window.verticalScrollBar()->setValue(window.verticalScrollBar()->maximum());
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->reportedVisible() == true; }, 1000));
  EXPECT_TRUE(runtime->hasTimer());

  // A taller row above pushes the section out of sight; a shorter one brings it back.
  above->setFixedHeight(5000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->reportedVisible() == false; }, 5000));
  EXPECT_FALSE(runtime->hasTimer());
  // The column shrinks, the scroll range shrinks with it, and the tracker comes back without
  // anyone touching the scroll bar.
  above->setFixedHeight(10);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->reportedVisible() == true; }, 5000));
  EXPECT_TRUE(runtime->hasTimer());
}

}  // namespace
