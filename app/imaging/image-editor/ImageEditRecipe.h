#pragma once
// The image editor's one edit record and its annotations: the colour grade,
// exposure, sharpening, straightening, quarter turns, flips, crop and marks,
// with their JSON form, the neutral value, the rules every rendered, saved or
// restored recipe passes, the crop ratios and the editor's failures.
// Plain values; pure; any thread.
#include <QPointF>
#include <QRectF>
#include <QString>
#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

namespace Orvanta {

enum class ImageEditorFailure { invalid, tooLarge, render };

// The fixed English text of each failure.
std::string_view message(ImageEditorFailure failure);

// A failure of an editor operation: one of its own, or the file system's
// (or the JSON reader's) with that text.
struct ImageEditorError {
  std::optional<ImageEditorFailure> failure;
  QString systemMessage;
  // The file system's errno, 0 for the other kinds.
  int errorNumber = 0;

  static ImageEditorError of(ImageEditorFailure failure) { return {failure, {}, 0}; }
  static ImageEditorError fileSystem(int errorNumber);
  static ImageEditorError described(QString text) { return {std::nullopt, std::move(text), 0}; }
  QString text() const;
  bool operator==(const ImageEditorError&) const = default;
};

template <typename T>
using ImageEditorResult = std::expected<T, ImageEditorError>;

struct ImageMarkup {
  QString kind;  // "Pen", "Arrow", "Rectangle" or "Text"
  std::vector<QPointF> points;
  QString text;
  double red = 0;
  double green = 0;
  double blue = 0;
  double width = 0;
  std::optional<QString> fontName;

  bool isValid() const;
  // Exact in every coordinate, unlike QPointF's fuzzy ==.
  bool operator==(const ImageMarkup& other) const;

  // The mark's frame on a canvas of `width` × `height` points (top-left
  // origin), or a null rectangle when it has no points.
  QRectF canvasFrame(double width, double height) const;
  // The topmost mark of `marks` hit at the normalised point `p`.
  static std::optional<std::size_t> hitIndex(const std::vector<ImageMarkup>& marks, QPointF p, double width,
                                             double height);
  // Shifted by `offset`, held so that the first point stays inside the image.
  ImageMarkup moved(QPointF offset) const;
};

inline const QString markPen = QStringLiteral("Pen");
inline const QString markArrow = QStringLiteral("Arrow");
inline const QString markRectangle = QStringLiteral("Rectangle");
inline const QString markText = QStringLiteral("Text");
inline const QString defaultMarkFont = QStringLiteral("Helvetica-Bold");

// The transform from source pixels into the straightened frame (origin at the
// bottom-left, y upwards) and the crop in pixels of that frame.
struct ImageEditGeometry {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  QRectF crop;
  double frameWidth = 0;
  double frameHeight = 0;

  QPointF map(QPointF p) const { return {a * p.x() + c * p.y() + tx, b * p.x() + d * p.y() + ty}; }
  QPointF inverted(QPointF p) const;
};

struct ImageEditRecipe {
  VideoEditorColor color;
  double exposure = 0;
  double sharpness = 0;
  double angle = 0;
  qint64 turns = 0;
  bool flipX = false;
  bool flipY = false;
  QRectF crop{0, 0, 1, 1};
  std::vector<ImageMarkup> marks;

  static ImageEditRecipe neutral();

  std::expected<void, ImageEditorFailure> validate() const;
  ImageEditGeometry geometry(double sourceWidth, double sourceHeight) const;
  // Carries `old`'s marks onto this recipe's geometry.
  void remapMarks(const ImageEditRecipe& old, double sourceWidth, double sourceHeight);

  bool operator==(const ImageEditRecipe& other) const;
};

// The rectangle dragged from `anchor` to `current`, of `aspect` when given,
// cut at the unit square.
QRectF cropRect(QPointF anchor, QPointF current, std::optional<double> aspect);

enum class ImageEditorCropRatio { free, original, square, landscape, wide, portrait };
inline constexpr ImageEditorCropRatio allCropRatios[] = {
    ImageEditorCropRatio::free,      ImageEditorCropRatio::original, ImageEditorCropRatio::square,
    ImageEditorCropRatio::landscape, ImageEditorCropRatio::wide,     ImageEditorCropRatio::portrait};
QString rawValue(ImageEditorCropRatio ratio);
std::optional<ImageEditorCropRatio> cropRatioFromRaw(const QString& raw);
// Width : height in pixels; none for free, 1 (already normalised) for original.
std::optional<double> pixelAspect(ImageEditorCropRatio ratio);

nlohmann::json toJSON(const ImageMarkup& mark);
nlohmann::json toJSON(const ImageEditRecipe& recipe);
nlohmann::json toJSON(const VideoEditorColor& color);
// The reader's own message when a key is missing or of the wrong type.
std::expected<ImageMarkup, QString> markFromJSON(const nlohmann::json& json);
std::expected<ImageEditRecipe, QString> recipeFromJSON(const nlohmann::json& json);
std::expected<VideoEditorColor, QString> colorFromJSON(const nlohmann::json& json);

}  // namespace Orvanta
