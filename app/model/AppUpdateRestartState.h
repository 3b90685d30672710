#pragma once
// The update restart snapshot: the one record that carries the user's open
// work across the relaunch that installs an update, its JSON form (keys in
// field order, optional fields left out when absent, dates as seconds since
// 2001, upper-case UUIDs, absolute URLs), and its save and load in the user
// defaults under "appUpdateRestartState.v1". The module parts are in their
// modules' formats; older snapshots are read with their retired audio
// editor's state.
//
// Plain values and free functions; any thread. Decoding never throws: the
// first missing key, wrong type or unknown module comes back as an error.
#include <QString>
#include <QUrl>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>

#include "app/interfaces/audio/DJDeckTypes.h"
#include "app/interfaces/info/AstronomyRestartState.h"
#include "app/interfaces/info/PodcastRestartState.h"
#include "app/interfaces/media-editor/VideoEditorRestartState.h"
#include "app/platform/settings/RawValueEnum.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/interfaces/system/CalculatorState.h"
#include "app/common/DesktopModule.h"
#include "core/JSONCoding.h"
#include "core/Session.h"

namespace Orvanta {

struct AppUpdateRestartState {
  CalculatorState calculator;
  QString chatDraft;
  QUuid conversationID;
  VideoEditorRestartState videoEditor;
  std::optional<DJDeckRestartState> firstDeck;
  std::optional<DJDeckRestartState> secondDeck;
  bool decksAreSwapped = false;
  double crossfader = 0;
  PodcastRestartState podcasts;
  AstronomyRestartState astronomy;
  std::optional<DesktopModule> expandedModule;
  std::optional<DesktopModule> fullDesktopModule;
  bool expandedSynth = false;
  bool expandedDJ = false;
  bool expandedVideoEditor = false;
  std::optional<KestrelwoodCore::Session> session;
  bool timeZoneConverterActive = false;
  std::optional<KestrelwoodCore::Date> timeZoneConverterAnchor;
  // Minutes.
  double timeZoneConverterOffset = 0;
  std::optional<QUrl> synthSessionURL;
  // Only ever filled when an older snapshot is read.
  std::optional<RetiredAudioWorkspace> retiredAudioWorkspace;
  std::optional<bool> retiredAudioWasPresented;

  friend bool operator==(const AppUpdateRestartState&, const AppUpdateRestartState&) = default;
};

enum class AppUpdateRestartStateCodingKey {
  calculator, chatDraft, conversationID, videoEditor, firstDeck, secondDeck, decksAreSwapped, crossfader,
  podcasts, astronomy, expandedModule, fullDesktopModule, expandedSynth, expandedDJ, expandedVideoEditor,
  session, timeZoneConverterActive, timeZoneConverterAnchor, timeZoneConverterOffset, synthSessionURL,
  retiredAudioWorkspace, retiredAudioWasPresented
};

template <>
struct RawValues<AppUpdateRestartStateCodingKey> {
  static constexpr std::array<std::string_view, 22> values{
      "calculator",       "chatDraft",         "conversationID",        "videoEditor",
      "firstDeck",        "secondDeck",        "decksAreSwapped",       "crossfader",
      "podcasts",         "astronomy",         "expandedModule",        "fullDesktopModule",
      "expandedSynth",    "expandedDJ",        "expandedVideoEditor",   "session",
      "timeZoneConverterActive", "timeZoneConverterAnchor", "timeZoneConverterOffset", "synthSessionURL",
      "retiredAudioWorkspace",   "retiredAudioWasPresented"};
};

inline const QString appUpdateRestartStateKey = QStringLiteral("appUpdateRestartState.v1");
inline const QString appUpdateRestartStateRecoveryKey = QStringLiteral("appUpdateRestartState.recovery.v1");

nlohmann::ordered_json encodeJSON(const AppUpdateRestartState& state);
// The record alone, as written; no rules for older snapshots.
std::expected<AppUpdateRestartState, KestrelwoodCore::DecodingError> decodeAppUpdateRestartState(
    const nlohmann::json& json);

nlohmann::ordered_json encodeJSON(const DJDeckRestartState& state);
nlohmann::ordered_json encodeJSON(const VideoEditorRestartState& state);
nlohmann::ordered_json encodeJSON(const PodcastRestartState& state);
nlohmann::ordered_json encodeJSON(const AstronomyRestartState& state);
nlohmann::ordered_json encodeJSON(const RetiredAudioWorkspace& workspace);
std::expected<RetiredAudioWorkspace, KestrelwoodCore::DecodingError> decodeRetiredAudioWorkspace(
    const nlohmann::json& json);

// The failure of a save or a load, as the user is told it.
struct AppUpdateRestartStateError {
  QString message;
};

// Stores the record and forces the defaults to disk; when that fails the
// value has still been handed to the defaults.
std::expected<void, AppUpdateRestartStateError> saveAppUpdateRestartState(const AppUpdateRestartState& state,
                                                                          UserDefaults& defaults);
// None when nothing is stored. Older snapshots: an "audioEditor" object
// becomes retiredAudioWorkspace, "expandedAudioEditor" opens the media
// editor, retiredAudioWasPresented is always computed; rorirEvizar in either
// module field reads as none. The key is left in place.
std::expected<std::optional<AppUpdateRestartState>, AppUpdateRestartStateError> loadAppUpdateRestartState(
    const UserDefaults& defaults);
// The same rules over the stored bytes.
std::expected<AppUpdateRestartState, AppUpdateRestartStateError> readAppUpdateRestartState(const QByteArray& data);

}  // namespace Orvanta
