// The base map against small golden pictures in goldens/, compared with a
// tolerance for the rasteriser's edge shading: Japan at the maps' three zoom
// steps, a 3° box, a view across 180°, the world, the dark appearance, and
// the graticule without outline files. A mismatch writes NAME.png.actual
// beside the golden file.
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "app/info/support/BaseMapRenderer.h"
#include "app/support/TestProcesses.h"

namespace {

using namespace Orvanta;

constexpr int goldenChannelTolerance = 8;
// Share of pixels allowed past the channel tolerance (edges may shift by one).
constexpr double goldenPixelShare = 0.01;

struct GoldenCase {
  std::string name;
  MapCoordinateRegion region;
  BaseMapAppearance appearance = BaseMapAppearance::light;
  bool withData = true;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

// The maps' zoom steps: 4.2 × 1.45^-n by 5.8 × 1.45^-n degrees for n = -2, 0, 2.
MapCoordinateSpan zoomStepSpan(int step) {
  const double factor = std::pow(1.45, -step);
  return {4.2 * factor, 5.8 * factor};
}

const MapCoordinate tokyo{35.68, 139.77};

QString goldenPath(const std::string& name) {
  return QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/info/support/infosupport/goldens/") + QString::fromStdString(name) +
         QStringLiteral(".png");
}

bool worldDataInstalled() {
  return QFile::exists(QDir(QString::fromLatin1(BaseMapRenderer::defaultDataFolder)).filePath("PCOAST.PNT"));
}

// The count of pixels whose channels differ by more than the tolerance.
qint64 differingPixels(const QImage& actual, const QImage& expected) {
  const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
  const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
  qint64 count = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      const int difference = std::max({std::abs(qRed(rowA[x]) - qRed(rowB[x])), std::abs(qGreen(rowA[x]) - qGreen(rowB[x])),
                                       std::abs(qBlue(rowA[x]) - qBlue(rowB[x])), std::abs(qAlpha(rowA[x]) - qAlpha(rowB[x]))});
      if (difference > goldenChannelTolerance) ++count;
    }
  }
  return count;
}

class BaseMapGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(BaseMapGolden, MatchesItsPicture) {
  const GoldenCase& c = GetParam();
  if (c.withData && !worldDataInstalled()) {
    if (OrvantaTest::runsInCI()) FAIL() << "marble-qt-data is not installed";
    GTEST_SKIP() << "marble-qt-data is not installed";
  }
  QTemporaryDir emptyFolder;
  const BaseMapRenderer renderer(c.withData ? QString::fromLatin1(BaseMapRenderer::defaultDataFolder)
                                            : emptyFolder.path());
  const QSizeF size(240, 150);
  const auto snapshot = renderer.render({fittedMapRect(c.region, size), size, 1, c.appearance});
  ASSERT_TRUE(snapshot.has_value()) << message(snapshot.error());
  EXPECT_EQ(snapshot->attribution.isEmpty(), !c.withData);

  const QString path = goldenPath(c.name);
  const QImage expected(path);
  const bool matches = !expected.isNull() && expected.size() == snapshot->image.size() &&
                       differingPixels(snapshot->image, expected) <= goldenPixelShare * expected.width() * expected.height();
  if (!matches) snapshot->image.save(path + QStringLiteral(".actual"), "PNG");
  EXPECT_TRUE(matches) << "see " << path.toStdString() << ".actual";
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, BaseMapGolden,
    ::testing::Values(GoldenCase{"japan-far", {tokyo, zoomStepSpan(-2)}}, GoldenCase{"japan-middle", {tokyo, zoomStepSpan(0)}},
                      GoldenCase{"japan-near", {tokyo, zoomStepSpan(2)}},
                      GoldenCase{"lake-geneva-3-degrees", {{46.4, 6.9}, {3, 3}}},
                      GoldenCase{"bering-across-180", {{64, 180}, {16, 40}}},
                      GoldenCase{"world", {{0, 0}, {170, 360}}},
                      GoldenCase{"japan-dark", {tokyo, zoomStepSpan(0)}, BaseMapAppearance::dark},
                      GoldenCase{"japan-no-data", {tokyo, zoomStepSpan(0)}, BaseMapAppearance::light, false},
                      GoldenCase{"bering-no-data-dark", {{64, 180}, {16, 40}}, BaseMapAppearance::dark, false}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

}  // namespace
