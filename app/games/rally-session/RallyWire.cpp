/*
 * Writes the race records as JSON, reads them back and checks what was read. Reading takes two
 * steps: decode<T> puts a Fields reader over the object, pulls out key after key and lets finish
 * hand back the record or the first error met; isValid then judges ranges, counts and how the
 * parts fit together. Decoding alone accepts values that are out of range, so a caller has to run
 * both, in that order. The thumbnail functions are a separate path for a picked file: its bytes
 * are read up to a cap, checked from the header, then encoded again as a plain PNG.
 */
#include "app/games/rally-session/RallyWire.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/platform/text/GraphemeText.h"

namespace Orvanta::Rally {
namespace {

using KestrelwoodCore::UUID;
using Json = nlohmann::json;

// A small keyed reader over one record: the first failure sticks.
class Fields {
 public:
  // For anything but an object, object_ stays null, so later lookups return null quietly and this
  // first error is the one reported.
  explicit Fields(const Json& json) {
    if (!json.is_object()) error_ = KestrelwoodCore::typeMismatch("", "a keyed object");
    else object_ = &json;
  }
  // A missing key and a null value fail with different errors. The pointer leads into the caller's
  // JSON, which has to outlive it; null tells the typed readers below that there is nothing to
  // read.
  const Json* required(std::string_view key) {
    if (!object_) return nullptr;
    auto it = object_->find(key);
    if (it == object_->end()) return fail(KestrelwoodCore::keyNotFound(key));
    if (it->is_null()) return fail({DecodingError::Kind::valueNotFound, std::string(key), "Found null."});
    return &*it;
  }
  // An explicit null counts as absent, so neither case records an error.
  const Json* optional(std::string_view key) const {
    if (!object_) return nullptr;
    auto it = object_->find(key);
    return it == object_->end() || it->is_null() ? nullptr : &*it;
  }
  // Null gives a default T without a new error, as required() has already recorded one. The type
  // test has to come before read, since the library's get throws on a wrong type and nothing here
  // catches it.
  template <typename T, typename Read>
  T value(const Json* v, std::string_view key, bool (Json::*is)() const noexcept, std::string_view what, Read read) {
    if (!v) return T{};
    if (!((*v).*is)()) return fail(KestrelwoodCore::typeMismatch(key, what)), T{};
    return read(*v);
  }
  double number(const Json* v, std::string_view key) {
    return value<double>(v, key, &Json::is_number, "a number", [](const Json& j) { return j.get<double>(); });
  }
  bool boolean(const Json* v, std::string_view key) {
    return value<bool>(v, key, &Json::is_boolean, "a Bool", [](const Json& j) { return j.get<bool>(); });
  }
  std::string string(const Json* v, std::string_view key) {
    return value<std::string>(v, key, &Json::is_string, "a String", [](const Json& j) { return j.get<std::string>(); });
  }
  // Whole numbers written as floats pass too: 5.0 reads as 5, while 5.5 is a type mismatch. The
  // bound of 9e18 lies below 2^63, about 9.22e18, so the cast of a float cannot overflow.
  std::int64_t integer(const Json* v, std::string_view key) {
    if (!v) return 0;
    if (v->is_number_integer()) return v->get<std::int64_t>();
    if (v->is_number_float()) {
      const double d = v->get<double>();
      if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e18) return static_cast<std::int64_t>(d);
    }
    return fail(KestrelwoodCore::typeMismatch(key, "an Int")), 0;
  }
  // The text is parsed only when nothing has failed so far, so a missing key or a number keeps its
  // own error and is not reported as a malformed UUID.
  UUID uuid(const Json* v, std::string_view key) {
    const std::string text = string(v, key);
    if (!v || !ok()) return {};
    auto id = UUID::parse(text);
    if (!id) return fail(KestrelwoodCore::dataCorrupted(key, "Attempted to decode UUID from invalid UUID string.")), UUID{};
    return *id;
  }
  // The nested record's error is taken over as it stands, without the outer key being added.
  template <typename T>
  T record(const Json* v) {
    if (!v || !ok()) return T{};
    auto decoded = decode<T>(*v);
    if (!decoded) return fail(decoded.error()), T{};
    return std::move(*decoded);
  }
  // One bad element empties the whole list, so no caller sees a part of it. After an earlier
  // failure the list is not read at all.
  template <typename T>
  std::vector<T> list(const Json* v, std::string_view key) {
    std::vector<T> out;
    if (!v || !ok()) return out;
    if (!v->is_array()) return fail(KestrelwoodCore::typeMismatch(key, "an array")), out;
    out.reserve(v->size());
    for (const auto& element : *v) {
      // Chosen at compile time: bools and strings are tested in place, and other element types go
      // through their own decode<T>.
      if constexpr (std::is_same_v<T, bool>) {
        if (!element.is_boolean()) return fail(KestrelwoodCore::typeMismatch(key, "a Bool")), std::vector<T>{};
        out.push_back(element.get<bool>());
      } else if constexpr (std::is_same_v<T, std::string>) {
        if (!element.is_string()) return fail(KestrelwoodCore::typeMismatch(key, "a String")), std::vector<T>{};
        out.push_back(element.get<std::string>());
      } else {
        auto decoded = decode<T>(element);
        if (!decoded) return fail(decoded.error()), std::vector<T>{};
        out.push_back(std::move(*decoded));
      }
    }
    return out;
  }
  bool ok() const { return !error_; }
  // Call it only when ok() is false: otherwise the optional is empty and reading it is undefined.
  DecodingError error() const { return *error_; }

 private:
  // The null return lets the pointer lookup return fail(...) directly; readers of other types drop
  // it with a comma and return their default.
  std::nullptr_t fail(DecodingError error) {
    if (!error_) error_ = std::move(error);
    return nullptr;
  }
  const Json* object_ = nullptr;
  std::optional<DecodingError> error_;
};

// A record partly filled with defaults is dropped here, so the decoders can read on past an error
// without testing each field.
template <typename T>
std::expected<T, DecodingError> finish(const Fields& fields, T value) {
  if (!fields.ok()) return std::unexpected(fields.error());
  return value;
}

// Starting from array() makes an empty vector come out as [], which list() accepts; a default JSON
// value would be null and fail as a required key.
template <typename T>
nlohmann::ordered_json encodeList(const std::vector<T>& values) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& value : values) out.push_back(encodeJSON(value));
  return out;
}

// Both ends are inside: with 0 and 3, 3.0 passes and 3.01 does not.
bool finiteWithin(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }

// Strict, unlike finiteWithin: a component equal to the bound is refused.
bool finiteBelow(Vec3 v, double bound) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::fabs(v.x) < bound &&
         std::fabs(v.y) < bound && std::fabs(v.z) < bound;
}

// Unicode Z, the line feeds U+000A...U+000D and U+0085.
bool isTrimmed(char32_t c) {
  if ((c >= 0x0A && c <= 0x0D) || c == 0x85) return true;
  const auto category = QChar::category(c);
  return category == QChar::Separator_Space || category == QChar::Separator_Line ||
         category == QChar::Separator_Paragraph;
}

// An animated PNG reads as its first frame alone, so its frame-control
// chunk, which comes before the first image data, is looked for by hand.
bool isAnimatedPng(const QByteArray& data) {
  // The PNG signature takes the first 8 bytes, so the first chunk begins here.
  qsizetype at = 8;
  while (at + 8 <= data.size()) {
    const auto byte = [&](qsizetype i) { return static_cast<quint32>(static_cast<unsigned char>(data[at + i])); };
    // Chunk lengths are big-endian. The step through unsigned char in byte() keeps values from
    // 0x80 up from turning negative before the shift.
    const quint32 length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    const QByteArray type = data.mid(at + 4, 4);
    if (type == "acTL") return true;
    if (type == "IDAT" || type == "IEND") return false;
    if (length > static_cast<quint32>(data.size())) return false;
    // 12 covers the length, type and checksum fields, 4 bytes each. An IHDR chunk with 13 data
    // bytes moves the position from 8 to 33.
    at += 12 + static_cast<qsizetype>(length);
  }
  return false;
}

}  // namespace

// Profile -------------------------------------------------------------------

bool RallyProfile::isValid() const {
  // Categories are looked up per code point; in UTF-16 a character outside the basic plane would
  // be seen as two surrogates. An empty or blank name fails because visible is never set.
  const auto scalars = name.toUcs4();
  bool visible = false;
  for (char32_t c : scalars) {
    if (!isTrimmed(c)) visible = true;
    const auto category = QChar::category(c);
    // The format class includes the zero-width joiner, so emoji joined by it are refused as well.
    // cleanedName drops the same two classes.
    if (category == QChar::Other_Control || category == QChar::Other_Format) return false;
  }
  if (!visible || graphemeCount(name) > 24) return false;
  if (!thumbnail) return true;
  // A profile's limit is tighter than the 16,384 bytes a picked file may have, and it is tested
  // first, so a larger thumbnail is not parsed.
  return thumbnail->size() <= 6144 && isThumbnailImage(*thumbnail);
}

bool RallyProfile::isThumbnailImage(const QByteArray& data) {
  if (data.size() > 16384) return false;
  QByteArray bytes = data;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  // Any raster picture the reader knows; a drawing has no pixel size of its own.
  const QByteArray format = reader.format();
  if (format.isEmpty() || format == "svg" || format == "svgz") return false;
  if (format == "png" && isAnimatedPng(data)) return false;
  // A frame count and a size from the header, before anything is decoded. The
  // count, not supportsAnimation(), which a GIF reports whatever it holds.
  return reader.imageCount() == 1 && reader.size() == QSize(32, 32);
}

std::optional<QByteArray> RallyProfile::normalizedThumbnail(const QByteArray& data) {
  if (!isThumbnailImage(data)) return std::nullopt;
  QImage image = QImage::fromData(data);
  // The decoded image is measured again because the row copy below reads 32 rows of 32 pixels
  // without further checks.
  if (image.isNull() || image.size() != QSize(32, 32)) return std::nullopt;
  // Eight bits a channel: a 16-bit picture's PNG could pass the profile's
  // 6,144-byte limit, which 32 x 32 x 4 bytes and PNG's framing stay under.
  image = image.convertToFormat(QImage::Format_ARGB32);
  // The pixels alone: the file's text chunks, dates and colour profile stay behind.
  QImage pixels(32, 32, QImage::Format_ARGB32);
  for (int y = 0; y < 32; ++y) std::memcpy(pixels.scanLine(y), image.constScanLine(y), 32 * 4);
  image = pixels;
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  if (!image.save(&out, "PNG")) return std::nullopt;
  return png;
}

QString RallyProfile::cleanedName(const QString& name) {
  // The first 24 scalars, so no name typed or pasted grows past 24
  // characters however many marks it stacks on one of them.
  QString kept;
  int scalars = 0;
  for (char32_t c : name.toUcs4()) {
    const auto category = QChar::category(c);
    if (category == QChar::Other_Control || category == QChar::Other_Format) continue;
    // Dropped characters do not count. The 25th one to be kept finds the counter at 24 and ends
    // the loop, so 30 plain letters become 24.
    if (scalars++ == 24) break;
    kept.append(QString::fromUcs4(&c, 1));
  }
  // A name of spaces comes back as spaces, so a cleaned name can still fail isValid.
  return kept;
}

std::optional<QByteArray> RallyProfile::readThumbnailFile(const QString& path) {
  // The extra byte tells a file at the limit from a larger one: 16,384 bytes pass
  // isThumbnailImage, while a longer file comes back as 16,385 and is refused there, not cut to a
  // size that fits.
  constexpr qsizetype limit = 16384 + 1;
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Closes the descriptor on each return below, early or late.
  const std::unique_ptr<int, void (*)(int*)> closing(new int(fd), [](int* owned) {
    ::close(*owned);
    delete owned;
  });
  struct stat status {};
  // Asks about the open descriptor, not the path, so the file tested is the one read even if the
  // path is replaced meanwhile.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  QByteArray data(limit, Qt::Uninitialized);
  qsizetype filled = 0;
  while (filled < limit) {
    // A read may deliver less than asked, so each one appends after the bytes already there until
    // the cap or the end of the file.
    const ssize_t got = ::read(fd, data.data() + filled, static_cast<std::size_t>(limit - filled));
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    filled += got;
  }
  // Cuts off the uninitialised tail. An empty file gives an empty array, not nullopt.
  data.truncate(filled);
  return data;
}

nlohmann::ordered_json encodeJSON(const RallyProfile& profile) {
  nlohmann::ordered_json j;
  j["name"] = profile.name.toStdString();
  // Left out when unset; the decoder takes the missing key as no thumbnail again.
  if (profile.thumbnail) j["thumbnail"] = profile.thumbnail->toBase64().toStdString();
  return j;
}

template <>
std::expected<RallyProfile, DecodingError> decode<RallyProfile>(const Json& json) {
  Fields f(json);
  RallyProfile profile;
  profile.name = QString::fromStdString(f.string(f.required("name"), "name"));
  if (auto v = f.optional("thumbnail")) {
    const std::string text = f.string(v, "thumbnail");
    // In this mode a stray character makes the decoding fail; the default would skip it and yield
    // other bytes.
    auto bytes = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text), QByteArray::AbortOnBase64DecodingErrors);
    // An earlier failure goes first: with a bad name and bad Base64, finish reports the name.
    if (f.ok() && !bytes) return std::unexpected(KestrelwoodCore::dataCorrupted("thumbnail", "Not Base64 data."));
    profile.thumbnail = *bytes;
  }
  return finish(f, std::move(profile));
}

// Offer ---------------------------------------------------------------------

bool RallyOffer::isValid() const {
  // The decoder lets a missing stage through, so it is here that such an offer is refused.
  if (version != rallyOfferVersion || !stage) return false;
  if (seed < 1 || seed > 2'000'000'000) return false;
  if (setups.empty() || setups.size() > 6) return false;
  for (const auto& setup : setups) {
    if (!setup.isValid()) return false;
  }
  // Keeps the four lists equally long: three setups need three members, three profiles and three
  // ready flags.
  if (members.size() != setups.size() || profiles.size() != setups.size() || ready.size() != setups.size()) return false;
  // A set drops duplicates, so "host", "a", "a" shrinks from 3 to 2 and fails.
  if (std::set<std::string>(members.begin(), members.end()).size() != members.size()) return false;
  // front() relies on the checks above: setups is not empty and members has the same size.
  if (members.front() != "host") return false;
  for (const auto& member : members) {
    const auto characters = graphemeCount(QString::fromStdString(member));
    if (characters < 1 || characters > 36) return false;
  }
  for (const auto& profile : profiles) {
    if (!profile.isValid()) return false;
  }
  return finiteWithin(distance, 500, 10'000);
}

nlohmann::ordered_json encodeJSON(const RallyOffer& offer) {
  nlohmann::ordered_json j;
  j["version"] = offer.version;
  j["seed"] = offer.seed;
  j["race"] = offer.race.uuidString();
  j["setups"] = encodeList(offer.setups);
  j["members"] = offer.members;
  j["profiles"] = encodeList(offer.profiles);
  j["ready"] = offer.ready;
  if (offer.stage) j["stage"] = std::string(rawValue(*offer.stage));
  j["distance"] = offer.distance;
  return j;
}

template <>
std::expected<RallyOffer, DecodingError> decode<RallyOffer>(const Json& json) {
  Fields f(json);
  RallyOffer offer;
  // Clamped before narrowing: 4,294,967,305 would wrap to 9 as a 32-bit int and pass as the
  // current version, but becomes 1,000,000 and fails isValid.
  offer.version = static_cast<int>(std::clamp<std::int64_t>(f.integer(f.required("version"), "version"), -1, 1'000'000));
  offer.seed = f.integer(f.required("seed"), "seed");
  offer.race = f.uuid(f.required("race"), "race");
  offer.setups = f.list<RallySetup>(f.required("setups"), "setups");
  offer.members = f.list<std::string>(f.required("members"), "members");
  offer.profiles = f.list<RallyProfile>(f.required("profiles"), "profiles");
  offer.ready = f.list<bool>(f.required("ready"), "ready");
  if (auto v = f.optional("stage")) offer.stage = f.record<RallyStage>(v);
  offer.distance = f.number(f.required("distance"), "distance");
  return finish(f, std::move(offer));
}

// Frame ---------------------------------------------------------------------

bool RallyFrame::isValid() const {
  if (bodies.empty() || bodies.size() > 6) return false;
  for (const auto& body : bodies) {
    if (!body.isValid()) return false;
  }
  if (!finiteWithin(elapsed, 0, 10'000'000) || !finiteWithin(countdown, 0, 3)) return false;
  const auto count = static_cast<std::int64_t>(bodies.size());
  // The winner is an index into bodies, so with two bodies only 0 and 1 pass.
  if (winner && (*winner < 0 || *winner >= count)) return false;
  if (events.size() > 24) return false;
  for (const auto& event : events) {
    if (event.id < 1 || event.id > 1'000'000'000 || event.player < 0 || event.player > 5 || event.player >= count) {
      return false;
    }
    if (event.intensity && !finiteWithin(*event.intensity, 0, 1)) return false;
  }
  if (reactions.size() > 44) return false;
  for (const auto& reaction : reactions) {
    if (reaction.id < 0 || !std::isfinite(reaction.time) || reaction.time < 0) return false;
    // The origin is tested on x and z alone; a zero fills the middle axis.
    if (!finiteBelow({reaction.origin.x, 0, reaction.origin.z}, 1e7) || !finiteBelow(reaction.velocity, 1e7)) return false;
    if (!(length(reaction.velocity) < 100)) return false;
  }
  for (const auto& body : bodies) {
    // Allows a small lead: at elapsed 12.00 a fall at 12.005 passes and one at 12.02 does not.
    // This needs the range check on elapsed above, since a comparison with NaN is false and would
    // let the body through.
    if (body.fall && body.fall->time > elapsed + 0.01) return false;
  }
  return true;
}

nlohmann::ordered_json encodeJSON(const RallyFrame& frame) {
  nlohmann::ordered_json j;
  j["race"] = frame.race.uuidString();
  j["bodies"] = encodeList(frame.bodies);
  j["elapsed"] = frame.elapsed;
  j["countdown"] = frame.countdown;
  j["running"] = frame.running;
  j["finished"] = frame.finished;
  if (frame.winner) j["winner"] = *frame.winner;
  j["events"] = encodeList(frame.events);
  j["reactions"] = encodeList(frame.reactions);
  return j;
}

template <>
std::expected<RallyFrame, DecodingError> decode<RallyFrame>(const Json& json) {
  Fields f(json);
  RallyFrame frame;
  frame.race = f.uuid(f.required("race"), "race");
  frame.bodies = f.list<RallyBody>(f.required("bodies"), "bodies");
  frame.elapsed = f.number(f.required("elapsed"), "elapsed");
  frame.countdown = f.number(f.required("countdown"), "countdown");
  frame.running = f.boolean(f.required("running"), "running");
  frame.finished = f.boolean(f.required("finished"), "finished");
  if (auto v = f.optional("winner")) {
    // Clamped so that narrowing cannot wrap to a real index: 4,294,967,296 would become 0. Both
    // clamped ends, -1 and 1,000,000, fail isValid.
    frame.winner = static_cast<int>(std::clamp<std::int64_t>(f.integer(v, "winner"), -1, 1'000'000));
  }
  frame.events = f.list<RallyEvent>(f.required("events"), "events");
  frame.reactions = f.list<RallyReaction>(f.required("reactions"), "reactions");
  return finish(f, std::move(frame));
}

// Command -------------------------------------------------------------------

bool RallyCommand::isValid() const {
  const auto counter = [](std::int64_t n) { return n >= 0 && n <= 1'000'000'000; };
  if (!counter(input.action) || !counter(input.lights) || (input.horn && !counter(*input.horn))) return false;
  if (!finiteWithin(input.throttle, -1, 1) || !finiteWithin(input.steering, -1, 1)) return false;
  // Setup and profile are optional: absent ones pass, present ones have to be valid in full.
  if (setup && !setup->isValid()) return false;
  return !profile || profile->isValid();
}

nlohmann::ordered_json encodeJSON(const RallyCommand& command) {
  nlohmann::ordered_json j;
  j["race"] = command.race.uuidString();
  j["input"] = encodeJSON(command.input);
  j["paused"] = command.paused;
  if (command.setup) j["setup"] = encodeJSON(*command.setup);
  if (command.profile) j["profile"] = encodeJSON(*command.profile);
  return j;
}

template <>
std::expected<RallyCommand, DecodingError> decode<RallyCommand>(const Json& json) {
  Fields f(json);
  RallyCommand command;
  command.race = f.uuid(f.required("race"), "race");
  command.input = f.record<RallyInput>(f.required("input"));
  command.paused = f.boolean(f.required("paused"), "paused");
  if (auto v = f.optional("setup")) command.setup = f.record<RallySetup>(v);
  if (auto v = f.optional("profile")) command.profile = f.record<RallyProfile>(v);
  return finish(f, std::move(command));
}

}  // namespace Orvanta::Rally
