/*
 * Draws title and caption text into pictures and finds what is on screen at a given time. Both
 * renderers end in renderTitleText(), which measures the text, paints the glyphs and, if asked,
 * lays them over a blurred copy of their alpha. The title renderer builds a search tree over its
 * clips once, in the constructor; activeClips() reads it without the lock, while image() takes the
 * lock because it changes the picture cache. The caption renderer builds a temporary text clip for
 * each picture it has to draw and keeps the last two.
 */
#include "app/media-editor/rendering/VideoEditorTitleImages.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Orvanta {

namespace {

constexpr int titleMargin = 12;
constexpr int shadowOffset = 4;
constexpr double shadowRadius = 5;
constexpr int imageCacheCost = 64 * 1024 * 1024;

QFont titleFont(const VideoEditorTextClip& clip) {
  const double size = std::max(clip.fontSize, 1.0);
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  // A named family is used if it is installed; "System" and unknown families fall back to the
  // system font in demi-bold.
  if (clip.fontName != QLatin1String("System") && QFontDatabase::hasFamily(clip.fontName)) font = QFont(clip.fontName);
  else font.setWeight(QFont::DemiBold);
  // The title's size in the output picture's pixels, not a layout size.
  font.setPixelSize(std::max(1, int(std::lround(size))));
  font.setLetterSpacing(QFont::AbsoluteSpacing, clip.characterSpacing);
  return font;
}

// A Gaussian blur of the alpha channel (the shadow is black), one pass per axis.
QImage blurredShadow(const QImage& text) {
  // Three standard deviations give a radius of 15, so the kernel has 31 weights. They are divided
  // by their sum below, which keeps the blur from changing the overall darkness.
  const int radius = int(std::ceil(shadowRadius * 3));
  std::vector<float> kernel(std::size_t(2 * radius + 1));
  for (int i = -radius; i <= radius; ++i) kernel[std::size_t(i + radius)] = float(std::exp(-(i * i) / (2 * shadowRadius * shadowRadius)));
  const float sum = std::accumulate(kernel.begin(), kernel.end(), 0.0f);
  for (auto& k : kernel) k /= sum;
  const int w = text.width(), h = text.height();
  std::vector<float> alpha(std::size_t(w) * std::size_t(h)), pass(alpha.size());
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(text.constScanLine(y));
    // The factor makes the shadow lighter than the glyphs: an opaque pixel of 255 enters the blur
    // as about 184.
    for (int x = 0; x < w; ++x) alpha[std::size_t(y) * std::size_t(w) + std::size_t(x)] = qAlpha(line[x]) * 0.72f;
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float v = 0;
      for (int i = -radius; i <= radius; ++i) {
        const int xi = x + i;
        // Samples beyond the picture's edge count as transparent.
        if (xi >= 0 && xi < w) v += kernel[std::size_t(i + radius)] * alpha[std::size_t(y) * std::size_t(w) + std::size_t(xi)];
      }
      pass[std::size_t(y) * std::size_t(w) + std::size_t(x)] = v;
    }
  }
  QImage shadow(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
    for (int x = 0; x < w; ++x) {
      float v = 0;
      for (int i = -radius; i <= radius; ++i) {
        const int yi = y + i;
        if (yi >= 0 && yi < h) v += kernel[std::size_t(i + radius)] * pass[std::size_t(yi) * std::size_t(w) + std::size_t(x)];
      }
      // Black has zero colour channels at every alpha, so this value is already valid
      // premultiplied ARGB.
      line[x] = qRgba(0, 0, 0, std::clamp(int(std::lround(v)), 0, 255));
    }
  }
  return shadow;
}

}  // namespace

// "#FF8000" is trimmed to "FF8000" and gives red 255, green 128 and blue 0. Any length other than
// six digits gives white, so short forms such as "#FFF" are not expanded.
QColor textClipColor(const QString& hex) {
  qsizetype first = 0, last = hex.size();
  while (first < last && !hex[first].isLetterOrNumber() && !hex[first].isMark()) ++first;
  while (last > first && !hex[last - 1].isLetterOrNumber() && !hex[last - 1].isMark()) --last;
  const QString digits = hex.mid(first, last - first);
  bool ok = false;
  const uint value = digits.size() == 6 ? digits.toUInt(&ok, 16) : 0;
  // Each character is checked as well, because toUInt() in base 16 also accepts a prefix: "0x12AB"
  // has six characters but is no colour.
  if (!ok || std::any_of(digits.begin(), digits.end(), [](QChar c) { return !std::isxdigit(c.toLatin1()) || c.unicode() > 127; })) {
    return Qt::white;
  }
  return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

QImage renderTitleText(const VideoEditorTextClip& clip) {
  // A single space keeps an empty title measurable, so it still yields a transparent picture
  // instead of a null one.
  const QString text = clip.text.isEmpty() ? QStringLiteral(" ") : clip.text;
  const QFont font = titleFont(clip);
  const QFontMetricsF metrics(font);
  // The huge rectangle and the absence of a wrap flag mean that lines break just where the text
  // has line breaks.
  const QRectF bounds = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, text);
  const int textWidth = std::max(1, int(std::ceil(bounds.width()))), textHeight = std::max(1, int(std::ceil(bounds.height())));
  // The blur reaches 15 pixels and the offset adds 4, so a shadow needs 19 more on each side. Text
  // of 100 by 20 then gives a picture of 162 by 82.
  const int spread = clip.dropShadow ? int(std::ceil(shadowRadius * 3)) + shadowOffset : 0;
  const QSize size(textWidth + 2 * spread + 2 * titleMargin, textHeight + 2 * spread + 2 * titleMargin);
  if (size.width() > 16384 || size.height() > 16384) return {};
  QImage glyphs(size, QImage::Format_ARGB32_Premultiplied);
  glyphs.fill(Qt::transparent);
  {
    QPainter painter(&glyphs);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(textClipColor(clip.colorHex));
    painter.drawText(QRectF(titleMargin + spread, titleMargin + spread, textWidth, textHeight), Qt::AlignLeft | Qt::AlignTop, text);
  }
  if (!clip.dropShadow) return glyphs;
  QImage result(size, QImage::Format_ARGB32_Premultiplied);
  result.fill(Qt::transparent);
  QPainter painter(&result);
  // Down and to the right of the glyphs.
  painter.drawImage(QPoint(shadowOffset, shadowOffset), blurredShadow(glyphs));
  painter.drawImage(QPoint(0, 0), glyphs);
  return result;
}

double textClipOpacity(const VideoEditorTextClip& clip, double t) {
  const double end = clip.timelineStart + clip.duration;
  // The negated comparison also sends a NaN time to 0.
  if (!(t >= clip.timelineStart) || t >= end) return 0;
  double in = 1;
  if (clip.fadeIn > 0) in = std::min((t - clip.timelineStart) / clip.fadeIn, 1.0);
  double out = 1;
  if (clip.fadeOut > 0) out = std::min((end - t) / clip.fadeOut, 1.0);
  const double base = clip.baseOpacity.value_or(1);
  if (base <= 0) return 0;
  // Overlapping fades take the smaller factor, not the product: a 2 s clip with two 2 s fades
  // peaks at 0.5 in its middle.
  return std::min(in, out) * std::min(base, 1.0);
}

// order_ lists clip indices by start time, and ends_ is a binary tree over that order holding the
// latest end in each subtree. Slot 1 is the root and slot s has children 2s and 2s + 1, for which
// four slots per clip are enough. If two clips share an id, byID_ keeps the later one.
VideoEditorTitleRenderer::VideoEditorTitleRenderer(std::vector<VideoEditorTextClip> clips)
    : clips_(std::move(clips)), images_(imageCacheCost) {
  order_.resize(clips_.size());
  std::iota(order_.begin(), order_.end(), std::size_t(0));
  std::stable_sort(order_.begin(), order_.end(),
                   [&](std::size_t a, std::size_t b) { return clips_[a].timelineStart < clips_[b].timelineStart; });
  ends_.assign(std::max<std::size_t>(4 * clips_.size(), 1), 0);
  if (!clips_.empty()) fill(1, 0, clips_.size());
  for (std::size_t index = 0; index < clips_.size(); ++index) byID_.insert(clips_[index].id, index);
}

// Fills the subtree for order_[lo, hi) from its leaves up. The range must not be empty, since the
// recursion stops at exactly one clip; the constructor checks this for the root.
void VideoEditorTitleRenderer::fill(std::size_t slot, std::size_t lo, std::size_t hi) {
  if (hi - lo == 1) {
    const auto& clip = clips_[order_[lo]];
    ends_[slot] = clip.timelineStart + clip.duration;
    return;
  }
  const std::size_t mid = (lo + hi) / 2;
  fill(2 * slot, lo, mid);
  fill(2 * slot + 1, mid, hi);
  ends_[slot] = std::max(ends_[2 * slot], ends_[2 * slot + 1]);
}

void VideoEditorTitleRenderer::visit(std::size_t slot, std::size_t lo, std::size_t hi, double t,
                                     std::vector<std::size_t>& found) const {
  // A subtree is skipped when its latest end is not after t or its earliest start is later than t;
  // at a leaf this is the exact test for showing. For clips 0–5, 2–3 and 6–9 at t = 4, just the
  // first passes.
  if (!(t < ends_[slot]) || !(clips_[order_[lo]].timelineStart <= t)) return;
  if (hi - lo == 1) {
    found.push_back(order_[lo]);
    return;
  }
  const std::size_t mid = (lo + hi) / 2;
  visit(2 * slot, lo, mid, t, found);
  visit(2 * slot + 1, mid, hi, t, found);
}

std::vector<VideoEditorTextClip> VideoEditorTitleRenderer::activeClips(double t) const {
  if (!std::isfinite(t) || clips_.empty()) return {};
  std::vector<std::size_t> found;
  visit(1, 0, clips_.size(), t, found);
  // The tree yields clips by start time; sorting the indices restores list order.
  std::sort(found.begin(), found.end());
  std::vector<VideoEditorTextClip> active;
  for (std::size_t index : found) active.push_back(clips_[index]);
  return active;
}

QImage VideoEditorTitleRenderer::image(const QUuid& clipID) {
  std::lock_guard guard(lock_);
  // The id is a sufficient key because clips_ does not change after construction.
  if (const QImage* cached = images_.object(clipID)) return *cached;
  const auto found = byID_.constFind(clipID);
  if (found == byID_.constEnd()) return {};
  QImage drawn = renderTitleText(clips_[*found]);
  if (drawn.isNull()) return {};
  const qsizetype cost = qsizetype(drawn.width()) * drawn.height() * 4;
  // At most eight pictures; one larger than the whole budget is drawn again each time.
  if (cost > 0 && cost <= imageCacheCost) {
    // keys() follows the hash's order, so the picture dropped is not necessarily the oldest.
    if (images_.count() >= 8) images_.remove(images_.keys().front());
    // The cache owns the new QImage, which shares its pixels with `drawn`, so they are not copied
    // here.
    images_.insert(clipID, new QImage(drawn), int(cost));
  }
  return drawn;
}

QString VideoEditorCaptionRenderer::wrap(const QString& text) {
  QStringList out;
  for (const QString& line : text.split(u'\n')) {
    // User-perceived characters.
    QStringList characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    qsizetype previous = 0;
    while (finder.toNextBoundary() != -1) {
      characters.push_back(line.mid(previous, finder.position() - previous));
      previous = finder.position();
    }
    // Each pass removes at least 22 characters, so the loop ends. In a line of 50 whose last
    // usable space is at index 30, the first 30 characters form one line, the space is dropped and
    // 19 remain.
    while (characters.size() >= 45) {
      qsizetype at = 44;
      for (qsizetype i = 43; i >= 22; --i) {
        if (characters[i].trimmed().isEmpty()) {
          at = i;
          break;
        }
      }
      out.push_back(characters.mid(0, at).join(QString()));
      characters = characters.mid(at);
      while (!characters.isEmpty() && characters.front().trimmed().isEmpty()) characters.pop_front();
    }
    // The remainder is added even when empty, which preserves blank lines in the text.
    out.push_back(characters.join(QString()));
  }
  return out.join(u'\n');
}

QImage VideoEditorCaptionRenderer::image(const VideoEditorCaption& caption) {
  std::lock_guard guard(lock_);
  for (const auto& [id, picture] : images_) {
    if (id == caption.id) return picture;
  }
  // Drawing depends on the text, font, spacing, colour and shadow; the times, position and opacity
  // set here do not affect the picture.
  VideoEditorTextClip title;
  title.id = QUuid::createUuid();
  title.text = wrap(caption.text);
  title.timelineStart = std::max(caption.start, 0.0);
  title.duration = std::max(caption.end - caption.start, 0.05);
  title.fontName = QStringLiteral("System");
  title.fontSize = 38;
  title.colorHex = QStringLiteral("#FFFFFF");
  title.dropShadow = true;
  title.position = {0.5, 0.5};
  title.baseOpacity = 1;
  QImage drawn = renderTitleText(title);
  if (drawn.isNull()) return {};
  // Entries are appended, so the first one is the oldest.
  if (images_.size() >= 2) images_.erase(images_.begin());
  images_.emplace_back(caption.id, drawn);
  return drawn;
}

// Finds the first caption that starts after t and steps back one, so the list must be sorted by
// start. That single candidate decides: with captions at 0–10 and 2–3, t = 5 gives null.
const VideoEditorCaption* captionAt(const std::vector<VideoEditorCaption>& captions, double t) {
  const auto after = std::upper_bound(captions.begin(), captions.end(), t,
                                      [](double time, const auto& caption) { return time < caption.start; });
  if (after == captions.begin()) return nullptr;
  const auto& candidate = *(after - 1);
  return t < candidate.end ? &candidate : nullptr;
}

}  // namespace Orvanta
