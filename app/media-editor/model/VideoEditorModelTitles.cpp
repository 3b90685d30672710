// Titles: adding and duplicating them, and the one edit every title property
// goes through (the selection's titles, or the title alone for its timing),
// with the fonts a title may use.
#include <QCoreApplication>
#include <QFontDatabase>

#include <algorithm>
#include <cmath>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

namespace {

// In seconds, as are all title times. It is the floor for both a new title's length and a trimmed
// one's.
constexpr double shortestTitle = 0.05;
constexpr double newTitleSeconds = 5;

QString titleText(const char* text) { return QCoreApplication::translate("VideoEditor", text); }

// NaN passes through unchanged, since its comparisons are false; the setters that clamp with this
// check isfinite first.
double clampedBetween(double value, double low, double high) { return std::min(std::max(value, low), high); }

// The fade-in has priority and the fade-out gets what is left, so together they never exceed the
// title's length: at 3 seconds with both fades at 2, the fade-in stays 2 and the fade-out becomes
// 1.
void fitFades(VideoEditorTextClip& text) {
  text.fadeIn = std::min(std::max(text.fadeIn, 0.0), text.duration);
  text.fadeOut = std::min(std::max(text.fadeOut, 0.0), std::max(text.duration - text.fadeIn, 0.0));
}

}  // namespace

// "System" always comes first, and the candidates keep their order here. A family counts only if
// its name matches exactly, case included.
QStringList offeredTextFonts(const QStringList& installed) {
  static const char* const candidates[] = {"Helvetica Neue", "Avenir Next", "Futura",  "Georgia",
                                           "Hiragino Sans",  "Hiragino Mincho ProN", "YuGothic", "YuMincho"};
  QStringList offered{QStringLiteral("System")};
  for (const char* name : candidates) {
    if (installed.contains(QString::fromLatin1(name), Qt::CaseSensitive)) offered << QString::fromLatin1(name);
  }
  return offered;
}

// The font list is read once, on the first call, which must come after the Qt application object
// exists. Fonts installed later don't appear until the next start.
const QStringList& availableTextFontNames() {
  static const QStringList names = offeredTextFonts(QFontDatabase::families());
  return names;
}

// Returns a copy, and nothing when the primary id no longer matches a title.
std::optional<VideoEditorTextClip> VideoEditorModel::selectedTextClip() const {
  if (!selectedTextClipID_) return std::nullopt;
  const auto text = std::find_if(textClips_->begin(), textClips_->end(), [&](const auto& t) { return t.id == *selectedTextClipID_; });
  return text != textClips_->end() ? std::optional(*text) : std::nullopt;
}

// Built on the first request after the cache was dropped, from the titles as they are then, and
// shared by later requests until it is dropped again.
std::shared_ptr<VideoEditorTitleRenderer> VideoEditorModel::previewTitleRenderer() const {
  if (!cachedPreviewTitles_) cachedPreviewTitles_ = std::make_shared<VideoEditorTitleRenderer>(*textClips_);
  return cachedPreviewTitles_;
}

std::vector<VideoEditorTextClip> VideoEditorModel::previewTitles(double time) const {
  return previewTitleRenderer()->activeClips(time);
}

// The common end of adding and duplicating. The title must already be in the model, and the undo
// state must date from before it was put there. The new title ends up as the only one selected,
// with no clip beside it.
void VideoEditorModel::finishNewTitle(VideoEditorUndoState before, const QUuid& textClipID) {
  const auto selection = selectionMark();
  setSelectedClipID(std::nullopt);
  setSelectedTextClipID(textClipID);
  selectionKind_ = VideoEditorSelectionKind::text;
  noteSelection(selection);
  pushUndo(std::move(before), std::nullopt);
  editTail();
  updateTimelineExtent();
  requestTimelineRebuild();
}

void VideoEditorModel::addTextClip() {
  const double built = duration();
  if (videoClips().empty() || !(built > 0)) {
    setFeedback(titleText("Add a video before adding text."));
    return;
  }
  auto before = makeUndoState();
  VideoEditorTextClip text;
  text.id = QUuid::createUuid();
  text.text = graphemePrefix(titleText("Text"), textLimit);
  text.timelineStart = std::max(currentTime_, 0.0);
  text.duration = newTitleSeconds;
  // A title is cut to fit the remaining content: with 10 seconds built, one added at 8 lasts 2 and
  // one added at 3 lasts the full 5. In the last 0.05 seconds or past the end no useful length is
  // left, so it keeps 5 seconds and runs beyond the content.
  if (text.timelineStart < built - shortestTitle) {
    text.duration = clampedBetween(built - text.timelineStart, shortestTitle, newTitleSeconds);
  }
  text.fontName = QStringLiteral("System");
  text.fontSize = 72;
  text.colorHex = QStringLiteral("#FFFFFF");
  text.dropShadow = true;
  text.position = {0.5, 0.5};
  text.baseOpacity = 1;
  auto texts = *textClips_;
  texts.push_back(text);
  setTextClips(std::move(texts));
  finishNewTitle(std::move(before), text.id);
}

void VideoEditorModel::duplicateTextClip(QUuid textClipID) {
  const auto source = std::find_if(textClips_->begin(), textClips_->end(), [&](const auto& t) { return t.id == textClipID; });
  if (source == textClips_->end()) return;
  auto before = makeUndoState();
  // The shift is made on a local copy, so the original title keeps its time and the duplicate
  // starts a quarter second later.
  auto shifted = *source;
  shifted.timelineStart += 0.25;
  const auto copy = duplicated(shifted);
  auto texts = *textClips_;
  texts.push_back(copy);
  setTextClips(std::move(texts));
  finishNewTitle(std::move(before), copy.id);
}

// The change runs once on each target: the whole selection if it holds this title, otherwise this
// title alone. With A and B selected, an edit to A changes both, while an edit to C changes only
// C. An unknown id does nothing, and a change without effect records no undo step and leaves the
// selection alone.
void VideoEditorModel::updateTextClip(QUuid textClipID, std::optional<QString> undoKey,
                                      const std::function<void(VideoEditorTextClip&)>& change,
                                      VideoEditorTitleSelection selects) {
  const auto& current = *textClips_;
  const auto found = std::find_if(current.begin(), current.end(), [&](const auto& t) { return t.id == textClipID; });
  if (found == current.end()) return;
  auto before = makeUndoState();
  // The index and the copy outlive setTextClips, which replaces the list that found points into.
  const auto index = static_cast<std::size_t>(found - current.begin());
  const VideoEditorTextClip original = *found;
  const QSet<QUuid> selection = selectedTextClipIDs_;
  // A trim writes an absolute start and end; applied to the whole selection it would put all its
  // titles on the same span.
  const bool alone = undoKey && undoKey->startsWith(QStringLiteral("textTrim:"));
  const QSet<QUuid> targets = !alone && selection.contains(textClipID) ? selection : QSet<QUuid>{textClipID};
  auto texts = current;
  for (auto& text : texts) {
    if (targets.contains(text.id)) change(text);
  }
  const bool unchanged = texts == current;
  // Written and told even when equal, which drops the preview's titles.
  setTextClips(std::move(texts), VideoEditorObservedWrite::always);
  if (unchanged) return;

  const auto marked = selectionMark();
  setSelectedTextClipID(textClipID);
  // After editing C with A and B selected, the selection becomes just C for edited, and A, B and C
  // otherwise.
  selectedTextClipIDs_ = selects == VideoEditorTitleSelection::edited ? targets : selection;
  selectedTextClipIDs_.insert(textClipID);
  selectionKind_ = VideoEditorSelectionKind::text;
  noteSelection(marked);
  pushUndo(std::move(before), std::move(undoKey));
  const auto& edited = (*textClips_)[index];
  // Comparing this one title is enough for trims, which never reach another title.
  if (edited.timelineStart != original.timelineStart || edited.duration != original.duration) {
    updateTimelineExtent();
    requestTimelineRebuild();
  }
  editTail();
}

namespace {

// Successive edits of one property on one title share a key, while another title or property gets
// a different one. The "textTrim:" prefix must stay the same as the one updateTextClip looks for.
QString keyed(const char* prefix, const QUuid& id) { return QString::fromLatin1(prefix) + videoEditorUUIDText(id); }

}  // namespace

void VideoEditorModel::setTextClipText(QUuid textClipID, const QString& text) {
  const QString cut = graphemePrefix(text, textLimit);
  updateTextClip(textClipID, keyed("text:", textClipID), [&](auto& title) { title.text = cut; });
}

void VideoEditorModel::setTextClipFont(QUuid textClipID, const QString& fontName) {
  updateTextClip(textClipID, std::nullopt, [&](auto& title) { title.fontName = fontName; });
}

void VideoEditorModel::setTextClipColor(QUuid textClipID, const QString& colorHex) {
  updateTextClip(textClipID, std::nullopt, [&](auto& title) { title.colorHex = colorHex; });
}

// A longer fade-in pushes the fade-out back: in a 4-second title with a fade-out of 1, a fade-in
// of 3.5 leaves 0.5 for it. Each target is fitted to its own length.
void VideoEditorModel::setTextFadeIn(QUuid textClipID, double seconds) {
  if (!std::isfinite(seconds)) return;
  updateTextClip(textClipID, std::nullopt, [&](auto& title) {
    title.fadeIn = std::max(seconds, 0.0);
    fitFades(title);
  });
}

// Here the fade-in holds and the new fade-out yields: in a 4-second title with a fade-in of 3,
// asking for 2 gives 1.
void VideoEditorModel::setTextFadeOut(QUuid textClipID, double seconds) {
  if (!std::isfinite(seconds)) return;
  updateTextClip(textClipID, std::nullopt, [&](auto& title) {
    title.fadeIn = std::min(std::max(title.fadeIn, 0.0), title.duration);
    title.fadeOut = std::min(std::max(seconds, 0.0), std::max(title.duration - title.fadeIn, 0.0));
  });
}

void VideoEditorModel::setTextOpacity(QUuid textClipID, double value) {
  if (!std::isfinite(value)) return;
  const double opacity = clampedBetween(value, 0, 1);
  updateTextClip(textClipID, keyed("textOpacity:", textClipID), [&](auto& title) { title.baseOpacity = opacity; });
}

// The end is kept and the start gives way when the two are too close: 3 to 3.02 becomes 2.97 to
// 3.02. An end below the shortest length gives 0 to 0.05.
void VideoEditorModel::trimTextClip(QUuid textClipID, double start, double end) {
  if (!std::isfinite(start) || !std::isfinite(end)) return;
  const double newEnd = end >= shortestTitle ? end : shortestTitle;
  const double newStart = end >= shortestTitle ? std::min(std::max(start, 0.0), end - shortestTitle) : 0;
  updateTextClip(textClipID, keyed("textTrim:", textClipID), [&](auto& title) {
    title.timelineStart = newStart;
    title.duration = newEnd - newStart;
    // A shorter title may no longer hold its old fades.
    fitFades(title);
  });
}

// Clamping comes before the edit, so dragging on past a limit changes nothing and adds no undo
// step.
void VideoEditorModel::applyTextFontSize(QUuid textClipID, double size) {
  if (!std::isfinite(size)) return;
  const double clamped = clampedBetween(size, 18, 180);
  updateTextClip(textClipID, keyed("textSize:", textClipID), [&](auto& title) { title.fontSize = clamped; });
}

void VideoEditorModel::applyTextSpacing(QUuid textClipID, double spacing) {
  if (!std::isfinite(spacing)) return;
  const double clamped = clampedBetween(spacing, -5, 30);
  updateTextClip(textClipID, keyed("textSpacing:", textClipID), [&](auto& title) { title.characterSpacing = clamped; });
}

// The position is a fraction from 0 to 1 on each axis. All targets get the same point, so selected
// titles edited together land on top of each other.
void VideoEditorModel::applyTextPosition(QUuid textClipID, double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  const VideoEditorPoint position{clampedBetween(x, 0, 1), clampedBetween(y, 0, 1)};
  updateTextClip(textClipID, keyed("textPosition:", textClipID), [&](auto& title) { title.position = position; });
}

void VideoEditorModel::applyTextDropShadow(QUuid textClipID, bool on) {
  updateTextClip(textClipID, std::nullopt, [&](auto& title) { title.dropShadow = on; });
}

}  // namespace Orvanta
