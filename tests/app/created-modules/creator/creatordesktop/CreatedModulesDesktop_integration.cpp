// The application with a created module in its library: the module shows
// in its column, the session is tracked (marker, then the healthy
// checkpoint) and a clean quit removes the marker; after an unclean end the
// next launch pauses the module and leaves the library as it was. And a
// module's remote value fetched from a loopback server (trusted in a private
// certificate store, see PrivateCertificateStore.h) stays on screen when
// the counter beside it is tapped. A native instrument's module opens too.
// Screenshots are kept under test-artifacts/.
#include "TestPaths.h"
#include <QImage>
#include <QStringList>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/created-modules/creator/ModuleCreatorStorage.h"
#include "app/created-modules/creator/ModuleRecipeSamples.h"
#include "app/native-engines/ModuleNativeEngineSamples.h"
#include "app/created-modules/programs/ModuleProgramSectionCheck.h"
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

  // The habits sample's water counter and a remote value "Level" read from
  // `url`, alone at fixed places in the module's window, installed on the left.
  void installLevelModule(const QString& url) {
    Orvanta::CreatedModule module;
    module.id = QUuid::createUuid();
    module.recipe = Orvanta::sampleRecipe(0);
    module.recipe.schemaVersion = std::max<std::int64_t>(module.recipe.schemaVersion, 3);
    Orvanta::ModuleRecipe::Component level(u"remoteValue", 100);
    level.id = QStringLiteral("level");
    level.title = QStringLiteral("Level");
    level.connection = Orvanta::ModuleRecipe::Connection{url, QStringLiteral("/reading"), {}, false};
    module.recipe.components.removeIf([](const auto& component) { return component.id != QLatin1String("water"); });
    module.recipe.components.append(level);
    module.desktopSide = Orvanta::DesktopSide::left;
    Orvanta::ModuleCreatorDocument document;
    document.installed = {module};
    ASSERT_TRUE(Orvanta::ModuleCreatorStorage(library()).saveLibrary(document));
  }

  // The card's expand button opens the module's window, where the level's
  // "Fetch data…" asks first; Connect sends the request. The window, once
  // the review has closed.
  std::optional<XWindow> connectLevel() {
    const QString windowTitle = QStringLiteral("Orvanta Created Module");
    std::vector<XWindow> shown;
    EXPECT_TRUE(waitFor(
        [&] {
          if (!(shown = viewable(windowTitle)).empty()) return true;
          click(341, 88);
          return waitFor([&] { return !(shown = viewable(windowTitle)).empty(); }, 3s);
        },
        20s))
        << "the module's window did not open";
    if (shown.empty()) return std::nullopt;
    const auto window = settledWindow(windowTitle, shown.front());
    if (!window || !focusWindow(*window)) {
      ADD_FAILURE() << "the module's window did not settle";
      return std::nullopt;
    }
    // The main window shares the review's title; the review is the one that comes.
    QStringList before;
    for (const auto& shownBefore : viewable(QStringLiteral("Orvanta"))) before.append(shownBefore.id);
    click(window->x + 57, window->y + 184);
    std::optional<XWindow> dialog;
    const auto review = [&] {
      dialog.reset();
      for (const auto& candidate : viewable(QStringLiteral("Orvanta")))
        if (candidate.title == QStringLiteral("Orvanta") && !before.contains(candidate.id)) dialog = candidate;
      return dialog.has_value();
    };
    if (!waitFor(review, 10s)) {
      ADD_FAILURE() << "the request's review did not open";
      return std::nullopt;
    }
    click(dialog->x + 388, dialog->y + 130);
    if (!waitFor([&] { return !review(); }, 10s)) {
      ADD_FAILURE() << "the review stayed open";
      return std::nullopt;
    }
    return window;
  }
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
  const auto markerInode = [&] {
    struct stat status {};
    return ::stat((library() / "session.active").c_str(), &status) == 0 ? status.st_ino : ino_t{0};
  };
  const ino_t unclean = markerInode();
  launch();
  // The new session replaces the marker once the library has been read.
  ASSERT_TRUE(waitFor([&] { return markerInode() != unclean; }, 30s)) << "the launch began no session";
  ASSERT_TRUE(waitForFirstColumn());
  // The card would show within moments of the column; paused, it stays away.
  QThread::sleep(3);
  EXPECT_LT(litPixelsOfLeftStack(artifacts / "created-module-safe-mode.png"), 300);
  quitCleanly();
  EXPECT_TRUE(exists("session.active"));
  std::ifstream after(library() / "library.json");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), libraryBytes);
}

// A native instrument, as the local examples add it, opens with the library:
// the program checks its engine section rather than refusing the library.
TEST_F(CreatedModulesDesktop, ANativeInstrumentModuleShowsItsCard) {
  Orvanta::ModuleRecipeSectionChecks checks;
  Orvanta::installModuleProgramChecks(checks);
  Orvanta::installModuleEngineChecks(checks);
  Orvanta::CreatedModule module;
  module.id = QUuid::createUuid();
  module.recipe = Orvanta::nativeEngineSampleRecipe(QStringLiteral("instrument"));
  module.desktopSide = Orvanta::DesktopSide::left;
  Orvanta::ModuleCreatorDocument document;
  document.installed = {module};
  ASSERT_TRUE(Orvanta::ModuleCreatorStorage(library(), checks).saveLibrary(document));

  launch();
  ASSERT_TRUE(waitFor([&] { return exists("session.active"); }, 20s));
  const fs::path artifacts = fs::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  fs::create_directories(artifacts);
  EXPECT_TRUE(waitFor([&] { return litPixelsOfLeftStack(artifacts / "created-native-instrument.png") > 300; }, 20s))
      << "the native instrument's card did not show";
  EXPECT_TRUE(waitFor([&] { return exists("known-good.json"); }, 20s));
  quitCleanly();
}

// The habits sample with a remote value read from the loopback server: the
// user reviews the request and connects, the value shows, and a tap on the
// counter's + keeps it there (the step updates the window in place).
TEST_F(CreatedModulesDesktop, ACounterTapLeavesTheFetchedValueOnScreen) {
  if (const auto reason = PrivateCertificateStore::unavailableReason()) {
    GTEST_SKIP() << reason->toStdString();
  }
  ReplyServerThread server;
  ASSERT_TRUE(server.start([](RecordedReplyServer& replies) {
    replies.route("GET", "/level", {200, "application/json", R"({"reading":"Reservoir 73%"})"});
  }));
  PrivateCertificateStore store;
  ASSERT_TRUE(store.make(server.certificatePath()));
  installLevelModule(server.origin() + "/level");
  if (HasFatalFailure()) return;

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

  const auto connected = connectLevel();
  if (HasFatalFailure()) return;
  const XWindow window = *connected;

  // The value is drawn under the level's button with its "Updated" line,
  // which "Connecting…" lacks; the counter's row above.
  const QRect valueBox(window.x + 10, window.y + 196, 400, 40);
  const QRect updatedBox(window.x + 10, window.y + 222, 400, 14);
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
  click(window.x + 91, window.y + 116);
  const auto water = [&] {
    const auto stored = Orvanta::ModuleCreatorStorage(library()).loadLibrary();
    if (!stored || stored->installed.isEmpty()) return -1.0;
    for (const auto& component : stored->installed.front().recipe.components)
      if (component.id == QLatin1String("water")) return component.value;
    return -1.0;
  };
  EXPECT_TRUE(waitFor([&] { return water() == 1; }, 10s)) << "the tap did not reach the library";
  const QRect counterBox(window.x + 40, window.y + 106, 50, 20);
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

// A server that takes a connection and sends the start of a TLS record, a
// byte every few milliseconds, never finishing it: the client stays busy in
// its handshake, inside the TLS library, until it gives up.
class TricklingHandshakeServer {
 public:
  ~TricklingHandshakeServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
  }
  bool start() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return false;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
    return true;
  }
  int port() const { return port_; }
  bool connected() const { return connected_; }

 private:
  void serve() {
    pollfd waiting{listener_, POLLIN, 0};
    while (!stop_ && ::poll(&waiting, 1, 50) <= 0) {}
    if (stop_) return;
    const int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) return;
    connected_ = true;
    // A handshake record of 16 KiB, then a ServerHello's type byte and padding.
    const unsigned char head[] = {0x16, 0x03, 0x03, 0x40, 0x00, 0x02};
    bool open = ::send(peer, head, sizeof head, MSG_NOSIGNAL) == sizeof head;
    while (!stop_ && open) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const unsigned char pad = 0;
      open = ::send(peer, &pad, 1, MSG_NOSIGNAL) == 1;
    }
    ::close(peer);
  }
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false}, connected_{false};
  std::thread thread_;
};

// A quit while the level's request is in its TLS handshake: the request is
// cancelled and its worker joined before the program's exit cleanup, which
// ends with no report.
TEST_F(CreatedModulesDesktop, AQuitWhileTheLevelConnectsEndsCleanly) {
  TricklingHandshakeServer server;
  ASSERT_TRUE(server.start());
  installLevelModule(QStringLiteral("https://127.0.0.1:%1/level").arg(server.port()));
  if (HasFatalFailure()) return;
  launch();
  ASSERT_TRUE(waitFor([&] { return exists("known-good.json"); }, 20s));
  const auto window = connectLevel();
  if (HasFatalFailure() || !window) return;
  ASSERT_TRUE(waitFor([&] { return server.connected(); }, 10s)) << "the level never connected";
  quitCleanly();
}

}  // namespace
}  // namespace OrvantaTest
