// The application with a created module in its library: the module shows
// in its column, the session is tracked (marker, then the healthy
// checkpoint) and a clean quit removes the marker; after an unclean end the
// next launch pauses the module and leaves the library as it was. A
// screenshot is kept under test-artifacts/.
#include "TestPaths.h"
#include <QImage>

#include <filesystem>
#include <fstream>

#include "app/created-modules/creator/ModuleCreatorStorage.h"
#include "app/created-modules/creator/ModuleRecipeSamples.h"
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

}  // namespace
}  // namespace OrvantaTest
