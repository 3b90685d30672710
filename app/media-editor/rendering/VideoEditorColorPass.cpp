#include "app/media-editor/rendering/VideoEditorColorPass.h"

#include <QColor>
#include <QColorSpace>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/platform/threads/ParallelBands.h"

// The clamps of the per-run loops become vector min and max only when
// comparisons may be taken not to trap; the results are the same.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("no-trapping-math")
#endif
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define ORVANTA_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ORVANTA_VECTOR_CLONES
#endif

namespace Orvanta {

namespace {

constexpr int encodeSteps = 4096;

struct TransferTables {
  std::array<float, 256> toLinear{};
  std::array<std::uint8_t, encodeSteps + 1> toEncoded{};
  // toEncoded already in place in a pixel word, one table a channel, so an
  // opaque pixel is three loads and two ors.
  std::array<std::uint32_t, encodeSteps + 1> redWord{}, greenWord{}, blueWord{};
  TransferTables() {
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      toLinear[std::size_t(i)] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    for (int i = 0; i <= encodeSteps; ++i) {
      const double l = double(i) / encodeSteps;
      const double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
      toEncoded[std::size_t(i)] = std::uint8_t(std::lround(std::clamp(c, 0.0, 1.0) * 255));
      redWord[std::size_t(i)] = std::uint32_t(toEncoded[std::size_t(i)]) << 16;
      greenWord[std::size_t(i)] = std::uint32_t(toEncoded[std::size_t(i)]) << 8;
      blueWord[std::size_t(i)] = toEncoded[std::size_t(i)];
    }
  }
  // The step of `linear` in `toEncoded`; NaN becomes 0. Plain arithmetic
  // (no lround) so that a run of pixels is done several at a time.
  static std::int32_t encodeIndex(float linear) {
    const float low = linear > 0.0f ? linear : 0.0f;
    const float clamped = low < 1.0f ? low : 1.0f;
    return std::int32_t(clamped * encodeSteps + 0.5f);
  }
};

const TransferTables& transfer() {
  static const TransferTables tables;
  return tables;
}

bool isIdentityCurves(const std::vector<std::vector<double>>& curves) {
  return curves == neutralColor().curves;
}

double tangent(const std::vector<double>& p, int i) {
  if (i == 0) return p[1] - p[0];
  if (i == 4) return p[4] - p[3];
  const double d0 = p[std::size_t(i)] - p[std::size_t(i - 1)], d1 = p[std::size_t(i + 1)] - p[std::size_t(i)];
  return d0 * d1 <= 0 ? 0 : 2 * d0 * d1 / (d0 + d1);
}

float luminance(float r, float g, float b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }

// std::max, std::min and std::clamp as they decide, but made here, so that
// they inline into the runs' loops (which have their own compile options).
float larger(float a, float b) { return a < b ? b : a; }
float smaller(float a, float b) { return b < a ? b : a; }
float within(float v, float low, float high) { return v < low ? low : (high < v ? high : v); }

constexpr int gradeRunLength = 256;

// What one picture's settings ask of every pixel.
struct Grade {
  const TransferTables& tables;
  const VideoEditorColorRenderer::CurveTables* curveTables;
  bool controls, exposure, contrast, tones, vibrance, balance, curves, gains;
  float brightness, saturation, exposureGain, contrastGain, shadows, highlights, vibranceGain;
  float redScale, greenScale, blueScale, redGain, greenGain, blueGain;
};

// One run of up to gradeRunLength pixels, held as three planes of floats;
// each step is one plain loop over the run, so the compiler does several
// pixels at a time (and, where the processor has them, eight with gathers
// from the tables). The arithmetic is that of one pixel at a time.
ORVANTA_VECTOR_CLONES void gradeRun(const Grade& g, const QRgb* pixels, QRgb* output, int n) {
  alignas(64) float red[gradeRunLength], green[gradeRunLength], blue[gradeRunLength];
  alignas(64) std::int32_t redIndex[gradeRunLength], greenIndex[gradeRunLength], blueIndex[gradeRunLength];
  const TransferTables& tables = g.tables;
  std::uint32_t common = ~0u;
  for (int i = 0; i < n; ++i) common &= pixels[i];
  // Most video is opaque throughout: no alpha to take out and put back.
  const bool opaque = (common >> 24) == 0xff;
  if (opaque) {
    for (int i = 0; i < n; ++i) {
      red[i] = tables.toLinear[(pixels[i] >> 16) & 0xff];
      green[i] = tables.toLinear[(pixels[i] >> 8) & 0xff];
      blue[i] = tables.toLinear[pixels[i] & 0xff];
    }
  } else {
    for (int i = 0; i < n; ++i) {
      const QRgb pixel = pixels[i];
      const int alpha = qAlpha(pixel);
      const QRgb plain = alpha == 255 || alpha == 0 ? pixel : qUnpremultiply(pixel);
      red[i] = tables.toLinear[std::size_t(qRed(plain))];
      green[i] = tables.toLinear[std::size_t(qGreen(plain))];
      blue[i] = tables.toLinear[std::size_t(qBlue(plain))];
    }
  }
  if (g.controls) {
    for (int i = 0; i < n; ++i) {
      const float r = red[i] + g.brightness, gr = green[i] + g.brightness, b = blue[i] + g.brightness;
      const float l = luminance(r, gr, b);
      red[i] = l + g.saturation * (r - l), green[i] = l + g.saturation * (gr - l), blue[i] = l + g.saturation * (b - l);
    }
  }
  if (g.exposure) {
    for (int i = 0; i < n; ++i) red[i] *= g.exposureGain, green[i] *= g.exposureGain, blue[i] *= g.exposureGain;
  }
  if (g.contrast) {
    for (int i = 0; i < n; ++i) {
      red[i] = (red[i] - 0.5f) * g.contrastGain + 0.5f;
      green[i] = (green[i] - 0.5f) * g.contrastGain + 0.5f;
      blue[i] = (blue[i] - 0.5f) * g.contrastGain + 0.5f;
    }
  }
  if (g.tones) {
    // Shadows lift (or sink) what is dark, highlights below 1 pull down
    // what is bright; both through the luminance.
    for (int i = 0; i < n; ++i) {
      const float l = larger(luminance(red[i], green[i], blue[i]), 0.0f);
      float target = l + g.shadows * 0.5f * (1 - l) * (1 - l) * smaller(l * 4, 1.0f);
      const float pulled = target - (1 - g.highlights) * (l - 0.5f) * (target / larger(l, 1e-6f));
      target = l > 0.5f ? pulled : target;
      const float k = l > 1e-6f ? target / larger(l, 1e-6f) : 1.0f;
      red[i] *= k, green[i] *= k, blue[i] *= k;
    }
  }
  if (g.vibrance) {
    for (int i = 0; i < n; ++i) {
      const float r = red[i], gr = green[i], b = blue[i];
      const float l = luminance(r, gr, b);
      const float spread = within(larger(larger(r, gr), b) - smaller(smaller(r, gr), b), 0.0f, 1.0f);
      const float k = 1 + g.vibranceGain * (1 - spread);
      red[i] = l + k * (r - l), green[i] = l + k * (gr - l), blue[i] = l + k * (b - l);
    }
  }
  if (g.balance) {
    for (int i = 0; i < n; ++i) red[i] *= g.redScale, green[i] *= g.greenScale, blue[i] *= g.blueScale;
  }
  if (g.curves) {
    const auto curveAt = [&](int channel, float v) {
      return (*g.curveTables)[std::size_t(channel)]
                             [std::size_t(std::lround(within(v, 0.0f, 1.0f) * VideoEditorColorRenderer::tableSteps))];
    };
    for (int i = 0; i < n; ++i) red[i] = curveAt(0, red[i]), green[i] = curveAt(1, green[i]), blue[i] = curveAt(2, blue[i]);
  }
  if (g.gains) {
    for (int i = 0; i < n; ++i) red[i] *= g.redGain, green[i] *= g.greenGain, blue[i] *= g.blueGain;
  }
  for (int i = 0; i < n; ++i) {
    redIndex[i] = TransferTables::encodeIndex(red[i]);
    greenIndex[i] = TransferTables::encodeIndex(green[i]);
    blueIndex[i] = TransferTables::encodeIndex(blue[i]);
  }
  if (opaque) {
    // Packed here first: the compiler cannot tell `output` from the tables.
    alignas(64) std::uint32_t packed[gradeRunLength];
    for (int i = 0; i < n; ++i) {
      packed[i] = 0xff00'0000u | tables.redWord[std::size_t(redIndex[i])] | tables.greenWord[std::size_t(greenIndex[i])] |
                  tables.blueWord[std::size_t(blueIndex[i])];
    }
    std::memcpy(output, packed, std::size_t(n) * sizeof(QRgb));
    return;
  }
  for (int i = 0; i < n; ++i) {
    const int alpha = qAlpha(pixels[i]);
    if (alpha == 0) {
      output[i] = pixels[i];
      continue;
    }
    const QRgb plain = qRgba(tables.toEncoded[std::size_t(redIndex[i])], tables.toEncoded[std::size_t(greenIndex[i])],
                             tables.toEncoded[std::size_t(blueIndex[i])], alpha);
    output[i] = alpha == 255 ? plain : qPremultiply(plain);
  }
}

std::shared_ptr<const VideoEditorColorRenderer::CurveTables> builtCurveTables(
    const std::vector<std::vector<double>>& curves) {
  auto built = std::make_shared<VideoEditorColorRenderer::CurveTables>();
  constexpr auto steps = VideoEditorColorRenderer::tableSteps;
  for (std::size_t i = 0; i <= steps; ++i) {
    const double m = toneCurveValue(curves[0], double(i) / steps);
    for (std::size_t channel = 0; channel < 3; ++channel) (*built)[channel][i] = float(toneCurveValue(curves[channel + 1], m));
  }
  return built;
}

}  // namespace

std::shared_ptr<const VideoEditorColorRenderer::CurveTables> VideoEditorColorRenderer::curveTables(
    const std::vector<std::vector<double>>& curves) {
  const auto stored = [&]() -> std::shared_ptr<const CurveTables> {
    const auto found = std::find_if(tables_.begin(), tables_.end(), [&](const auto& entry) { return entry.first == curves; });
    return found == tables_.end() ? nullptr : found->second;
  };
  {
    std::lock_guard held(lock_);
    if (auto hit = stored()) return hit;
  }
  auto built = builtCurveTables(curves);
  std::lock_guard held(lock_);
  // Another thread's table for the same curves stays; this one is used once.
  if (stored()) return built;
  if (tables_.size() >= keptTables) tables_.erase(tables_.begin());
  tables_.emplace_back(curves, built);
  return built;
}

double toneCurveValue(const std::vector<double>& p, double x) {
  if (p.size() != 5) return std::clamp(x, 0.0, 1.0);
  const double s = 4 * (std::isnan(x) ? 0 : std::clamp(x, 0.0, 1.0));
  const int k = std::min(int(s), 3);
  const double f = s - k;
  const double value = (2 * f * f * f - 3 * f * f + 1) * p[std::size_t(k)] + (f * f * f - 2 * f * f + f) * tangent(p, k) +
                       (3 * f * f - 2 * f * f * f) * p[std::size_t(k + 1)] + (f * f * f - f * f) * tangent(p, k + 1);
  return std::clamp(value, 0.0, 1.0);
}

bool isNeutral(const VideoEditorPictureSettings& s) {
  return s.brightness == 0 && s.exposure == 0 && s.saturation == 1 && s.color == neutralColor();
}

void applyPictureSettings(QImage& image, const VideoEditorPictureSettings& s, VideoEditorColorRenderer* renderer) {
  if (isNeutral(s) || image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied) image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const auto& tables = transfer();
  const VideoEditorColor& c = s.color;
  const bool controls = s.brightness != 0 || s.saturation != 1;
  const float exposureGain = float(std::exp2(s.exposure));
  const bool contrast = c.contrast != 1;
  const bool tones = c.shadows != 0 || c.highlights != 1;
  const bool vibrance = c.vibrance != 0;
  // Ours: temperature warms red against blue, tint trades green for magenta;
  // both identity at 0 (docs/media-editor.md).
  const float warm = float(c.temperature / 4000), magenta = float(c.tint / 150);
  const bool balance = c.temperature != 0 || c.tint != 0;
  const bool curves = !isIdentityCurves(c.curves) && c.curves.size() == 4;
  const bool gains = c.neutralRed != 1 || c.neutralGreen != 1 || c.neutralBlue != 1;
  std::shared_ptr<const VideoEditorColorRenderer::CurveTables> curveTables;
  if (curves) curveTables = renderer ? renderer->curveTables(c.curves) : builtCurveTables(c.curves);
  const Grade grade{tables,
                    curveTables.get(),
                    controls,
                    s.exposure != 0,
                    contrast,
                    tones,
                    vibrance,
                    balance,
                    curves,
                    gains,
                    float(s.brightness),
                    float(s.saturation),
                    exposureGain,
                    float(c.contrast),
                    float(c.shadows),
                    float(c.highlights),
                    float(c.vibrance),
                    1 + 0.2f * warm + 0.1f * magenta,
                    1 - 0.2f * magenta,
                    1 - 0.2f * warm + 0.1f * magenta,
                    float(c.neutralRed),
                    float(c.neutralGreen),
                    float(c.neutralBlue)};
  const int width = image.width();
  // A picture shared with its source (a decoded frame) is graded into a new
  // one rather than copied first and then changed: one pass over the pixels
  // less. The bands then only write their own rows.
  QImage graded;
  if (!image.isDetached()) {
    graded = QImage(image.size(), QImage::Format_ARGB32_Premultiplied);
    if (graded.isNull()) return;
    graded.setDevicePixelRatio(image.devicePixelRatio());
    graded.setColorSpace(image.colorSpace());
  }
  const uchar* const from = image.constBits();
  uchar* const to = graded.isNull() ? image.bits() : graded.bits();
  const qsizetype fromStride = image.bytesPerLine();
  const qsizetype toStride = graded.isNull() ? fromStride : graded.bytesPerLine();
  const auto gradeRows = [&](int firstRow, int endRow) {
    for (int y = firstRow; y < endRow; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(from + y * fromStride);
      auto* output = reinterpret_cast<QRgb*>(to + y * toStride);
      for (int first = 0; first < width; first += gradeRunLength) {
        gradeRun(grade, line + first, output + first, std::min(gradeRunLength, width - first));
      }
    }
  };
  // A whole frame in bands on several cores: an export draws every frame on
  // one thread, and this pass is most of its work.
  const int height = image.height();
  const int bands = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
  if (bands == 1 || qint64(width) * height < 262'144) {
    gradeRows(0, height);
  } else {
    const int rows = (height + bands - 1) / bands;
    runBandsInParallel(static_cast<std::size_t>((height + rows - 1) / rows), [&](std::size_t band) {
      const int top = static_cast<int>(band) * rows;
      gradeRows(top, std::min(height, top + rows));
    });
  }
  if (!graded.isNull()) image = std::move(graded);
}

}  // namespace Orvanta

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif
