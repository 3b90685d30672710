// Orvanta on the two-screen dummy X server, the image editor its only card:
// Rado Redozuz's Open… loads a photo, the toolbar turns it, a crop and a
// text mark are drawn on the canvas, the export sheet and save dialog write
// an 800-pixel JPEG that matches the render of the stored recipe; after a
// restart the edits are back and an agent reads the image state and exports
// it through the capability runtime into the job's folder with a receipt.
#include "TestPaths.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>

#include "app/assistant/workspace/AIWorkspaceService.h"
#include "app/agent-access/capabilities/OrvanCapabilityAccess.h"
#include "app/agent-access/capabilities/OrvanCapabilityGrant.h"
#include "app/imaging/image-editor/ImageEditorWorker.h"
#include "app/support/ImageGolden.h"
#include "app/support/TwoScreenApplicationTest.h"
#include "core/JSONWriter.h"

namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;
using OrvantaTest::waitFor;

// Opens a fresh connection for each request, sends the request as one line of JSON and collects
// the reply up to its newline. A failed connect, a short send or a reply that isn't valid JSON all
// come back as a null value, so callers can poll with this while the application is still
// starting.
json agentCall(const std::string& socket, const json& request) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string line = request.dump() + "\n";
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE would
    // end the whole test process.
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == ssize_t(line.size())) {
      char buffer[8192];
      pollfd readable{fd, POLLIN, 0};
      // The 10 seconds cover each wait for more data, not the whole reply, so the limit starts
      // anew after every chunk.
      while (::poll(&readable, 1, 10000) > 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        answer.append(buffer, std::size_t(n));
        // The newline ends the reply. If the peer keeps the connection open, waiting for end of
        // file instead would cost the full poll timeout.
        if (answer.ends_with('\n')) break;
      }
    }
  }
  ::close(fd);
  // With exceptions switched off, bad or empty text gives a discarded value, which the next line
  // turns into a plain null.
  auto parsed = json::parse(answer, nullptr, false);
  return parsed.is_discarded() ? json(nullptr) : parsed;
}

class ImageEditorInRadoRedozuz : public OrvantaTest::TwoScreenApplicationTest {
 protected:
  void SetUp() override { startServer({"xwininfo", "xdotool", "import", "identify", "compare"}, 231); }

  std::optional<QString> tool(const QString& program, const QStringList& arguments) {
    return server_.tool(program, arguments);
  }
  // Crops the root window instead of capturing the window itself, so dialogs and sheets lying over
  // that area are in the picture too. A failed capture gives a null image; the test ignores the
  // result, so screenshots never decide whether it passes.
  QImage shot(const OrvantaTest::XWindow& window, const QString& name) {
    const QString path = artifacts(name);
    const QString area = QStringLiteral("%1x%2+%3+%4").arg(window.width).arg(window.height).arg(window.x).arg(window.y);
    if (!tool("import", {"-window", "root", "-crop", area, path})) return {};
    return QImage(path);
  }
  // The pictures go under the build folder rather than the temporary one, so they remain after the
  // run; a later run writes over those of the same name.
  static QString artifacts(const QString& name) {
    const auto folder = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts" / "image-editor";
    std::filesystem::create_directories(folder);
    return QString::fromStdString((folder / name.toStdString()).string());
  }
  // A point of the full desktop window, as fractions of its size.
  void clickAt(const OrvantaTest::XWindow& window, int dx, int dy) { click(window.x + dx, window.y + dy); }
  // Presses at the start, moves in eight steps and releases at the end. Multiplying before
  // dividing makes the last step land exactly on the target: over 660 pixels the first step is 82,
  // and the eighth is 660, where 660 / 8 * 8 in integers would stop at 656.
  void drag(int x0, int y0, int x1, int y1) {
    ASSERT_TRUE(tool("xdotool", {"mousemove", QString::number(x0), QString::number(y0)}));
    ASSERT_TRUE(tool("xdotool", {"mousedown", "1"}));
    for (int step = 1; step <= 8; ++step) {
      ASSERT_TRUE(tool("xdotool", {"mousemove", QString::number(x0 + (x1 - x0) * step / 8),
                                   QString::number(y0 + (y1 - y0) * step / 8)}));
    }
    ASSERT_TRUE(tool("xdotool", {"mouseup", "1"}));
  }
  // Waits for the dialog, types the path and takes the dialog's disappearance as the sign that it
  // was accepted. Up to three attempts are made, each with a pause before typing and up to 10
  // seconds for the dialog to close.
  void typeIntoDialog(const QString& title, const QString& text) {
    ASSERT_TRUE(waitFor([&] { return !viewable(title).empty(); }, 10s)) << title.toStdString() << " did not open";
    bool closed = false;
    for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
      QThread::msleep(500);
      // Selecting everything first makes the path replace what is in the field, including text
      // left by an earlier attempt.
      ASSERT_TRUE(tool("xdotool", {"key", "ctrl+a"}));
      ASSERT_TRUE(tool("xdotool", {"type", "--delay", "10", text}));
      ASSERT_TRUE(tool("xdotool", {"key", "Return"}));
      closed = waitFor([&] { return viewable(title).empty(); }, 10s);
    }
    ASSERT_TRUE(closed) << title.toStdString() << " took no path";
  }
  QString sessionFile() const {
    return server_.dataHome() + QStringLiteral("/com.kestrelwood.Tessarine/ImageEditor/session.json");
  }
  // Reads the file anew on each call, so the test sees what the application has stored on disk,
  // not what it shows. A missing or unparsable file gives null, which lets the polls below simply
  // try again.
  json session() const {
    QFile file(sessionFile());
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    auto parsed = KestrelwoodCore::parseJSON(file.readAll().toStdString());
    return parsed ? *parsed : json(nullptr);
  }

  // Holds the photo and the exported JPEG. It belongs to the fixture, so it lasts through both
  // launches and is deleted with the fixture.
  QTemporaryDir folder_;
};

TEST_F(ImageEditorInRadoRedozuz, OpenTurnCropMarkExportRestartAndExportForAnAgent) {
  // The photo: quadrants of four colours, so turns and crops show.
  const QString photo = folder_.filePath("harbour.png");
  {
    // Wider than tall on purpose: one quarter turn makes it 800 × 1200, so a missed turn also
    // shows in the proportions.
    QImage image(1200, 800, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 600, 400, QColor(200, 40, 40));
    painter.fillRect(600, 0, 600, 400, QColor(40, 160, 60));
    painter.fillRect(0, 400, 600, 400, QColor(40, 60, 200));
    painter.fillRect(600, 400, 600, 400, QColor(230, 210, 60));
    painter.end();
    ASSERT_TRUE(image.save(photo));
  }
  // An agent's grant for the image read and export, on from launch.
  qputenv("XDG_DATA_HOME", server_.dataHome().toUtf8());
  // The test process takes on the application's XDG folders as well, before it asks for the
  // workspace root and writes the grant itself.
  qputenv("XDG_CONFIG_HOME", server_.configHome().toUtf8());
  // The runtime folder is a sibling of the config folder: a config home of /x/config gives
  // /x/runtime.
  qputenv("XDG_RUNTIME_DIR", QFileInfo(server_.configHome()).dir().filePath("runtime").toUtf8());
  ASSERT_TRUE(server_.applicationEnvironment());
  auto grant = Orvanta::makeCapabilityGrant({"state.image.v1", "image.export.v1"});
  ASSERT_TRUE(grant);
  const auto workspace = Orvanta::AIWorkspaceService::defaultRootURL();
  ASSERT_TRUE(Orvanta::writeCapabilityGrant(workspace, *grant));
  // Used for both launches, so the restarted application comes up with the same single card and
  // with agent access on.
  const auto configure = [](Orvanta::UserDefaults& defaults) {
    showOnlyModule(defaults, "showsImageEditorModule");
    defaults.set(Orvanta::OrvanCapabilityAccess::accessEnabledKey, true);
  };

  launch(configure);
  // A fatal failure inside a helper only leaves that helper, so the test has to check for it and
  // stop by itself.
  if (HasFatalFailure()) return;
  auto full = openFullDesktopFromFirstCard();
  ASSERT_TRUE(full) << "Rado Redozuz did not open from the editor's card";
  const auto window = *full;
  QThread::msleep(500);
  shot(window, "0-empty.png");
  // xdotool sends keys to the window that has the focus, so the click comes before the shortcut.
  clickAt(window, window.width / 2, window.height / 2);
  ASSERT_TRUE(tool("xdotool", {"key", "ctrl+o"}));
  typeIntoDialog(QStringLiteral("Open Image"), photo);
  ASSERT_TRUE(waitFor([&] { return session().contains("source"); }, 15s)) << "the photo was not kept";
  QThread::msleep(1000);
  shot(window, "1-opened.png");

  // Where the workspace lays out on the 1600 × 1000 screen: the crop page's
  // "Rotate ↺" and the canvas around its middle.
  const int rotateX = 1392, rotateY = 473;
  // These already include the window's origin and go to click and drag, whereas rotateX and
  // rotateY are offsets inside the window and go to clickAt.
  const int canvasX = window.x + 700, canvasY = window.y + 534;
  click(canvasX, canvasY);
  ASSERT_TRUE(tool("xdotool", {"key", "c"}));
  QThread::msleep(500);
  shot(window, "1-crop-page.png");
  clickAt(window, rotateX, rotateY);
  // The result is kept and asserted only after the screenshot, so a turn that failed still leaves
  // a picture to look at.
  const bool turned = waitFor([&] { return session()["recipe"]["turns"] == 1; }, 10s);
  shot(window, "1-turned.png");
  ASSERT_TRUE(turned) << session().dump() << window.x << "," << window.y << " " << window.width;

  // A crop drawn inside the upright picture (about 509 × 763 on screen), then
  // a text mark placed in the middle of what is left.
  click(canvasX, canvasY);
  ASSERT_TRUE(tool("xdotool", {"key", "c"}));
  drag(canvasX - 220, canvasY - 334, canvasX + 220, canvasY + 326);
  ASSERT_TRUE(tool("xdotool", {"key", "Return"}));
  // The drag ends 220 pixels right of the middle of a picture about 509 wide, which is (254.5 +
  // 220) / 509, or about 0.93 of its width. Falling below 0.95 therefore shows that the drawn crop
  // was stored.
  ASSERT_TRUE(waitFor([&] { return session()["recipe"]["crop"][1][0].get<double>() < 0.95; }, 10s)) << session().dump();
  ASSERT_TRUE(tool("xdotool", {"key", "t"}));
  click(canvasX, canvasY);
  ASSERT_TRUE(waitFor([&] { return session()["recipe"]["marks"].size() == 1; }, 10s)) << session().dump();
  QThread::msleep(500);
  shot(window, "2-edited.png");

  // Export…: JPEG, 800 pixels wide, through the sheet and the save dialog.
  const QString exported = folder_.filePath("harbour-edited.jpg");
  ASSERT_TRUE(tool("xdotool", {"key", "ctrl+e"}));
  ASSERT_TRUE(waitFor([&] { return !viewable(QStringLiteral("Export image")).empty(); }, 10s)) << "no export sheet";
  QThread::msleep(500);
  shot(window, "3-export-sheet.png");
  // The format's segments take the arrow keys; the width follows them.
  ASSERT_TRUE(tool("xdotool", {"key", "Right"}));
  ASSERT_TRUE(tool("xdotool", {"key", "Tab"}));
  ASSERT_TRUE(tool("xdotool", {"key", "ctrl+a"}));
  ASSERT_TRUE(tool("xdotool", {"type", "--delay", "10", "800"}));
  ASSERT_TRUE(tool("xdotool", {"key", "Return"}));
  // The sheet is titled "Export image" and the save dialog "Export Image"; only the capital letter
  // tells them apart.
  typeIntoDialog(QStringLiteral("Export Image"), exported);
  ASSERT_TRUE(waitFor([&] { return QFile::exists(exported); }, 20s)) << "nothing was exported";
  QThread::msleep(500);
  // Prints format, width and height, such as "JPEG 800 1200". The height follows from the crop
  // drawn by mouse, so only the first two are checked.
  const auto identified = tool("identify", {"-format", "%m %w %h", exported});
  ASSERT_TRUE(identified);
  const QStringList fields = identified->trimmed().split(QLatin1Char(' '));
  ASSERT_EQ(fields.size(), 3) << identified->toStdString();
  EXPECT_EQ(fields[0], QStringLiteral("JPEG"));
  EXPECT_EQ(fields[1], QStringLiteral("800"));

  // The file is the stored recipe rendered over the photo.
  const json stored = session();
  auto recipe = Orvanta::recipeFromJSON(stored["recipe"]);
  ASSERT_TRUE(recipe);
  {
    QTemporaryDir scratch;
    // The worker gets a scratch folder of its own, so rendering the expected picture leaves the
    // running application's session alone.
    Orvanta::ImageEditorWorker worker(scratch.filePath("ImageEditor"));
    ASSERT_TRUE(worker.open(photo, true));
    const QString expected = scratch.filePath("expected.jpg");
    ASSERT_TRUE(worker.exportImage(*recipe, expected, 800, true, 0.9, Orvanta::ImageEditorExistingFile::refuse));
    QProcess compare;
    compare.start(QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("RMSE"), exported, expected,
                                              QStringLiteral("null:")});
    ASSERT_TRUE(compare.waitForFinished(30000));
    // compare prints its metric on standard error, and exits with a nonzero status when pictures
    // merely differ, so the test reads the text and doesn't check the exit code.
    const QString report = QString::fromLocal8Bit(compare.readAllStandardError());
    // The report gives the absolute error, then the normalised one in brackets: "655.35 (0.01)"
    // yields 0.01. The limit of 0.02 is two percent of the full range.
    const double normalised = report.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0).toDouble();
    EXPECT_LT(normalised, 0.02) << report.toStdString();
  }
  quitCleanly();
  if (HasFatalFailure()) return;

  // After a restart the edits are back, and an agent reads and exports them.
  launch(configure);
  if (HasFatalFailure()) return;
  json listed;
  ASSERT_TRUE(waitFor(
      [&] {
        // Null means no usable reply yet. Any JSON reply ends the wait, even an error, since this
        // only establishes that the socket answers.
        listed = agentCall(grant->socket, {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "list"}, {"params", json::object()},
                                           {"token", grant->token}});
        return !listed.is_null();
      },
      30s));
  int requestID = 1;
  const auto call = [&](const char* method, json params) {
    // The number is raised before use, so these calls start at 2, after the 1 used by the list
    // request.
    return agentCall(grant->socket, {{"jsonrpc", "2.0"}, {"id", ++requestID}, {"method", method},
                                     {"params", std::move(params)}, {"token", grant->token}});
  };
  // Submits a plan and waits until it has ended: its job and final status.
  const auto run = [&](const json& plan) {
    // Failures here are EXPECTs because a fatal assertion can't return from a lambda that yields a
    // value. A refused plan gives an empty job name, which callers must check before using the
    // status.
    const json submitted = call("submit", plan);
    EXPECT_TRUE(submitted.contains("result")) << submitted.dump();
    if (!submitted.contains("result")) return std::pair<std::string, json>();
    const std::string job = submitted["result"]["id"];
    json status;
    EXPECT_TRUE(waitFor(
        [&] {
          status = call("status", {{"id", job}});
          const json state = status.contains("result") ? status["result"]["state"] : json();
          return state == "succeeded" || state == "failed" || state == "cancelled";
        },
        30s))
        << status.dump();
    return std::pair(job, status);
  };
  const auto readOutput = [&](const std::string& job) {
    // The reply is a temporary, non-const value, so a missing field reads as null instead of
    // failing an assertion.
    return call("status", {{"id", job}, {"step", "read"}})["result"]["steps"][0]["output"];
  };
  // The desktop's card restores the session as it comes on screen; until
  // then an image capability is told the restore is under way.
  int reads = 0;
  ASSERT_TRUE(waitFor(
      [&] {
        // Each try submits a new plan under its own request_id: read-1, read-2 and so on.
        const auto [job, status] =
            run({{"request_id", "read-" + std::to_string(++reads)},
                 {"steps", {{{"id", "read"}, {"capability", "state.image.v1"}, {"inputs", json::object()}}}}});
        if (job.empty() || status["result"]["state"] != "succeeded") return false;
        const json read = readOutput(job);
        // The output has been copied by now; the job is forgotten only after that, so repeated
        // tries don't leave their finished jobs behind.
        call("forget", {{"id", job}});
        return read["loaded"] == true && read["busy"] == false;
      },
      30s));
  if (const auto columns = viewable(QStringLiteral("Orvanta Desktop Dashboard")); !columns.empty())
    shot(columns.front(), "4-card.png");
  // The export takes its expected_revision from the read step's output in the same plan, which
  // ties it to the state that was just read.
  const json plan = {
      {"request_id", "image-export"},
      {"steps",
       {{{"id", "read"}, {"capability", "state.image.v1"}, {"inputs", json::object()}},
        {{"id", "export"},
         {"capability", "image.export.v1"},
         {"inputs",
          {{"expected_revision", {{"step", "read"}, {"field", "revision"}}},
           {"width", 400},
           {"format", "png"},
           {"quality", 0.9}}}}}}};
  const auto [job, status] = run(plan);
  ASSERT_FALSE(job.empty());
  ASSERT_EQ(status["result"]["state"], "succeeded") << status.dump();
  const json read = readOutput(job);
  EXPECT_EQ(read["loaded"], true);
  EXPECT_EQ(read["recipe"]["turns"], 1);
  EXPECT_EQ(read["recipe"]["marks"].size(), 1u);
  // This is the width of the photo as opened; the single turn would make it 800, and the crop
  // less.
  EXPECT_EQ(read["width"], 1200.0);
  const auto jobFolder = workspace / "Exports" / "Capability Jobs" / job;
  EXPECT_TRUE(std::filesystem::is_regular_file(jobFolder / "export.png")) << status.dump();
  EXPECT_TRUE(std::filesystem::is_regular_file(jobFolder / "export.png.receipt.json"));
  // A file that can't be loaded gives a null image of width 0, so this check fails for an
  // unreadable PNG as well as for a wrong size.
  const QImage agentCopy(QString::fromStdString((jobFolder / "export.png").string()));
  EXPECT_EQ(agentCopy.width(), 400);
  quitCleanly();
}

}  // namespace
