// Orvanta on an X server with two monitors side by side, driven with the
// pointer and the keyboard: a card expands into its own window and Escape
// collapses it; Rado Redozuz fills the screen under the pointer, the columns
// step aside, and Escape brings them back where they stood. A screenshot of
// Rado Redozuz is kept under test-artifacts/.
//
// The server is a private Xorg with the dummy driver: one 2880x1000 output
// split into the monitors LEFT (1600x1000+0+0) and RIGHT (1280x800+1600+0).
#include "TestPaths.h"
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/support/AssistantBridgeCall.h"
#include "app/support/TwoScreenApplicationTest.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

// Where the first card's title and its Rado Redozuz button sit in a column.
constexpr int cardTitleX = 49, cardTitleY = 60;
constexpr int radoRedozuzButtonX = 330, radoRedozuzButtonY = 64;

struct Window {
  int x = 0, y = 0, width = 0, height = 0;
  QString type;
  QString workspace;
  friend bool operator==(const Window& a, const Window& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  }
};

class ModulePanelsOnTwoScreens : public OrvantaTest::TwoScreenApplicationTest {
 protected:
  void SetUp() override { startServer({"xwininfo", "xprop", "xdotool", "import"}, 104); }

  std::optional<QString> tool(const QString& program, const QStringList& arguments) {
    return server_.tool(program, arguments);
  }

  // The application's mapped windows whose title starts with `title`, left
  // to right.
  std::vector<Window> viewable(const QString& title) {
    std::vector<Window> shown;
    for (const auto& window : server_.windows(title)) {
      if (!window.viewable) continue;
      shown.push_back({window.x, window.y, window.width, window.height,
                       tool("xprop", {"-id", window.id, "_NET_WM_WINDOW_TYPE"}).value_or(""),
                       tool("xprop", {"-id", window.id, "_NET_WM_DESKTOP"}).value_or("")});
    }
    std::ranges::sort(shown, [](const Window& a, const Window& b) { return a.x < b.x; });
    return shown;
  }

  void click(int x, int y) {
    ASSERT_TRUE(tool("xdotool", {"mousemove", QString::number(x), QString::number(y)}));
    QThread::msleep(200);
    ASSERT_TRUE(tool("xdotool", {"click", "1"}));
  }
};

TEST_F(ModulePanelsOnTwoScreens, ExpandCollapseAndRadoRedozuzOnTheScreenUnderThePointer) {
  const QString config = server_.configHome();
  launch([](Orvanta::UserDefaults& defaults) { defaults.set("desktopDisplayMode", QStringLiteral("mirror")); });
  if (HasFatalFailure()) return;

  const QString columnTitle = QStringLiteral("Orvanta Desktop Dashboard");
  std::vector<Window> columns;
  // Two equal reads in a row: a window first mapped at its default size is
  // still being placed.
  ASSERT_TRUE(waitFor(
      [&] {
        auto shown = viewable(columnTitle);
        const bool settled = shown.size() == 4 && shown == columns;
        columns = std::move(shown);
        return settled;
      },
      30s))
      << "four column windows did not appear";
  // Sorted by x: the right column of the left screen is the second.
  const Window leftScreenRight = columns[1];
  const Window rightScreenRight = columns[3];
  ASSERT_LT(leftScreenRight.x, 1600);
  ASSERT_GE(rightScreenRight.x, 1600);

  // The first card's title expands it into its own window, centred on the
  // main screen, among the normal windows.
  const QString expandedTitle = QStringLiteral("Expanded Orvanta module");
  click(leftScreenRight.x + cardTitleX, leftScreenRight.y + cardTitleY);
  std::vector<Window> expanded;
  ASSERT_TRUE(waitFor([&] { return (expanded = viewable(expandedTitle)).size() == 1; }, 10s))
      << "the expanded window did not appear";
  EXPECT_EQ(expanded[0].x, (1600 - 720) / 2);
  EXPECT_EQ(expanded[0].y, (1000 - 520) / 2);
  EXPECT_EQ(expanded[0].width, 720);
  EXPECT_FALSE(expanded[0].type.contains("_NET_WM_WINDOW_TYPE_DESKTOP")) << expanded[0].type.toStdString();
  // On every workspace, as the desktop it belongs to.
  EXPECT_TRUE(expanded[0].workspace.contains("4294967295")) << expanded[0].workspace.toStdString();

  // Escape in it collapses the module.
  // A click while the window manager still places the window, or a key
  // pressed before the click's focus has reached it, goes elsewhere on a
  // busy machine: both are given again until it collapses.
  EXPECT_TRUE(waitFor(
      [&] {
        click(expanded[0].x + 360, expanded[0].y + 260);
        EXPECT_TRUE(tool("xdotool", {"key", "Escape"}));
        return waitFor([&] { return viewable(expandedTitle).empty(); }, 1s);
      },
      15s) || (tool("import", {"-window", "root", QDir(ORVANTA_BINARY_DIR).filePath("test-artifacts/expanded-stays.png")}), false))
      << "Escape did not collapse";

  // Rado Redozuz from a card on the right screen fills that screen.
  const QString fullTitle = QStringLiteral("Orvanta full desktop module");
  // The card's buttons show under the pointer: on a busy machine a click
  // can come before they do, and is given again. The column may have
  // followed the keyboard's focus down (the chat's field below the 800-pixel
  // screen's fold when the expanded window went): the wheel takes it back to
  // its top first.
  std::vector<Window> full;
  const std::filesystem::path artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  const QString missing = QString::fromStdString((artifacts / "rado-redozuz-missing.png").string());
  ASSERT_TRUE(waitFor(
      [&] {
        EXPECT_TRUE(tool("xdotool", {"mousemove", QString::number(rightScreenRight.x + 160),
                                     QString::number(rightScreenRight.y + 300)}));
        for (int notch = 0; notch < 5; ++notch) EXPECT_TRUE(tool("xdotool", {"click", "4"}));
        click(rightScreenRight.x + radoRedozuzButtonX, rightScreenRight.y + radoRedozuzButtonY);
        return waitFor([&] { return (full = viewable(fullTitle)).size() == 1; }, 4s);
      },
      20s) || (tool("import", {"-window", "root", missing}), false))
      << "the Rado Redozuz panel did not appear: see " << missing.toStdString();
  EXPECT_EQ(full[0].x, 1600);
  EXPECT_EQ(full[0].y, 0);
  EXPECT_EQ(full[0].width, 1280);
  EXPECT_EQ(full[0].height, 800);
  EXPECT_TRUE(full[0].type.contains("_NET_WM_WINDOW_TYPE_DESKTOP")) << full[0].type.toStdString();
  EXPECT_TRUE(waitFor([&] { return viewable(columnTitle).empty(); }, 10s)) << "the columns stayed on screen";

  QThread::msleep(500);
  EXPECT_TRUE(tool("import", {"-window", "root", QString::fromStdString((artifacts / "rado-redozuz.png").string())}));

  // Escape ends it, and the columns come back where they stood.
  EXPECT_TRUE(waitFor(
      [&] {
        click(full[0].x + 640, full[0].y + 400);
        EXPECT_TRUE(tool("xdotool", {"key", "Escape"}));
        return waitFor([&] { return viewable(fullTitle).empty(); }, 1s);
      },
      15s))
      << "Escape did not end Rado Redozuz";
  std::vector<Window> after;
  EXPECT_TRUE(waitFor([&] { return (after = viewable(columnTitle)).size() == 4; }, 10s));
  EXPECT_EQ(after, columns);

  quitCleanly();
  if (HasFatalFailure()) return;

  // The expanded window's frame was kept, in desktop points (y up).
  auto stored = Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, config.toStdString());
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ((*stored)->string("desktopExpandedModulePanelFrame"), QStringLiteral("{{440, 240}, {720, 520}}"));
}

// Without a compositor the Rado Redozuz panel shows black wherever it paints
// nothing: a module without a view of its own there (the todo list) shows
// its light wash over the backdrop, and its name in ink readable on it.
TEST_F(ModulePanelsOnTwoScreens, RadoRedozuzWithoutACompositorShowsTheBackdropUnderAGenericModule) {
  launch([](Orvanta::UserDefaults& defaults) {
    defaults.set("usesDarkDesktopAppearance", false);
    defaults.set("OrvantaMCPEnabled", true);
    showOnlyModule(defaults, "showsTodoListModule");
  });
  ASSERT_TRUE(waitForFirstColumn());
  const QString answer = OrvantaTest::assistantModuleCommand(server_, "app", "configure",
                                                             {{"tint_style", "white"}, {"tint_opacity", 0.8}})
                             .value_or("no answer");
  ASSERT_TRUE(answer.contains("tint_style=white")) << answer.toStdString();

  const auto full = openFullDesktopFromFirstCard();
  ASSERT_TRUE(full) << "the Rado Redozuz panel did not appear";
  QTemporaryDir folder;
  const QRect area(full->x, full->y, full->width, full->height);
  QString seen;
  const auto readable = [&] {
    const QImage shown = OrvantaTest::keepScreenArea(server_, folder, "rado-redozuz-generic.png", area);
    if (shown.isNull()) return false;
    // A blank stretch between the controls and the centred name, and the
    // darkest ink of the name's row.
    const int blank = qGray(shown.pixel(area.width() / 4, area.height() * 3 / 4));
    int darkestName = 255;
    for (int x = area.width() / 2 - 60; x < area.width() / 2 + 60; ++x) {
      for (int y = area.height() / 2 - 40; y < area.height() / 2 + 40; ++y) {
        darkestName = std::min(darkestName, qGray(shown.pixel(x, y)));
      }
    }
    seen = QStringLiteral("blank %1, darkest name ink %2").arg(blank).arg(darkestName);
    return blank > 150 && darkestName < blank - 80;
  };
  EXPECT_TRUE(waitFor(readable, 10s)) << seen.toStdString();

  quitCleanly();
}

}  // namespace
