/*
 * Checks, compares, measures and serialises image edits, and works out the pixel geometry they
 * describe. Crop and mark coordinates are normalised with y downwards, the crop against the turned
 * frame and the marks against the crop, while geometry() works in pixels with y upwards, so y is
 * turned over where the two meet. When the angle, turns, flips or crop change, remapMarks carries
 * the previous recipe's marks through source pixels onto the new crop. The JSON readers check only
 * presence and type, so a restored recipe needs validate() before its ranges can be relied on.
 */
#include "app/imaging/image-editor/ImageEditRecipe.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "app/imaging/image-editor/ImageEditorFonts.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

using Json = nlohmann::json;

std::string_view message(ImageEditorFailure failure) {
  switch (failure) {
    case ImageEditorFailure::invalid: return "This file could not be read as an image.";
    case ImageEditorFailure::tooLarge: return "Choose an image up to 40 megapixels and 100 MB.";
    case ImageEditorFailure::render: return "The image could not be rendered or saved.";
  }
  // Reached only for a value outside the enum, which gets the text of invalid.
  return "This file could not be read as an image.";
}

// The errno is set after described(), which leaves it at 0. strerror answers in the locale's
// encoding, hence fromLocal8Bit.
ImageEditorError ImageEditorError::fileSystem(int errorNumber) {
  ImageEditorError error = described(QString::fromLocal8Bit(std::strerror(errorNumber)));
  error.errorNumber = errorNumber;
  return error;
}

// A failure of the editor's own takes precedence; systemMessage counts only when failure is empty.
QString ImageEditorError::text() const {
  if (!failure) return systemMessage;
  const auto text = message(*failure);
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

namespace {

// The comparison is exact, so "pen" in lower case is refused.
bool isMarkKind(const QString& kind) {
  return kind == markPen || kind == markArrow || kind == markRectangle || kind == markText;
}

bool isUnitComponent(double value) { return std::isfinite(value) && value >= 0 && value <= 1; }

// Wider than 0 to 1 on purpose: remapMarks can carry a point outside the new crop, and such a mark
// must still pass isValid.
bool isMarkCoordinate(double value) { return std::isfinite(value) && std::abs(value) < 1'000'000; }

// Projects p onto the line through a and b and holds the foot within the segment. For a = (0, 0),
// b = (10, 0), p = (13, 4), t is 1.3, held to 1, so the distance is measured from (10, 0) and is
// 5.
double segmentDistance(QPointF p, QPointF a, QPointF b) {
  const QPointF d = b - a;
  const double dd = QPointF::dotProduct(d, d);
  // A segment of no length, as from a one-point mark, would divide by zero; t = 0 makes it the
  // distance to a.
  const double t = dd == 0 ? 0 : std::clamp(QPointF::dotProduct(p - a, d) / dd, 0.0, 1.0);
  const QPointF nearest = a + t * d;
  return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

// Exact, unlike QRectF's fuzzy ==.
bool sameRect(const QRectF& a, const QRectF& b) {
  // With a fuzzy comparison remapMarks could take a very small crop change for none and leave the
  // marks where they were.
  return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

// Zero below 1e-12, so that quarter turns come out exact.
double snapped(double value) { return std::abs(value) < 1e-12 ? 0 : value; }

}  // namespace

// A mark without points passes, since all_of holds for an empty list; canvasFrame, hitIndex and
// moved each handle that case.
bool ImageMarkup::isValid() const {
  if (!isMarkKind(kind)) return false;
  // The limit counts graphemes, so an accented letter or emoji built from several code units
  // counts once.
  if (graphemeCount(text) > 500) return false;
  if (fontName && graphemeCount(*fontName) > 200) return false;
  if (!isUnitComponent(red) || !isUnitComponent(green) || !isUnitComponent(blue)) return false;
  if (!std::isfinite(width) || width <= 0 || width >= 1000) return false;
  return std::all_of(points.begin(), points.end(),
                     [](QPointF p) { return isMarkCoordinate(p.x()) && isMarkCoordinate(p.y()); });
}

// Text is measured from its font, with the first point as its top-left corner; the other kinds
// take the bounds of their points, grown by the stroke.
QRectF ImageMarkup::canvasFrame(double canvasWidth, double canvasHeight) const {
  if (points.empty()) return {};
  if (kind == markText) {
    // The stroke width doubles as the text size: width 0.004 on a canvas 1,000 wide gives 1000 ×
    // 0.004 × 7 = 28. The floor of 10 keeps small text measurable.
    const double size = std::max(canvasWidth * width * 7, 10.0);
    const QFontMetricsF metrics(markFont(fontName, size));
    // Empty text has no advance, so the minimum of 8 leaves it a frame that can still be hit.
    const double advance = std::max(metrics.horizontalAdvance(text), 8.0);
    return {points.front().x() * canvasWidth, points.front().y() * canvasHeight, advance, size + metrics.descent()};
  }
  double minX = points.front().x() * canvasWidth, maxX = minX;
  double minY = points.front().y() * canvasHeight, maxY = minY;
  for (const QPointF p : points) {
    minX = std::min(minX, p.x() * canvasWidth), maxX = std::max(maxX, p.x() * canvasWidth);
    minY = std::min(minY, p.y() * canvasHeight), maxY = std::max(maxY, p.y() * canvasHeight);
  }
  // Half the stroke lies outside the points: width 0.01 on a canvas 800 wide grows the frame by 4
  // on each side. At least 2 keeps a straight or one-point mark from having an empty frame.
  const double grow = std::max(canvasWidth * width * 0.5, 2.0);
  return QRectF(minX - grow, minY - grow, maxX - minX + 2 * grow, maxY - minY + 2 * grow);
}

// Works in canvas units, because the normalised axes have different scales unless the canvas is
// square. A cheap frame test comes first, then the distance to the mark's segments.
std::optional<std::size_t> ImageMarkup::hitIndex(const std::vector<ImageMarkup>& marks, QPointF p, double width,
                                                 double height) {
  const QPointF point(p.x() * width, p.y() * height);
  // Later marks lie on top, so the search runs backwards. The decrement sits in the condition
  // because an unsigned index can't go below zero to end the loop.
  for (std::size_t index = marks.size(); index-- > 0;) {
    const ImageMarkup& mark = marks[index];
    if (mark.points.empty()) continue;
    // The margin of 8, on top of canvasFrame's own growth, exceeds the tolerance below, so this
    // test never drops a mark that the segment test would accept.
    const QRectF frame = mark.canvasFrame(width, height).adjusted(-8, -8, 8, 8);
    if (point.x() < frame.left() || point.x() > frame.right() || point.y() < frame.top() ||
        point.y() > frame.bottom())
      continue;
    // Text is hit anywhere in its frame, as it has no segments to measure.
    if (mark.kind == markText) return index;
    std::vector<std::pair<QPointF, QPointF>> segments;
    auto scaled = [&](QPointF q) { return QPointF(q.x() * width, q.y() * height); };
    // Only the outline counts, so a click well inside a large rectangle falls through to the marks
    // beneath it. The first and last points are opposite corners.
    if (mark.kind == markRectangle) {
      const QPointF first = scaled(mark.points.front()), last = scaled(mark.points.back());
      const QPointF topRight(last.x(), first.y()), bottomLeft(first.x(), last.y());
      segments = {{first, topRight}, {topRight, last}, {last, bottomLeft}, {bottomLeft, first}};
    } else if (mark.points.size() == 1) {
      segments = {{scaled(mark.points.front()), scaled(mark.points.front())}};
    } else {
      for (std::size_t i = 1; i < mark.points.size(); ++i)
        segments.emplace_back(scaled(mark.points[i - 1]), scaled(mark.points[i]));
    }
    // Half the stroke plus 4, but at least 8: width 0.01 on a canvas 1,000 wide gives 5 + 4 = 9,
    // while a hairline gets 8.
    const double tolerance = std::max(width * mark.width * 0.5 + 4, 8.0);
    for (const auto& [a, b] : segments) {
      if (segmentDistance(point, a, b) <= tolerance) return index;
    }
  }
  return std::nullopt;
}

// One shift applies to all points, which keeps the shape; only the first point is held, so the
// others may leave the image.
ImageMarkup ImageMarkup::moved(QPointF offset) const {
  if (points.empty()) return *this;
  const QPointF f = points.front();
  // With the first point at 0.9, an offset of 0.3 is cut to 0.1. A first point already at 1.2 is
  // pulled back to 1 whatever the offset.
  const double dx = std::min(std::max(offset.x(), -f.x()), 1 - f.x());
  const double dy = std::min(std::max(offset.y(), -f.y()), 1 - f.y());
  ImageMarkup result = *this;
  for (QPointF& p : result.points) p += QPointF(dx, dy);
  return result;
}

// Undoes map(): takes the translation off, then applies the inverse of the 2 × 2 matrix. The
// determinant must not be zero; for a matrix from geometry() it is 1 or -1, up to rounding,
// negative with exactly one flip.
QPointF ImageEditGeometry::inverted(QPointF p) const {
  const double determinant = a * d - b * c;
  const double x = p.x() - tx, y = p.y() - ty;
  return {(d * x - c * y) / determinant, (a * y - b * x) / determinant};
}

// Everything but the colour keeps its member default: the full crop, no marks, no turn and no
// flip.
ImageEditRecipe ImageEditRecipe::neutral() {
  ImageEditRecipe recipe;
  recipe.color = neutralColor();
  return recipe;
}

// Stops at the first broken rule and doesn't say which one it was.
std::expected<void, ImageEditorFailure> ImageEditRecipe::validate() const {
  const auto invalid = std::unexpected(ImageEditorFailure::invalid);
  if (!std::isfinite(exposure) || std::abs(exposure) > 3) return invalid;
  if (!std::isfinite(sharpness) || sharpness < 0 || sharpness > 2) return invalid;
  if (!std::isfinite(angle) || std::abs(angle) > 15) return invalid;
  if (turns < 0 || turns > 3) return invalid;
  // A crop with a negative width or height is read as the same area given from its other corner,
  // as in geometry() and toJSON.
  const double minX = std::min(crop.left(), crop.right()), minY = std::min(crop.top(), crop.bottom());
  const double width = std::abs(crop.width()), height = std::abs(crop.height());
  if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(width) || !std::isfinite(height)) return invalid;
  // The small excess over 1 lets through sums such as origin plus size that rounding has pushed
  // just past the edge.
  if (minX < 0 || minY < 0 || minX + width > 1.000001 || minY + height > 1.000001) return invalid;
  if (!(width > 0) || !(height > 0)) return invalid;
  if (marks.size() > 200) return invalid;
  // The total is checked before the marks themselves, so at most 10,000 points are examined one by
  // one.
  std::size_t pointCount = 0;
  for (const auto& mark : marks) pointCount += mark.points.size();
  if (pointCount > 10'000) return invalid;
  for (const auto& mark : marks) {
    if (!mark.isValid()) return invalid;
  }
  return {};
}

// Rotates the source, then flips the rotated picture, and shifts the result so that its bounding
// box starts at (0, 0). One turn of a 400 × 300 source maps (x, y) to (300 - y, x) in a frame of
// 300 × 400.
ImageEditGeometry ImageEditRecipe::geometry(double sourceWidth, double sourceHeight) const {
  const double theta = (angle + 90.0 * double(turns)) * std::numbers::pi / 180.0;
  // The cosine of 90 degrees comes out near 6e-17 rather than 0, which would leave the frame's
  // size slightly off whole pixels.
  const double s = snapped(std::sin(theta)), c = snapped(std::cos(theta));
  const double mx = flipX ? -1 : 1, my = flipY ? -1 : 1;
  ImageEditGeometry g;
  g.a = c * mx, g.b = s * my, g.c = -s * mx, g.d = c * my;
  const QPointF corners[] = {{0, 0}, {sourceWidth, 0}, {0, sourceHeight}, {sourceWidth, sourceHeight}};
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (const QPointF corner : corners) {
    const QPointF q = g.map(corner);
    minX = std::min(minX, q.x()), maxX = std::max(maxX, q.x());
    minY = std::min(minY, q.y()), maxY = std::max(maxY, q.y());
  }
  // The corners were mapped with tx and ty still 0, so the minimum is exactly the shift needed.
  g.tx = -minX, g.ty = -minY;
  g.frameWidth = maxX - minX, g.frameHeight = maxY - minY;
  const double cropMinX = std::min(crop.left(), crop.right());
  const double cropMaxY = std::max(crop.top(), crop.bottom());
  // The recipe's crop runs downwards and the frame upwards, so the crop's lower edge becomes the
  // smallest y. A crop from 0.25 to 0.75 in a frame 400 high starts at (1 - 0.75) × 400 = 100 and
  // is 200 high.
  g.crop = QRectF(cropMinX * g.frameWidth, (1 - cropMaxY) * g.frameHeight, std::abs(crop.width()) * g.frameWidth,
                  std::abs(crop.height()) * g.frameHeight);
  return g;
}

// Call it after the new angle, turns, flips and crop are set. The marks this recipe held are
// replaced by old's, except on the two early returns, which leave them alone.
void ImageEditRecipe::remapMarks(const ImageEditRecipe& old, double sourceWidth, double sourceHeight) {
  if (angle == old.angle && turns == old.turns && flipX == old.flipX && flipY == old.flipY && sameRect(crop, old.crop)) return;
  const ImageEditGeometry from = old.geometry(sourceWidth, sourceHeight);
  const ImageEditGeometry to = geometry(sourceWidth, sourceHeight);
  // An empty crop has no scale to convert with, and dividing by its size would give infinite or
  // undefined coordinates.
  if (!(from.crop.width() > 0) || !(to.crop.width() > 0) || !(to.crop.height() > 0)) return;
  std::vector<ImageMarkup> carried = old.marks;
  for (ImageMarkup& mark : carried) {
    for (QPointF& p : mark.points) {
      // In QRectF terms bottom() is the largest y, which is the visible top of the crop here
      // because y runs upwards; mark y is therefore subtracted from it.
      const QPointF q(from.crop.left() + p.x() * from.crop.width(), from.crop.bottom() - p.y() * from.crop.height());
      // Source pixels are the common ground of both geometries. Cropping a 400 × 300 image to its
      // left half takes (0.25, 0.5) to pixel (100, 150), which becomes (0.5, 0.5) in the new crop.
      const QPointF r = to.map(from.inverted(q));
      p = QPointF((r.x() - to.crop.left()) / to.crop.width(), (to.crop.bottom() - r.y()) / to.crop.height());
    }
    // Stroke width is a fraction of the crop's width, so it is rescaled to stay the same in
    // pixels: 0.01 of 400 becomes 0.02 of 200.
    mark.width = mark.width * from.crop.width() / to.crop.width();
  }
  marks = std::move(carried);
}

bool ImageMarkup::operator==(const ImageMarkup& other) const {
  return kind == other.kind && text == other.text && red == other.red && green == other.green &&
         blue == other.blue && width == other.width && fontName == other.fontName &&
         std::ranges::equal(points, other.points,
                            [](QPointF a, QPointF b) { return a.x() == b.x() && a.y() == b.y(); });
}

bool ImageEditRecipe::operator==(const ImageEditRecipe& other) const {
  return color == other.color && exposure == other.exposure && sharpness == other.sharpness &&
         angle == other.angle && turns == other.turns && flipX == other.flipX && flipY == other.flipY &&
         sameRect(crop, other.crop) && marks == other.marks;
}

// The anchor stays a fixed corner and the box grows towards the pointer. The aspect is in
// normalised units, so a pixel ratio must first be multiplied by frame height over width: 4:3 on a
// 400 × 300 frame becomes 1.
QRectF cropRect(QPointF anchor, QPointF current, std::optional<double> aspect) {
  const double dx = std::abs(current.x() - anchor.x()), dy = std::abs(current.y() - anchor.y());
  double width = dx, height = dy;
  if (aspect && *aspect > 0) {
    // Takes the largest box of that aspect within the drag. A drag of 0.6 by 0.3 with aspect 1
    // gives 0.3 by 0.3, as the height is the tighter side.
    if (dy * *aspect < dx) {
      width = dy * *aspect, height = dy;
    } else {
      width = dx, height = dx / *aspect;
    }
  }
  const double x = current.x() < anchor.x() ? anchor.x() - width : anchor.x();
  const double y = current.y() < anchor.y() ? anchor.y() - height : anchor.y();
  // Cutting at the unit square comes after the aspect is applied, so a drag beyond the image can
  // end with another ratio.
  const double left = std::max(x, 0.0), top = std::max(y, 0.0);
  const double right = std::min(x + width, 1.0), bottom = std::min(y + height, 1.0);
  // A drag without width or height, or one wholly outside the image, gives a null rectangle, which
  // validate() would refuse as a crop.
  if (right <= left || bottom <= top) return {};
  return QRectF(left, top, right - left, bottom - top);
}

// cropRatioFromRaw looks these strings up again, so changing one also changes which stored text is
// recognised.
QString rawValue(ImageEditorCropRatio ratio) {
  switch (ratio) {
    case ImageEditorCropRatio::free: return QStringLiteral("Free");
    case ImageEditorCropRatio::original: return QStringLiteral("Image ratio");
    case ImageEditorCropRatio::square: return QStringLiteral("1:1");
    case ImageEditorCropRatio::landscape: return QStringLiteral("4:3");
    case ImageEditorCropRatio::wide: return QStringLiteral("16:9");
    case ImageEditorCropRatio::portrait: return QStringLiteral("3:4");
  }
  return {};
}

// Searches allCropRatios, so a new ratio must be added to that array as well to be found here.
std::optional<ImageEditorCropRatio> cropRatioFromRaw(const QString& raw) {
  for (const auto ratio : allCropRatios) {
    if (rawValue(ratio) == raw) return ratio;
  }
  return std::nullopt;
}

std::optional<double> pixelAspect(ImageEditorCropRatio ratio) {
  switch (ratio) {
    case ImageEditorCropRatio::free: return std::nullopt;
    case ImageEditorCropRatio::original: return 1.0;
    case ImageEditorCropRatio::square: return 1.0;
    case ImageEditorCropRatio::landscape: return 4.0 / 3.0;
    case ImageEditorCropRatio::wide: return 16.0 / 9.0;
    case ImageEditorCropRatio::portrait: return 3.0 / 4.0;
  }
  return std::nullopt;
}

// The keys must match those in colorFromJSON, which fails when one is absent.
Json toJSON(const VideoEditorColor& color) {
  return {{"contrast", color.contrast},       {"vibrance", color.vibrance},       {"shadows", color.shadows},
          {"highlights", color.highlights},   {"temperature", color.temperature}, {"tint", color.tint},
          {"neutralRed", color.neutralRed},   {"neutralGreen", color.neutralGreen},
          {"neutralBlue", color.neutralBlue}, {"curves", color.curves}};
}

Json toJSON(const ImageMarkup& mark) {
  Json points = Json::array();
  for (const QPointF p : mark.points) points.push_back({p.x(), p.y()});
  Json json = {{"kind", mark.kind.toStdString()}, {"points", std::move(points)}, {"text", mark.text.toStdString()},
               {"red", mark.red},  {"green", mark.green}, {"blue", mark.blue}, {"width", mark.width}};
  // Left out rather than written as null when no font is set; markFromJSON accepts both.
  if (mark.fontName) json["fontName"] = mark.fontName->toStdString();
  return json;
}

Json toJSON(const ImageEditRecipe& recipe) {
  Json marks = Json::array();
  for (const auto& mark : recipe.marks) marks.push_back(toJSON(mark));
  // The crop is written as [[x, y], [width, height]] with positive sizes: left 0.8 and width -0.5
  // become 0.3 and 0.5. Such a recipe is the same area when read back, but doesn't compare equal.
  const double minX = std::min(recipe.crop.left(), recipe.crop.right());
  const double minY = std::min(recipe.crop.top(), recipe.crop.bottom());
  return {{"color", toJSON(recipe.color)},
          {"exposure", recipe.exposure},
          {"sharpness", recipe.sharpness},
          {"angle", recipe.angle},
          {"turns", recipe.turns},
          {"flipX", recipe.flipX},
          {"flipY", recipe.flipY},
          {"crop", Json::array({Json::array({minX, minY}),
                                Json::array({std::abs(recipe.crop.width()), std::abs(recipe.crop.height())})})},
          {"marks", std::move(marks)}};
}

namespace {

using Read = std::expected<void, QString>;

// The pointer leads into json itself, so it holds only while that value lives unchanged.
std::expected<const Json*, QString> requiredKey(const Json& json, const char* key) {
  if (!json.is_object()) return std::unexpected(QStringLiteral("Expected an object."));
  const auto found = json.find(key);
  if (found == json.end()) return std::unexpected(QStringLiteral("No value for the key \"%1\".").arg(key));
  return &*found;
}

QString wrongType(const char* key) { return QStringLiteral("The value of \"%1\" has the wrong type.").arg(key); }

// Whole numbers are accepted too, so 1 reads as 1.0. On failure out keeps its value.
Read readNumber(const Json& json, const char* key, double& out) {
  auto value = requiredKey(json, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_number()) return std::unexpected(wrongType(key));
  out = (*value)->get<double>();
  return {};
}

Read readText(const Json& json, const char* key, QString& out) {
  auto value = requiredKey(json, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) return std::unexpected(wrongType(key));
  out = QString::fromStdString((*value)->get<std::string>());
  return {};
}

// Accepts only true and false; 0 or 1 counts as the wrong type.
Read readBool(const Json& json, const char* key, bool& out) {
  auto value = requiredKey(json, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_boolean()) return std::unexpected(wrongType(key));
  out = (*value)->get<bool>();
  return {};
}

// A pair of numbers, [x, y].
std::optional<QPointF> numberPair(const Json& json) {
  if (!json.is_array() || json.size() != 2 || !json[0].is_number() || !json[1].is_number()) return std::nullopt;
  return QPointF(json[0].get<double>(), json[1].get<double>());
}

}  // namespace

std::expected<VideoEditorColor, QString> colorFromJSON(const Json& json) {
  VideoEditorColor color;
  // Pairs each key with the member it fills, so that one loop reads them and the first failure
  // names its key.
  const std::pair<const char*, double*> fields[] = {
      {"contrast", &color.contrast},     {"vibrance", &color.vibrance},       {"shadows", &color.shadows},
      {"highlights", &color.highlights}, {"temperature", &color.temperature}, {"tint", &color.tint},
      {"neutralRed", &color.neutralRed}, {"neutralGreen", &color.neutralGreen}, {"neutralBlue", &color.neutralBlue}};
  for (const auto& [key, field] : fields) {
    if (auto read = readNumber(json, key, *field); !read) return std::unexpected(read.error());
  }
  auto curves = requiredKey(json, "curves");
  if (!curves) return std::unexpected(curves.error());
  if (!(*curves)->is_array()) return std::unexpected(wrongType("curves"));
  for (const Json& curve : **curves) {
    if (!curve.is_array()) return std::unexpected(wrongType("curves"));
    std::vector<double> values;
    for (const Json& value : curve) {
      if (!value.is_number()) return std::unexpected(wrongType("curves"));
      values.push_back(value.get<double>());
    }
    color.curves.push_back(std::move(values));
  }
  return color;
}

// An unknown kind or a colour out of range is read without complaint; isValid() is what refuses
// it.
std::expected<ImageMarkup, QString> markFromJSON(const Json& json) {
  ImageMarkup mark;
  if (auto read = readText(json, "kind", mark.kind); !read) return std::unexpected(read.error());
  auto points = requiredKey(json, "points");
  if (!points) return std::unexpected(points.error());
  if (!(*points)->is_array()) return std::unexpected(wrongType("points"));
  for (const Json& point : **points) {
    auto p = numberPair(point);
    if (!p) return std::unexpected(wrongType("points"));
    mark.points.push_back(*p);
  }
  if (auto read = readText(json, "text", mark.text); !read) return std::unexpected(read.error());
  if (auto read = readNumber(json, "red", mark.red); !read) return std::unexpected(read.error());
  if (auto read = readNumber(json, "green", mark.green); !read) return std::unexpected(read.error());
  if (auto read = readNumber(json, "blue", mark.blue); !read) return std::unexpected(read.error());
  if (auto read = readNumber(json, "width", mark.width); !read) return std::unexpected(read.error());
  const auto font = json.find("fontName");
  if (font != json.end() && !font->is_null()) {
    if (!font->is_string()) return std::unexpected(wrongType("fontName"));
    mark.fontName = QString::fromStdString(font->get<std::string>());
  }
  return mark;
}

// Reads in a fixed order and gives up at the first error, so one bad mark fails the whole recipe.
// Keys it doesn't know are ignored.
std::expected<ImageEditRecipe, QString> recipeFromJSON(const Json& json) {
  ImageEditRecipe recipe;
  auto color = requiredKey(json, "color");
  if (!color) return std::unexpected(color.error());
  auto grade = colorFromJSON(**color);
  if (!grade) return std::unexpected(grade.error());
  recipe.color = std::move(*grade);
  if (auto read = readNumber(json, "exposure", recipe.exposure); !read) return std::unexpected(read.error());
  if (auto read = readNumber(json, "sharpness", recipe.sharpness); !read) return std::unexpected(read.error());
  if (auto read = readNumber(json, "angle", recipe.angle); !read) return std::unexpected(read.error());
  auto turns = requiredKey(json, "turns");
  if (!turns) return std::unexpected(turns.error());
  // A fraction, even 1.0, is refused here, while the range 0 to 3 is left to validate().
  if (!(*turns)->is_number_integer()) return std::unexpected(wrongType("turns"));
  recipe.turns = (*turns)->get<qint64>();
  if (auto read = readBool(json, "flipX", recipe.flipX); !read) return std::unexpected(read.error());
  if (auto read = readBool(json, "flipY", recipe.flipY); !read) return std::unexpected(read.error());
  auto crop = requiredKey(json, "crop");
  if (!crop) return std::unexpected(crop.error());
  if (!(*crop)->is_array() || (*crop)->size() != 2) return std::unexpected(wrongType("crop"));
  const auto origin = numberPair((**crop)[0]), size = numberPair((**crop)[1]);
  if (!origin || !size) return std::unexpected(wrongType("crop"));
  recipe.crop = QRectF(origin->x(), origin->y(), size->x(), size->y());
  auto marks = requiredKey(json, "marks");
  if (!marks) return std::unexpected(marks.error());
  if (!(*marks)->is_array()) return std::unexpected(wrongType("marks"));
  for (const Json& item : **marks) {
    auto mark = markFromJSON(item);
    if (!mark) return std::unexpected(mark.error());
    recipe.marks.push_back(std::move(*mark));
  }
  return recipe;
}

}  // namespace Orvanta
