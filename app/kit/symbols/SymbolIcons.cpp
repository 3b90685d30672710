#include "app/kit/symbols/SymbolIcons.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QRawFont>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(symbolLog, "orvanta.symbols")

// How a name is drawn: the font's glyph as it stands, or one of our
// painters where the set has no close counterpart.
enum class SymbolDrawing {
  glyph,
  quarterTurn,  // the glyph turned a quarter clockwise: ↔ from ↕
  circled,      // the glyph small in a ring
  boltShield,   // the shield with a bolt cut out of it
  slashedPin,   // the pin struck through
  minusBadge,   // the glyph with a minus badge at its lower right
  thirdWave,    // the two-wave speaker with a third, wider wave
  playPause,    // play and pause side by side
  cursor,       // a pointer arrow
  diagonal,     // a single stroke corner to corner
  metronome,
  circledLetterS,  // the letter S in a ring (solo)
  fourPointedStar,  // one star of four points (the set has only the cluster of three)
  heartbeatTrace,   // a heartbeat's trace alone (the set draws it only on a screen)
  area,         // an area's own picture (registerSymbolPainter)
};

struct SymbolEntry {
  const char* name;
  // The font's glyph, or the one a painter builds on; 0 for none.
  char32_t codePoint;
  SymbolDrawing drawing = SymbolDrawing::glyph;
};

// Every symbol name the views ask for. Plain names take the set's outlined
// form where it has one (trash, bell, mic), ".fill" names the filled one.
constexpr SymbolEntry symbolTable[] = {
    {"airplane", 0xe539, SymbolDrawing::quarterTurn},  // flight, which points up; ours points ahead
    {"airplane.arrival", 0xe904},  // flight_land
    {"antenna.radiowaves.left.and.right.slash", 0xe51f},  // sensors_off
    {"aqi.medium", 0xe3ea},  // grain
    {"arrow.clockwise", 0xe5d5},  // refresh
    {"arrow.counterclockwise", 0xe042},  // replay
    {"arrow.down", 0xe5db},  // arrow_downward
    {"arrow.down.circle", 0xf181},  // arrow_circle_down
    {"arrow.down.right", 0xf1e4},  // south_east
    {"arrow.down.to.line", 0xe258},  // vertical_align_bottom
    {"arrow.down.right.and.arrow.up.left", 0xf1cf},  // close_fullscreen
    {"arrow.left", 0xe5c4},  // arrow_back
    {"arrow.left.and.right", 0xea16, SymbolDrawing::quarterTurn},  // height
    {"arrow.left.and.right.righttriangle.left.righttriangle.right", 0xe3e8},  // flip
    {"arrow.right", 0xe5c8},  // arrow_forward
    {"arrow.triangle.branch", 0xe0b6},  // call_split
    {"arrow.up", 0xe5d8},  // arrow_upward
    {"arrow.up.and.down", 0xea16},  // height
    {"arrow.up.and.down.righttriangle.up.righttriangle.down", 0xe3e8, SymbolDrawing::quarterTurn},  // flip
    {"arrow.up.circle.fill", 0xf182},  // arrow_circle_up
    {"arrow.up.forward.app", 0xe89e},  // open_in_new
    {"arrow.up.left", 0xf1e2},  // north_west
    {"arrow.up.left.and.arrow.down.right", 0xf1ce},  // open_in_full
    {"arrow.up.left.and.arrow.down.right.circle", 0xf1ce, SymbolDrawing::circled},  // open_in_full
    {"arrow.up.right", 0xf1e1},  // north_east
    {"arrow.up.right.square", 0xe89e},  // open_in_new
    {"arrow.up.to.line", 0xe25a},  // vertical_align_top
    {"arrow.uturn.backward", 0xe166},  // undo
    {"arrow.uturn.forward", 0xe15a},  // redo
    {"backward.end", 0xe045},  // skip_previous
    {"backward.end.fill", 0xe045},  // skip_previous
    {"battery.100percent", 0xe1a4},  // battery_full
    {"bell", 0xe7f5},  // notifications_none
    {"bell.fill", 0xe7f4},  // notifications
    {"bolt", 0xea0b},  // bolt
    {"bolt.fill", 0xea0b},  // bolt
    {"bolt.shield", 0xe9e0, SymbolDrawing::boltShield},  // shield
    {"bookmark.fill", 0xe866},  // bookmark
    {"brain", 0xea4a},  // psychology
    {"bubble.left", 0xe0cb},  // chat_bubble_outline
    {"bubble.left.and.bubble.right", 0xe0bf},  // forum
    {"calendar", 0xe935},  // calendar_today
    {"captions.bubble", 0xe01c},  // closed_caption
    {"car.side", 0xe531},  // directions_car
    {"character.book.closed", 0xea19},  // menu_book
    {"chart.bar", 0xe26b},  // bar_chart
    {"chart.xyaxis.line", 0xe6e1},  // show_chart
    {"chat.chevron.down", 0xe5cf},  // expand_more
    {"checklist", 0xe6b1},  // checklist
    {"checkmark", 0xe5ca},  // check
    {"checkmark.circle", 0xe92d},  // check_circle_outline
    {"checkmark.circle.fill", 0xe86c},  // check_circle
    {"checkmark.seal", 0xef76},  // verified
    {"checkmark.seal.fill", 0xef76},  // verified
    {"checkmark.square", 0xe834},  // check_box
    {"checkmark.shield", 0xe8e8},  // verified_user
    {"checkmark.shield.fill", 0xe8e8},  // verified_user
    {"chevron.down", 0xe5cf},  // expand_more
    {"chevron.left", 0xe5cb},  // chevron_left
    {"chevron.right", 0xe5cc},  // chevron_right
    {"chevron.up", 0xe5ce},  // expand_less
    {"chevron.up.chevron.down", 0xe5d7},  // unfold_more
    {"circle", 0xe836},  // radio_button_unchecked
    {"circle.dotted", 0xe3a2},  // blur_circular
    {"circle.dotted.circle", 0xe57b},  // trip_origin
    {"circle.fill", 0xef4a},  // circle
    {"circle.grid.2x2", 0xe5c3},  // apps
    {"circle.grid.3x1.fill", 0xe5d3},  // more_horiz
    {"circle.grid.cross", 0xe1a0},  // workspaces
    {"circle.hexagongrid", 0xeaa6},  // hive
    {"circle.lefthalf.filled", 0xeb37},  // contrast
    {"circle.righthalf.filled", 0xe427},  // tonality
    {"clock", 0xe8b5},  // schedule
    {"clock.arrow.2.circlepath", 0xe889},  // history
    {"clock.arrow.circlepath", 0xe889},  // history
    {"clock.badge.xmark", 0xe426},  // timer_off
    {"cloud", 0xe2c2},  // cloud_queue
    {"cloud.bolt.rain", 0xebdb},  // thunderstorm
    {"cloud.bolt.rain.fill", 0xebdb},  // thunderstorm
    {"cloud.drizzle", 0xe3ea},  // grain
    {"cloud.fill", 0xe2bd},  // cloud
    {"cloud.fog", 0xe818},  // foggy
    {"cloud.hail", 0xe3ea},  // grain
    {"cloud.heavyrain", 0xf1ad},  // umbrella
    {"cloud.rain", 0xf1ad},  // umbrella
    {"cloud.rain.fill", 0xf1ad},  // umbrella
    {"cloud.sleet", 0xe810},  // cloudy_snowing
    {"cloud.snow", 0xe810},  // cloudy_snowing
    {"cloud.snow.fill", 0xe810},  // cloudy_snowing
    {"cloud.sun", 0xe42d},  // wb_cloudy
    {"cloud.sun.bolt", 0xebdb},  // thunderstorm
    {"cloud.sun.fill", 0xe42d},  // wb_cloudy
    {"cloud.sun.rain", 0xf1ad},  // umbrella
    {"cpu", 0xe322},  // memory
    {"crop", 0xe3be},  // crop
    {"crown.fill", 0xe7af},  // workspace_premium
    {"cube.transparent", 0xe9fe},  // view_in_ar
    {"cursorarrow", 0, SymbolDrawing::cursor},
    {"dice", 0xeb40},  // casino
    {"display", 0xe30c},  // desktop_windows
    {"display.2", 0xef5b},  // monitor
    {"display.and.arrow.down", 0xeb71},  // install_desktop
    {"display.trianglebadge.exclamationmark", 0xe99d},  // desktop_access_disabled
    {"doc.on.clipboard", 0xe14f},  // content_paste
    {"doc.on.doc", 0xe14d},  // content_copy
    {"doc.text", 0xe873},  // description
    {"doc.text.magnifyingglass", 0xe880},  // find_in_page
    {"dot.radiowaves.left.and.right", 0xe51e},  // sensors
    {"ellipsis", 0xe5d3},  // more_horiz
    {"ellipsis.circle", 0xe5d3, SymbolDrawing::circled},  // more_horiz in a ring: the filled glyph's dots vanish when small
    {"escape", 0xe879},  // exit_to_app
    {"exclamationmark.circle", 0xe001},  // error_outline
    {"exclamationmark.shield.fill", 0xf014},  // gpp_maybe
    {"exclamationmark.triangle", 0xf083},  // warning_amber
    {"exclamationmark.triangle.fill", 0xe002},  // warning
    {"eye", 0xe8f4},  // visibility
    {"eyedropper", 0xe3b8},  // colorize
    {"eye.slash", 0xe8f5},  // visibility_off
    {"fan", 0xec0c},  // wind_power: the font has no plain fan
    {"figure.boxing", 0xea2c},  // sports_mma
    {"film", 0xe8da},  // theaters
    {"flag.checkered", 0xf06e},  // sports_score
    {"folder", 0xe2c7},  // folder
    {"forward.end", 0xe044},  // skip_next
    {"forward.end.fill", 0xe044},  // skip_next
    {"gamecontroller", 0xea28},  // sports_esports
    {"gauge.with.dots.needle.33percent", 0xe9e4},  // speed
    {"gauge.with.dots.needle.67percent", 0xe9e4},  // speed
    {"gear", 0xe8b8},  // settings
    {"gearshape", 0xe8b8},  // settings
    {"globe", 0xe80b},  // public
    {"globe.americas", 0xe80b},  // public
    {"gobackward.5", 0xe05b},  // replay_5
    {"goforward.5", 0xe058},  // forward_5
    {"grid", 0xe3ec},  // grid_on
    {"hammer.fill", 0xea3c},  // construction
    {"hand.draw", 0xe155},  // gesture
    {"hare.fill", 0xe799},  // cruelty_free
    {"hourglass", 0xe88b},  // hourglass_empty
    {"hurricane", 0xebd5},  // cyclone
    {"info.circle", 0xe88f},  // info_outline
    {"internaldrive", 0xe1db},  // storage
    {"key", 0xe73c},  // key
    {"key.fill", 0xe0da},  // vpn_key
    {"key.slash", 0xeb84},  // key_off
    {"keyboard", 0xe312},  // keyboard
    {"ladybug", 0xe868},  // bug_report
    {"lander", 0, SymbolDrawing::area},
    {"lander.ship", 0, SymbolDrawing::area},
    {"lander.starship", 0, SymbolDrawing::area},
    {"laptopcomputer", 0xe31e},  // laptop
    {"leaf", 0xea35},  // eco
    {"leaf.fill", 0xea35},  // eco
    {"light.max", 0xe1ac},  // brightness_high
    {"light.min", 0xe1ad},  // brightness_low
    {"line.3.horizontal", 0xe5d2},  // menu
    {"line.diagonal", 0, SymbolDrawing::diagonal},
    {"link", 0xe157},  // link
    {"link.badge.minus", 0xe16f},  // link_off
    {"list.bullet", 0xe241},  // format_list_bulleted
    {"location", 0xe569},  // near_me
    {"location.circle", 0xe55c},  // my_location
    {"location.fill", 0xe569},  // near_me
    {"lock.fill", 0xe897},  // lock
    {"lock.open", 0xe898},  // lock_open
    {"lock.shield", 0xe32a},  // security
    {"macbook.and.iphone", 0xe1b1},  // devices
    {"macwindow", 0xe069},  // web_asset
    {"magnifyingglass", 0xe8b6},  // search
    {"map", 0xe55b},  // map
    {"metronome", 0, SymbolDrawing::metronome},
    {"mic", 0xe02a},  // mic_none
    {"mic.fill", 0xe029},  // mic
    {"minus", 0xe15b},  // remove
    {"minus.circle", 0xe15d},  // remove_circle_outline
    {"minus.circle.fill", 0xe15c},  // remove_circle
    {"minus.diamond", 0, SymbolDrawing::area},
    {"minus.magnifyingglass", 0xe900},  // zoom_out
    {"moduleCreator.toggle", 0, SymbolDrawing::area},
    {"moon", 0xf03d},  // nightlight
    {"moon.fill", 0xe51c},  // dark_mode
    {"moon.haze", 0xea46},  // nights_stay
    {"moon.stars", 0xea46},  // nights_stay
    {"moon.stars.fill", 0xea46},  // nights_stay
    {"moon.zzz", 0xef44},  // bedtime
    {"mountain.2", 0xe3f7},  // landscape
    {"movieclapper", 0xe02c},  // movie
    {"music.note", 0xe405},  // music_note
    {"network", 0xeb2f},  // lan
    {"note.text", 0xf1fc},  // sticky_note_2
    {"number", 0xe9ef},  // tag
    {"paintbrush", 0xe3ae},  // brush
    {"paintpalette", 0xe40a},  // palette
    {"paintpalette.fill", 0xe40a},  // palette
    {"pause.circle", 0xe036},  // pause_circle_outline
    {"pause.circle.fill", 0xe035},  // pause_circle_filled
    {"pause.fill", 0xe034},  // pause
    {"pencil", 0xe3c9},  // edit
    {"pencil.tip", 0xe746},  // draw
    {"person.2", 0xe7fc},  // people_outline
    {"person.crop.circle", 0xe853},  // account_circle
    {"photo", 0xe3f4},  // image
    {"photo.badge.plus", 0xe43e},  // add_photo_alternate
    {"photo.stack", 0xe3b6},  // collections
    {"pianokeys", 0xe521},  // piano
    {"pin", 0xf10d},  // push_pin
    {"pin.fill", 0xf10d},  // push_pin
    {"pin.slash", 0xf10d, SymbolDrawing::slashedPin},  // push_pin
    {"play.fill", 0xe037},  // play_arrow
    {"play.rectangle.fill", 0xf06a},  // smart_display
    {"playpause.fill", 0xe037, SymbolDrawing::playPause},  // play_arrow
    {"plus", 0xe145},  // add
    {"plus.bubble", 0xe266},  // add_comment
    {"plus.circle", 0xe148},  // add_circle_outline
    {"plus.circle.fill", 0xe147},  // add_circle
    {"plus.diamond", 0, SymbolDrawing::area},
    {"plus.forwardslash.minus", 0xe3ca},  // exposure
    {"plus.magnifyingglass", 0xe8ff},  // zoom_in
    {"plus.square.on.square", 0xe02e},  // library_add
    {"point.3.connected.trianglepath.dotted", 0xe9f4},  // hub
    {"point.topleft.down.curvedto.point.bottomright.up", 0xe922},  // timeline
    {"power", 0xe8ac},  // power_settings_new
    {"questionmark.circle", 0xe8fd},  // help_outline
    {"questionmark.square.dashed", 0xf1c0},  // help_center
    {"record.circle", 0xe837},  // radio_button_checked
    {"rectangle", 0xe3c6},  // crop_square
    {"rectangle.3.group", 0xe871},  // dashboard
    {"rectangle.expand.vertical", 0xe94f},  // expand
    {"rectangle.inset.filled", 0xe8aa},  // picture_in_picture
    {"rectangle.lefthalf.filled", 0xe949},  // vertical_split
    {"rectangle.on.rectangle.angled", 0xe3e0},  // filter_none
    {"rectangle.ratio.16.to.9", 0xe3bc},  // crop_16_9
    {"rectangle.split.2x1", 0xf06d, SymbolDrawing::quarterTurn},  // splitscreen
    {"rectangle.stack", 0xe3e0},  // filter_none
    {"rectangle.stack.badge.plus", 0xe02e},  // library_add
    {"rotate.left", 0xe419},  // rotate_left
    {"rotate.right", 0xe41a},  // rotate_right
    {"s.circle", 0, SymbolDrawing::circledLetterS},
    {"scissors", 0xe14e},  // content_cut
    {"scope", 0xe1b4},  // gps_not_fixed
    {"shield", 0xe9e0},  // shield
    {"shield.lefthalf.filled", 0xe32a},  // security
    {"shippingbox", 0xe1a1},  // inventory_2
    {"shippingbox.fill", 0xe1a1},  // inventory_2
    {"sidebar.right", 0xf114},  // view_sidebar
    {"slider.horizontal.3", 0xe429},  // tune
    {"smoke", 0xe3a5},  // blur_on
    {"sparkle", 0, SymbolDrawing::fourPointedStar},
    {"sparkle.magnifyingglass", 0xf02f},  // manage_search
    {"sparkles", 0xe65f},  // auto_awesome
    {"sparkles.rectangle.stack", 0xe661},  // auto_awesome_motion
    {"speaker.slash", 0xe04f},  // volume_off
    {"speaker.slash.fill", 0xe04f},  // volume_off
    {"speaker.wave.1.fill", 0xe04d},  // volume_down
    {"speaker.wave.2", 0xe050},  // volume_up
    {"speaker.wave.2.fill", 0xe050},  // volume_up
    {"speaker.wave.3.fill", 0xe050, SymbolDrawing::thirdWave},  // volume_up
    {"speedometer", 0xe9e4},  // speed
    {"square", 0xe835},  // check_box_outline_blank
    {"square.3.layers.3d", 0xe53b},  // layers
    {"square.and.arrow.up", 0xe6b8},  // ios_share
    {"square.grid.2x2", 0xe9b0},  // grid_view
    {"square.stack.3d.up", 0xe53b},  // layers
    {"star", 0xe83a},  // star_border
    {"star.fill", 0xe838},  // star
    {"stop.circle.fill", 0xef71},  // stop_circle
    {"stop.fill", 0xe047},  // stop
    {"sun.dust", 0xe3a5},  // blur_on
    {"sun.haze", 0xe1c6},  // wb_twilight
    {"sun.max", 0xe518},  // light_mode
    {"sun.max.fill", 0xe430},  // wb_sunny
    {"sun.snow", 0xe819},  // sunny_snowing
    {"switch.2", 0xe9f6},  // toggle_on
    {"target", 0xe8e1},  // track_changes
    {"terminal", 0xeb8e},  // terminal
    {"text.bubble", 0xe0b7},  // chat
    {"textformat", 0xe262},  // text_fields
    {"textformat.size", 0xe245},  // format_size
    {"thermometer.high", 0xf076},  // thermostat
    {"thermometer.medium", 0xf076},  // thermostat
    {"thermometer.snowflake", 0xeb3b},  // ac_unit
    {"thermometer.sun", 0xe430},  // wb_sunny
    {"tornado", 0xe199},  // tornado
    {"trash", 0xe92e},  // delete_outline
    {"trash.fill", 0xe872},  // delete
    {"tray.and.arrow.down", 0xe168},  // move_to_inbox
    {"tropicalstorm", 0xf070},  // storm
    {"umbrella", 0xf1ad},  // umbrella
    {"umbrella.fill", 0xeb3e},  // beach_access
    {"viewfinder", 0xe3b5},  // center_focus_weak
    {"wand.and.stars", 0xe663},  // auto_fix_high
    {"water.waves", 0xe176},  // waves
    {"waveform", 0xe1b8},  // graphic_eq
    {"waveform.badge.mic", 0xe8c8},  // settings_voice
    {"waveform.badge.minus", 0xe1b8, SymbolDrawing::minusBadge},  // graphic_eq
    {"waveform.circle", 0xe1b8},  // graphic_eq
    {"waveform.circle.fill", 0xe1b8},  // graphic_eq
    {"waveform.path", 0xeb66},  // ssid_chart
    {"waveform.path.ecg", 0, SymbolDrawing::heartbeatTrace},
    {"waveform.path.ecg.rectangle", 0xeaa2},  // monitor_heart
    {"wifi.slash", 0xe648},  // wifi_off
    {"wind", 0xefd8},  // air
    {"wind.snow", 0xeb3b},  // ac_unit
    {"wrench.and.screwdriver", 0xe869},  // build
    {"xmark", 0xe5cd},  // close
    {"xmark.circle.fill", 0xe5c9},  // cancel
};

// Glyphs our painters add to the table's.
constexpr char32_t removeCircleGlyph = 0xe15c;
constexpr char32_t boltGlyph = 0xea0b;
constexpr char32_t pauseGlyph = 0xe034;

const QHash<QString, const SymbolEntry*>& entries() {
  static const QHash<QString, const SymbolEntry*> byName = [] {
    QHash<QString, const SymbolEntry*> result;
    for (const auto& entry : symbolTable) result.insert(QString::fromLatin1(entry.name), &entry);
    return result;
  }();
  return byName;
}

const SymbolEntry* entry(const QString& systemName) { return entries().value(systemName); }

const QString fontFileName = QStringLiteral("fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
const QString fontFamily = QStringLiteral("Material Icons");

// Each glyph as a path in the unit square of the font's em box, so that it
// scales to any size and is drawn without a font engine per thread.
struct LoadedFont {
  QHash<char32_t, QPainterPath> glyphs;
  QString problem;
};

LoadedFont readFont() {
  LoadedFont font;
  QRawFont raw;
  const QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation, fontFileName);
  if (QFile file(path); !path.isEmpty() && file.open(QIODevice::ReadOnly)) {
    // Read for its outlines only: registered with the font database, its
    // data would stay resident for good.
    raw.loadFromData(file.readAll(), 96, QFont::PreferNoHinting);
  } else if (QFontDatabase::families().contains(fontFamily)) {
    // Installed elsewhere: fontconfig knows it by its family.
    QFont byFamily(fontFamily);
    byFamily.setPixelSize(96);
    byFamily.setStyleStrategy(QFont::NoFontMerging);
    raw = QRawFont::fromFont(byFamily);
  }
  if (!raw.isValid() || raw.familyName() != fontFamily) {
    font.problem = QCoreApplication::translate(
        "SymbolIcons", "The icon font is not installed (Debian package fonts-material-design-icons-iconfont): "
                       "symbols are not drawn.");
    qCWarning(symbolLog).noquote() << font.problem;
    return font;
  }
  const double em = raw.pixelSize();
  const double centre = (raw.descent() - raw.ascent()) / 2;
  QTransform unit;
  unit.scale(1 / em, 1 / em);
  unit.translate(0, em / 2 - centre);
  auto add = [&](char32_t codePoint) {
    if (codePoint == 0 || font.glyphs.contains(codePoint)) return;
    const auto indexes = raw.glyphIndexesForString(QString::fromUcs4(&codePoint, 1));
    if (indexes.size() != 1 || indexes[0] == 0) {
      qCWarning(symbolLog) << "The icon font has no glyph" << Qt::hex << quint32(codePoint);
      return;
    }
    font.glyphs.insert(codePoint, unit.map(raw.pathForGlyph(indexes[0])));
  };
  for (const auto& tableEntry : symbolTable) add(tableEntry.codePoint);
  for (char32_t extra : {removeCircleGlyph, boltGlyph, pauseGlyph}) add(extra);
  return font;
}

const LoadedFont& loadedFont() {
  static const LoadedFont font = readFont();
  return font;
}

QPainterPath glyph(char32_t codePoint) { return loadedFont().glyphs.value(codePoint); }

// `path` (unit square) scaled by `scale` about the point `at`.
QPainterPath placed(const QPainterPath& path, double scale, QPointF at) {
  QTransform transform;
  transform.translate(at.x(), at.y());
  transform.scale(scale, scale);
  return transform.map(path);
}

QPainterPath stroked(const QPainterPath& path, double width) {
  QPainterPathStroker stroker;
  stroker.setWidth(width);
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  return stroker.createStroke(path);
}

QPainterPath line(QPointF from, QPointF to, double width) {
  QPainterPath path(from);
  path.lineTo(to);
  return stroked(path, width);
}

// The symbol's outline in the unit square.
QPainterPath symbolPath(const SymbolEntry& symbol) {
  const QPainterPath base = glyph(symbol.codePoint);
  switch (symbol.drawing) {
    case SymbolDrawing::glyph: return base;
    case SymbolDrawing::quarterTurn: {
      QTransform turn;
      turn.translate(0.5, 0.5);
      turn.rotate(90);
      turn.translate(-0.5, -0.5);
      return turn.map(base);
    }
    case SymbolDrawing::circled: {
      QPainterPath ring;
      ring.addEllipse(QPointF(0.5, 0.5), 0.44, 0.44);
      ring.addEllipse(QPointF(0.5, 0.5), 0.37, 0.37);
      return ring.united(placed(base, 0.5, {0.25, 0.25}));
    }
    case SymbolDrawing::boltShield:
      return base.subtracted(placed(glyph(boltGlyph), 0.5, {0.25, 0.22}));
    case SymbolDrawing::slashedPin: {
      const QPainterPath gap = line({0.12, 0.12}, {0.88, 0.88}, 0.2);
      return base.subtracted(gap).united(line({0.14, 0.14}, {0.86, 0.86}, 0.08));
    }
    case SymbolDrawing::minusBadge: {
      QPainterPath clearing;
      clearing.addEllipse(QPointF(0.74, 0.74), 0.27, 0.27);
      return placed(base, 0.85, {0, 0}).subtracted(clearing).united(placed(glyph(removeCircleGlyph), 0.46, {0.51, 0.51}));
    }
    case SymbolDrawing::thirdWave: {
      // The set's speaker stops at two waves: shrink it to the left and
      // add the third around the same centre.
      QPainterPath wave;
      wave.arcMoveTo(QRectF(-0.12, 0.08, 0.84, 0.84), -50);
      wave.arcTo(QRectF(-0.12, 0.08, 0.84, 0.84), -50, 100);
      return placed(base, 0.8, {0, 0.1}).united(stroked(wave, 0.075));
    }
    case SymbolDrawing::playPause:
      return placed(base, 0.62, {-0.06, 0.19}).united(placed(glyph(pauseGlyph), 0.62, {0.42, 0.19}));
    case SymbolDrawing::cursor: {
      QPainterPath arrow;
      arrow.moveTo(0.3, 0.14);
      arrow.lineTo(0.3, 0.8);
      arrow.lineTo(0.45, 0.65);
      arrow.lineTo(0.56, 0.88);
      arrow.lineTo(0.65, 0.84);
      arrow.lineTo(0.54, 0.61);
      arrow.lineTo(0.76, 0.61);
      arrow.closeSubpath();
      return arrow;
    }
    case SymbolDrawing::diagonal: return line({0.2, 0.8}, {0.8, 0.2}, 0.09);
    case SymbolDrawing::metronome: {
      QPainterPath body;
      body.moveTo(0.38, 0.12);
      body.lineTo(0.62, 0.12);
      body.lineTo(0.8, 0.88);
      body.lineTo(0.2, 0.88);
      body.closeSubpath();
      QPainterPath outline = stroked(body, 0.08);
      outline.addRect(QRectF(0.2, 0.7, 0.6, 0.18));
      return outline.united(line({0.5, 0.72}, {0.72, 0.26}, 0.07));
    }
    case SymbolDrawing::circledLetterS: {
      QPainterPath ring;
      ring.addEllipse(QPointF(0.5, 0.5), 0.44, 0.44);
      ring.addEllipse(QPointF(0.5, 0.5), 0.37, 0.37);
      QPainterPath letter({0.615, 0.355});
      letter.cubicTo({0.58, 0.27}, {0.385, 0.27}, {0.385, 0.4});
      letter.cubicTo({0.385, 0.52}, {0.615, 0.48}, {0.615, 0.6});
      letter.cubicTo({0.615, 0.73}, {0.42, 0.73}, {0.385, 0.645});
      return ring.united(stroked(letter, 0.075));
    }
    case SymbolDrawing::fourPointedStar: {
      // Long points up and down, the sides curving in towards the middle.
      const QPointF centre(0.5, 0.5);
      const QPointF tips[] = {{0.5, 0.04}, {0.9, 0.5}, {0.5, 0.96}, {0.1, 0.5}};
      QPainterPath star(tips[0]);
      for (int i = 0; i < 4; ++i) {
        const QPointF& to = tips[(i + 1) % 4];
        const QPointF between = (tips[i] + to) / 2;
        star.quadTo(centre + (between - centre) * 0.12, to);
      }
      star.closeSubpath();
      return star;
    }
    case SymbolDrawing::heartbeatTrace: {
      // Flat, one tall spike up and a deep one down, a small bump, flat.
      QPainterPath trace({0.05, 0.55});
      for (QPointF point : {QPointF(0.28, 0.55), QPointF(0.38, 0.18), QPointF(0.52, 0.86), QPointF(0.61, 0.45),
                            QPointF(0.67, 0.55), QPointF(0.95, 0.55)}) {
        trace.lineTo(point);
      }
      return stroked(trace, 0.1);
    }
    case SymbolDrawing::area: return {};
  }
  return {};
}

std::map<QString, SymbolPainter>& areaPainters() {
  static std::map<QString, SymbolPainter> painters;
  return painters;
}

// The square the symbol fills: centred in `bounds`.
QRectF squareIn(const QRectF& bounds) {
  const double side = std::min(bounds.width(), bounds.height());
  return QRectF(bounds.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
}

}  // namespace

bool loadSymbolFont() { return loadedFont().problem.isEmpty(); }

QString symbolFontProblem() { return loadedFont().problem; }

QString disclosureSymbol(bool open) {
  return open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
}

QStringList symbolNames() {
  QStringList names;
  for (const auto& symbol : symbolTable) names.append(QString::fromLatin1(symbol.name));
  return names;
}

bool isKnownSymbol(const QString& systemName) { return entry(systemName) != nullptr; }

char32_t symbolCodePoint(const QString& systemName) {
  const auto* symbol = entry(systemName);
  return symbol ? symbol->codePoint : 0;
}

QStringList symbolNamesDrawnByPainters() {
  QStringList names;
  for (const auto& symbol : symbolTable) {
    if (symbol.drawing != SymbolDrawing::glyph && symbol.drawing != SymbolDrawing::area) {
      names.append(QString::fromLatin1(symbol.name));
    }
  }
  return names;
}

QStringList symbolNamesDrawnByAreas() {
  QStringList names;
  for (const auto& symbol : symbolTable) {
    if (symbol.drawing == SymbolDrawing::area) names.append(QString::fromLatin1(symbol.name));
  }
  return names;
}

void registerSymbolPainter(const QString& systemName, SymbolPainter painter) {
  const auto* symbol = entry(systemName);
  if (!symbol || symbol->drawing != SymbolDrawing::area) {
    qCWarning(symbolLog) << "Not an area's symbol, drawn from the icon set:" << systemName;
    return;
  }
  areaPainters()[systemName] = std::move(painter);
}

void drawSymbol(QPainter& painter, const QString& systemName, const QRectF& bounds, const QColor& tint,
                QFont::Weight weight) {
  const auto* symbol = entry(systemName);
  if (!symbol) {
    qCWarning(symbolLog) << "No symbol named" << systemName;
    return;
  }
  const QRectF square = squareIn(bounds);
  if (symbol->drawing == SymbolDrawing::area) {
    // Registered at start on the main thread; only read after.
    if (const auto drawn = areaPainters().find(systemName); drawn != areaPainters().end()) {
      painter.save();
      drawn->second(painter, square, tint);
      painter.restore();
    }
    return;
  }
  QPainterPath path = symbolPath(*symbol);
  if (path.isEmpty()) return;
  QTransform toSquare;
  toSquare.translate(square.left(), square.top());
  toSquare.scale(square.width(), square.height());
  path = toSquare.map(path);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The set has one weight: a heavier one thickens the outline. Small
  // symbols are thickened a little as well, since their strokes, about a
  // pixel wide, would otherwise never cover a whole pixel and read faint.
  double width = square.width() * 0.06 * std::max(0, weight - QFont::Normal) / double(QFont::Black - QFont::Normal);
  if (square.width() < 24) width += 0.6;
  // One fill for outline and thickening, so a translucent tint stays even.
  if (width > 0) path = path.united(stroked(path, width)).simplified();
  painter.fillPath(path, tint);
  painter.restore();
}

int scaledSymbolSide(double points, double fontScale) {
  return std::max(1, static_cast<int>(std::lround(points * fontScale)));
}

QIcon symbolIcon(const QString& systemName, const QColor& tint, int sizePx, QFont::Weight weight) {
  // Every card's header asks for the same few symbols: draw each once, and
  // drop them with the application.
  static QHash<QString, QIcon>* const drawnIcons = [] {
    qAddPostRoutine([] { drawnIcons->clear(); });
    return new QHash<QString, QIcon>;
  }();
  const QString key = systemName + u'|' + tint.name(QColor::HexArgb) + u'|' + QString::number(sizePx) + u'|' +
                      QString::number(weight);
  if (const auto found = drawnIcons->constFind(key); found != drawnIcons->cend()) return *found;
  QPixmap pixmap(std::max(1, sizePx), std::max(1, sizePx));
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  drawSymbol(painter, systemName, QRectF(pixmap.rect()), tint, weight);
  painter.end();
  return *drawnIcons->insert(key, QIcon(pixmap));
}

}  // namespace Orvanta
