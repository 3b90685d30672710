#pragma once
// A clip's picture settings on its pixels, in one pass in linear light:
// brightness and saturation, exposure, then the grade (contrast, shadows and
// highlights, vibrance, temperature and tint, the tone curves, the channel
// gains). Neutral steps are left out; all neutral leaves the image as it was.
//
// Pure apart from the image it changes: any thread (the compositor's).
#include <QImage>

#include <vector>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

namespace Orvanta {

struct VideoEditorPictureSettings {
  double brightness = 0;
  double exposure = 0;
  double saturation = 1;
  VideoEditorColor color;
};

bool isNeutral(const VideoEditorPictureSettings& settings);
// One five-point tone curve at `x` (monotone cubic Hermite), within 0...1.
double toneCurveValue(const std::vector<double>& curve, double x);
// Changes `image` (premultiplied ARGB) in place.
void applyPictureSettings(QImage& image, const VideoEditorPictureSettings& settings);

}  // namespace Orvanta
