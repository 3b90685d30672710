/*
 * Picks the guide texts that go with a chat message by looking for keywords in it, and holds or
 * assembles the help texts of single modules. A message first passes through guideSelectionText,
 * which may put earlier messages in front of it. The resulting text is the query for both
 * moduleControlGuides and localActionRoundLimit, and the second calls the first, so the round
 * limit follows from the guides chosen. The AIModuleControlGuides members only forward to the free
 * functions. The help texts are separate from this path: moduleGuide looks one up by module.
 */
#include "app/commands/control/AIModuleGuides.h"

#include <array>
#include <string_view>
#include <vector>

#include "app/commands/control/AIControlArguments.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/platform/text/GraphemeText.h"
#include "app/interfaces/synth/SynthesizerControlling.h"
#include "app/synth/sound-design/SynthFactoryPresets.h"
#include "app/interfaces/system/ClockSettingsTypes.h"

namespace Orvanta {

namespace {

// The guide is held as a function and not as a string, so its text is asked for only once one of
// the keywords has matched. Keywords are looked up in lower-cased text and must therefore be
// written in lower case themselves; one with a capital letter would never match.
struct GuideChoice {
  const QString& (*text)();
  std::vector<const char*> keywords;
};

// The order of the entries is the order in which guides appear in the reply. A keyword also
// matches inside a longer word, as "record" does in "records", so a very short keyword brings its
// guide into many unrelated messages. A phrase such as "play it again" must occur with exactly its
// single spaces.
const std::vector<GuideChoice>& guideChoices() {
  static const std::vector<GuideChoice> choices{
      {imageEditorGuide, {"image", "photo", "picture", "画像", "写真"}},
      {animatedWallpaperGuide, {"wallpaper", "desktop background", "animated background", "壁紙", "背景アニメ"}},
      {synthesizerGuide,
       {"synth",      "song",        "melody",        "chord",         "midi",       "arpeggio",    "piano",
        "cindral",    "vantrel",     "drum",          "beat",          "instrument", "sound design", "factory preset",
        "analog pad", "sub bass",    "pluck",         "harp",          "flute",      "clarinet",    "upright bass",
        "marimba",    "cello",       "vibraphone",    "guitar",        "ensemble",   "chopin",      "debussy",
        "mozart",     "bach",        "beethoven",     "sonata",        "nocturne",   "compose",     "composition",
        "music",      "étude",       "etude",         "clair de lune", "waltz",      "prelude",     "play it again",
        "variation",  "love that",   "liked that",    "save that",     "that was great"}},
      {audioRecorderGuide, {"record", "recording", "system audio", "microphone", "audio input"}},
      {videoEditorGuide,
       {"video", "movie", "footage", "timeline", "crop", "loop", "text clip", "title card", "subtitle", "caption",
        "interlink"}},
      {audioModeAndDJDeckGuide,
       {"audio editor", "audio clip", "dj", "deck", "crossfader", "waveform", "snare", "scratch", "mix these tracks"}},
      {calendarTodoNotepadGuide,
       {"calendar", "appointment", "schedule", "to-do", "todo", "task", "remind", "reminder", "notepad", "take a note",
        "write a note", "add a note", "notes module"}},
      {podcastCatcherGuide, {"podcast", "episode", "show", "listen to", "ポッドキャスト", "エピソード"}},
      {moonOrbitalAtlasGuide,
       {"moon", "planet", "solar system", "orbit", "ephemeris", "mars", "hohmann", "transfer window",
        "closest to earth"}},
  };
  return choices;
}

// These are compared with whole words, unlike the guide keywords, so "it" is not found in "with".
// They must be lower case because words() lowers the message first, and the array size has to
// change along with the list.
const std::array<const char*, 11> followUpWords{"it",       "that", "those",  "them", "again", "continue",
                                               "same",     "faster", "slower", "more", "less"};
// The limit is inclusive: a message of 24 words can still be a follow-up, one of 25 is taken to
// stand by itself.
constexpr qsizetype followUpWordLimit = 24;
constexpr qsizetype followUpMessageLimit = 3;
// Applies to each earlier message separately, so with three messages at most 3 x 650 = 1950
// characters are added, besides the line breaks and the label.
constexpr qsizetype followUpCharacterLimit = 650;

// Splits at every UTF-16 unit that is neither a letter nor a digit and drops the separators. "It's
// louder" becomes "it", "s", "louder", so a contraction counts as two words towards the limit and
// still yields the follow-up word "it". Text written without spaces, as in Japanese, stays one
// word up to the next punctuation mark.
QStringList words(const QString& text) {
  QStringList found;
  QString word;
  for (const QChar c : text.toLower()) {
    if (c.isLetterOrNumber()) {
      word.append(c);
    } else if (!word.isEmpty()) {
      // The check for an empty word keeps runs of separators, such as a comma and a space, from
      // adding empty entries that would count towards the word limit.
      found.append(word);
      word.clear();
    }
  }
  // A message that ends in a letter or digit has no separator after its last word, so that word is
  // added here.
  if (!word.isEmpty()) found.append(word);
  return found;
}

// Counts graphemes and not UTF-16 units, so that an emoji or an accented letter made of several
// units is not cut in half. For a text of 700 graphemes and a count of 650, the first 50 are
// skipped.
QString lastCharacters(const QString& text, qsizetype count) {
  const qsizetype length = graphemeCount(text);
  if (length <= count) return text;
  // mid() needs an offset in UTF-16 units, which is the size of the skipped prefix and can be
  // larger than its number of graphemes.
  return text.mid(graphemePrefix(text, length - count).size());
}

// Builds the list from the declared cases of the enum, so a case added there shows up in the help
// without a change to the text here.
template <typename E>
QString rawValueList() {
  QStringList values;
  for (const E value : declaredCases<E>()) values.append(rawValueString(value));
  return values.join(QStringLiteral(", "));
}

}  // namespace

// The text comes back unchanged when it is too long, when there are no earlier messages or when it
// holds no follow-up word. Otherwise "make it slower" after "write a nocturne" becomes "write a
// nocturne", a line break and "Follow-up: make it slower". The message alone has no guide keyword,
// but "nocturne" in the widened text selects the synthesizer guide.
QString guideSelectionText(const QString& text, const QStringList& earlierMessages) {
  const QStringList messageWords = words(text);
  if (messageWords.size() > followUpWordLimit || earlierMessages.isEmpty()) return text;
  const bool followUp = std::ranges::any_of(messageWords, [](const QString& word) {
    return std::ranges::any_of(followUpWords, [&](const char* followUpWord) { return word == QLatin1String(followUpWord); });
  });
  if (!followUp) return text;
  QStringList tail;
  // Starts at the third message from the end: index 2 of five messages. With only two messages the
  // difference is -1, which std::max raises to 0.
  for (qsizetype index = std::max<qsizetype>(0, earlierMessages.size() - followUpMessageLimit);
       index < earlierMessages.size(); ++index) {
    tail.append(lastCharacters(earlierMessages[index], followUpCharacterLimit));
  }
  // The current message goes last, behind a label. The label contains none of the guide keywords,
  // so it selects no guide of its own accord.
  return tail.join(QLatin1Char('\n')) + QStringLiteral("\nFollow-up: ") + text;
}

// Every matching entry contributes its guide once, however many of its keywords occur. "Record a
// podcast" gives the recorder guide and then the podcast guide, in table order and not in the
// order of the words.
QString moduleControlGuides(const QString& selectionText) {
  const QString lowered = selectionText.toLower();
  QStringList chosen;
  for (const auto& choice : guideChoices()) {
    // The keywords include Japanese and accented words, so they have to be decoded as UTF-8; a
    // Latin-1 conversion would garble them and they would not match.
    const bool matches = std::ranges::any_of(
        choice.keywords, [&](const char* keyword) { return lowered.contains(QString::fromUtf8(keyword)); });
    if (matches) chosen.append(choice.text());
  }
  // Returns before the header is added, so an empty result reliably means that no guide was
  // chosen.
  if (chosen.isEmpty()) return {};
  return QStringLiteral(
             "Relevant Orvanta module-control guides (authoritative)\nFollow these exact contracts instead of "
             "guessing field names or value types.\n\n") +
         chosen.join(QStringLiteral("\n\n"));
}

// Recognises the two guides by phrases in the assembled text and not by their table entries. The
// comparison is case-sensitive, so rewording such a heading in a guide without changing it here
// would silently lower the limit to the default. Equally, any chosen guide that contains one of
// the phrases raises it.
int localActionRoundLimit(const QString& selectionText) {
  const QString guides = moduleControlGuides(selectionText);
  if (guides.contains(QStringLiteral("SYNTHESIZER / SCORE")) || guides.contains(QStringLiteral("VIDEO EDITOR"))) {
    return extendedLocalActionRoundLimit;
  }
  return defaultLocalActionRoundLimit;
}

QString AIModuleControlGuides::guideRoutingQuery(const QString& text, const QStringList& previousUserTexts) const {
  return guideSelectionText(text, previousUserTexts);
}

// The Orvanta:: qualifier is needed here and in the next method: without it the name would resolve
// to the member itself, which would then call itself without end.
QString AIModuleControlGuides::moduleControlGuides(const QString& guideQuery) const {
  return Orvanta::moduleControlGuides(guideQuery);
}

int AIModuleControlGuides::localActionRoundLimit(const QString& guideQuery) const {
  return Orvanta::localActionRoundLimit(guideQuery);
}

// The outer loop runs over the ids, so the rows follow the order of that list and not the
// factory's. An id with no matching preset simply gives no row.
QString synthFactoryPresetRows() {
  // The starting sounds the guide names, read from the synthesizer's factory
  // list: name, instrument, brightness, texture, motion, space, gain.
  static constexpr std::array<std::string_view, 8> named{"velvet", "sub",   "punch", "grit",
                                                         "aurora", "tines", "lead",  "glass"};
  QStringList lines;
  for (const std::string_view id : named) {
    for (const SynthFactoryPreset& preset : synthFactoryPresets()) {
      // A string_view need not end in a null character, so its length is passed along instead of
      // being searched for.
      if (preset.id != QLatin1String(id.data(), static_cast<qsizetype>(id.size()))) continue;
      const SynthParameters& sound = preset.sound;
      QString line = preset.name + QStringLiteral(": ") + rawValueString(sound.instrument);
      // The numbers carry no labels in the row, so a reader can tell them apart only by position;
      // reordering them changes their meaning.
      for (const double value : {sound.brightness, sound.texture, sound.motion, sound.space, sound.masterGain}) {
        line += QStringLiteral(", ") + assistantNumberText(value);
      }
      lines.append(line);
    }
  }
  return lines.join(QLatin1Char('\n'));
}

const QString& createdModulesHelp() {
  static const QString text = QStringLiteral(
      "Created modules: status {}, help {}, show {}, hide {}, open/expand {}, move {side:left|right,before?:module "
      "ID; omit before for bottom}, refresh {}, pause_updates {}, resume_updates {}. Read modules for IDs. For "
      "program inputs and buttons, use runtime discover and program.state.v1/program.input.v1/program.action.v1 "
      "with the returned module/component IDs and revision.");
  return text;
}

// The accepted names at the end come from the enums on each call, while the numeric ranges are
// typed into the text and follow no change elsewhere. The offset range is seven days either way: 7
// x 24 x 60 = 10080 minutes.
QString clockControlGuide() {
  return QStringLiteral(
             "CLOCK: configure {style?,format?,analog_face?,font_design?,font_weight?,timezone?:IANA "
             "identifier,timezones?:1...4 IANA identifiers,converter_visible?:bool,converter_enabled?:bool,"
             "converter_offset_minutes?:-10080...10080}. timezone changes the first clock; timezones replaces the "
             "whole ordered list. To change another clock, read clocks and send the full timezones list, keeping the "
             "other entries. Omitted fields are kept; an invalid patch changes nothing. converter_visible controls "
             "whether the interface offers CONVERT; converter_enabled switches between CONVERT and NOW. Read clocks "
             "for the displayed times and configuration.\nstyle: ") +
         rawValueList<DesktopClockStyle>() + QStringLiteral("\nformat: ") + rawValueList<DesktopClockFormat>() +
         QStringLiteral("\nanalog_face: ") + rawValueList<DesktopAnalogClockFace>() + QStringLiteral("\nfont_design: ") +
         rawValueList<DesktopClockFontDesign>() + QStringLiteral("\nfont_weight: ") +
         rawValueList<DesktopClockFontWeight>();
}

// The shared opening is read once, when the static is first initialised, and then kept as part of
// this text. The ranges and limits are plain prose: nothing here enforces them, so a change to the
// commands must be repeated in the wording.
const QString& mediaEditorGuide() {
  static const QString text = mediaEditorGuideOpening() + QLatin1Char('\n') + QStringLiteral(
      "FINISHING / CREATIVE WORKFLOW: read video_editor and inspect the source clips first. inspect_clip "
      "{id,times?:[source seconds],count?:1...6,reason?} sends an approved contact sheet of source footage; "
      "inspect_timeline samples the edited output at project seconds. Six stills cannot establish continuous motion, "
      "dialogue, music quality or events between samples, and audio is never claimed from a waveform. Establish "
      "pacing, shot order, aspect and frame rate, then trim, place or split, grade, balance sound, add titles or "
      "captions, inspect, and read the actual state before claiming success. Never invent footage or a transcript. "
      "Export only after preparation succeeds. Missing sources: authorize_import, then relink_authorized {id,token}; "
      "retry_rebuild and cancel_import handle native preparation.\n"
      "Project and selection: configure {frame_rate?:\"23.976\"|\"24\"|\"25\"|\"29.97\"|\"30\"|\"50\"|\"59.94\"|"
      "\"60\"|\"120\",snapping?:bool,audio_mode?:bool,aspect?:existing aspect string,tool?:select|split,"
      "timeline_zoom?:1...32}. track_flags {id,locked?,muted?,solo?} takes explicit booleans. place_clip "
      "{id,seconds,track_id?} places at project seconds on a compatible unlocked track (snapping applies; read the "
      "actual placement). nudge {id,direction:-1|1}; step_frame and jump_edit {direction:-1|1}; select_many "
      "{ids?,text_ids?}, select_all {}, duplicate_selected {}, delete_selected {}, ripple_delete {}, unlink_media "
      "{id}, close_gap {id}.\n"
      "Color and sound: color {id,contrast?:0...2,vibrance?:-1...1,shadows?:-1...1,highlights?:0...1,"
      "temperature?:-4000...4000,tint?:-150...150,curves?: four arrays of five values 0...1 for master, red, green, "
      "blue}; "
      "reset_color {id}; white_balance {id,x:0...1,y:0...1} samples a neutral patch in the clip's frame at the "
      "playhead (top-left origin; seek inside the clip first; crop, titles and captions excluded). sound "
      "{id,pan?:-1...1,high_pass?:0...400,hum_hz?:0|50|60,gate?:bool,gate_threshold?:-80...-10,"
      "gate_attack?:0.5...50,gate_release?:20...1000,gate_reduction?:0...80,points?:up to 64 {time in clip-local "
      "seconds,gain 0...3} replacing the volume points}; omitted settings are kept; reset_sound {id}; compression "
      "{id,value:off|gentle|balanced|strong}. These patches affect only the given clip.\n"
      "Captions, markers, loop: import_srt {text} replaces the captions after non-overlapping SRT validation (up to "
      "2 MB and 5000 cues); read_captions and read_markers {offset?:0,limit?:1...100}; edit_caption "
      "{id,start?,end?,text?}; select_caption and remove_caption {id}; offset_captions {seconds}; burn_captions "
      "{enabled:bool}. Caption times are project seconds, text at most 2000 characters, no overlap. text_opacity "
      "{id,value:0...1}; trim_text {id,start?,end?} in absolute project times; add_marker {seconds,name}; "
      "edit_marker {id,seconds?,name?}; remove_marker {id}; marker names at most 80 characters, at most 500 markers. "
      "loop_range {start,end,enabled?} within the timeline; redo {}. Commands keep autosave, undo and the native "
      "protection rules; video export also accepts 8k.");
  return text;
}

std::optional<QString> moduleGuide(DesktopModule module) {
  switch (module) {
    case DesktopModule::clock: return clockControlGuide();
    case DesktopModule::videoEditor: return mediaEditorGuide();
    case DesktopModule::imageEditor: return imageEditorGuide();
    // The yaw range is about one full turn in each direction, and the pitch limit of 1.45 radians
    // is about 83 degrees, just short of looking straight up or down.
    case DesktopModule::modelViewer:
      return QStringLiteral(
          "3D Model Viewer: module modelViewer (alias model_viewer), read scope model_viewer.\nLocal OBJ/STL/PLY mesh "
          "preview; neutral shading, no textures or animation.\nCommands: status, open (shows the user's native file "
          "chooser; does not mean a model has loaded), example, clear, reset_view.\nview {yaw?: radians "
          "-6.283...6.283, pitch?: radians -1.45...1.45, zoom?: 0.25...8, wireframe?: boolean}.\nCommon "
          "compact/expand/full_desktop/show/hide/move commands remain available. No arbitrary-path import or model "
          "upload.");
    case DesktopModule::divaderaArena:
      return QStringLiteral(
          "DIVADERA ARENA (divaderaArena; read divadera_arena): status/help; configure {mode?:computer|local,"
          "stage?:shrine|grove|foundry,hero?:fox|moth|robot|golem,second_hero?:fox|moth|robot|golem,computers?:integer,"
          "muted?:bool}; start/resume, pause, retry, ready, host, join {invitation}, leave. Configuration and reset "
          "respect the native lobby and host locks. pulse {keys:[left|right|up|down|jump|attack|special|shield|roll],"
          "seconds:0.05...3,player?:1|2} plays bounded inputs and then pauses; player 2 only in local mode. "
          "Cancellation releases the assistant's inputs and the keyboard takes over. Read fighter positions, damage, "
          "stocks and match state after actions; the tools do not guarantee winning. host and join share the disclosed "
          "multiplayer state; use them only on request.");
    case DesktopModule::radaRozev:
      return QStringLiteral(
          "RADA ROZEV (radaRozev; read rada_rozev): status/help; configure "
          "{mode?:computer|local,stage?:desert|canyon|forest|alpine|savanna,distance?:500...10000,npcs?:integer,"
          "muted?:bool,hood_view?:bool}; "
          "start/resume, pause, retry, ready, unready, host, join {invitation}, leave. configure_vehicle "
          "{player?:1|2,setup:{patch of fields from state}} applies existing native garage validation, preserves "
          "omitted fields and only equips owned parts. profile "
          "{name?,remove_thumbnail?:bool,import_thumbnail?:bool} uses the native 32x32 thumbnail picker. "
          "equip/discard {id:owned part string ID,player?:1|2}; unequip {slot,player?}. pulse "
          "{keys:[forward|reverse|left|right|boost|jump|recover|horn|lights],seconds:0.05...3,player?:1|2} uses the "
          "native simulation then pauses. P2 only in local mode. spectator {direction:-1|1}. Lobby/host, vehicle "
          "validity, thermal and manual takeover rules apply. Read vehicle positions/speeds, fallen state, garage "
          "and lobby before acting. Multiplayer actions require the user's request.");
    case DesktopModule::documents: return documentsHelpText();
    // Modules without a help text end up here, and so does a newly added module until it gets a
    // case of its own; because of the default the compiler will not point it out.
    default: return std::nullopt;
  }
}

QString moduleIdentifierList() {
  QStringList identifiers;
  for (const DesktopModule module : desktopModuleAllCases()) identifiers.append(rawValueString(module));
  return identifiers.join(QStringLiteral(", "));
}

}  // namespace Orvanta
