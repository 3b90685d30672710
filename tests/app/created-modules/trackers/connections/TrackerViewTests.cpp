// The tracker view offscreen over a runtime whose read answers at once:
// the value lines, which sources link, the controls' states, the search
// note and token group, and the presentation it reports while shown,
// minimised, scrolled or laid out of sight, and gone.
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/created-modules/trackers/ModuleTrackerLive.h"
#include "app/created-modules/trackers/views/ModuleTrackerView.h"
#include "app/support/ManualClock.h"
#include "app/support/QtPrinters.h"

namespace {

using namespace Orvanta;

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

class TrackerView : public ::testing::Test {
 protected:
  std::shared_ptr<ModuleTrackerLive> make(ModuleRecipe::Component component) {
    ModuleTrackerOperations operations;
    operations.read = [](ModuleRecipe::Connection, QUuid, ModuleRecipe::Component,
                         std::stop_token) -> QCoro::Task<std::expected<QString, ModuleConnectionFailure>> {
      co_return QStringLiteral("1.8 m");
    };
    auto runtime = ModuleTrackerLive::make(QUuid::createUuid(), std::move(component), store, operations, clock);
    made_.push_back(runtime);
    return runtime;
  }
  void TearDown() override {
    for (auto& runtime : made_) runtime->invalidate();
    QTest::qWaitFor([&] {
      return std::none_of(made_.begin(), made_.end(), [](const auto& runtime) { return runtime->loading() || runtime->busy(); });
    }, 5000);
  }

  static QStringList texts(const QWidget& view, const QString& name) {
    QStringList found;
    for (auto* label : view.findChildren<QLabel*>(name)) found.append(label->text());
    return found;
  }
  static QPushButton* button(const QWidget& view, const QString& name) { return view.findChild<QPushButton*>(name); }

  QTemporaryDir root;
  std::shared_ptr<ModuleTrackerCacheStore> store =
      std::make_shared<ModuleTrackerCacheStore>(std::filesystem::path(root.path().toStdString()) / "Tracker Cache");
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  std::vector<std::shared_ptr<ModuleTrackerLive>> made_;
};

TEST_F(TrackerView, ShowsTheValueSourcesAndControls) {
  auto runtime = make(viewTracker(true));
  ModuleTrackerView view(runtime, {});
  EXPECT_EQ(texts(view, QStringLiteral("trackerValue")), QStringList{QStringLiteral("No data yet")});
  EXPECT_TRUE(texts(view, QStringLiteral("trackerUpdated")).isEmpty());
  EXPECT_TRUE(texts(view, QStringLiteral("trackerSearchNote")).isEmpty());
  EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("trackerToken")), nullptr);
  EXPECT_EQ(texts(view, QStringLiteral("trackerInterval")), QStringList{QStringLiteral("Every 1 hour(s)")});

  QCoro::waitFor(runtime->refresh());
  ASSERT_TRUE(QTest::qWaitFor([&] { return texts(view, QStringLiteral("trackerValue")) == QStringList{u"1.8 m"_qs}; }, 5000));
  EXPECT_EQ(texts(view, QStringLiteral("trackerSource")).size(), 1);
  EXPECT_EQ(texts(view, QStringLiteral("trackerUpdated")).size(), 1);

  QCoro::waitFor(runtime->setPaused(true));
  ASSERT_TRUE(QTest::qWaitFor([&] { return button(view, QStringLiteral("trackerPause")) &&
                                           button(view, QStringLiteral("trackerPause"))->text() == u"Resume"; }, 5000));
  EXPECT_FALSE(button(view, QStringLiteral("trackerRefresh"))->isEnabled());
  EXPECT_EQ(texts(view, QStringLiteral("trackerStatus")), QStringList{QStringLiteral("Paused")});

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
  EXPECT_FALSE(button(tokenView, QStringLiteral("saveToken"))->isEnabled());
}

TEST_F(TrackerView, ReportsItsPresentationWhileOnScreen) {
  auto runtime = make(viewTracker(true));
  QWidget window;
  auto* view = new ModuleTrackerView(runtime, {}, &window);
  window.resize(300, 200);
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->reportedVisible() == true; }, 5000));
  QCoreApplication::processEvents();
  EXPECT_TRUE(runtime->hasTimer());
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
  window.setWidgetResizable(true);
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  auto* above = new QWidget(column);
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

  window.verticalScrollBar()->setValue(window.verticalScrollBar()->maximum());
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->reportedVisible() == true; }, 1000));
  EXPECT_TRUE(runtime->hasTimer());

  // A taller row above pushes the section out of sight; a shorter one brings it back.
  above->setFixedHeight(5000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->reportedVisible() == false; }, 5000));
  EXPECT_FALSE(runtime->hasTimer());
  above->setFixedHeight(10);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->reportedVisible() == true; }, 5000));
  EXPECT_TRUE(runtime->hasTimer());
}

}  // namespace
