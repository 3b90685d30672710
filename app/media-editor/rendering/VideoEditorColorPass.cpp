#include "app/media-editor/rendering/VideoEditorColorPass.h"

#include <QColor>

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>
#include <vector>

#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/platform/ParallelBands.h"

namespace Orvanta {

namespace {

constexpr int encodeSteps = 4096;

struct TransferTables {
  std::array<float, 256> toLinear{};
  std::array<std::uint8_t, encodeSteps + 1> toEncoded{};
  TransferTables() {
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      toLinear[std::size_t(i)] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    for (int i = 0; i <= encodeSteps; ++i) {
      const double l = double(i) / encodeSteps;
      const double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
      toEncoded[std::size_t(i)] = std::uint8_t(std::lround(std::clamp(c, 0.0, 1.0) * 255));
    }
  }
  std::uint8_t encode(float linear) const {
    // Not lround: a call per channel of every pixel; NaN becomes 0.
    const float clamped = linear > 0.0f ? std::min(linear, 1.0f) : 0.0f;
    return toEncoded[std::size_t(clamped * encodeSteps + 0.5f)];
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

}  // namespace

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

void applyPictureSettings(QImage& image, const VideoEditorPictureSettings& s) {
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
  // The curves as 1,024-step tables: master then each channel.
  std::array<std::array<float, 1025>, 3> curveTables{};
  if (curves) {
    for (int channel = 0; channel < 3; ++channel) {
      for (int i = 0; i <= 1024; ++i) {
        const double m = toneCurveValue(c.curves[0], i / 1024.0);
        curveTables[std::size_t(channel)][std::size_t(i)] = float(toneCurveValue(c.curves[std::size_t(channel + 1)], m));
      }
    }
  }
  const auto curveAt = [&](int channel, float v) {
    return curveTables[std::size_t(channel)][std::size_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 1024))];
  };
  const int width = image.width();
  // Detached once here; the bands then only write their own rows.
  uchar* const bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  const auto gradeRows = [&](int firstRow, int endRow) {
    for (int y = firstRow; y < endRow; ++y) {
      auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
      for (int x = 0; x < width; ++x) {
        const QRgb pixel = line[x];
        const int alpha = qAlpha(pixel);
        if (alpha == 0) continue;
        const QRgb plain = alpha == 255 ? pixel : qUnpremultiply(pixel);
        float r = tables.toLinear[std::size_t(qRed(plain))], g = tables.toLinear[std::size_t(qGreen(plain))],
              b = tables.toLinear[std::size_t(qBlue(plain))];
        if (controls) {
          r += float(s.brightness), g += float(s.brightness), b += float(s.brightness);
          const float l = luminance(r, g, b), k = float(s.saturation);
          r = l + k * (r - l), g = l + k * (g - l), b = l + k * (b - l);
        }
        if (s.exposure != 0) r *= exposureGain, g *= exposureGain, b *= exposureGain;
        if (contrast) {
          const float k = float(c.contrast);
          r = (r - 0.5f) * k + 0.5f, g = (g - 0.5f) * k + 0.5f, b = (b - 0.5f) * k + 0.5f;
        }
        if (tones) {
          // Shadows lift (or sink) what is dark, highlights below 1 pull
          // down what is bright; both through the luminance.
          const float l = std::max(luminance(r, g, b), 0.0f);
          float target = l + float(c.shadows) * 0.5f * (1 - l) * (1 - l) * std::min(l * 4, 1.0f);
          if (l > 0.5f) target -= (1 - float(c.highlights)) * (l - 0.5f) * (target / std::max(l, 1e-6f));
          const float k = l > 1e-6f ? target / l : 1;
          r *= k, g *= k, b *= k;
        }
        if (vibrance) {
          const float l = luminance(r, g, b);
          const float spread = std::clamp(std::max({r, g, b}) - std::min({r, g, b}), 0.0f, 1.0f);
          const float k = 1 + float(c.vibrance) * (1 - spread);
          r = l + k * (r - l), g = l + k * (g - l), b = l + k * (b - l);
        }
        if (balance) {
          r *= 1 + 0.2f * warm + 0.1f * magenta;
          g *= 1 - 0.2f * magenta;
          b *= 1 - 0.2f * warm + 0.1f * magenta;
        }
        if (curves) r = curveAt(0, r), g = curveAt(1, g), b = curveAt(2, b);
        if (gains) r *= float(c.neutralRed), g *= float(c.neutralGreen), b *= float(c.neutralBlue);
        const QRgb graded = qRgba(tables.encode(r), tables.encode(g), tables.encode(b), alpha);
        line[x] = alpha == 255 ? graded : qPremultiply(graded);
      }
    }
  };
  // A whole frame in bands on several cores: an export draws every frame on
  // one thread, and this pass is most of its work.
  const int height = image.height();
  const int bands = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
  if (bands == 1 || qint64(width) * height < 262'144) {
    gradeRows(0, height);
    return;
  }
  const int rows = (height + bands - 1) / bands;
  runBandsInParallel(static_cast<std::size_t>((height + rows - 1) / rows), [&](std::size_t band) {
    const int top = static_cast<int>(band) * rows;
    gradeRows(top, std::min(height, top + rows));
  });
}

}  // namespace Orvanta
