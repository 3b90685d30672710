// Orvanta itself on the two-screen dummy X server, the model viewer its only
// card: Rado Redozuz from the card, Ctrl+O there opens the file dialog, a
// path typed with xdotool loads a fixture STL, the screen shows it as its
// golden has it (kept under test-artifacts/), and a drag turns it.
#include "TestPaths.h"
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/support/ImageGolden.h"
#include "app/support/TwoScreenApplicationTest.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

class ModelViewerInRadoRedozuz : public OrvantaTest::TwoScreenApplicationTest {
 protected:
  void SetUp() override { startServer({"xwininfo", "xdotool", "import"}, 201); }

  std::optional<QString> tool(const QString& program, const QStringList& arguments) {
    return server_.tool(program, arguments);
  }
  // The Rado Redozuz window as it is on screen now.
  QImage shot(const OrvantaTest::XWindow& window, const QString& name) {
    const QString path = folder_.filePath(name);
    const QString area = QStringLiteral("%1x%2+%3+%4").arg(window.width).arg(window.height).arg(window.x).arg(window.y);
    if (!tool("import", {"-window", "root", "-crop", area, path})) return {};
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
  }

  QTemporaryDir folder_;
};

TEST_F(ModelViewerInRadoRedozuz, CtrlOOpensATypedPathThatShowsAndTurns) {
  const QString model = folder_.filePath("wedge.stl");
  {
    QFile file(model);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("solid wedge\n"
               "facet normal 0 0 1\nouter loop\nvertex -1 -1 1\nvertex 1 -1 1\nvertex 0 1 0\nendloop\nendfacet\n"
               "facet normal 0 0 -1\nouter loop\nvertex 1 -1 -1\nvertex -1 -1 -1\nvertex 0 1 0\nendloop\nendfacet\n"
               "facet normal 1 0 0\nouter loop\nvertex 1 -1 1\nvertex 1 -1 -1\nvertex 0 1 0\nendloop\nendfacet\n"
               "facet normal -1 0 0\nouter loop\nvertex -1 -1 -1\nvertex -1 -1 1\nvertex 0 1 0\nendloop\nendfacet\n"
               "endsolid wedge\n");
  }
  // The viewer loads Mesa, whose software driver leaves allocations at exit
  // that no frame can be named for; the views' own suites check leaks.
  const QByteArray asan = qgetenv("ASAN_OPTIONS");
  qputenv("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "detect_leaks=0");
  launch([](Orvanta::UserDefaults& defaults) { showOnlyModule(defaults, "showsModelViewerModule"); });
  qputenv("ASAN_OPTIONS", asan);
  if (HasFatalFailure()) return;

  const auto fullWindow = openFullDesktopFromFirstCard();
  ASSERT_TRUE(fullWindow) << "Rado Redozuz did not open from the viewer's card";
  const std::vector<OrvantaTest::XWindow> full{*fullWindow};

  click(full[0].x + full[0].width / 2, full[0].y + full[0].height / 2);
  ASSERT_TRUE(tool("xdotool", {"key", "ctrl+o"}));
  ASSERT_TRUE(waitFor([&] { return !viewable("Open 3D Model").empty(); }, 10s)) << "Ctrl+O opened no dialog";
  ASSERT_TRUE(OrvantaTest::typeIntoDialog(server_, QStringLiteral("Open 3D Model"), model)) << "the typed path did not open";

  QImage shown;
  const bool matched = waitFor(
      [&] {
        shown = shot(full[0], "shown.png");
        return !shown.isNull() &&
               OrvantaTest::matchesGolden(shown, QStringLiteral(ORVANTA_SOURCE_DIR
                                                                "/tests/app/imaging/modelviewere2e/goldens/wedge.png"));
      },
      15s);
  const std::filesystem::path artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  // Kept also when it did not match, to show what was on screen instead.
  shown.save(QString::fromStdString((artifacts / "model-viewer-rado-redozuz.png").string()));
  ASSERT_TRUE(matched) << "the loaded model did not show as its golden";

  // An STL goes through our own readers, so the importer's library is still
  // not loaded, nor any library opened on first use that nothing here used.
  QFile maps(QStringLiteral("/proc/%1/maps").arg(app_.process.processId()));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  const QByteArray mapped = maps.readAll();
  for (const char* library : {"libassimp", "libavcodec", "libavformat", "librubberband", "libheif", "libgeonames", "libpoppler",
                              "libtesseract", "libqpdf"}) {
    EXPECT_FALSE(mapped.contains(library)) << library << " is loaded";
  }

  const int x = full[0].x + full[0].width / 2, y = full[0].y + full[0].height / 2;
  ASSERT_TRUE(tool("xdotool", {"mousemove", QString::number(x), QString::number(y)}));
  ASSERT_TRUE(tool("xdotool", {"mousedown", "1"}));
  ASSERT_TRUE(tool("xdotool", {"mousemove", QString::number(x + 80), QString::number(y)}));
  ASSERT_TRUE(tool("xdotool", {"mouseup", "1"}));
  EXPECT_TRUE(waitFor([&] { return shot(full[0], "turned.png") != shown; }, 10s)) << "the drag turned nothing";

  quitCleanly();
}

}  // namespace
