#include "app/media-editor/timeline/VideoEditorClipMenu.h"
#include "app/platform/LiteralMnemonicText.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <cmath>

#include "app/kit/SymbolIcons.h"
#include "app/platform/media/MediaProbe.h"

namespace Orvanta {

namespace {

QString text(const char* english) { return QCoreApplication::translate("VideoEditorClipMenu", english); }

const QString check = QStringLiteral("✓ ");

// The entry's symbol: the theme's icon where the desktop table knows the
// name, else its glyph, drawn here so no other view's painter is replaced.
QIcon entrySymbol(const char* name, const char16_t* glyph, const QColor& tint) {
  const QString systemName = QString::fromLatin1(name);
  if (!freedesktopIconName(systemName).isEmpty()) return symbolIcon(systemName, tint);
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  QFont font = painter.font();
  font.setPixelSize(14);
  painter.setFont(font);
  painter.setPen(tint);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, QString::fromUtf16(glyph));
  return QIcon(pixmap);
}

// A choice per value, checked where it is the clip's.
void addChoices(QMenu& submenu, std::span<const double> values, double current,
                const std::function<QString(double)>& label, const std::function<QString(double)>& mark,
                const std::function<void(double)>& action, const QIcon& symbol = {}) {
  for (double value : values) {
    const bool chosen = isCurrentClipValue(value, current);
    const QString prefix = chosen ? check : mark(value);
    auto* entry = submenu.addAction(prefix + label(value), &submenu, [action, value] {
      if (action) action(value);
    });
    if (!chosen) entry->setIcon(symbol);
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
  const QColor tint = menu.palette().color(QPalette::Text);
  const QIcon fade = entrySymbol("waveform.path", u"\u223F", tint);
  const QIcon opacity = entrySymbol("circle.lefthalf.filled", u"\u25D0", tint);
  menu.addAction(literalMnemonicText(clip.title))->setEnabled(false);
  if (clip.linkedGroupID) {
    menu.addAction(entrySymbol("link.badge.minus", u"\u2300", tint), text("Unlink Clip"), &menu,
                   call(actions.onUnlinkMedia));
  }
  menu.addSeparator();
  addChoices(*menu.addMenu(levelGlyph(clip.volume) + QStringLiteral(" ") + text("Audio Level")), videoEditorClipLevels,
             clip.volume, clipPercentLabel, [](double v) { return levelGlyph(v) + QStringLiteral(" "); },
             actions.onVolume);
  if (!clip.isOffline && !isImageFile(clip.url.toLocalFile())) {
    auto* reverse = menu.addAction((clip.isReversed ? check : QString()) + text("Reverse"), &menu, call(actions.onReverse));
    if (!clip.isReversed) reverse->setIcon(entrySymbol("backward.end.fill", u"\u23EE", tint));
  }
  const auto none = [](double) { return QString(); };
  auto* fadeIn = menu.addMenu(fade, text("Fade In"));
  addChoices(*fadeIn, videoEditorClipFades, clip.fadeIn, clipFadeLabel, none, actions.onFadeIn, fade);
  auto* fadeOut = menu.addMenu(fade, text("Fade Out"));
  addChoices(*fadeOut, videoEditorClipFades, clip.fadeOut, clipFadeLabel, none, actions.onFadeOut, fade);
  if (clip.kind == VideoEditorMediaKind::video && !audioMode) {
    menu.addAction(entrySymbol("rotate.right", u"\u21BB", tint), text("Rotate 90° Clockwise"), &menu,
                   call(actions.onRotate));
    auto* flip = menu.addAction((clip.orientation.flippedHorizontally ? check : QString()) + text("Flip Horizontally"),
                                &menu, call(actions.onFlipHorizontal));
    if (!clip.orientation.flippedHorizontally) {
      flip->setIcon(entrySymbol("arrow.left.and.right.righttriangle.left.righttriangle.right", u"\u21C6", tint));
    }
    addChoices(*menu.addMenu(opacity, text("Opacity")), videoEditorClipOpacities, clip.opacity, clipPercentLabel, none,
               actions.onOpacity, opacity);
    if (clip.hasAudio && clip.includesAudio) {
      menu.addAction(entrySymbol("waveform.badge.minus", u"\u223F", tint), text("Detach Audio"), &menu,
                     call(actions.onDetachAudio));
    }
  }
  menu.addSeparator();
  menu.addAction(entrySymbol("doc.on.doc", u"\u2750", tint), text("Copy Clip"), &menu, call(actions.onCopy));
  menu.addAction(entrySymbol("doc.on.clipboard", u"\u2398", tint), text("Paste Clip"), &menu, call(actions.onPaste));
  menu.addSeparator();
  menu.addAction(entrySymbol("trash", u"\u2716", tint), text("Remove Clip"), &menu, call(actions.onRemove));
}

}  // namespace Orvanta
