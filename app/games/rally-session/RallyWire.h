#pragma once
// What crosses the relay in a friend race: the driver profile, the host's
// lobby offer ("world"), its race frame ("snapshot") and a guest's command
// ("player"), with their JSON forms and the checks a receiver runs before it
// uses one. A peer's record that fails to decode or to pass its check is
// never used, so nothing a peer sends can put the session out of bounds.
//
// Plain values; any thread (the thumbnail check reads only image headers).
#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/games/rally-engine/RallyRecords.h"
#include "core/UUID.h"

namespace Orvanta::Rally {

inline constexpr std::string_view rallyGameID = "radaRozev.v2";
inline constexpr int rallyOfferVersion = 9;

struct RallyProfile {
  QString name;
  std::optional<QByteArray> thumbnail;

  bool isValid() const;
  // A single 32 x 32 raster image (PNG, JPEG, GIF, BMP...) of at most 16,384 bytes.
  static bool isThumbnailImage(const QByteArray& data);
  // The picked file's image re-encoded as PNG; none when it is no thumbnail.
  static std::optional<QByteArray> normalizedThumbnail(const QByteArray& data);
  // The garage's cleaning of a typed name: control and format characters
  // (Cc, Cf) dropped, the first 24 user-perceived characters kept.
  static QString cleanedName(const QString& name);
  // A picked file's bytes: a regular file opened without blocking (a FIFO
  // cannot hang the reader), at most 16,385 bytes read; none when it cannot
  // be read. Blocking: call it off the main thread.
  static std::optional<QByteArray> readThumbnailFile(const QString& path);
  friend bool operator==(const RallyProfile&, const RallyProfile&) = default;
};

struct RallyOffer {
  int version = rallyOfferVersion;
  std::int64_t seed = 1;
  KestrelwoodCore::UUID race;
  std::vector<RallySetup> setups;
  std::vector<std::string> members;
  std::vector<RallyProfile> profiles;
  std::vector<bool> ready;
  std::optional<RallyStage> stage;
  double distance = 2000;
  bool isValid() const;
};

struct RallyFrame {
  KestrelwoodCore::UUID race;
  std::vector<RallyBody> bodies;
  double elapsed = 0;
  double countdown = 3;
  bool running = false;
  bool finished = false;
  std::optional<int> winner;
  std::vector<RallyEvent> events;
  std::vector<RallyReaction> reactions;
  bool isValid() const;
};

struct RallyCommand {
  KestrelwoodCore::UUID race;
  RallyInput input;
  bool paused = true;
  std::optional<RallySetup> setup;
  std::optional<RallyProfile> profile;
  bool isValid() const;
};

nlohmann::ordered_json encodeJSON(const RallyProfile& profile);
nlohmann::ordered_json encodeJSON(const RallyOffer& offer);
nlohmann::ordered_json encodeJSON(const RallyFrame& frame);
nlohmann::ordered_json encodeJSON(const RallyCommand& command);

template <> std::expected<RallyProfile, DecodingError> decode<RallyProfile>(const nlohmann::json& json);
template <> std::expected<RallyOffer, DecodingError> decode<RallyOffer>(const nlohmann::json& json);
template <> std::expected<RallyFrame, DecodingError> decode<RallyFrame>(const nlohmann::json& json);
template <> std::expected<RallyCommand, DecodingError> decode<RallyCommand>(const nlohmann::json& json);

}  // namespace Orvanta::Rally
