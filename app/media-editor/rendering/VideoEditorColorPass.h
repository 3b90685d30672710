#pragma once
// A clip's picture settings on its pixels, in one pass in linear light:
// brightness and saturation, exposure, then the grade (contrast, shadows and
// highlights, vibrance, temperature and tint, the tone curves, the channel
// gains). Neutral steps are left out; all neutral leaves the image as it was.
//
// Pure apart from the image it changes: any thread (the compositor's).
#include <QImage>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

namespace Orvanta {

struct VideoEditorPictureSettings {
  double brightness = 0;
  double exposure = 0;
  double saturation = 1;
  VideoEditorColor color;
};

// The tone curves of the grades one composition draws, as lookup tables
// (master then each channel, 1,025 steps), each built once and the last four
// kept: the first stored is the first evicted, and a hit keeps its place.
// Owned by whoever draws (a frame renderer per built composition); any
// thread: a table is built outside the lock, and the first one stored wins.
class VideoEditorColorRenderer {
 public:
  static constexpr std::size_t tableSteps = 1024;
  static constexpr std::size_t keptTables = 4;
  using CurveTables = std::array<std::array<float, tableSteps + 1>, 3>;

  std::shared_ptr<const CurveTables> curveTables(const std::vector<std::vector<double>>& curves);

 private:
  std::mutex lock_;
  // In the order stored.
  std::vector<std::pair<std::vector<std::vector<double>>, std::shared_ptr<const CurveTables>>> tables_;
};

bool isNeutral(const VideoEditorPictureSettings& settings);
// One five-point tone curve at `x` (monotone cubic Hermite), within 0...1.
double toneCurveValue(const std::vector<double>& curve, double x);
// Changes `image` (premultiplied ARGB) in place. The curves' tables come from
// `renderer` when given, else are built for this picture alone.
void applyPictureSettings(QImage& image, const VideoEditorPictureSettings& settings,
                          VideoEditorColorRenderer* renderer = nullptr);

}  // namespace Orvanta
