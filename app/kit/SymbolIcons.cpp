/*
 * Draws named symbols as tinted square icons and caches the results. symbolIcon() tries the
 * desktop theme first, then the built-in waste bin, then a registered painter, and last a text
 * glyph. The mapping table is consulted before the painters, so a registered painter counts only
 * for names that table lacks. Register painters before their symbol is first asked for, since a
 * cached icon is returned as it was drawn.
 */
#include "app/kit/SymbolIcons.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace Orvanta {

namespace {

// One symbol's two ways to be shown. An empty themeName means that no theme icon is looked for;
// the glyph must be zero-terminated, as it is read without a length.
struct SymbolMapping {
  const char* systemName;
  const char* themeName;
  // Drawn when the theme has no icon.
  const char16_t* glyph;
};

// Searched from the top, so the first row with a name wins. The size is written out: a surplus row
// fails to compile, while a missing one would leave a row of null pointers at the end, so change
// the number with the rows.
constexpr std::array<SymbolMapping, 54> symbolMappings{{
    {"xmark", "window-close", u"\u00D7"},
    {"xmark.circle.fill", "window-close", u"\u00D7"},
    {"rectangle.inset.filled", "view-fullscreen", u"\u25A3"},
    {"arrow.up.left.and.arrow.down.right", "view-fullscreen", u"\u2922"},
    {"arrow.down.right.and.arrow.up.left", "view-restore", u"\u2921"},
    {"ellipsis", "open-menu", u"\u2026"},
    {"ellipsis.circle", "open-menu", u"\u22EF"},
    {"questionmark.circle", "help-about", u"?"},
    {"gearshape", "preferences-system", u"\u2699"},
    {"plus.circle", "list-add", u"+"},
    {"minus.circle", "list-remove", u"\u2212"},
    {"line.3.horizontal", "object-rows", u"\u2261"},
    {"pencil", "document-edit", u"\u270E"},
    {"clock.arrow.2.circlepath", "view-refresh", u"\u21BB"},
    {"magnifyingglass", "edit-find", u"\u2315"},
    {"checkmark", "object-select", u"\u2713"},
    {"square.stack.3d.up", "", u"\u2750"},
    {"car.side", "", u"\u2388"},
    {"pin", "", u"\u2690"},
    {"pin.fill", "", u"\u2691"},
    {"pin.slash", "", u"\u2691"},
    {"person.crop.circle", "avatar-default", u"\u263A"},
    {"slider.horizontal.3", "preferences-system", u"\u2630"},
    {"checkmark.seal", "emblem-ok", u"\u2713"},
    {"checklist", "view-list", u"\u2611"},
    {"brain", "", u"\u2609"},
    {"internaldrive", "drive-harddisk", u"\u25A6"},
    {"chart.xyaxis.line", "utilities-system-monitor", u"\u2197"},
    {"chevron.right", "go-next", u"\u203A"},
    {"chevron.up", "", u"\u02C4"},
    {"lock.shield", "security-high", u"\u2302"},  // no common font has a lock or shield
    {"shield.lefthalf.filled", "security-medium", u"\u25D0"},
    {"battery.100percent", "battery-full", u"\u25AD"},
    {"cpu", "", u"\u25A3"},
    {"square.3.layers.3d", "", u"\u25A4"},
    {"thermometer.medium", "", u"\u2103"},
    {"arrow.down", "go-down", u"\u2193"},
    {"arrow.up", "go-up", u"\u2191"},
    {"gauge.with.dots.needle.33percent", "", u"\u25D4"},
    {"fan", "", u"\u2740"},
    {"exclamationmark.triangle", "dialog-warning", u"\u26A0"},
    {"play.fill", "media-playback-start", u"\u25B6"},
    {"pause.fill", "media-playback-pause", u"\u2016"},
    {"stop.fill", "media-playback-stop", u"\u25A0"},
    {"speaker.slash", "audio-volume-muted", u"\u2298"},
    {"gobackward.5", "media-seek-backward", u"\u27F2"},
    {"goforward.5", "media-seek-forward", u"\u27F3"},
    {"list.bullet", "view-list", u"\u2261"},
    {"mic.fill", "audio-input-microphone", u"\u266A"},
    {"plus", "list-add", u"+"},
    // Drawn by drawTrash() when the theme has none.
    {"trash", "user-trash", u"\u2716"},
    {"checkmark.circle.fill", "emblem-ok", u"\u2714"},
    {"arrow.clockwise", "view-refresh", u"\u21BB"},
    {"hourglass", "", u"\u2026"},
}};

// Glyphs for symbols that neither the table above nor a view's painter
// draws (the modules' own symbols in Settings and the search, before their
// views are made), so that no row shows a bare bullet.
constexpr std::array<std::pair<const char*, const char16_t*>, 87> fallbackGlyphs{{
    // The lander game draws its own; this stands in until it does.
    {"lander", u"\u2302"},
    // The arena's heroes and its match panel.
    {"bolt.fill", u"\u26A1"},
    {"leaf.fill", u"\u2618"},
    {"crown.fill", u"\u265B"},
    {"pause.circle", u"\u2016"},
    {"sparkle", u"\u2726"},
    // The DJ deck's Track 2 drag, up to Track 1.
    {"arrow.up.left", u"\u2196"},
    {"airplane", u"\u2708"},
    {"airplane.arrival", u"\u2708"},
    {"calendar", u"\u25A6"},
    {"character.book.closed", u"Aa"},
    {"clock", u"\u25F7"},
    {"cloud.sun", u"\u2601"},
    {"cube.transparent", u"\u25A2"},
    {"doc.text", u"\u25A4"},
    {"dot.radiowaves.left.and.right", u"\u25C9"},
    {"figure.boxing", u"\u2694"},
    {"gauge.with.dots.needle.67percent", u"\u25D5"},
    {"moon.stars", u"\u263E"},
    {"moon.fill", u"\u263E"},
    {"movieclapper", u"\u25B7"},
    {"note.text", u"\u2637"},
    {"number", u"#"},
    {"photo", u"\u25A7"},
    {"pianokeys", u"\u2669"},
    {"plus.forwardslash.minus", u"\u00B1"},
    {"record.circle", u"\u25CF"},
    {"metronome", u"\u2669"},
    {"shield", u"\u2302"},
    {"square.grid.2x2", u"\u229E"},
    {"water.waves", u"\u2248"},
    {"waveform", u"\u223F"},
    {"waveform.badge.mic", u"\u266A"},
    {"waveform.path.ecg", u"\u223F"},
    {"gear", u"\u2699"},
    {"globe", u"\u25CE"},
    {"network", u"\u2B21"},
    {"info.circle", u"i"},
    {"arrow.up.forward.app", u"\u2197"},
    {"terminal", u">_"},
    {"folder", u"\u25AD"},
    {"display", u"\u25AD"},
    {"paintpalette", u"\u25D0"},
    {"wind", u"\u224B"},
    {"sparkles", u"\u2726"},
    {"moon.haze", u"\u263E"},
    {"checkmark.seal.fill", u"\u2714"},
    {"key.fill", u"\u26B7"},
    {"key.slash", u"\u26B7"},
    // The settings window's sections, rows and sub-sections.
    {"key", u"\u26B7"},
    {"link", u"\u221E"},
    {"sparkle.magnifyingglass", u"\u2315"},
    {"textformat.size", u"Aa"},
    {"power", u"\u233D"},
    {"moon.zzz", u"\u263E"},
    {"rectangle.3.group", u"\u25A5"},
    {"rectangle.on.rectangle.angled", u"\u274F"},
    {"display.2", u"\u25AD"},
    {"display.and.arrow.down", u"\u25AD"},
    {"display.trianglebadge.exclamationmark", u"\u26A0"},
    {"circle.grid.2x2", u"\u229E"},
    {"paintbrush", u"\u25D0"},
    {"circle.righthalf.filled", u"\u25D1"},
    {"circle.lefthalf.filled", u"\u25D0"},
    {"thermometer.high", u"\u2103"},
    {"sparkles.rectangle.stack", u"\u2726"},
    {"switch.2", u"\u21C4"},
    {"circle.dotted.circle", u"\u25CC"},
    {"pause.circle.fill", u"\u2016"},
    {"waveform.circle", u"\u223F"},
    {"waveform.circle.fill", u"\u223F"},
    {"waveform.path.ecg.rectangle", u"\u223F"},
    {"aqi.medium", u"\u2248"},
    {"circle.hexagongrid", u"\u2B21"},
    {"circle.grid.cross", u"\u2295"},
    {"mountain.2", u"\u25B2"},
    {"point.3.connected.trianglepath.dotted", u"\u2234"},
    {"wand.and.stars", u"\u2727"},
    {"hand.draw", u"\u270D"},
    {"checkmark.shield", u"\u2714"},
    // The status item's popover.
    {"eye", u"\u25C9"},
    {"eye.slash", u"\u2298"},
    {"macwindow", u"\u25AD"},
    {"laptopcomputer", u"\u2328"},
    {"text.bubble", u"\u275D"},
    {"arrow.up.right", u"\u2197"},
    // The layout settings' alignment grid.
    {"grid", u"\u25A6"},
}};

// Exact, case-sensitive match. The pointer leads into the constant table, so it stays valid and
// nobody frees it; null means the name is not listed.
const SymbolMapping* mapping(const QString& systemName) {
  for (const auto& entry : symbolMappings) {
    if (systemName == QLatin1String(entry.systemName)) return &entry;
  }
  return nullptr;
}

// A waste bin (lid, handle, body): no common font's glyph reads as one,
// and the cross it had been read as "close".
void drawTrash(QPainter& painter, const QRectF& bounds, const QColor& tint) {
  const double w = bounds.width();
  const double h = bounds.height();
  const QPointF o = bounds.topLeft();
  // The stroke grows with the icon, about 1.3 px at 16, and stays at 1 px for widths of 12 and
  // below so that the lines do not fade.
  painter.setPen(QPen(tint, std::max(1.0, w / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawLine(o + QPointF(w * 0.18, h * 0.26), o + QPointF(w * 0.82, h * 0.26));
  painter.drawLine(o + QPointF(w * 0.4, h * 0.14), o + QPointF(w * 0.6, h * 0.14));
  // The body's top edge lies at the lid line's height, 0.26 of the square, and its bottom at 0.86.
  painter.drawRoundedRect(QRectF(o + QPointF(w * 0.27, h * 0.26), QSizeF(w * 0.46, h * 0.6)), w * 0.06, w * 0.06);
}

// Created at the first call, so a registration made while other static objects are being set up
// finds the map ready. Access takes no lock.
std::map<QString, SymbolPainter>& symbolPainters() {
  static std::map<QString, SymbolPainter> painters;
  return painters;
}

// Without a desktop's theme Qt looks in hicolor, which holds application
// icons only: asking it costs a scan of its folders and finds nothing.
bool desktopHasIconTheme() {
  const QString theme = QIcon::themeName();
  return !theme.isEmpty() && theme != QLatin1StringView("hicolor");
}

}  // namespace

// A second registration under the same name replaces the first.
void registerSymbolPainter(const QString& systemName, SymbolPainter painter) {
  symbolPainters()[systemName] = std::move(painter);
}

// Registers a painter that writes the glyph as text. The lambda owns its copy of the string
// because it runs long after this call returns. In a 20 px square the font is 18 px high, which
// leaves a small margin.
void registerGlyphSymbol(const QString& systemName, QString glyph) {
  registerSymbolPainter(systemName, [glyph = std::move(glyph)](QPainter& painter, const QRectF& bounds,
                                                               const QColor& tint) {
    QFont font = painter.font();
    font.setPixelSize(std::max(1, static_cast<int>(bounds.height() * 0.9)));
    painter.setFont(font);
    painter.setPen(tint);
    painter.drawText(bounds, Qt::AlignCenter, glyph);
  });
}

// Makes Qt do its slow font work ahead of the first icon: listing the families fills the font
// database, and drawing the glyphs makes it find a font for each. The picture itself is thrown
// away.
void preloadSymbolGlyphFonts(QStringView only) {
  [[maybe_unused]] const QStringList families = QFontDatabase::families();
  QString glyphs = only.toString();
  // An empty argument means every glyph of the mapping table; the fallback glyphs are not part of
  // it.
  if (glyphs.isEmpty()) {
    for (const auto& entry : symbolMappings) glyphs += QString::fromUtf16(entry.glyph);
  }
  QImage canvas(16, 16, QImage::Format_ARGB32_Premultiplied);
  // Declared after the canvas and so destroyed before it, as a painter must not outlive the image
  // it draws on.
  QPainter painter(&canvas);
  QFont font = QGuiApplication::font();
  font.setPixelSize(12);
  painter.setFont(font);
  painter.drawText(QRectF(canvas.rect()), Qt::AlignCenter, glyphs);
}

// Empty both for an unlisted symbol and for a listed one without a theme name, so callers cannot
// tell the two apart.
QString freedesktopIconName(const QString& systemName) {
  const auto* entry = mapping(systemName);
  return entry ? QString::fromLatin1(entry->themeName) : QString();
}

QIcon symbolIcon(const QString& systemName, const QColor& tint, int sizePx) {
  // Every card's header asks for the same few symbols: draw each once, and
  // drop them with the application.
  static QHash<QString, QIcon>* const drawnIcons = [] {
    // Runs when the application object is destroyed, since pixmaps must not outlive it. Only the
    // contents go; the hash itself is never deleted, so no destructor runs for it at exit.
    qAddPostRoutine([] { drawnIcons->clear(); });
    return new QHash<QString, QIcon>;
  }();
  // Everything passed in is part of the key, such as "pin|#ff202020|16". HexArgb keeps the alpha,
  // so a half-transparent tint does not share an icon with the opaque one.
  const QString key = systemName + u'|' + tint.name(QColor::HexArgb) + u'|' + QString::number(sizePx);
  if (const auto found = drawnIcons->constFind(key); found != drawnIcons->cend()) return *found;
  const auto* entry = mapping(systemName);
  const QString themeName = entry ? QString::fromLatin1(entry->themeName) : QString();
  QPixmap pixmap(sizePx, sizePx);
  // A new pixmap's contents are undefined. The theme branch also depends on the clear background,
  // as it tints whatever has alpha.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // The checks run from cheap to costly: the theme search comes last and is skipped when there is
  // no name or no desktop theme.
  if (!themeName.isEmpty() && desktopHasIconTheme() && QIcon::hasThemeIcon(themeName)) {
    // Theme icons come in their own colours; the tint is laid over their shape.
    QIcon::fromTheme(themeName).paint(&painter, pixmap.rect());
    // SourceIn keeps the alpha already painted and replaces the colour, so the fill over the whole
    // square colours only the icon's shape.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), tint);
  } else if (systemName == QLatin1StringView("trash")) {
    drawTrash(painter, QRectF(pixmap.rect()), tint);
  } else if (const auto drawn = symbolPainters().find(systemName); !entry && drawn != symbolPainters().end()) {
    drawn->second(painter, QRectF(pixmap.rect()), tint);
  } else {
    // A name found in neither table ends up as a bullet instead of an empty icon.
    QString glyph = entry ? QString::fromUtf16(entry->glyph) : QStringLiteral("\u2022");
    if (!entry) {
      // The loop does not stop at a match, so if a name stood here twice the later row would win,
      // unlike in mapping().
      for (const auto& [name, fallback] : fallbackGlyphs) {
        if (systemName == QLatin1String(name)) glyph = QString::fromUtf16(fallback);
      }
    }
    painter.setPen(tint);
    QFont font = painter.font();
    // Two letters ("Aa", ">_") share the square.
    font.setPixelSize(glyph.size() > 1 ? std::max(1, sizePx * 3 / 5) : sizePx);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
  }
  // Painting has to end before the pixmap is handed to the QIcon, which shares its data.
  painter.end();
  // Returns a copy of the stored icon; QIcon shares its data, so this is cheap and stays valid
  // after the cache is cleared.
  return *drawnIcons->insert(key, QIcon(pixmap));
}

}  // namespace Orvanta
