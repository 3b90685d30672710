// Orvanta on an X server with two monitors side by side: both screens get
// their columns at the right places, below other windows, a screenshot is
// kept under test-artifacts/, and SIGTERM quits the application cleanly;
// a second start brings the running copy forward with the desktop's
// stacking kept; a broken X connection or a hang-up keeps what was just
// changed; restarts in a row put the columns (once on the grid) and every
// stored setting back, each module's own settings at values other than their defaults among
// them; a quit with every module shown leaves none of Qt's warnings of a
// network object used after its time.
//
// The server is a private Xorg with the dummy driver: one 2880x1000 output
// split into the monitors LEFT (1600x1000+0+0) and RIGHT (1280x800+1600+0),
// which Qt reports as two screens (Xvfb and Xinerama do not).
#include "TestPaths.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "app/interfaces/info/DesktopTodoItem.h"
#include "app/info/podcasts/PodcastRecords.h"
#include "app/platform/http/ServiceHosts.h"
#include "app/model/settings-store/SettingsStore.h"
#include "app/support/AssistantBridgeCall.h"
#include "app/support/TwoScreenApplicationTest.h"
#include "app/interfaces/system/CalendarDayEntry.h"
#include "core/JSONWriter.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;
using Orvanta::DefaultsValue;

QByteArray settingsData(const nlohmann::ordered_json& json) { return Orvanta::encodedData(json).value_or(QByteArray()); }

// Each module's own settings at a value other than its default, as a
// previous session of the user would have left them.
std::vector<std::pair<QString, DefaultsValue>> chosenModuleSettings() {
  std::vector<std::pair<QString, DefaultsValue>> chosen{
      {"clockStyle", "analog"},
      {"analogClockFace", "roman"},
      {"clockFontDesign", "serif"},
      {"clockFontWeight", "medium"},
      {"clockFormat", "twelveHour"},
      {"clockTimeZoneIdentifiers", QStringList{"Europe/Berlin", "America/New_York"}},
      {"showsTimeZoneConverter", true},
      {"highTemperatureThreshold", 40.0},
      {"stopAtHighTemperature", false},
      {"audioVisualizerPreset", "halo"},
      {"audioVisualizerColorMode", "colors"},
      {"audioRecorderInputDeviceUID", "usb-microphone"},
      {"synthInstrument", "lunarChoir"},
      {"synthBrightness", 0.7},
      {"synthTexture", 0.5},
      {"synthMotion", 0.6},
      {"synthSpace", 0.4},
      {"synthMasterGain", 0.6},
      {"synthTuningCents", 12.0},
      {"synthKeyboardOctave", 5},
      {"synthGeneratedVisualizer", "abstract"},
      {"synthAbstractExpression", "ribbons"},
      {"synthProceduralEffects", true},
      {"djScratchSensitivity", 1.1},
      {"videoEditorPreviewSizeFraction", 0.6},
      {"weatherLocationName", "Berlin, Germany"},
      {"weatherLatitude", 52.52},
      {"weatherLongitude", 13.405},
      {"weatherTimeZoneIdentifier", "Europe/Berlin"},
      {"weatherCountryCode", "DE"},
      {"weatherForecastDays", 4},
      {"weatherForecastInterval", 1},
      {"weatherMapLayer", "hybrid"},
      {"earthquakeDisplayCount", 6},
      {"flightTrackerIdentifier", "NH106"},
      {"flightTrackerRefreshInterval", 30},
      {"xFeedHashtag", "eclipse"},
      {"xFeedMentionUsername", "observatory"},
      {"xFeedDisplayCount", 5},
      {"xFeedRefreshInterval", 60},
      {"desktopNote", "Film for the camera\nCall Aiko"},
      {"placesNotepadOppositeSide", false},
      {"aiChatStackHeight", 400.0},
      {"pinsAIChatInputToStackBottom", true},
      {"aiProvider", "anthropic"},
      {"anthropicReasoningLevel", "medium"},
      {"keepsAILocalHistory", false},
      {"vocabularyDifficulty", "advanced"},
      {"documentsFillEnabled", true},
      {"documentsRecognitionLanguages", "jpn+eng"},
  };
  chosen.emplace_back("calendarEntries",
                      settingsData(Orvanta::encodeJSON(Orvanta::CalendarEntries{{"2027-01-15", {"Dentist"}}})));
  chosen.emplace_back("todoItems", settingsData(Orvanta::encodeJSON(Orvanta::DesktopTodoItems{
                                       {QUuid("{6f1c9a52-3b1e-4d7a-9c1e-2a5b8d4e7f10}"), "Post the letters"}})));
  const Orvanta::PodcastSubscription subscription{"subscription-1", "Night Sky", "Observatory",
                                                  QUrl("https://podcasts.example/night-sky.xml"), std::nullopt};
  chosen.emplace_back("podcastSubscriptions",
                      QByteArray::fromStdString(
                          KestrelwoodCore::writeJSON(Orvanta::encodePodcastSubscriptions({subscription})).value_or("")));
  chosen.emplace_back("selectedPodcastSubscription", subscription.id);
  // Every module on the side it does not take by default (top-right corner:
  // the corner's modules and the notepad, kept beside them here, go left).
  for (const auto& keys : Orvanta::Settings::moduleSettingKeys()) {
    const bool cornerSide = keys.defaultSide != Orvanta::Settings::DefaultSide::oppositeSide;
    chosen.emplace_back(keys.sideKey, cornerSide ? "left" : "right");
  }
  return chosen;
}

// What a module's status tells the assistant of the chosen settings: the
// program read them, not only left them in the file.
struct StatusReadBack {
  const char* module;
  const char* shows;
};
constexpr StatusReadBack chosenSettingsInStatus[] = {
    {"clock", "twelveHour"},
    {"audioVisualizer", "halo"},
    {"synthesizer", "lunarChoir"},
    {"weather", "Berlin"},
    {"earthquakes", "showing 6"},
    {"flightTracker", "NH106"},
    {"xFeed", "#eclipse"},
    {"vocabularyStudy", "advanced"},
    {"todoList", "1 item(s)"},
    {"notepad", "(29 characters)"},
};

struct WindowPlacement {
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
  // The window-manager hints that keep it below normal windows.
  QString hints;
};

class TwoScreenDesktop : public OrvantaTest::TwoScreenApplicationTest {
 protected:
  void SetUp() override { startServer({"xwininfo", "xprop", "import", "xmessage", "xdotool", "xkill"}, 90); }

  std::optional<QString> tool(const QString& program, const QStringList& arguments) {
    return server_.tool(program, arguments);
  }

  // The header's title row of `column` as the screen shows it now.
  QImage headerTitle(const OrvantaTest::XWindow& column) {
    const QString picture = QDir(server_.configHome()).filePath("title.png");
    const QString crop = QStringLiteral("220x26+%1+%2").arg(column.x + 8).arg(column.y + 10);
    if (!tool("import", {"-window", "root", "-crop", crop, picture})) return {};
    return QImage(picture).convertToFormat(QImage::Format_RGB32);
  }

  // Where the row's text begins, right of the preset mark. The open name
  // field sets its text four points left of the title's, so a changed row
  // whose text begins where the old title's did (give or take a glyph's
  // edge) shows the new title.
  static std::optional<int> titleTextStart(const QImage& row) {
    if (row.isNull()) return std::nullopt;
    const int background = qGray(row.pixel(0, 0));
    const auto inked = [&](int x) {
      for (int y = 0; y < row.height(); ++y) {
        if (std::abs(qGray(row.pixel(x, y)) - background) > 60) return true;
      }
      return false;
    };
    int x = 0;
    while (x < row.width() && !inked(x)) ++x;
    while (x < row.width() && inked(x)) ++x;
    while (x < row.width() && !inked(x)) ++x;
    return x < row.width() ? std::optional<int>(x) : std::nullopt;
  }

  // The application's column windows by title.
  std::map<QString, std::vector<WindowPlacement>> columnWindows() {
    std::map<QString, std::vector<WindowPlacement>> windows;
    for (const auto& window : server_.windows("Orvanta Desktop Dashboard ")) {
      if (window.title != "Orvanta Desktop Dashboard Left" && window.title != "Orvanta Desktop Dashboard Right") {
        continue;
      }
      // A column made anew at a display change may go between the listing
      // and this query.
      const auto hints = server_.tool("xprop", {"-id", window.id, "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE"}, false);
      if (!hints) continue;
      windows[window.title].push_back({window.x, window.y, window.width, window.height, window.viewable, *hints});
    }
    return windows;
  }

  // The shown left column of LEFT, if any.
  std::optional<WindowPlacement> leftColumn() {
    auto columns = columnWindows();
    for (const auto& window : columns["Orvanta Desktop Dashboard Left"]) {
      if (window.viewable && window.x < 1600) return window;
    }
    return std::nullopt;
  }

  // The share of the left column's area (where it stands now, else at
  // `fallback`) that shows the covering window's magenta.
  double coveredShare(const WindowPlacement& fallback) {
    const auto column = leftColumn().value_or(fallback);
    const QString picture = QDir(server_.configHome()).filePath("column.png");
    const QString crop = QStringLiteral("%1x%2+%3+%4").arg(column.width).arg(column.height).arg(column.x).arg(column.y);
    if (!tool("import", {"-window", "root", "-crop", crop, picture})) return 0.0;
    const QImage image(picture);
    if (image.isNull()) return 0.0;
    int magenta = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        if (pixel.red() > 200 && pixel.green() < 60 && pixel.blue() > 200) ++magenta;
      }
    }
    return double(magenta) / (image.width() * image.height());
  }

  // A user's window over all of LEFT, there once it covers the left column.
  void coverLeftScreen(OrvantaTest::ChildProcess& cover) {
    const auto column = leftColumn();
    ASSERT_TRUE(column);
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", server_.display());
    cover.process.setProcessEnvironment(environment);
    cover.process.start(QStandardPaths::findExecutable("xmessage"),
                        {"-geometry", "1600x1000+0+0", "-bg", "magenta", "-fg", "magenta", "cover"});
    ASSERT_TRUE(cover.process.waitForStarted(5000));
    ASSERT_TRUE(waitFor([&] { return coveredShare(*column) > 0.9; }, 10s)) << "the window did not cover the column";
  }

  // The shown columns (title, x, y, width) once they stay the same for half
  // a second.
  std::vector<QString> settledColumns() {
    std::vector<QString> frames;
    EXPECT_TRUE(waitFor(
        [&] {
          std::vector<QString> now;
          for (const auto& [title, list] : columnWindows()) {
            for (const auto& window : list) {
              if (window.viewable) now.push_back(QStringLiteral("%1 %2,%3 %4").arg(title).arg(window.x).arg(window.y).arg(window.width));
            }
          }
          std::ranges::sort(now);
          const bool steady = !now.empty() && now == frames;
          frames = now;
          if (!steady) QThread::msleep(500);
          return steady;
        },
        30s))
        << "the columns did not settle";
    return frames;
  }
};

TEST_F(TwoScreenDesktop, ColumnsStandOnBothScreensAndTheApplicationQuitsCleanly) {
  // Both screens carry the desktop.
  launch([](Orvanta::UserDefaults& defaults) { defaults.set("desktopDisplayMode", QStringLiteral("mirror")); });
  if (HasFatalFailure()) return;

  std::map<QString, std::vector<WindowPlacement>> windows;
  const auto viewableColumns = [&] {
    windows = columnWindows();
    int viewable = 0;
    for (const auto& [title, list] : windows) {
      for (const auto& window : list) viewable += window.viewable ? 1 : 0;
    }
    return viewable == 4;
  };
  ASSERT_TRUE(waitFor(viewableColumns, 30s)) << "four column windows did not appear";

  std::vector<int> leftXs, rightXs;
  for (const auto& window : windows["Orvanta Desktop Dashboard Left"]) leftXs.push_back(window.x);
  for (const auto& window : windows["Orvanta Desktop Dashboard Right"]) rightXs.push_back(window.x);
  std::ranges::sort(leftXs);
  std::ranges::sort(rightXs);
  // 24 points in from each screen's edges; the right corner by default.
  EXPECT_EQ(leftXs, (std::vector<int>{24, 1600 + 24}));
  EXPECT_EQ(rightXs, (std::vector<int>{1600 - 358 - 24, 1600 + 1280 - 358 - 24}));
  for (const auto& [title, list] : windows) {
    for (const auto& window : list) {
      EXPECT_EQ(window.width, 358) << title.toStdString();
      EXPECT_TRUE(window.hints.contains("_NET_WM_WINDOW_TYPE_DESKTOP")) << window.hints.toStdString();
      EXPECT_TRUE(window.hints.contains("_NET_WM_STATE_BELOW")) << window.hints.toStdString();
      EXPECT_EQ(window.y, 24) << title.toStdString();
      const int screenHeight = window.x < 1600 ? 1000 : 800;
      EXPECT_LE(window.y + window.height, screenHeight) << title.toStdString();
    }
  }

  const std::filesystem::path artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  const auto screenshot = artifacts / "desktop-two-screens.png";
  std::filesystem::remove(screenshot);
  // Mapped is not yet painted: shoot until both right columns show their cards.
  const auto cardsDrawn = [&] {
    if (!tool("import", {"-window", "root", QString::fromStdString(screenshot.string())})) return false;
    const QImage image(QString::fromStdString(screenshot.string()));
    if (image.isNull()) return false;
    for (const auto& window : windows["Orvanta Desktop Dashboard Right"]) {
      int lit = 0;
      for (int y = window.y; y < window.y + window.height && y < image.height(); y += 4) {
        for (int x = window.x; x < window.x + window.width && x < image.width(); x += 4) {
          if (qGray(image.pixel(x, y)) > 24) ++lit;
        }
      }
      if (lit < 200) return false;
    }
    return true;
  };
  EXPECT_TRUE(waitFor(cardsDrawn, 20s)) << "the right columns show no cards";
  EXPECT_GT(std::filesystem::file_size(screenshot), 0u);

  quitCleanly();
}

// Without a compositor a column shows black wherever it paints nothing: once
// a light backdrop appears behind it (here the white tint over the light
// gray, as the assistant sets it), each column paints that part of it under
// its content, and its header's ink turns dark on it.
TEST_F(TwoScreenDesktop, ANewBackdropWithoutACompositorShowsUnderTheColumnsInReadableInk) {
  launch([](Orvanta::UserDefaults& defaults) {
    defaults.set("usesDarkDesktopAppearance", false);
    defaults.set("OrvantaMCPEnabled", true);
    showOnlyModule(defaults, "showsClockModule");
  });
  ASSERT_TRUE(waitForFirstColumn());
  const QString answer = OrvantaTest::assistantModuleCommand(server_, "app", "configure",
                                                             {{"tint_style", "white"}, {"tint_opacity", 0.8}})
                             .value_or("no answer");
  ASSERT_TRUE(answer.contains("tint_style=white")) << answer.toStdString();

  QTemporaryDir folder;
  std::vector<OrvantaTest::XWindow> columns;
  for (const auto& column : viewable(QStringLiteral("Orvanta Desktop Dashboard "))) {
    if (column.x + column.width <= 1600) columns.push_back(column);
  }
  ASSERT_FALSE(columns.empty());
  QString seen;
  const auto painted = [&] {
    const QImage screen =
        OrvantaTest::keepScreenArea(server_, folder, "backdrop-under-columns.png", QRect(0, 0, 1600, 1000));
    if (screen.isNull()) return false;
    seen.clear();
    for (const auto& column : columns) {
      // The backdrop just left of the column, and the column's own margin beside it.
      const int y = column.y + column.height / 2;
      const QRgb outside = screen.pixel(column.x - 6, y);
      const QRgb margin = screen.pixel(column.x + 4, y);
      int darkestInk = 255;
      for (int x = column.x + 14; x < column.x + 120; ++x) {
        for (int row = column.y + 14; row < column.y + 34; ++row) {
          darkestInk = std::min(darkestInk, qGray(screen.pixel(x, row)));
        }
      }
      seen += QStringLiteral("%1: outside %2, margin %3, darkest header ink %4; ")
                  .arg(column.title)
                  .arg(qGray(outside))
                  .arg(qGray(margin))
                  .arg(darkestInk);
      const bool matches = std::abs(qRed(outside) - qRed(margin)) <= 6 &&
                           std::abs(qGreen(outside) - qGreen(margin)) <= 6 &&
                           std::abs(qBlue(outside) - qBlue(margin)) <= 6;
      if (qGray(outside) < 180 || !matches || qGray(margin) - darkestInk < 90) return false;
    }
    return true;
  };
  EXPECT_TRUE(waitFor(painted, 20s)) << seen.toStdString();
  quitCleanly();
}

// Each start reads what the one before stored and stores it again: the
// columns stand where they stood (once on the grid), and every setting
// reads as it was, each module's own at the value chosen before the first
// start.
TEST_F(TwoScreenDesktop, TwoRestartsInARowPutTheColumnsAndEverySettingBack) {
  const auto storedSettings = [&] {
    QFile file(server_.configHome() + QStringLiteral("/com.kestrelwood.Tessarine.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
  };
  const auto chosen = chosenModuleSettings();
  const auto expectChosenSettingsStored = [&] {
    auto defaults =
        Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, server_.configHome().toStdString());
    ASSERT_TRUE(defaults.has_value());
    for (const auto& [key, value] : chosen) {
      const DefaultsValue* stored = (*defaults)->storedObject(key);
      EXPECT_TRUE(stored && *stored == value) << key.toStdString();
    }
  };
  const auto runOnce = [&](const std::function<void(Orvanta::UserDefaults&)>& configure,
                           const std::function<void()>& whileShown = {}) {
    launch(configure);
    EXPECT_TRUE(waitForFirstColumn());
    auto frames = settledColumns();
    if (whileShown) whileShown();
    quitCleanly();
    return frames;
  };

  const auto first = runOnce([&](Orvanta::UserDefaults& defaults) {
    defaults.set("OrvantaMCPEnabled", true);
    // That session had placed the notepad once by the newer default.
    defaults.set("tessarineNotepadPlacementDefaultMigrationComplete", true);
    for (const auto& [key, value] : chosen) defaults.set(key, value);
  });
  if (HasFailure()) return;
  expectChosenSettingsStored();
  const QJsonObject stored = storedSettings();
  const auto readBack = [&] {
    for (const auto& [module, shows] : chosenSettingsInStatus) {
      const auto answer = OrvantaTest::assistantModuleCommand(server_, module, QStringLiteral("status"));
      EXPECT_TRUE(answer && answer->contains(QString::fromUtf8(shows)))
          << module << ": " << answer.value_or(QStringLiteral("no answer")).toStdString();
    }
  };
  // The first start stands the columns at the corner's inset of 24, off
  // the grid, and stores them there; every later start puts them back at the
  // same pixels, and the stored places stay as they are. Every other setting
  // stays as the first start stored it.
  const auto joined = [](const std::vector<QString>& frames) {
    return QStringList(frames.begin(), frames.end()).join(QStringLiteral("; ")).toStdString();
  };
  const auto isColumnPlace = [](const QString& key) { return key.startsWith(QStringLiteral("desktopDashboardColumnOrigin")); };
  QJsonObject storedPlaces;
  for (int restart = 1; restart <= 3; ++restart) {
    SCOPED_TRACE("restart " + std::to_string(restart));
    const auto frames = runOnce({}, restart == 3 ? std::function<void()>(readBack) : std::function<void()>());
    const QJsonObject again = storedSettings();
    EXPECT_EQ(joined(frames), joined(first));
    if (restart == 1) {
      storedPlaces = again;
    } else {
      for (auto entry = storedPlaces.begin(); entry != storedPlaces.end(); ++entry) {
        if (!isColumnPlace(entry.key())) continue;
        EXPECT_EQ(again.value(entry.key()).toVariant().toString().toStdString(),
                  entry.value().toVariant().toString().toStdString())
            << entry.key().toStdString();
      }
    }
    for (auto entry = stored.begin(); entry != stored.end(); ++entry) {
      if (isColumnPlace(entry.key())) continue;
      EXPECT_EQ(again.value(entry.key()), entry.value()) << entry.key().toStdString();
    }
    expectChosenSettingsStored();
  }
}

// A layout change lays the columns out again without lifting them over the
// user's windows: a window over LEFT stays over the left column while a card
// joins that column. No window manager here: a raise is the stacking itself.
TEST_F(TwoScreenDesktop, ALayoutChangeLeavesTheUsersWindowOverTheColumns) {
  // The clock alone: short columns, which the calculator's card lengthens.
  launch([](Orvanta::UserDefaults& defaults) {
    showOnlyModule(defaults, "showsClockModule");
    defaults.set("OrvantaMCPEnabled", true);
  });
  ASSERT_TRUE(waitForFirstColumn());
  settledColumns();
  const auto before = leftColumn();
  ASSERT_TRUE(before);
  OrvantaTest::ChildProcess cover;
  coverLeftScreen(cover);
  if (HasFatalFailure()) return;

  // The calculator's card goes to the left column, which grows for it.
  const auto answer = OrvantaTest::assistantModuleCommand(server_, "calculator", "show");
  ASSERT_TRUE(answer) << "no answer to show";
  ASSERT_TRUE(waitFor([&] { return leftColumn() && leftColumn()->height != before->height; }, 15s))
      << "the left column was not laid out again: " << answer->toStdString();
  EXPECT_GT(coveredShare(*before), 0.9) << "the column came up over the window";
  cover.process.kill();
  cover.process.waitForFinished(5000);
  quitCleanly();
}

// Without a window manager nothing keeps the desktop's windows down but the
// program itself: columns made anew at a display change stay under the
// user's window, and the backdrop windows of the assistant's wallpaper (made
// afresh for OpenGL) go under the columns.
TEST_F(TwoScreenDesktop, ColumnsOfADisplayChangeAndTheAssistantsWallpaperStayUnderWhatTheyShould) {
  launchWithoutLeakCheck([](Orvanta::UserDefaults& defaults) {
    showOnlyModule(defaults, "showsClockModule");
    defaults.set("OrvantaMCPEnabled", true);
  });
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitForFirstColumn());
  settledColumns();
  OrvantaTest::ChildProcess cover;
  coverLeftScreen(cover);
  if (HasFatalFailure()) return;
  const auto before = leftColumn();
  ASSERT_TRUE(before);

  // LEFT goes and comes back: its columns are made again.
  const auto windowIDs = [&] {
    QStringList ids;
    for (const auto& window : server_.windows("Orvanta Desktop Dashboard ")) {
      if (window.viewable) ids.append(window.id);
    }
    ids.sort();
    return ids;
  };
  const QStringList firstColumns = windowIDs();
  ASSERT_TRUE(tool("xrandr", {"--delmonitor", "LEFT"}));
  ASSERT_TRUE(waitFor([&] { return !windowIDs().isEmpty() && windowIDs() != firstColumns; }, 20s))
      << "no columns for RIGHT alone";
  const QStringList rightOnly = windowIDs();
  ASSERT_TRUE(tool("xrandr", {"--setmonitor", "LEFT", "1600/400x1000/250+0+0", "DUMMY0"}));
  const auto onLeft = [&] {
    const auto windows = server_.windows("Orvanta Desktop Dashboard Left");
    return std::ranges::any_of(windows, [](const auto& window) { return window.viewable && window.x < 1600; });
  };
  ASSERT_TRUE(waitFor([&] { return onLeft() && windowIDs() != rightOnly; }, 20s)) << "no new columns";
  settledColumns();
  EXPECT_GT(coveredShare(*before), 0.9) << "a column made at the display change came up over the window";
  cover.process.kill();
  cover.process.waitForFinished(5000);

  const QJsonObject scene{
      {"name", "Gold stars"},
      {"background", "#102060"},
      {"layers", QJsonArray{QJsonObject{{"shape", "star"}, {"motion", "orbit"}, {"color", "#FFD040"},
                                        {"count", 24}, {"size", 0.03}, {"spread", 0.8}, {"speed", 0.6}}}}};
  const auto answer = OrvantaTest::assistantModuleCommand(server_, "wallpaper", "generate", scene);
  ASSERT_TRUE(answer) << "no answer to wallpaper generate";
  ASSERT_TRUE(waitFor([&] { return viewable("Orvanta Desktop Backdrop").size() == 2; }, 20s)) << answer->toStdString();
  // The root's children, top first, once the new windows had their turn.
  const auto backdropsUnderColumns = [&] {
    const auto tree = tool("xwininfo", {"-root", "-children"});
    if (!tree) return false;
    const auto at = [&](const QString& id) { return tree->indexOf(id + QLatin1Char(' ')); };
    for (const auto& backdrop : viewable("Orvanta Desktop Backdrop")) {
      for (const auto& column : viewable("Orvanta Desktop Dashboard ")) {
        if (at(backdrop.id) < 0 || at(backdrop.id) < at(column.id)) return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(waitFor(backdropsUnderColumns, 10s)) << tool("xwininfo", {"-root", "-children"}).value_or("").toStdString();
  quitCleanly();
}

// A second start brings the running copy's main window forward without
// restacking the desktop: each screen's backdrop stays under its columns,
// and the columns under the user's window. The main window, shown at start
// centred on the main screen clear of the columns, comes up over that
// window. No window manager here: a raise is the stacking itself.
TEST_F(TwoScreenDesktop, ASecondStartKeepsTheDesktopUnderTheUsersWindows) {
  launch([](Orvanta::UserDefaults& defaults) {
    showOnlyModule(defaults, "showsClockModule");
    defaults.set("OrvantaMCPEnabled", true);
  });
  ASSERT_TRUE(waitForFirstColumn());
  // The tint needs a backdrop on every screen.
  const auto tinted = OrvantaTest::assistantModuleCommand(server_, "app", "configure", {{"tint_style", "white"}});
  ASSERT_TRUE(tinted && tinted->contains("tint_style=white")) << tinted.value_or("no answer").toStdString();
  settledColumns();
  ASSERT_TRUE(waitFor([&] { return viewable(QStringLiteral("Orvanta Desktop Backdrop")).size() == 2; }, 20s));
  // The desktop's windows, top first, as xwininfo lists the stacking.
  const auto misstacked = [&] {
    QStringList found;
    const auto windows = server_.windows(QStringLiteral("Orvanta Desktop "));
    for (std::size_t below = 0; below < windows.size(); ++below) {
      const auto& backdrop = windows[below];
      if (!backdrop.viewable || backdrop.title != "Orvanta Desktop Backdrop") continue;
      for (std::size_t above = below + 1; above < windows.size(); ++above) {
        const auto& column = windows[above];
        const bool onThatScreen = column.x >= backdrop.x && column.x < backdrop.x + backdrop.width;
        if (column.viewable && column.title.startsWith("Orvanta Desktop Dashboard") && onThatScreen) {
          found << QStringLiteral("%1 at %2 under the backdrop").arg(column.title).arg(column.x);
        }
      }
    }
    return found.join("; ").toStdString();
  };
  ASSERT_EQ(misstacked(), "");
  const auto column = leftColumn();
  ASSERT_TRUE(column);
  const auto mainWindow = [&]() -> std::optional<OrvantaTest::XWindow> {
    for (const auto& window : viewable(QStringLiteral("Orvanta"))) {
      if (window.title == "Orvanta" && window.width == 390) return window;
    }
    return std::nullopt;
  };
  // Centred on LEFT, once its content has taken its size.
  QString seenMain = "none";
  const auto centred = [&] {
    const auto window = mainWindow();
    if (window) seenMain = QStringLiteral("%1x%2+%3+%4").arg(window->width).arg(window->height).arg(window->x).arg(window->y);
    return window && window->x == (1600 - window->width) / 2 && window->y == (1000 - window->height) / 2;
  };
  ASSERT_TRUE(waitFor(centred, 10s)) << "the main window at start: " << seenMain.toStdString();
  const auto shownMain = *mainWindow();
  EXPECT_EQ(shownMain.height, 560) << "taller content scrolls inside the window";
  EXPECT_FALSE(QRect(shownMain.x, shownMain.y, shownMain.width, shownMain.height)
                   .intersects(QRect(column->x, column->y, column->width, column->height)))
      << "the main window lies over the left column";
  OrvantaTest::ChildProcess cover;
  coverLeftScreen(cover);
  if (HasFatalFailure()) return;

  OrvantaTest::ChildProcess second;
  startApplication(second, *server_.applicationEnvironment(), true);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(second.process.waitForFinished(20'000)) << "the second copy did not hand over";
  EXPECT_EQ(second.process.exitCode(), 0) << second.process.readAllStandardError().toStdString();
  // An answer of the running copy comes after the raises it sent.
  ASSERT_TRUE(OrvantaTest::assistantModuleCommand(server_, "clock", "status"));
  EXPECT_EQ(misstacked(), "");
  EXPECT_GT(coveredShare(*column), 0.9) << "the column came up over the user's window";
  // Top first: the main window over the user's.
  const auto tree = tool("xwininfo", {"-root", "-children"}).value_or("");
  const auto covers = server_.windows(QStringLiteral("xmessage"));
  ASSERT_FALSE(covers.empty());
  EXPECT_LT(tree.indexOf(shownMain.id + ' '), tree.indexOf(covers.front().id + ' ')) << tree.toStdString();
  cover.process.kill();
  cover.process.waitForFinished(5000);
  quitCleanly();
}

// The ends of a session that give no quit request: the X connection broken
// (Qt exits from its event loop, as when the server goes) and a hang-up (the
// terminal it was started from closed). What the user had just changed is on
// disk all the same: a preset renamed in the header waits for the settings'
// write timer, and the end comes right after the header shows the new name,
// before that write or while it is on its way.
TEST_F(TwoScreenDesktop, TheSessionsEndKeepsWhatTheUserJustChanged) {
  const struct {
    const char* ending;
    const char* name;
    std::function<bool(const QString& column)> end;
  } endings[] = {
      {"the X connection cut", "Desk", [&](const QString& column) { return tool("xkill", {"-id", column}).has_value(); }},
      {"a hang-up", "Home",
       [&](const QString&) { return ::kill(static_cast<pid_t>(app_.process.processId()), SIGHUP) == 0; }},
  };
  // exit() leaves the program's threads running, and the leak check at exit
  // can wait on one of them for good.
  QProcessEnvironment noLeakCheck;
  const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
  noLeakCheck.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + "detect_leaks=0");
  for (const auto& each : endings) {
    SCOPED_TRACE(each.ending);
    launch([](Orvanta::UserDefaults& defaults) { showOnlyModule(defaults, "showsClockModule"); }, {}, noLeakCheck);
    ASSERT_TRUE(waitForFirstColumn());
    settledColumns();
    std::optional<OrvantaTest::XWindow> right;
    for (const auto& window : server_.windows(QStringLiteral("Orvanta Desktop Dashboard Right"))) {
      if (window.viewable && window.x < 1600) right = window;
    }
    ASSERT_TRUE(right);
    const QImage untitled = headerTitle(*right);
    const auto titleStart = titleTextStart(untitled);
    ASSERT_TRUE(titleStart) << "no title in the header";
    // The name field, open with the keyboard's focus: its text four points
    // left of the title's and its cursor blinking.
    const auto fieldFocused = [&] {
      const QImage shown = headerTitle(*right);
      const auto start = titleTextStart(shown);
      if (!start || *start > *titleStart - 3) return false;
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
      while (std::chrono::steady_clock::now() < until) {
        if (headerTitle(*right) != shown) return true;
      }
      return false;
    };
    // The title again, now another one.
    const auto renamed = [&] {
      const QImage shown = headerTitle(*right);
      const auto start = titleTextStart(shown);
      return shown != untitled && start && std::abs(*start - *titleStart) <= 2;
    };
    // On a busy machine the field may take its focus after the keys came:
    // the user sees no name and tries again. The end comes once the header
    // shows the name taken, with the settings' write still to come or on its
    // way.
    bool taken = false;
    for (int attempt = 0; attempt < 3 && !taken; ++attempt) {
      // The header's title, which a click turns into the preset's name field:
      // a few pixels into its text, which a short name keeps narrow.
      const int titleX = right->x + 8 + *titleStart + 6;
      ASSERT_TRUE(
          tool("xdotool", {"mousemove", QString::number(titleX), QString::number(right->y + 23), "click", "1"}));
      if (!OrvantaTest::waitFor(fieldFocused, std::chrono::seconds(8))) continue;
      ASSERT_TRUE(tool("xdotool", {"key", "ctrl+a"}));
      ASSERT_TRUE(tool("xdotool", {"type", "--delay", "10", each.name}));
      ASSERT_TRUE(tool("xdotool", {"key", "Return"}));
      taken = OrvantaTest::waitFor(renamed, std::chrono::seconds(15));
    }
    if (!taken) {
      const auto artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
      std::filesystem::create_directories(artifacts);
      headerTitle(*right).save(QString::fromStdString((artifacts / "preset-title.png").string()));
    }
    ASSERT_TRUE(taken) << "the header never showed the new name (test-artifacts/preset-title.png)";
    ASSERT_TRUE(each.end(right->id));
    ASSERT_TRUE(OrvantaTest::endsWithin(app_.process, [this] { return errors_.text(); })) << "Orvanta kept running";
    QFile file(server_.configHome() + QStringLiteral("/com.kestrelwood.Tessarine.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto names = QJsonDocument::fromJson(file.readAll()).object().value("desktopPresetNames").toArray();
    EXPECT_EQ(names.first().toString(), each.name) << QJsonDocument(names).toJson().toStdString();
  }
}

// What the assistant changes in each module is stored before it answers and
// read again at the next start; the recorder's source switches are not
// stored, and a start has them at their defaults.
struct AssistantChange {
  const char* module;
  const char* command;
  QJsonObject arguments;
  const char* statusShows;
  // After the restart, where it differs from what the answer showed.
  const char* statusAfterRestart = nullptr;
};

TEST_F(TwoScreenDesktop, ModuleSettingsTheAssistantChangesComeBackAfterARestart) {
  const std::vector<AssistantChange> changes{
      {"clock", "configure", {{"format", "twelveHour"}, {"style", "analog"}}, "twelveHour"},
      {"synthesizer", "configure", {{"instrument", "rainAlloy"}, {"octave", 6}}, "rainAlloy"},
      {"audioRecorder", "configure", {{"system_audio", true}, {"audio_input", false}}, "system audio on, input off",
       "system audio off, input on"},
      {"audioVisualizer", "configure", {{"preset", "starfield"}, {"color_mode", "monochrome"}}, "starfield"},
      {"weather", "configure", {{"days", 5}}, "5 day(s)"},
      {"earthquakes", "configure", {{"display_count", 3}}, "showing 3"},
      {"flightTracker", "configure", {{"identifier", "JL5"}}, "JL5"},
      {"xFeed", "configure", {{"hashtag", "aurora"}, {"display_count", 3}}, "#aurora"},
      {"vocabularyStudy", "configure", {{"difficulty", "expert"}}, "expert"},
      {"notepad", "set", {{"text", "Return the library books"}}, "(24 characters)"},
  };
  const auto command = [&](const char* module, const char* name, const QJsonObject& arguments = {}) {
    return OrvantaTest::assistantModuleCommand(server_, module, name, arguments).value_or(QStringLiteral("no answer"));
  };
  launch([](Orvanta::UserDefaults& defaults) { defaults.set("OrvantaMCPEnabled", true); });
  ASSERT_TRUE(waitForFirstColumn());
  for (const auto& change : changes) {
    const QString answer = command(change.module, change.command, change.arguments);
    EXPECT_TRUE(answer.contains(QString::fromUtf8(change.statusShows))) << change.module << ": " << answer.toStdString();
  }
  quitCleanly();
  if (HasFailure()) return;

  launch();
  ASSERT_TRUE(waitForFirstColumn());
  for (const auto& change : changes) {
    const QString status = command(change.module, "status");
    const char* shows = change.statusAfterRestart ? change.statusAfterRestart : change.statusShows;
    EXPECT_TRUE(status.contains(QString::fromUtf8(shows))) << change.module << ": " << status.toStdString();
  }
  quitCleanly();
}

// As the session's end sends SIGTERM, with every module's card shown (their
// services, feeds and requests started, every service at a closed loopback
// port): once at the first column, while the start's requests are still
// failing, once when the columns have settled.
TEST_F(TwoScreenDesktop, QuittingWithEveryModuleShownLeavesNoNetworkWarnings) {
  for (const bool atOnce : {true, false}) {
    SCOPED_TRACE(atOnce ? "quit at the first column" : "quit once settled");
    launch([](Orvanta::UserDefaults& defaults) {
      for (const auto& keys : Orvanta::Settings::moduleSettingKeys()) {
        if (keys.module != Orvanta::DesktopModule::rorirEvizar) defaults.set(keys.visibilityKey, true);
      }
      for (std::size_t host = 0; host < Orvanta::serviceHostCount; ++host) {
        defaults.set(Orvanta::serviceHostSettingsKey(static_cast<Orvanta::ServiceHost>(host)),
                     QStringLiteral("https://127.0.0.1:9"));
      }
    });
    if (HasFatalFailure()) return;
    // The start with every card shown has stalls of its own, which this run
    // does not judge: it never marks the first column.
    ASSERT_TRUE(waitFor([&] { return !viewable(QStringLiteral("Orvanta Desktop Dashboard")).empty(); }, 30s));
    if (!atOnce) settledColumns();
    quitCleanly();
    const QString errors = errors_.text();
    EXPECT_FALSE(errors.contains(QStringLiteral("invalid nullptr parameter"))) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("this method must only be called once"))) << errors.toStdString();
  }
}

}  // namespace
