/*
 * Fills a context menu for one timeline clip and supplies the labels and symbols for its levels
 * and fades. fillClipMenu() reads the clip's state to decide which entries appear and which are
 * checked, and connects each command to a callback from the actions. The preset submenus go
 * through addChoices(), which passes the chosen value to its callback. The menu is a snapshot:
 * nothing here updates it when the clip changes later.
 */
#include "app/media-editor/timeline/VideoEditorClipMenu.h"
#include "app/platform/text/LiteralMnemonicText.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMenu>

#include <cmath>

#include "app/kit/dialogs/DestructiveMenuEntries.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/platform/media/MediaProbe.h"

namespace Orvanta {

namespace {

QString text(const char* english) { return QCoreApplication::translate("VideoEditorClipMenu", english); }

// A choice per value, checked where it is the clip's.
void addChoices(QMenu& submenu, std::span<const double> values, double current,
                const std::function<QString(double)>& label, const std::function<QString(double)>& symbol,
                const std::function<void(double)>& action, const QColor& tint) {
  for (double value : values) {
    // If the clip's value matches no preset, no entry is checked.
    const bool chosen = isCurrentClipValue(value, current);
    // The callback is copied into the entry, so it stays valid after the caller's actions object
    // is gone; an empty one makes the entry do nothing.
    auto* entry = submenu.addAction(label(value), &submenu, [action, value] {
      if (action) action(value);
    });
    entry->setIcon(symbolIcon(chosen ? QStringLiteral("checkmark") : symbol(value), tint));
  }
}

}  // namespace

QString clipPercentLabel(double value) {
  // The fraction is cut, so 0.505 shows as 50, and a value that is not finite shows as 0.
  const double percent = std::isfinite(value) ? std::trunc(value * 100) : 0;
  return text("%1%").arg(QLocale().toString(static_cast<qlonglong>(percent)));
}

QString clipFadeLabel(double seconds) {
  if (seconds == 0) return text("None");
  return QString::asprintf("%.2f s", seconds);
}

// The tolerance absorbs small floating-point differences: a current value of 0.5004 still matches
// the 0.5 preset.
bool isCurrentClipValue(double value, double current) { return std::abs(value - current) < 0.001; }

VideoEditorLevelLook levelLook(double level) {
  // Written as a negation so that NaN counts as muted, along with zero and negative levels. Both
  // 0.5 and 1 fall under normal; anything above 1 is loud.
  if (!(level > 0)) return VideoEditorLevelLook::muted;
  if (level < 0.5) return VideoEditorLevelLook::soft;
  if (level <= 1) return VideoEditorLevelLook::normal;
  return VideoEditorLevelLook::loud;
}

QString levelSymbol(double level) {
  switch (levelLook(level)) {
    case VideoEditorLevelLook::muted: return QStringLiteral("speaker.slash.fill");
    case VideoEditorLevelLook::soft: return QStringLiteral("speaker.wave.1.fill");
    case VideoEditorLevelLook::normal: return QStringLiteral("speaker.wave.2.fill");
    case VideoEditorLevelLook::loud: return QStringLiteral("speaker.wave.3.fill");
  }
  return {};
}

// Uses the same limit as levelLook(), so the text offers to unmute exactly when the look is muted.
QString muteButtonHelp(double level) { return level > 0 ? text("Mute clip") : text("Unmute clip"); }

// Entries are appended and nothing is cleared, so filling the same menu twice would list them
// twice.
void fillClipMenu(QMenu& menu, const VideoEditorClip& clip, bool audioMode, const VideoEditorClipMenuActions& actions) {
  // Wraps a callback by copy, since the menu can be used after this function has returned, and
  // tolerates an empty one.
  auto call = [](const std::function<void()>& action) {
    return [action] {
      if (action) action();
    };
  };
  // The icons take the menu's text colour as it is now; a later palette change does not recolour
  // them.
  const QColor tint = menu.palette().color(QPalette::Text);
  const auto symbol = [&tint](const char* name) { return symbolIcon(QString::fromLatin1(name), tint); };
  // A toggle shows the checkmark in place of its symbol while it is on.
  const auto toggled = [&symbol](bool on, const char* name) { return symbol(on ? "checkmark" : name); };
  // Adapts a constant symbol to the per-value signature of addChoices(). The pointer is kept as it
  // is, so the name must be a string literal or live as long.
  const auto fixed = [](const char* name) { return [name](double) { return QString::fromLatin1(name); }; };
  menu.addAction(literalMnemonicText(clip.title))->setEnabled(false);
  if (clip.linkedGroupID) {
    menu.addAction(symbol("link.badge.minus"), text("Unlink Clip"), &menu, call(actions.onUnlinkMedia));
  }
  menu.addSeparator();
  auto* level = menu.addMenu(symbolIcon(levelSymbol(clip.volume), tint), text("Audio Level"));
  addChoices(*level, videoEditorClipLevels, clip.volume, clipPercentLabel, levelSymbol, actions.onVolume, tint);
  // Offline clips and image files get no Reverse entry.
  if (!clip.isOffline && !isImageFile(clip.url.toLocalFile())) {
    menu.addAction(toggled(clip.isReversed, "backward.end.fill"), text("Reverse"), &menu, call(actions.onReverse));
  }
  auto* fadeIn = menu.addMenu(symbol("waveform.path"), text("Fade In"));
  addChoices(*fadeIn, videoEditorClipFades, clip.fadeIn, clipFadeLabel, fixed("waveform.path"), actions.onFadeIn, tint);
  auto* fadeOut = menu.addMenu(symbol("waveform.path"), text("Fade Out"));
  addChoices(*fadeOut, videoEditorClipFades, clip.fadeOut, clipFadeLabel, fixed("waveform.path"), actions.onFadeOut,
             tint);
  // Picture commands need a video clip and a menu opened outside audio mode; detaching sound,
  // nested here, also needs a clip that has audio and still includes it.
  if (clip.kind == VideoEditorMediaKind::video && !audioMode) {
    menu.addAction(symbol("rotate.right"), text("Rotate 90° Clockwise"), &menu, call(actions.onRotate));
    menu.addAction(toggled(clip.orientation.flippedHorizontally,
                           "arrow.left.and.right.righttriangle.left.righttriangle.right"),
                   text("Flip Horizontally"), &menu, call(actions.onFlipHorizontal));
    addChoices(*menu.addMenu(symbol("circle.lefthalf.filled"), text("Opacity")), videoEditorClipOpacities,
               clip.opacity, clipPercentLabel, fixed("circle.lefthalf.filled"), actions.onOpacity, tint);
    if (clip.hasAudio && clip.includesAudio) {
      menu.addAction(symbol("waveform.badge.minus"), text("Detach Audio"), &menu, call(actions.onDetachAudio));
    }
  }
  menu.addSeparator();
  menu.addAction(symbol("doc.on.doc"), text("Copy Clip"), &menu, call(actions.onCopy));
  menu.addAction(symbol("doc.on.clipboard"), text("Paste Clip"), &menu, call(actions.onPaste));
  menu.addSeparator();
  markDestructive(menu, *menu.addAction(text("Remove Clip"), &menu, call(actions.onRemove)), QStringLiteral("trash"));
}

}  // namespace Orvanta
