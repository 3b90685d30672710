#include "app/media-editor/timeline/VideoEditorClipMenu.h"
#include "app/platform/LiteralMnemonicText.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMenu>

#include <cmath>

#include "app/platform/media/MediaProbe.h"

namespace Orvanta {

namespace {

QString text(const char* english) { return QCoreApplication::translate("VideoEditorClipMenu", english); }

const QString check = QStringLiteral("✓ ");

// A choice per value, checked where it is the clip's.
void addChoices(QMenu& submenu, std::span<const double> values, double current,
                const std::function<QString(double)>& label, const std::function<QString(double)>& mark,
                const std::function<void(double)>& action) {
  for (double value : values) {
    const QString prefix = isCurrentClipValue(value, current) ? check : mark(value);
    submenu.addAction(prefix + label(value), &submenu, [action, value] {
      if (action) action(value);
    });
  }
}

}  // namespace

QString clipPercentLabel(double value) {
  const double percent = std::isfinite(value) ? std::trunc(value * 100) : 0;
  return text("%1%").arg(QLocale().toString(static_cast<qlonglong>(percent)));
}

QString clipFadeLabel(double seconds) {
  if (seconds == 0) return text("None");
  return QString::asprintf("%.2f s", seconds);
}

bool isCurrentClipValue(double value, double current) { return std::abs(value - current) < 0.001; }

VideoEditorLevelLook levelLook(double level) {
  if (!(level > 0)) return VideoEditorLevelLook::muted;
  if (level < 0.5) return VideoEditorLevelLook::soft;
  if (level <= 1) return VideoEditorLevelLook::normal;
  return VideoEditorLevelLook::loud;
}

QString levelGlyph(double level) {
  switch (levelLook(level)) {
    case VideoEditorLevelLook::muted: return QStringLiteral("×");
    case VideoEditorLevelLook::soft: return QStringLiteral("◖");
    case VideoEditorLevelLook::normal: return QStringLiteral("◖)");
    case VideoEditorLevelLook::loud: return QStringLiteral("◖))");
  }
  return {};
}

QString muteButtonHelp(double level) { return level > 0 ? text("Mute clip") : text("Unmute clip"); }

void fillClipMenu(QMenu& menu, const VideoEditorClip& clip, bool audioMode, const VideoEditorClipMenuActions& actions) {
  auto call = [](const std::function<void()>& action) {
    return [action] {
      if (action) action();
    };
  };
  menu.addAction(literalMnemonicText(clip.title))->setEnabled(false);
  if (clip.linkedGroupID) menu.addAction(text("Unlink Clip"), &menu, call(actions.onUnlinkMedia));
  menu.addSeparator();
  addChoices(*menu.addMenu(levelGlyph(clip.volume) + QStringLiteral(" ") + text("Audio Level")), videoEditorClipLevels,
             clip.volume, clipPercentLabel, [](double v) { return levelGlyph(v) + QStringLiteral(" "); },
             actions.onVolume);
  if (!clip.isOffline && !isImageFile(clip.url.toLocalFile())) {
    menu.addAction((clip.isReversed ? check : QString()) + text("Reverse"), &menu, call(actions.onReverse));
  }
  const auto none = [](double) { return QString(); };
  addChoices(*menu.addMenu(text("Fade In")), videoEditorClipFades, clip.fadeIn, clipFadeLabel, none, actions.onFadeIn);
  addChoices(*menu.addMenu(text("Fade Out")), videoEditorClipFades, clip.fadeOut, clipFadeLabel, none,
             actions.onFadeOut);
  if (clip.kind == VideoEditorMediaKind::video && !audioMode) {
    menu.addAction(text("Rotate 90° Clockwise"), &menu, call(actions.onRotate));
    menu.addAction((clip.orientation.flippedHorizontally ? check : QString()) + text("Flip Horizontally"), &menu,
                   call(actions.onFlipHorizontal));
    addChoices(*menu.addMenu(text("Opacity")), videoEditorClipOpacities, clip.opacity, clipPercentLabel, none,
               actions.onOpacity);
    if (clip.hasAudio && clip.includesAudio) menu.addAction(text("Detach Audio"), &menu, call(actions.onDetachAudio));
  }
  menu.addSeparator();
  menu.addAction(text("Copy Clip"), &menu, call(actions.onCopy));
  menu.addAction(text("Paste Clip"), &menu, call(actions.onPaste));
  menu.addSeparator();
  menu.addAction(text("Remove Clip"), &menu, call(actions.onRemove));
}

}  // namespace Orvanta
