// The application with a created module in its library: the module shows
// in its column, the session is tracked (marker, then the healthy
// checkpoint) and a clean quit removes the marker; after an unclean end the
// next launch pauses the module and leaves the library as it was. And a
// module's remote value fetched from a loopback server (trusted in a private
// certificate store, see PrivateCertificateStore.h) stays on screen when
// the counter beside it is tapped. Screenshots are kept under test-artifacts/.
#include "TestPaths.h"
#include <QImage>

#include <filesystem>
#include <fstream>

#include "app/created-modules/creator/ModuleCreatorStorage.h"
#include "app/created-modules/creator/ModuleRecipeSamples.h"
#include "app/support/PrivateCertificateStore.h"
#include "app/support/ReplyServerThread.h"
#include "app/support/TwoScreenApplicationTest.h"

namespace OrvantaTest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class CreatedModulesDesktop : public TwoScreenApplicationTest {
 protected:
  void SetUp() override { startServer({"import"}, 160); }

  fs::path library() const {
    const auto environment = server_.applicationEnvironment();
    return fs::path(environment->value("XDG_DATA_HOME").toStdString()) / "com.kestrelwood.Tessarine" /
           "Module Creator Prototype";
  }

  // How much of the left column's stack is drawn (the created card is the
  // only entry there).
  int litPixelsOfLeftStack(const fs::path& screenshot) {
    if (!server_.tool("import", {"-window", "root", QString::fromStdString(screenshot.string())})) return 0;
    const QImage image(QString::fromStdString(screenshot.string()));
    int lit = 0;
    for (int y = 80; y < 280 && y < image.height(); y += 3)
      for (int x = 40; x < 360 && x < image.width(); x += 3)
        if (qGray(image.pixel(x, y)) > 40) ++lit;
    return lit;
  }

  bool exists(const char* name) const { return fs::exists(library() / name); }
};

TEST_F(CreatedModulesDesktop, AnInstalledModuleShowsAndACrashPausesIt) {
  Orvanta::ModuleCreatorDocument document;
  Orvanta::CreatedModule module;
  module.id = QUuid::createUuid();
  module.recipe = Orvanta::sampleRecipe(0);
  module.desktopSide = Orvanta::DesktopSide::left;
  document.installed = {module};
  const Orvanta::ModuleCreatorStorage storage(library());
  ASSERT_TRUE(storage.saveLibrary(document));

  // The built-in modules stand on the right: the created one is alone on the left.
  launch();
  ASSERT_TRUE(waitFor([&] { return exists("session.active"); }, 20s));
  const fs::path artifacts = fs::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  fs::create_directories(artifacts);
  const auto screenshot = artifacts / "created-module-desktop.png";
  EXPECT_TRUE(waitFor([&] { return litPixelsOfLeftStack(screenshot) > 300; }, 20s))
      << "the created module's card did not show";
  EXPECT_TRUE(waitFor([&] { return exists("known-good.json"); }, 20s));
  quitCleanly();
  EXPECT_FALSE(exists("session.active"));

  // An unclean end: the marker stays, the next launch is paused.
  std::ofstream(library() / "session.active") << "active";
  std::ifstream before(library() / "library.json");
  const std::string libraryBytes{std::istreambuf_iterator<char>(before), {}};
  launch();
  QThread::sleep(4);
  EXPECT_LT(litPixelsOfLeftStack(artifacts / "created-module-safe-mode.png"), 300);
  quitCleanly();
  EXPECT_TRUE(exists("session.active"));
  std::ifstream after(library() / "library.json");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), libraryBytes);
}

// The habits sample with a remote value read from the loopback server: the
// user reviews the request and connects, the value shows, and a tap on the
// counter's + keeps it there (the step updates the window in place).
TEST_F(CreatedModulesDesktop, ACounterTapLeavesTheFetchedValueOnScreen) {
  if (const auto reason = PrivateCertificateStore::unavailableReason()) {
    if (runsInCI()) FAIL() << reason->toStdString();
    GTEST_SKIP() << reason->toStdString();
  }
  ReplyServerThread server;
  ASSERT_TRUE(server.start([](RecordedReplyServer& replies) {
    replies.route("GET", "/level", {200, "application/json", R"({"reading":"Reservoir 73%"})"});
  }));
  PrivateCertificateStore store;
  ASSERT_TRUE(store.make(server.certificatePath()));
  Orvanta::CreatedModule module;
  module.id = QUuid::createUuid();
  module.recipe = Orvanta::sampleRecipe(0);
  module.recipe.schemaVersion = std::max<std::int64_t>(module.recipe.schemaVersion, 3);
  Orvanta::ModuleRecipe::Component level(u"remoteValue", 100);
  level.id = QStringLiteral("level");
  level.title = QStringLiteral("Level");
  level.connection = Orvanta::ModuleRecipe::Connection{server.origin() + "/level", QStringLiteral("/reading"), {}, false};
  // The water counter and the level alone, at fixed places in the window.
  module.recipe.components.removeIf([](const auto& component) { return component.id != QLatin1String("water"); });
  module.recipe.components.append(level);
  module.desktopSide = Orvanta::DesktopSide::left;
  Orvanta::ModuleCreatorDocument document;
  document.installed = {module};
  ASSERT_TRUE(Orvanta::ModuleCreatorStorage(library()).saveLibrary(document));

  launch({}, [&](const QString& program) { return store.command(program); });
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitFor([&] { return exists("known-good.json"); }, 20s));
  const fs::path artifacts = fs::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  fs::create_directories(artifacts);
  const auto picture = [&](const char* name) {
    const auto path = artifacts / name;
    server_.tool("import", {"-window", "root", QString::fromStdString(path.string())});
    return QImage(QString::fromStdString(path.string()));
  };

  // The card's expand button opens the module's window, where the level's
  // "Fetch data…" asks first; Connect sends the request.
  const QString windowTitle = QStringLiteral("Orvanta Created Module");
  std::vector<XWindow> shown;
  ASSERT_TRUE(waitFor(
      [&] {
        if (!(shown = viewable(windowTitle)).empty()) return true;
        click(341, 88);
        return waitFor([&] { return !(shown = viewable(windowTitle)).empty(); }, 3s);
      },
      20s))
      << "the module's window did not open";
  const XWindow window = *settledWindow(windowTitle, shown.front());
  ASSERT_TRUE(focusWindow(window));
  click(window.x + 57, window.y + 202);
  std::optional<XWindow> dialog;
  ASSERT_TRUE(waitFor(
      [&] {
        for (const auto& candidate : viewable(QStringLiteral("Orvanta"))) {
          if (candidate.title == QStringLiteral("Orvanta")) dialog = candidate;
        }
        return dialog.has_value();
      },
      10s))
      << "the request's review did not open";
  click(dialog->x + 388, dialog->y + 130);
  const auto reviewShown = [&] {
    for (const auto& candidate : viewable(QStringLiteral("Orvanta")))
      if (candidate.title == QStringLiteral("Orvanta")) return true;
    return false;
  };
  ASSERT_TRUE(waitFor([&] { return !reviewShown(); }, 10s)) << "the review stayed open";

  // The value is drawn under the level's button with its "Updated" line,
  // which "Connecting…" lacks; the counter's row above.
  const QRect valueBox(window.x + 10, window.y + 214, 400, 48);
  const QRect updatedBox(window.x + 10, window.y + 244, 400, 16);
  const auto lit = [](const QImage& image, const QRect& box) {
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) count += qGray(image.pixel(x, y)) > 120 ? 1 : 0;
    return count;
  };
  QImage fetched;
  ASSERT_TRUE(waitFor([&] { return lit(picture("created-module-fetched.png"), updatedBox) > 20; }, 60s))
      << "no fetched value under the level";
  fetched = picture("created-module-fetched.png");

  // The counter's +: the step is stored and drawn, the value stays as it was.
  click(window.x + 91, window.y + 126);
  const auto water = [&] {
    const auto stored = Orvanta::ModuleCreatorStorage(library()).loadLibrary();
    if (!stored || stored->installed.isEmpty()) return -1.0;
    for (const auto& component : stored->installed.front().recipe.components)
      if (component.id == QLatin1String("water")) return component.value;
    return -1.0;
  };
  EXPECT_TRUE(waitFor([&] { return water() == 1; }, 10s)) << "the tap did not reach the library";
  const QRect counterBox(window.x + 40, window.y + 116, 50, 20);
  QImage tapped;
  EXPECT_TRUE(waitFor(
      [&] {
        tapped = picture("created-module-counter-tapped.png");
        return tapped.copy(counterBox) != fetched.copy(counterBox);
      },
      10s))
      << "the counter's reading did not change";
  QThread::msleep(1000);
  tapped = picture("created-module-counter-tapped.png");
  EXPECT_GT(lit(tapped, valueBox), 40) << "the fetched value is gone";
  EXPECT_EQ(tapped.copy(valueBox), fetched.copy(valueBox)) << "the fetched value changed on the tap";
  const auto requests = server.stop();
  EXPECT_EQ(requests.size(), 1) << "the tap sent the request again";
  quitCleanly();
}

}  // namespace
}  // namespace OrvantaTest
