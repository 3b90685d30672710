#pragma once
// Compares a rendered picture with a golden PNG tolerantly: by default the
// mean difference per channel at most 2/255, and at most 0.5 % of the
// pixels with a channel differing by more than 24/255. On a mismatch (or a
// missing golden) the picture is written beside the golden as NAME.actual.png, to
// look at or to take as the new golden.
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace OrvantaTest {

struct ImageDifference {
  double meanDifference = 0.0;  // per channel, 0…255
  double farPixelShare = 0.0;   // 0…1
};

inline ImageDifference imageDifference(const QImage& a, const QImage& b) {
  const QImage left = a.convertToFormat(QImage::Format_RGBA8888);
  const QImage right = b.convertToFormat(QImage::Format_RGBA8888);
  double total = 0.0;
  long far = 0;
  for (int y = 0; y < left.height(); ++y) {
    const uchar* l = left.constScanLine(y);
    const uchar* r = right.constScanLine(y);
    for (int x = 0; x < left.width(); ++x) {
      int largest = 0;
      for (int c = 0; c < 4; ++c) {
        const int d = std::abs(int(l[4 * x + c]) - int(r[4 * x + c]));
        total += d;
        largest = std::max(largest, d);
      }
      if (largest > 24) ++far;
    }
  }
  const double pixels = static_cast<double>(left.width()) * left.height();
  return {total / (pixels * 4.0), static_cast<double>(far) / pixels};
}

// The defaults above; a picture drawn smaller and stretched needs more.
struct GoldenTolerance {
  double meanDifference = 2.0;  // per channel, 0…255
  double farPixelShare = 0.005;
};

inline ::testing::AssertionResult matchesGolden(const QImage& actual, const QString& goldenPath,
                                                GoldenTolerance tolerance = {}) {
  const QString actualPath = goldenPath.chopped(QFileInfo(goldenPath).suffix().size() + 1) + ".actual.png";
  const QImage golden(goldenPath);
  const auto keep = [&] { actual.save(actualPath); };
  if (golden.isNull()) {
    keep();
    return ::testing::AssertionFailure() << "no golden " << goldenPath.toStdString() << "; the picture is in "
                                         << actualPath.toStdString();
  }
  if (golden.size() != actual.size()) {
    keep();
    return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height() << ", golden "
                                         << golden.width() << "x" << golden.height() << "; see "
                                         << actualPath.toStdString();
  }
  const ImageDifference difference = imageDifference(actual, golden);
  if (difference.meanDifference > tolerance.meanDifference || difference.farPixelShare > tolerance.farPixelShare) {
    keep();
    return ::testing::AssertionFailure() << "mean difference " << difference.meanDifference << "/255, "
                                         << difference.farPixelShare * 100 << " % of pixels beyond 24/255; see "
                                         << actualPath.toStdString();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace OrvantaTest
