#include "app/platform/settings/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QMetaObject>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include "core/AtomicFile.h"
#include "core/JSONWriter.h"
#include "core/NumberFormat.h"
#include "core/StaleTemporaries.h"

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(defaultsLog, "orvanta.defaults")

// Changes made in one burst (a settings sheet, the model's start-up) reach
// the disk in one write.
constexpr int writeDelayMs = 1000;

constexpr std::string_view dataTag = "$data";
constexpr std::string_view doubleTag = "$double";

std::string utf8(const QString& text) { return text.toStdString(); }

nlohmann::ordered_json encodeValue(const DefaultsValue& value) {
  using Kind = DefaultsValue::Kind;
  switch (value.kind()) {
    case Kind::boolean: return *value.asBool();
    case Kind::integer: return *value.asInteger();
    case Kind::floatingPoint: {
      const double number = *value.asDouble();
      nlohmann::ordered_json tagged = nlohmann::ordered_json::object();
      if (std::isnan(number)) {
        tagged[doubleTag] = "nan";
      } else if (std::isinf(number)) {
        tagged[doubleTag] = number > 0 ? "inf" : "-inf";
      } else if (KestrelwoodCore::jsonNumber(number).find_first_of(".eE") != std::string::npos) {
        return number;
      } else {
        tagged[doubleTag] = number;
      }
      return tagged;
    }
    case Kind::string: return utf8(*value.asString());
    case Kind::data: {
      nlohmann::ordered_json tagged = nlohmann::ordered_json::object();
      tagged[dataTag] = value.asData()->toBase64().toStdString();
      return tagged;
    }
    case Kind::array: {
      nlohmann::ordered_json array = nlohmann::ordered_json::array();
      for (const auto& element : *value.asArray()) array.push_back(encodeValue(element));
      return array;
    }
  }
  return nullptr;
}

std::optional<DefaultsValue> decodeTagged(const nlohmann::json& object) {
  if (object.size() != 1) return std::nullopt;
  const auto entry = object.begin();
  const std::string& tag = entry.key();
  const nlohmann::json& content = entry.value();
  if (tag == dataTag && content.is_string()) {
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(content.get<std::string>()),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return DefaultsValue(*decoded);
  }
  if (tag == doubleTag) {
    if (content.is_number()) return DefaultsValue(content.get<double>());
    if (content == "nan") return DefaultsValue(std::numeric_limits<double>::quiet_NaN());
    if (content == "inf") return DefaultsValue(std::numeric_limits<double>::infinity());
    if (content == "-inf") return DefaultsValue(-std::numeric_limits<double>::infinity());
  }
  return std::nullopt;
}

std::optional<DefaultsValue> decodeValue(const nlohmann::json& json) {
  switch (json.type()) {
    case nlohmann::json::value_t::boolean: return DefaultsValue(json.get<bool>());
    case nlohmann::json::value_t::number_integer: return DefaultsValue(json.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: {
      const auto number = json.get<std::uint64_t>();
      if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return DefaultsValue(static_cast<double>(number));
      }
      return DefaultsValue(static_cast<std::int64_t>(number));
    }
    case nlohmann::json::value_t::number_float: return DefaultsValue(json.get<double>());
    case nlohmann::json::value_t::string: return DefaultsValue(QString::fromStdString(json.get<std::string>()));
    case nlohmann::json::value_t::array: {
      DefaultsValue::Array array;
      for (const auto& element : json) {
        auto decoded = decodeValue(element);
        if (!decoded) return std::nullopt;
        array.push_back(std::move(*decoded));
      }
      return DefaultsValue(std::move(array));
    }
    case nlohmann::json::value_t::object: return decodeTagged(json);
    default: return std::nullopt;
  }
}

// What a value holds, as maximumValueBytes counts it.
std::size_t valueBytes(const DefaultsValue& value) {
  if (const auto* text = value.asString()) return static_cast<std::size_t>(text->size()) * sizeof(QChar);
  if (const auto* data = value.asData()) return static_cast<std::size_t>(data->size());
  if (const auto* array = value.asArray()) {
    std::size_t total = 0;
    for (const auto& element : *array) total += valueBytes(element);
    return total + array->size() * sizeof(std::int64_t);
  }
  return sizeof(std::int64_t);
}

// The least a JSON value can hold once decoded, as valueBytes counts it: a
// value over the bound by this much is refused before it is decoded.
std::size_t leastValueBytes(const nlohmann::json& json) {
  if (json.is_string()) return json.get_ref<const std::string&>().size() * 2 / 3;
  if (json.is_object() && json.size() == 1 && json.begin().key() == dataTag && json.begin()->is_string()) {
    const std::size_t encoded = json.begin()->get_ref<const std::string&>().size();
    return encoded / 4 * 3 >= 2 ? encoded / 4 * 3 - 2 : 0;
  }
  if (json.is_array()) {
    std::size_t total = json.size() * sizeof(std::int64_t);
    for (const auto& element : json) total += leastValueBytes(element);
    return total;
  }
  return 0;
}

// Over this many characters a data member is decoded from the file's text
// without the JSON parse, which copies a string character by character.
constexpr std::size_t directDataCharacters = 64 * 1024;

QString sizeLimitText() {
  return QStringLiteral("it is larger than %1 MB").arg(UserDefaults::maximumValueBytes / (1024 * 1024));
}

// What base64 `text`, as a JSON string holds it, decodes to under
// QByteArray::AbortOnBase64DecodingErrors, by its length, or none when that
// decode would fail: the same rules, checked without decoding (the standard
// alphabet; one or two "=" only at the end of a text whose length is a
// multiple of four). "/" may come escaped, as the JSON writer spells it.
std::optional<std::size_t> base64DecodedSize(std::string_view text) {
  static constexpr auto alphabet = [] {
    std::array<bool, 256> member{};
    for (int c = 'A'; c <= 'Z'; ++c) member[static_cast<std::size_t>(c)] = true;
    for (int c = 'a'; c <= 'z'; ++c) member[static_cast<std::size_t>(c)] = true;
    for (int c = '0'; c <= '9'; ++c) member[static_cast<std::size_t>(c)] = true;
    member['+'] = member['/'] = true;
    return member;
  }();
  const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  const std::string_view body = text.substr(0, text.size() - padding);
  std::size_t escapes = 0;
  bool outside = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\\') {
      if (i + 1 == body.size() || body[i + 1] != '/') return std::nullopt;
      ++escapes;
      ++i;
      continue;
    }
    outside |= !alphabet[static_cast<unsigned char>(body[i])];
  }
  const std::size_t length = text.size() - escapes;
  if (outside || (padding > 0 && length % 4 != 0)) return std::nullopt;
  return (length - padding) * 6 / 8;
}

// Base64 text checked by base64DecodedSize() as it would be decoded.
QByteArray unescapedBase64(std::string_view text) {
  if (text.find('\\') == std::string_view::npos) {
    return QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size()));
  }
  QByteArray plain;
  plain.reserve(static_cast<qsizetype>(text.size()));
  for (const char c : text) {
    if (c != '\\') plain.append(c);
  }
  return plain;
}

// The values that read, and in words why each other one did not.
struct DecodedFile {
  DefaultsDictionary values;
  // Large data, its base64 text checked but not yet decoded, in `text`.
  std::map<QString, std::string_view> undecoded;
  std::shared_ptr<const std::string> text;
  std::vector<std::pair<QString, QString>> unread;
};

// A data member long enough that the parse would cost more than its decode:
// its key and where its base64 text stands, decoded straight from that text.
struct DataMember {
  std::string key;
  std::size_t from = 0;
  std::size_t size = 0;
};

// Bytes in [begin, begin + count) that start a UTF-8 character.
std::size_t characterStarts(const char* begin, std::size_t count) {
  // Eight bytes at a time: a continuation byte has its top bit set and the
  // next one clear, which the shifted word lines up.
  constexpr std::uint64_t topBits = 0x8080808080808080ULL;
  std::size_t continuations = 0;
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, begin + i, sizeof word);
    // One per continuation byte in its lowest bit, summed into the top byte.
    continuations += static_cast<std::size_t>((((word & ~(word << 1) & topBits) >> 7) * 0x0101010101010101ULL) >> 56);
  }
  for (; i < count; ++i) continuations += (static_cast<unsigned char>(begin[i]) & 0xC0) == 0x80;
  return count - continuations;
}

// A settings file read a piece at a time, in one pass: a top-level member
// is dropped as soon as its strings (every character counted at the least a
// character can decode to, three quarters of a byte of base64) pass the
// value bound, so a huge value is never held whole; a long data member is
// taken out for its decode; the rest is kept for the parse. Fails on text
// that is no plain object, which the parse then judges.
class OversizedMemberFilter {
 public:
  void feed(std::string_view piece, std::size_t fileSize) {
    // Room for the whole text, but never for more than a few values past
    // the bound: only what is kept is ever touched.
    if (kept_.size() == 1) kept_.reserve(std::min(fileSize, 4 * UserDefaults::maximumValueBytes) + 1);
    quote_ = nullptr;
    std::size_t at = 0;
    std::size_t memberFrom = 0;
    while (at < piece.size() && state_ != State::failed) {
      const char c = piece[at];
      const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
      switch (state_) {
        case State::beforeObject:
          if (blank) break;
          if (c != '{') state_ = State::failed;
          else state_ = State::beforeKey;
          break;
        case State::beforeKey:
          if (blank) break;
          if (c == '}' && first_) {
            state_ = State::afterObject;
          } else if (c == '"') {
            state_ = State::key;
            memberFrom = at;
            keyEscaped_ = false;
            memberStart_ = kept_.size();
            if (kept_.size() > 1) kept_ += ',';
            keyStart_ = kept_.size();
          } else {
            state_ = State::failed;
          }
          break;
        case State::key:
          if (skipEscape(c)) break;
          if (c == '\\') {
            keyEscaped_ = true;
            escape_ = -1;
          } else if (c == '"') {
            kept_.append(piece.substr(memberFrom, at + 1 - memberFrom));
            memberFrom = at + 1;
            key_ = kept_.substr(keyStart_);
            state_ = State::afterKey;
          }
          break;
        case State::afterKey:
          if (blank) break;
          if (c != ':') state_ = State::failed;
          else state_ = State::value;
          break;
        case State::value:
          if (inString_) {
            at = string(piece, at);
            // Past its closing quote.
            if (!inString_) closeString(kept_.size() + (at - 1 - memberFrom));
            continue;
          }
          if (depth_ == 0 && (c == ',' || c == '}')) {
            if (!dropping_) kept_.append(piece.substr(memberFrom, at - memberFrom));
            endMember();
            first_ = false;
            state_ = c == '}' ? State::afterObject : State::beforeKey;
            break;
          }
          if (!blank) followShape(c, kept_.size() + (at - memberFrom));
          if (c == '"') inString_ = true;
          if (c == '{' || c == '[') ++depth_;
          if (c == '}' || c == ']') --depth_;
          break;
        case State::afterObject:
          if (!blank) state_ = State::failed;
          break;
        case State::failed: break;
      }
      ++at;
    }
    if ((state_ == State::key || state_ == State::afterKey || state_ == State::value) && !dropping_) {
      kept_.append(piece.substr(memberFrom));
    }
  }

  // The kept object, and the keys dropped in file order; none when the text
  // was not a plain object of the form above.
  std::optional<std::string> kept() && {
    if (state_ != State::afterObject) return std::nullopt;
    kept_ += '}';
    return std::move(kept_);
  }
  bool droppedAny() const { return !dropped_.empty(); }
  std::vector<std::string>& dropped() { return dropped_; }
  // The data members taken out of the kept object, in file order, and the
  // text their places are in.
  std::vector<DataMember>& data() { return data_; }
  std::string& dataText() { return dataText_; }

 private:
  enum class State { beforeObject, beforeKey, key, afterKey, value, afterObject, failed };
  // How far a member's value is the form {"$data": "<text>"}.
  enum class Shape { start, open, tag, afterTag, colon, text, afterText, closed, other };

  // The value's next character outside its strings; `at` is its place in kept_.
  void followShape(char c, std::size_t at) {
    const auto step = [this](Shape from, Shape to) { shape_ = shape_ == from ? to : Shape::other; };
    switch (c) {
      case '{': step(Shape::start, Shape::open); break;
      case ':': step(Shape::afterTag, Shape::colon); break;
      case '}': step(Shape::afterText, Shape::closed); break;
      case '"':
        if (shape_ == Shape::open) tagFrom_ = at;
        if (shape_ == Shape::colon) textFrom_ = at;
        shape_ = shape_ == Shape::open ? Shape::tag : shape_ == Shape::colon ? Shape::text : Shape::other;
        break;
      default: shape_ = Shape::other;
    }
  }
  void closeString(std::size_t at) {
    if (shape_ == Shape::tag) {
      tagTo_ = at;
      shape_ = Shape::afterTag;
    } else if (shape_ == Shape::text) {
      textTo_ = at;
      shape_ = Shape::afterText;
    }
  }

  // Inside a string past a backslash: true while the escape's bytes last
  // (two bytes, or six for a Unicode escape).
  bool skipEscape(char c) {
    if (escape_ == 0) return false;
    escape_ = escape_ == -1 && c == 'u' ? 4 : std::max(escape_ - 1, 0);
    return true;
  }

  // Past a run of a value's string from `at`; counts its characters and
  // drops the member once they pass the bound.
  std::size_t string(std::string_view piece, std::size_t at) {
    while (at < piece.size() && escape_ != 0) {
      skipEscape(piece[at++]);
    }
    if (at >= piece.size()) return at;
    const char* run = piece.data() + at;
    const char* end = piece.data() + piece.size();
    // The quote found stays ahead of the escapes before it: found again
    // only once passed (an escaped quote), so a string of escapes stays linear.
    if (quote_ == nullptr || quote_ < run) {
      const auto* found = static_cast<const char*>(std::memchr(run, '"', piece.size() - at));
      quote_ = found != nullptr ? found : end;
    }
    const char* quote = quote_ != end ? quote_ : nullptr;
    const std::size_t toQuote = static_cast<std::size_t>(quote_ - run);
    const auto* escape = static_cast<const char*>(std::memchr(run, '\\', toQuote));
    const std::size_t length = escape != nullptr ? static_cast<std::size_t>(escape - run) : toQuote;
    if (!dropping_) {
      characters_ += characterStarts(run, length);
      if (escape != nullptr) ++characters_;
      // The slack covers a tag's name and base64's padding.
      if (characters_ / 4 * 3 > UserDefaults::maximumValueBytes + 64) {
        dropping_ = true;
        kept_.resize(memberStart_);
      }
    }
    at += length;
    if (escape != nullptr) {
      escape_ = -1;
      return at + 1;
    }
    if (quote != nullptr) {
      inString_ = false;
      return at + 1;
    }
    return at;
  }

  void endMember() {
    if (dropping_) {
      dropped_.push_back(plainKey());
    } else if (shape_ == Shape::closed && characters_ > directDataCharacters &&
               std::string_view(kept_).substr(tagFrom_ + 1, tagTo_ - tagFrom_ - 1) == dataTag) {
      data_.push_back({plainKey(), dataText_.size(), textTo_ - textFrom_ - 1});
      dataText_.append(kept_, textFrom_ + 1, textTo_ - textFrom_ - 1);
      kept_.resize(memberStart_);
    }
    shape_ = Shape::start;
    key_.clear();
    characters_ = 0;
    depth_ = 0;
    dropping_ = false;
  }

  // The member's key with its quotes and escapes taken off.
  std::string plainKey() const {
    if (!keyEscaped_) return key_.substr(1, key_.size() - 2);
    auto json = KestrelwoodCore::parseJSON(key_);
    return json && json->is_string() ? json->get<std::string>() : key_;
  }

  State state_ = State::beforeObject;
  std::string kept_ = "{";
  std::vector<std::string> dropped_;
  // Where the member being read starts in kept_ (its comma first), and its
  // key's opening quote.
  std::size_t memberStart_ = 0;
  std::size_t keyStart_ = 0;
  std::string key_;
  bool keyEscaped_ = false;
  bool first_ = true;
  bool inString_ = false;
  bool dropping_ = false;
  // Bytes of an escape still to pass; -1 right after its backslash.
  int escape_ = 0;
  int depth_ = 0;
  std::size_t characters_ = 0;
  // The next quote in the piece being read, or its end when it has none.
  const char* quote_ = nullptr;
  Shape shape_ = Shape::start;
  // The places in kept_ of the tag's and the text's quotes.
  std::size_t tagFrom_ = 0;
  std::size_t tagTo_ = 0;
  std::size_t textFrom_ = 0;
  std::size_t textTo_ = 0;
  std::vector<DataMember> data_;
  std::string dataText_;
};

// None when `text` is not a JSON object at all. `dropped`: the members
// already left out for their size; `data`: those taken out for their decode,
// their base64 text in `dataText`.
std::optional<DecodedFile> decodeFile(std::string_view text, const std::vector<std::string>& dropped = {},
                                      const std::vector<DataMember>& data = {},
                                      std::shared_ptr<const std::string> dataText = nullptr) {
  auto json = KestrelwoodCore::parseJSON(text);
  if (!json || !json->is_object()) return std::nullopt;
  DecodedFile file;
  for (const auto& key : dropped) file.unread.emplace_back(QString::fromStdString(key), sizeLimitText());
  for (const auto& [key, element] : json->items()) {
    const QString name = QString::fromStdString(key);
    if (leastValueBytes(element) > UserDefaults::maximumValueBytes) {
      file.unread.emplace_back(name, sizeLimitText());
      continue;
    }
    auto value = decodeValue(element);
    if (!value) {
      file.unread.emplace_back(name, QStringLiteral("it is not a value settings can hold"));
    } else if (valueBytes(*value) > UserDefaults::maximumValueBytes) {
      file.unread.emplace_back(name, sizeLimitText());
    } else {
      file.values.emplace(name, std::move(*value));
    }
  }
  for (const auto& member : data) {
    const QString name = QString::fromStdString(member.key);
    const std::string_view base64 = std::string_view(*dataText).substr(member.from, member.size);
    const auto size = base64DecodedSize(base64);
    if (!size) {
      file.unread.emplace_back(name, QStringLiteral("it is not a value settings can hold"));
    } else if (*size > UserDefaults::maximumValueBytes) {
      file.unread.emplace_back(name, sizeLimitText());
    } else {
      file.values.erase(name);
      file.undecoded.insert_or_assign(name, base64);
    }
  }
  // The undecoded values are views of it.
  if (!file.undecoded.empty()) file.text = std::move(dataText);
  return file;
}

bool isValidSuiteName(const QString& name) {
  return !name.isEmpty() && !name.startsWith(u'.') && !name.contains(u'/') && !name.contains(QChar(u'\0'));
}

// Cut towards zero; NaN gives 0 and out-of-range values saturate.
std::int64_t integerFromDouble(double number) {
  constexpr double twoToThe63 = 9223372036854775808.0;
  if (std::isnan(number)) return 0;
  if (number >= twoToThe63) return std::numeric_limits<std::int64_t>::max();
  if (number <= -twoToThe63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(number);
}

std::optional<double> numberInString(const QString& text) {
  const std::string bytes = utf8(text.trimmed());
  if (auto whole = KestrelwoodCore::parseInt64(bytes)) return static_cast<double>(*whole);
  return KestrelwoodCore::parseDouble(bytes);
}

// What stands at `path` in place of a readable file, in words for the user;
// the system's own text when it is a file that cannot be opened.
QString unreadableFileCause(const std::filesystem::path& path, std::error_code error) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0) {
    if (S_ISLNK(status.st_mode)) return QStringLiteral("it is a symbolic link, which settings never follow");
    if (S_ISDIR(status.st_mode)) return QStringLiteral("it is a folder, not a file");
    if (!S_ISREG(status.st_mode)) return QStringLiteral("it is not a regular file but a pipe, socket or device");
  }
  return QString::fromStdString(error.message());
}

QString keptFileReason(const QString& cause) {
  return QStringLiteral("The file cannot be read (%1), so it is left as it is and never overwritten.").arg(cause);
}

// Every suite alive, for synchronizeAll(). Suites belong to the main thread;
// the lock only keeps a stray suite elsewhere from tearing the list.
std::recursive_mutex& openSuitesLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::vector<UserDefaults*>& openSuites() {
  static std::vector<UserDefaults*> suites;
  return suites;
}

}  // namespace

DefaultsValue::DefaultsValue(const QStringList& strings) {
  Array array;
  array.reserve(static_cast<std::size_t>(strings.size()));
  for (const auto& string : strings) array.emplace_back(string);
  storage_ = std::move(array);
}

std::string_view message(UserDefaultsError error) {
  switch (error) {
    case UserDefaultsError::invalidSuiteName: return "The settings suite name is not valid.";
    case UserDefaultsError::folderUnavailable: return "The settings folder could not be created.";
    case UserDefaultsError::writeFailed: return "The settings could not be saved.";
    case UserDefaultsError::unreadableFileKept:
      return "The settings file could not be read, so it is left as it is and not overwritten.";
    case UserDefaultsError::valueTooLarge: return "The setting is too large to keep.";
  }
  return "The settings could not be saved.";
}

QString unsavedChangeMessage(UserDefaultsError error) {
  const auto text = message(error);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())) +
         QStringLiteral(" The change was made but lasts only until Orvanta quits.");
}

std::filesystem::path UserDefaults::defaultFolder() {
  if (const char* configHome = std::getenv("XDG_CONFIG_HOME"); configHome != nullptr) {
    std::filesystem::path folder(configHome);
    if (folder.is_absolute()) return folder;
  }
  return std::filesystem::path(QDir::homePath().toStdString()) / ".config";
}

std::expected<std::unique_ptr<UserDefaults>, UserDefaultsError> UserDefaults::open(
    const QString& suiteName, const std::filesystem::path& folder) {
  if (!isValidSuiteName(suiteName)) return std::unexpected(UserDefaultsError::invalidSuiteName);
  std::unique_ptr<UserDefaults> defaults(new UserDefaults(suiteName, folder));
  // What a write a kill cut short left beside the file.
  KestrelwoodCore::removeStaleTemporariesOf(defaults->filePath());
  defaults->load();
  return defaults;
}

UserDefaults::UserDefaults(QString suiteName, std::filesystem::path folder)
    : suiteName_(std::move(suiteName)),
      folder_(std::move(folder)),
      writer_(std::make_unique<LatestWriteQueue<WriteResult>>("settings.save")) {
  writeTimer_.setSingleShot(true);
  writeTimer_.setInterval(writeDelayMs);
  // The file is written and synced off this thread: an fsync can take a
  // second on a busy disk.
  QObject::connect(&writeTimer_, &QTimer::timeout, &writeTimer_, [this] { writeInBackground(); });
  const std::lock_guard guard(openSuitesLock());
  openSuites().push_back(this);
}

UserDefaults::~UserDefaults() {
  {
    const std::lock_guard guard(openSuitesLock());
    std::erase(openSuites(), this);
  }
  // Whoever would show a failure now is on its way out too.
  saveFailureHandler_ = nullptr;
  setAsideHandler_ = nullptr;
  if (auto written = synchronize(); !written) {
    qCWarning(defaultsLog) << suiteName_ << message(written.error()).data();
  }
}

void UserDefaults::synchronizeAll() { [[maybe_unused]] auto written = synchronizeEvery(); }

std::expected<void, UserDefaultsError> UserDefaults::synchronizeEvery() {
  const std::lock_guard guard(openSuitesLock());
  std::expected<void, UserDefaultsError> first;
  for (auto* suite : openSuites()) {
    // A timed write handed to the writer but not yet on disk counts too: at
    // an exit the writer may never get to it.
    if (!suite->hasPendingChanges_ && !suite->writeQueued_) continue;
    if (auto written = suite->synchronize(); !written) {
      qCWarning(defaultsLog) << suite->suiteName_ << message(written.error()).data();
      if (first) first = written;
    }
  }
  return first;
}

bool UserDefaults::AllSynchronized::await_ready() {
  // Without an event loop to resume on, the writes are made here.
  if (QCoreApplication::instance() == nullptr) {
    result = synchronizeEvery();
    return true;
  }
  const std::lock_guard guard(openSuitesLock());
  return std::ranges::none_of(openSuites(),
                              [](const UserDefaults* suite) { return suite->hasPendingChanges_ || suite->writeQueued_; });
}

void UserDefaults::AllSynchronized::await_suspend(std::coroutine_handle<> waiting) {
  const std::lock_guard guard(openSuitesLock());
  std::vector<UserDefaults*> writing;
  for (auto* suite : openSuites()) {
    if (suite->hasPendingChanges_ || suite->writeQueued_) writing.push_back(suite);
  }
  struct Waiting {
    std::size_t remaining = 0;
    std::expected<void, UserDefaultsError> first;
  };
  auto state = std::make_shared<Waiting>(Waiting{writing.size(), {}});
  for (auto* suite : writing) {
    suite->writeTimer_.stop();
    // A write still out is followed by this one, so its answer comes after.
    suite->hasPendingChanges_ = true;
    // The awaiter lives in the suspended coroutine's frame until it resumes.
    suite->writeInBackground([state, waiting, this](std::expected<void, UserDefaultsError> written) {
      if (!written && state->first) state->first = written;
      if (--state->remaining != 0) return;
      result = state->first;
      waiting.resume();
    });
  }
}

void UserDefaults::setSaveFailureHandler(std::function<void(const UserDefaultsSaveProblem&)> handler) {
  saveFailureHandler_ = std::move(handler);
}

void UserDefaults::reportSaveFailure(UserDefaultsError error, const QString& reason) {
  if (saveFailureReported_ || !saveFailureHandler_) return;
  saveFailureReported_ = true;
  saveFailureHandler_(UserDefaultsSaveProblem{filePath(), error, reason});
}

std::filesystem::path UserDefaults::filePath() const { return folder_ / (utf8(suiteName_) + ".json"); }

void UserDefaults::load() {
  const auto path = filePath();
  const auto unreadable = [&](std::error_code error) {
    // No file, or no folder yet: nothing to protect.
    const bool missing = error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
    if (!missing) {
      qCWarning(defaultsLog) << "cannot read" << path.c_str() << error.message().c_str();
      unreadableFileReason_ = keptFileReason(unreadableFileCause(path, error));
    }
  };
  OversizedMemberFilter filter;
  if (auto read = KestrelwoodCore::readRegularFileInPieces(
          path, [&](std::string_view piece, std::size_t fileSize) { filter.feed(piece, fileSize); });
      !read) {
    return unreadable(read.error());
  }
  const bool droppedAny = filter.droppedAny();
  const auto dropped = std::move(filter.dropped());
  const auto data = std::move(filter.data());
  auto dataText = std::make_shared<const std::string>(std::move(filter.dataText()));
  std::optional<DecodedFile> decoded;
  if (auto kept = std::move(filter).kept()) {
    decoded = decodeFile(*kept, dropped, data, std::move(dataText));
  } else if (!droppedAny) {
    // Not a plain object: the parse judges the whole text.
    auto bytes = KestrelwoodCore::readRegularFile(path);
    if (!bytes) return unreadable(bytes.error());
    decoded = decodeFile(*bytes);
  }
  // Otherwise a member was past the bound and the text after it no JSON.
  if (decoded && decoded->unread.empty()) {
    stored_ = std::move(decoded->values);
    undecoded_ = std::move(decoded->undecoded);
    if (!undecoded_.empty()) undecodedText_ = std::move(decoded->text);
    return;
  }
  // Keep the damaged file for inspection; the suite keeps what did read,
  // written back at once so that a crash now loses none of it.
  const auto aside = KestrelwoodCore::moveAsideAsCorrupt(path, 100);
  if (decoded) {
    stored_ = std::move(decoded->values);
    undecoded_ = std::move(decoded->undecoded);
    if (!undecoded_.empty()) undecodedText_ = std::move(decoded->text);
  }
  if (aside) {
    qCWarning(defaultsLog) << "unreadable settings moved to" << aside->c_str();
    UserDefaultsSetAside setAside{.keptIn = QString::fromStdString(aside->string())};
    // Nothing read: every setting starts afresh, which the user hears too.
    if (!decoded) return reportSetAside(std::move(setAside));
    QStringList reasons;
    for (const auto& [key, reason] : decoded->unread) {
      setAside.keys.append(key);
      reasons.append(QStringLiteral("\u201C%1\u201D: %2").arg(key, reason));
    }
    setAside.reason = reasons.join(QStringLiteral("; ")) + u'.';
    hasPendingChanges_ = true;
    if (auto written = write(); !written) qCWarning(defaultsLog) << suiteName_ << message(written.error()).data();
    reportSetAside(std::move(setAside));
    return;
  }
  qCWarning(defaultsLog) << "unreadable settings could not be moved aside:" << path.c_str();
  unreadableFileReason_ =
      QStringLiteral("The file is not valid settings and could not be moved aside (%1), so it is left as it is and "
                     "never overwritten.")
          .arg(aside.error() == std::errc::file_exists ? QStringLiteral("every spare name is taken")
                                                       : QString::fromStdString(aside.error().message()));
}

const DefaultsValue* UserDefaults::storedObject(const QString& key) const {
  if (const auto pending = undecoded_.find(key); pending != undecoded_.end()) {
    auto decoded = QByteArray::fromBase64Encoding(unescapedBase64(pending->second),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    // Checked as it was read; were the check ever wrong, the text stays as it is.
    if (!decoded) return nullptr;
    stored_.insert_or_assign(key, DefaultsValue(std::move(decoded.decoded)));
    undecoded_.erase(pending);
    if (undecoded_.empty()) undecodedText_.reset();
  }
  auto it = stored_.find(key);
  return it == stored_.end() ? nullptr : &it->second;
}

const DefaultsValue* UserDefaults::object(const QString& key) const {
  if (const auto* value = storedObject(key)) return value;
  auto it = registered_.find(key);
  return it == registered_.end() ? nullptr : &it->second;
}

bool UserDefaults::boolValue(const QString& key) const {
  const auto* value = object(key);
  if (value == nullptr) return false;
  if (const auto* flag = value->asBool()) return *flag;
  if (const auto* number = value->asInteger()) return *number != 0;
  if (const auto* number = value->asDouble()) return *number != 0;
  if (const auto* text = value->asString()) {
    const QString trimmed = text->trimmed();
    if (trimmed.compare(u"YES", Qt::CaseInsensitive) == 0 || trimmed.compare(u"true", Qt::CaseInsensitive) == 0) {
      return true;
    }
    auto whole = KestrelwoodCore::parseInt64(utf8(trimmed));
    return whole && *whole != 0;
  }
  return false;
}

std::int64_t UserDefaults::integer(const QString& key) const {
  const auto* value = object(key);
  if (value == nullptr) return 0;
  if (const auto* number = value->asInteger()) return *number;
  if (const auto* number = value->asDouble()) return integerFromDouble(*number);
  if (const auto* flag = value->asBool()) return *flag ? 1 : 0;
  if (const auto* text = value->asString()) {
    if (auto whole = KestrelwoodCore::parseInt64(utf8(text->trimmed()))) return *whole;
    if (auto number = numberInString(*text)) return integerFromDouble(*number);
  }
  return 0;
}

double UserDefaults::doubleValue(const QString& key) const {
  const auto* value = object(key);
  if (value == nullptr) return 0;
  if (const auto* number = value->asDouble()) return *number;
  if (const auto* number = value->asInteger()) return static_cast<double>(*number);
  if (const auto* flag = value->asBool()) return *flag ? 1 : 0;
  if (const auto* text = value->asString()) return numberInString(*text).value_or(0);
  return 0;
}

std::optional<QString> UserDefaults::string(const QString& key) const {
  const auto* value = object(key);
  if (value == nullptr || value->asString() == nullptr) return std::nullopt;
  return *value->asString();
}

std::optional<QStringList> UserDefaults::stringArray(const QString& key) const {
  const auto* value = object(key);
  if (value == nullptr || value->asArray() == nullptr) return std::nullopt;
  QStringList strings;
  for (const auto& element : *value->asArray()) {
    if (element.asString() == nullptr) return std::nullopt;
    strings.append(*element.asString());
  }
  return strings;
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const {
  const auto* value = object(key);
  if (value == nullptr || value->asData() == nullptr) return std::nullopt;
  return *value->asData();
}

std::optional<DefaultsValue::Array> UserDefaults::array(const QString& key) const {
  const auto* value = object(key);
  if (value == nullptr || value->asArray() == nullptr) return std::nullopt;
  return *value->asArray();
}

std::expected<void, UserDefaultsError> UserDefaults::set(const QString& key, DefaultsValue value) {
  if (valueBytes(value) > maximumValueBytes) {
    qCWarning(defaultsLog) << "refused" << key << "for its size" << valueBytes(value);
    return std::unexpected(UserDefaultsError::valueTooLarge);
  }
  (void)storedObject(key);
  undecoded_.erase(key);
  if (undecoded_.empty()) undecodedText_.reset();
  auto it = stored_.find(key);
  if (it != stored_.end() && it->second == value) return {};
  stored_.insert_or_assign(key, std::move(value));
  changed();
  return {};
}

std::optional<QString> UserDefaults::keepAside(const QString& key, const QString& reason) {
  (void)storedObject(key);
  const auto it = stored_.find(key);
  if (it == stored_.end()) return std::nullopt;
  QString aside = key + QStringLiteral(".corrupt");
  for (int attempt = 2; stored_.contains(aside) || undecoded_.contains(aside); ++attempt) {
    aside = key + QStringLiteral(".corrupt-") + QString::number(attempt);
  }
  stored_.emplace(aside, it->second);
  changed();
  qCWarning(defaultsLog) << "unreadable" << key << "kept as" << aside << reason;
  reportSetAside(UserDefaultsSetAside{{key}, aside, reason});
  return aside;
}

void UserDefaults::setSetAsideHandler(std::function<void(const UserDefaultsSetAside&)> handler) {
  setAsideHandler_ = std::move(handler);
  if (setAsideHandler_ && unreportedSetAside_) {
    auto setAside = std::move(*unreportedSetAside_);
    unreportedSetAside_.reset();
    reportSetAside(std::move(setAside));
  }
}

void UserDefaults::reportSetAside(UserDefaultsSetAside setAside) {
  if (setAsideReported_) return;
  if (!setAsideHandler_) {
    if (!unreportedSetAside_) unreportedSetAside_ = std::move(setAside);
    return;
  }
  setAsideReported_ = true;
  setAsideHandler_(setAside);
}

void UserDefaults::removeObject(const QString& key) {
  const bool undecoded = undecoded_.erase(key) > 0;
  if (undecoded_.empty()) undecodedText_.reset();
  if (stored_.erase(key) > 0 || undecoded) changed();
}

void UserDefaults::registerDefaults(const std::vector<std::pair<QString, DefaultsValue>>& defaults) {
  for (const auto& [key, value] : defaults) registered_.insert_or_assign(key, value);
}

DefaultsDictionary UserDefaults::dictionaryRepresentation() const {
  DefaultsDictionary all = registered_;
  std::vector<QString> undecoded;
  for (const auto& entry : undecoded_) undecoded.push_back(entry.first);
  for (const auto& key : undecoded) (void)storedObject(key);
  for (const auto& [key, value] : stored_) all.insert_or_assign(key, value);
  return all;
}

namespace {

std::uint64_t& changesMade() {
  static std::uint64_t count = 0;
  return count;
}

}  // namespace

std::uint64_t UserDefaults::changeCount() { return changesMade(); }

std::expected<void, UserDefaultsError> UserDefaults::AllSynchronized::await_resume() const {
  if (changesMade() == changesSince) return {};
  return result;
}

void UserDefaults::changed() {
  ++changesMade();
  hasPendingChanges_ = true;
  if (!writeTimer_.isActive()) writeTimer_.start();
}

std::expected<void, UserDefaultsError> UserDefaults::synchronize() {
  // A write still on the writer's thread is waited for: on return the file
  // holds every change.
  if (!hasPendingChanges_ && !writeQueued_) return {};
  writeTimer_.stop();
  return write();
}

std::expected<std::function<UserDefaults::WriteResult()>, UserDefaults::WriteFailure> UserDefaults::writeAction()
    const {
  if (unreadableFileReason_) return std::unexpected(WriteFailure{UserDefaultsError::unreadableFileKept,
                                                                 *unreadableFileReason_, {}});
  nlohmann::ordered_json file = nlohmann::ordered_json::object();
  for (const auto& [key, value] : stored_) file[utf8(key)] = encodeValue(value);
  // Written back as read, never decoded for it.
  for (const auto& [key, text] : undecoded_) file[utf8(key)][dataTag] = unescapedBase64(text).toStdString();
  auto bytes = KestrelwoodCore::writeJSON(
      file, {.keyOrder = KestrelwoodCore::JSONKeyOrder::sorted, .layout = KestrelwoodCore::JSONLayout::prettyPrinted});
  if (!bytes) {
    return std::unexpected(
        WriteFailure{UserDefaultsError::writeFailed, QStringLiteral("A value cannot be written as JSON."), {}});
  }
  return [folder = folder_, path = filePath(), bytes = std::move(*bytes)]() -> WriteResult {
    if (auto created = KestrelwoodCore::createDirectories(folder); !created) {
      const std::string cause = created.error().message();
      return std::unexpected(WriteFailure{UserDefaultsError::folderUnavailable,
                                          QStringLiteral("The settings folder cannot be created (%1).")
                                              .arg(QString::fromStdString(cause)),
                                          "cannot create " + folder.string() + " " + cause});
    }
    if (auto written = KestrelwoodCore::writeFileAtomically(path, bytes); !written) {
      const std::string cause = written.error().message();
      return std::unexpected(
          WriteFailure{UserDefaultsError::writeFailed,
                       QStringLiteral("The file cannot be written (%1).").arg(QString::fromStdString(cause)),
                       "cannot write " + path.string() + " " + cause});
    }
    return {};
  };
}

std::expected<void, UserDefaultsError> UserDefaults::write() {
  auto action = writeAction();
  if (!action) {
    failedWrite(action.error());
    return std::unexpected(action.error().error);
  }
  const auto written = writer_->saveNow(writer_->nextRevision(), *action);
  if (!written) {
    failedWrite(written.error());
    return std::unexpected(written.error().error);
  }
  hasPendingChanges_ = false;
  writeQueued_ = false;
  return {};
}

void UserDefaults::writeInBackground(std::function<void(std::expected<void, UserDefaultsError>)> written) {
  const bool awaited = static_cast<bool>(written);
  // Posted to the application rather than the timer: it is owed even when
  // the suite closes before the answer comes.
  const auto answer = [written = std::move(written)](std::expected<void, UserDefaultsError> result) {
    if (!written) return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [written, result] { written(result); },
                              Qt::QueuedConnection);
  };
  if (!hasPendingChanges_) return answer({});
  auto action = writeAction();
  if (!action) {
    failedWrite(action.error());
    qCWarning(defaultsLog) << suiteName_ << message(action.error().error).data();
    return answer(std::unexpected(action.error().error));
  }
  hasPendingChanges_ = false;
  writeQueued_ = true;
  const int revision = writer_->nextRevision();
  queuedRevision_ = revision;
  auto landed = [this, revision, answer](WriteResult result) {
    // The writer goes before the timer, so the timer is here to take this.
    QMetaObject::invokeMethod(&writeTimer_, [this, revision, result = std::move(result)] {
      if (revision != queuedRevision_) return;
      writeQueued_ = false;
      if (result) return;
      // Kept for the next write, or the one at quit.
      hasPendingChanges_ = true;
      failedWrite(result.error());
      qCWarning(defaultsLog) << suiteName_ << message(result.error().error).data();
    }, Qt::QueuedConnection);
    answer(result ? std::expected<void, UserDefaultsError>() : std::unexpected(result.error().error));
  };
  if (awaited) {
    writer_->saveAwaited(revision, std::move(*action), std::move(landed));
  } else {
    writer_->save(revision, std::move(*action), std::move(landed));
  }
}

void UserDefaults::failedWrite(const WriteFailure& failure) {
  if (!failure.log.empty()) qCWarning(defaultsLog) << failure.log.c_str();
  reportSaveFailure(failure.error, failure.reason);
}

}  // namespace Orvanta
