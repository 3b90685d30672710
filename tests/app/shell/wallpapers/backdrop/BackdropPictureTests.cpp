// The backdrop's desktop picture, decoded on the thread pool: the event loop
// keeps answering while an 8K picture decodes, each window gets the picture
// filled to its own size, an older decode that ends late is dropped, and a
// window shown again or of a size already decoded decodes nothing; a
// picture that cannot be read (a FIFO, a read that hangs) holds no quit.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThreadPool>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <semaphore>

#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/shell/wallpapers/views/DesktopBackdrop.h"

namespace {

using namespace Orvanta;

class FixedPicture final : public DesktopPictureSettings {
 public:
  std::optional<std::filesystem::path> picture;
  bool isSupported() const override { return true; }
  std::optional<std::filesystem::path> currentPicture() const override { return picture; }
  std::expected<void, QString> setPicture(const std::filesystem::path& path) override {
    picture = path;
    return {};
  }
  void setChangedHandler(std::function<void()>) override {}
};

QString savedPicture(const QTemporaryDir& folder, const QString& name, QSize size, QColor color) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  const QString path = folder.filePath(name);
  QImageWriter writer(path);
  writer.setQuality(60);
  EXPECT_TRUE(writer.write(image)) << path.toStdString();
  return path;
}

QScreen& screen() { return *QGuiApplication::primaryScreen(); }

bool showsColor(const DesktopBackdropWindow& window, QColor color) {
  const QImage& picture = window.picture();
  if (picture.size() != window.pictureSize()) return false;
  const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
  return std::abs(centre.red() - color.red()) < 8 && std::abs(centre.green() - color.green()) < 8 &&
         std::abs(centre.blue() - color.blue()) < 8;
}

TEST(BackdropPicture, AnEightKPictureDecodesWhileTheEventLoopRunsAndFillsTheWindow) {
  QTemporaryDir folder;
  auto pictures = std::make_shared<FixedPicture>();
  pictures->picture = savedPicture(folder, "eight-k.jpg", QSize(7680, 4320), QColor(200, 120, 40)).toStdString();
  DesktopBackdrop backdrop(pictures, [] { return QColor(40, 40, 46); });
  backdrop.isComposited = [] { return false; };
  DesktopBackdropWindow* window = backdrop.window(&screen());
  ASSERT_TRUE(window);
  ASSERT_TRUE(backdrop.isLoadingPicture());
  bool answeredWhileLoading = false;
  QTimer::singleShot(0, [&] { answeredWhileLoading = backdrop.isLoadingPicture(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !backdrop.isLoadingPicture(); }, 30000));
  EXPECT_TRUE(answeredWhileLoading);
  EXPECT_TRUE(showsColor(*window, QColor(200, 120, 40)));

  // Shown again: the decoded picture stays, nothing is read.
  window->show();
  window->hide();
  EXPECT_EQ(backdrop.window(&screen()), window);
  EXPECT_FALSE(backdrop.isLoadingPicture());
  EXPECT_TRUE(showsColor(*window, QColor(200, 120, 40)));
}

TEST(BackdropPicture, TheLatestReloadWinsAndAnUnreadablePictureShowsTheFallback) {
  QTemporaryDir folder;
  auto pictures = std::make_shared<FixedPicture>();
  pictures->picture = savedPicture(folder, "first.jpg", QSize(4000, 2500), QColor(20, 200, 60)).toStdString();
  DesktopBackdrop backdrop(pictures, [] { return QColor(40, 40, 46); });
  backdrop.isComposited = [] { return false; };
  DesktopBackdropWindow* window = backdrop.window(&screen());
  ASSERT_TRUE(window);
  pictures->picture = savedPicture(folder, "second.png", QSize(64, 40), QColor(30, 60, 220)).toStdString();
  backdrop.reloadPicture();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !backdrop.isLoadingPicture(); }, 30000));
  EXPECT_TRUE(showsColor(*window, QColor(30, 60, 220)));

  QFile broken(folder.filePath("broken.jpg"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a picture");
  broken.close();
  pictures->picture = broken.fileName().toStdString();
  backdrop.reloadPicture();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !backdrop.isLoadingPicture(); }, 30000));
  EXPECT_TRUE(window->picture().isNull());

  // No picture at all: nothing to decode.
  pictures->picture.reset();
  backdrop.reloadPicture();
  EXPECT_FALSE(backdrop.isLoadingPicture());
}

TEST(BackdropPicture, EachSizeGetsTheCentreOfThePictureFilledToIt) {
  QTemporaryDir folder;
  // Left half red, right half blue: a tall size shows the middle seam.
  QImage image(400, 100, QImage::Format_RGB32);
  image.fill(Qt::red);
  for (int y = 0; y < 100; ++y)
    for (int x = 200; x < 400; ++x) image.setPixelColor(x, y, Qt::blue);
  const QString path = folder.filePath("halves.png");
  ASSERT_TRUE(image.save(path));
  const auto filled = DesktopBackdrop::decodeFilled(path, {QSize(100, 100), QSize(800, 200), QSize(0, 0)});
  ASSERT_EQ(filled.images.size(), 3u);
  EXPECT_EQ(filled.images[0].size(), QSize(100, 100));
  EXPECT_EQ(filled.images[0].pixelColor(10, 50), QColor(Qt::red));
  EXPECT_EQ(filled.images[0].pixelColor(90, 50), QColor(Qt::blue));
  EXPECT_EQ(filled.images[1].size(), QSize(800, 200));
  EXPECT_EQ(filled.images[1].pixelColor(10, 10), QColor(Qt::red));
  EXPECT_TRUE(filled.images[2].isNull());
  EXPECT_TRUE(DesktopBackdrop::decodeFilled(folder.filePath("missing.png"), {QSize(10, 10)}).images[0].isNull());
}

// What the application's end waits for: the global pool to drain.
bool theQuitsDrainEndsWithinTwoSeconds() {
  QElapsedTimer waited;
  waited.start();
  return QThreadPool::globalInstance()->waitForDone(2000) && waited.elapsed() < 2000;
}

TEST(BackdropPicture, APictureThatCannotBeReadHoldsNoQuit) {
  QTemporaryDir folder;
  auto pictures = std::make_shared<FixedPicture>();
  const QString fifo = folder.filePath("picture.jpg");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  pictures->picture = fifo.toStdString();
  {
    // A FIFO nobody writes: refused at once, the fallback shows.
    DesktopBackdrop backdrop(pictures, [] { return QColor(40, 40, 46); });
    backdrop.isComposited = [] { return false; };
    DesktopBackdropWindow* window = backdrop.window(&screen());
    ASSERT_TRUE(window);
    const bool ended = QTest::qWaitFor([&] { return !backdrop.isLoadingPicture(); }, 2000);
    // Lets a reader still blocked in its open go before the folder is removed.
    if (const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK); writer >= 0)
      ::close(writer);
    ASSERT_TRUE(ended) << "the FIFO's read blocked";
    EXPECT_TRUE(window->picture().isNull());
    EXPECT_EQ(window->fallback(), QColor(40, 40, 46));
    EXPECT_TRUE(theQuitsDrainEndsWithinTwoSeconds());
  }

  // A read that hangs (a share that stopped answering): the drain still ends.
  pictures->picture = savedPicture(folder, "shared.png", QSize(64, 40), QColor(30, 60, 220)).toStdString();
  auto held = std::make_shared<std::binary_semaphore>(0);
  DesktopBackdrop backdrop(pictures, [] { return QColor(40, 40, 46); });
  backdrop.isComposited = [] { return false; };
  backdrop.decode = [held](const QString& path, const std::vector<QSize>& sizes) {
    held->acquire();
    return DesktopBackdrop::decodeFilled(path, sizes);
  };
  DesktopBackdropWindow* window = backdrop.window(&screen());
  ASSERT_TRUE(window);
  ASSERT_TRUE(backdrop.isLoadingPicture());
  const bool drained = theQuitsDrainEndsWithinTwoSeconds();
  held->release();
  EXPECT_TRUE(drained) << "the quit waits for the held read";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !backdrop.isLoadingPicture(); }, 30000));
  EXPECT_TRUE(showsColor(*window, QColor(30, 60, 220)));
}

}  // namespace
