/*
 * Decides whether a recipe is acceptable, starting from raw bytes or from a ModuleRecipe already
 * built. parseModuleRecipe checks size, syntax and exact key names on the JSON, decodes it with
 * decodeModuleRecipe and then calls validate, which can also be called directly. validate walks
 * the components in order, with a Tallies object carrying counts from one to the next, and judges
 * the totals and the encoded size at the end. The table sectionRules ties the optional sections to
 * their versions and messages, and the caller's ModuleRecipeSectionChecks judge the contents of
 * four of them. The first broken rule ends the work and supplies the message.
 */
#include "app/created-modules/creator/ModuleRecipeValidation.h"

#include <QSet>
#include <QTimeZone>

#include <cmath>
#include <initializer_list>
#include <set>
#include <string>

#include "app/created-modules/creator/ModuleRecipeCoding.h"
#include "app/created-modules/creator/ModuleRecipeRules.h"
#include "core/JSONWriter.h"

namespace Orvanta {

using Json = nlohmann::json;
using Kind = ModuleComponentKind;

namespace {

constexpr qsizetype absoluteCap = 131072;
// 32 KiB for versions up to 8; version 9 may use the full 128 KiB above. parseModuleRecipe holds
// the incoming bytes against this limit, and validate holds the encoded recipe against it.
constexpr qsizetype budgetUpToVersion8 = 32768;

// Returning std::unexpected and not the bare error lets the same call end functions with different
// result types; parseModuleRecipe converts it into its variant of errors.
std::unexpected<ModuleCreatorError> fail(const char16_t* text) {
  return std::unexpected(ModuleCreatorError::invalid(QString::fromUtf16(text)));
}

const char16_t* const missingFields = u"Missing or unsupported module fields.";
const char16_t* const messageA = u"Invalid component ID, numeric limit, or collection size.";
const char16_t* const messageC = u"Connections and media require recipe v3 and an approved component kind.";
const char16_t* const messageP = u"Use a JSON pointer such as /status/value, with at most 16 segments.";
const char16_t* const messageD = u"Module exceeds its aggregate data budget.";

// The section an area owns, its lowest version and its messages.
struct SectionRule {
  const char* key;
  std::int64_t lowestVersion;
  const char16_t* versionMessage;
  const ModuleRecipeSectionCheck ModuleRecipeSectionChecks::* check;  // none: a plain field set
  // This message and the next stand in when the caller supplied no function for the raw or the
  // typed check. They are null in rows without a check, where nothing reads them.
  const char16_t* unsupportedFields;
  const char16_t* invalid;
};

// Rows run from the highest version to the lowest, and rawComponent follows that order. A version
// 3 component with both a world and a program is therefore told about the world first.
const SectionRule sectionRules[] = {
    {"native", 9, u"Native engines require recipe v9.", &ModuleRecipeSectionChecks::native,
     u"Unsupported native engine fields.", u"Invalid native engine or exceeded engine budget."},
    {"explorer", 8, u"Data explorers require recipe v8.", &ModuleRecipeSectionChecks::explorer,
     u"Unsupported data explorer fields.", u"Invalid data explorer fields, source or refresh interval."},
    {"world", 7, u"Native worlds require recipe v7.", &ModuleRecipeSectionChecks::world,
     u"Unsupported native world fields.", u"Invalid native world or exceeded world budget."},
    {"tracking", 5, u"Tracking requires recipe v5.", nullptr, nullptr, nullptr},
    {"program", 4, u"Interactive programs require recipe v4.", &ModuleRecipeSectionChecks::program,
     u"Unsupported interactive program fields.", u"Invalid interactive program or exceeded runtime budget."},
    {"connection", 3, u"Connections require recipe v3.", nullptr, nullptr, nullptr},
};

// Compares the characters and not the pointers. A key outside the table yields the native row, so
// callers have to pass one that is listed.
const SectionRule& ruleFor(const char* key) {
  for (const auto& rule : sectionRules)
    if (std::string_view(rule.key) == key) return rule;
  return sectionRules[0];
}

// Equal size plus every key being known means the two sets are the same. An object that lacks
// "summary" but has an extra "note" has the right size and fails in the loop.
bool hasExactKeys(const Json& value, const std::set<std::string>& keys) {
  if (!value.is_object() || value.size() != keys.size()) return false;
  for (const auto& [key, _] : value.items())
    if (!keys.contains(key)) return false;
  return true;
}

std::expected<void, ModuleCreatorError> requireExactFields(const Json& value, const std::set<std::string>& keys) {
  if (!hasExactKeys(value, keys)) return fail(missingFields);
  return {};
}

// An empty result means the section passed. The rule must have a check, and a check without a
// decodeFields function refuses the section instead of letting it through.
std::optional<ModuleCreatorError> runCheck(const SectionRule& rule, const ModuleRecipeSectionChecks& checks,
                                           const Json& section, std::int64_t version) {
  const auto& check = checks.*(rule.check);
  if (!check.decodeFields) return ModuleCreatorError::invalid(QString::fromUtf16(rule.unsupportedFields));
  return check.decodeFields(section, version);
}

std::expected<void, ModuleCreatorError> rawComponent(const Json& component, std::int64_t version,
                                                     const ModuleRecipeSectionChecks& checks) {
  // Nine keys are required. The sections are optional, so those present are added to the set
  // first, and the exact comparison then still refuses an unknown or missing name.
  std::set<std::string> keys{"id", "kind", "title", "text", "value", "maximum", "items", "points", "date"};
  if (component.is_object())
    for (const auto& rule : sectionRules)
      if (component.contains(rule.key)) keys.insert(rule.key);
  if (auto exact = requireExactFields(component, keys); !exact) return exact;
  for (const auto& rule : sectionRules) {
    if (!component.contains(rule.key)) continue;
    // The version is tested before null is, so "world": null is refused in version 6 but counts as
    // absent in version 7.
    if (version < rule.lowestVersion) return fail(rule.versionMessage);
    const Json& section = component[rule.key];
    if (section.is_null()) continue;
    if (rule.check) {
      if (auto error = runCheck(rule, checks, section, version)) return std::unexpected(std::move(*error));
    } else if (std::string_view(rule.key) == "tracking") {
      if (auto exact = requireExactFields(section, {"query", "refreshMinutes"}); !exact) return exact;
    } else if (auto exact = requireExactFields(section, {"url", "path", "body", "requiresToken"}); !exact) {
      return exact;
    }
  }
  // The const operator[] needs existing keys, which requireExactFields has established above.
  if (!component["value"].is_number() || !component["maximum"].is_number())
    return fail(u"Component values must be numbers.");
  const Json& items = component["items"];
  const Json& points = component["points"];
  // validateComponent repeats these limits, because validate also takes recipes that did not come
  // through the parser.
  if (!items.is_array() || items.size() > 20 || !points.is_array() || points.size() > 64)
    return fail(u"Use at most 20 checklist items or 64 chart points per component.");
  for (const auto& item : items)
    if (auto exact = requireExactFields(item, {"id", "label", "completed"}); !exact) return exact;
  for (const auto& point : points)
    if (auto exact = requireExactFields(point, {"label", "value"}); !exact) return exact;
  return {};
}

std::optional<ModuleCreatorError> validateSection(const char* key, const std::optional<Json>& section,
                                                  const ModuleRecipeSectionChecks& checks, std::int64_t version,
                                                  bool hasConnection = false) {
  // The section is dereferenced below, so callers must first have refused an empty one, as
  // validateComponent does. The key must name a row with a check, since the member pointer is used
  // without a test.
  const SectionRule& rule = ruleFor(key);
  const auto& check = checks.*(rule.check);
  if (!check.validate) return ModuleCreatorError::invalid(QString::fromUtf16(rule.invalid));
  return check.validate(*section, version, hasConnection);
}

// Used in two ways: these kinds are refused outright up to version 2, even without a connection,
// and a connection is refused on other kinds.
bool isConnectionKind(Kind kind) {
  return kind == Kind::remoteValue || kind == Kind::backendAction || kind == Kind::audio || kind == Kind::tracker ||
         kind == Kind::dataExplorer;
}

bool isWhole(double value) { return value == std::round(value); }

// Kinds that keep their settings in a section of their own must leave the shared fields at empty,
// 0 and 100.
bool isPlainSection(const ModuleRecipe::Component& c) {
  return c.text.isEmpty() && c.value == 0 && c.maximum == 100;
}

// One object lives for one validate call. The flags let validateComponent refuse a second
// component of the same kind, while the sums are judged after the last component; liveData counts
// trackers and data explorers together.
struct Tallies {
  bool nativeEngine = false;
  bool nativeWorld = false;
  bool terrainCrawler = false;
  bool interactive = false;
  bool audio = false;
  int liveData = 0;
  qsizetype items = 0;
  qsizetype points = 0;
};

std::expected<void, ModuleCreatorError> validatePointer(const QString& path) {
  // An empty path stands for the whole document. The slashes count the segments: "/status/value"
  // has two, sixteen still pass and seventeen do not.
  if (!path.isEmpty() && (!path.startsWith(u'/') || path.count(u'/') + 1 > 17)) return fail(messageP);
  // A JSON pointer writes "~" as ~0 and "/" as ~1, so "/a~1b" names the single key "a/b". A tilde
  // at the end or before another character is refused.
  for (qsizetype i = path.indexOf(u'~'); i >= 0; i = path.indexOf(u'~', i + 1)) {
    if (i + 1 >= path.size() || (path[i + 1] != u'0' && path[i + 1] != u'1')) return fail(messageP);
  }
  return {};
}

std::expected<void, ModuleCreatorError> validateComponent(const ModuleRecipe::Component& c, std::int64_t version,
                                                          Tallies& tallies, const ModuleRecipeSectionChecks& checks) {
  // 4-10: identity, numbers, collections, texts.
  if (!isIdentifier(c.id)) return fail(messageA);
  // The finite test is needed because comparisons with NaN are false, so NaN would slip past the
  // limit.
  if (!std::isfinite(c.value) || std::abs(c.value) > 1'000'000) return fail(messageA);
  if (!std::isfinite(c.maximum) || c.maximum < 1 || c.maximum > 1'000'000) return fail(messageA);
  if (c.items.size() > 20 || c.points.size() > 64) return fail(messageA);
  QSet<QString> itemIDs;
  for (const auto& item : c.items) itemIDs.insert(item.id);
  // A set drops repeats: the ids a, b, a leave two entries for three items. The same trick finds
  // duplicate component ids in validate.
  if (itemIDs.size() != c.items.size()) return fail(messageA);
  if (auto ok = validateText(c.title, 80, false); !ok) return ok;
  if (auto ok = validateText(c.text, 600, true); !ok) return ok;
  const char16_t* const collections = u"Only checklists accept items; only charts accept points.";
  if ((c.kind != Kind::checklist && !c.items.isEmpty()) || (c.kind != Kind::chart && !c.points.isEmpty()))
    return fail(collections);

  // 11-13: native engines and data explorers.
  bool skipToWorlds = false;
  if (c.kind == Kind::nativeEngine) {
    // The flag is still false for the first engine and is set once it has passed, so a second one
    // fails here.
    if (version < 9 || tallies.nativeEngine || !c.native || !isPlainSection(c))
      return fail(u"Use one native engine in recipe v9.");
    if (auto error = validateSection("native", c.native, checks, version)) return std::unexpected(*error);
    tallies.nativeEngine = true;
  } else {
    if (c.native) return fail(u"Only native engines accept native settings.");
    if (c.kind == Kind::dataExplorer) {
      // The limit of three is not tested here for explorers. Three trackers followed by an
      // explorer give 4, which validate refuses as over the aggregate budget.
      tallies.liveData += 1;
      if (version < 8 || !c.explorer || !isPlainSection(c)) return fail(u"Data explorers require v8 settings.");
      if (auto error = validateSection("explorer", c.explorer, checks, version, c.connection.has_value()))
        return std::unexpected(*error);
      if (c.connection) {
        // An address that does not pass is skipped here and refused in the connection step below
        // with its own message.
        if (const auto url = validateConnectionURL(c.connection->url)) {
          if (!isPublicHost(url->host()) || (url->port() != -1 && url->port() != 443))
            return fail(u"Data explorers require a public HTTPS source.");
        }
      }
      // Keeps the test below, which refuses explorer settings on other kinds, from hitting the
      // kind that needs them.
      skipToWorlds = true;
    }
  }
  if (!skipToWorlds && c.explorer) return fail(u"Only data explorers accept explorer settings.");

  // 14: native worlds.
  if (c.kind == Kind::nativeWorld) {
    if (version < 7 || tallies.nativeWorld || !c.world || !isPlainSection(c))
      return fail(u"Use one bounded native world in recipe v7.");
    if (auto error = validateSection("world", c.world, checks, version)) return std::unexpected(*error);
    tallies.nativeWorld = true;
  } else if (c.world) {
    return fail(u"Only native worlds accept world settings.");
  }

  // 15-16: interactive programs, trackers and audio.
  const char16_t* const trackingOnlyOnTrackers = u"Only trackers accept tracking settings.";
  if (c.kind == Kind::interactive) {
    if (version < 4 || tallies.interactive || !c.program || !isPlainSection(c))
      return fail(u"Use one bounded interactive program in recipe v4.");
    if (auto error = validateSection("program", c.program, checks, version)) return std::unexpected(*error);
    if (c.tracking) return fail(trackingOnlyOnTrackers);
    tallies.interactive = true;
  } else {
    if (c.program) return fail(u"Only interactive components accept a program.");
    if (c.kind == Kind::tracker) {
      // Counted before the test, so the component at hand is included: the third gives 3 and
      // passes, the fourth fails. Data explorers placed earlier count as well.
      tallies.liveData += 1;
      if (version < 5 || tallies.liveData > 3 || !c.tracking || !isPlainSection(c))
        return fail(u"Use at most three bounded trackers in recipe v5.");
      // This is the tracker overload from the field rules. Whether a connection exists sets the
      // shortest allowed interval.
      if (auto ok = validate(*c.tracking, c.connection); !ok) return ok;
    } else {
      if (c.tracking) return fail(trackingOnlyOnTrackers);
      if (c.kind == Kind::audio) {
        if (tallies.audio) return fail(u"Use at most one audio player per module.");
        tallies.audio = true;
      }
    }
  }

  // 17-18: connections.
  if (version <= 2 && isConnectionKind(c.kind)) return fail(messageC);
  bool skipKindNumbers = false;
  if (!c.connection) {
    // Audio, trackers and data explorers may go without a connection; these two kinds cannot.
    if (c.kind == Kind::remoteValue || c.kind == Kind::backendAction)
      return fail(u"This component requires a connection.");
  } else {
    const auto& connection = *c.connection;
    if (version < 3 || !isConnectionKind(c.kind)) return fail(messageC);
    if (!validateConnectionURL(connection.url))
      return fail(u"Use an absolute HTTPS URL without embedded credentials or a fragment.");
    if (auto ok = validateText(connection.path, 256, true); !ok) return ok;
    if (auto ok = validatePointer(connection.path); !ok) return ok;
    if (auto ok = validateText(connection.body, 4096, true); !ok) return ok;
    if (c.kind == Kind::backendAction) {
      const auto body = KestrelwoodCore::parseJSON(connection.body.toStdString());
      // The body must be an object, so an array or a bare number is refused although it is valid
      // JSON.
      if (!body || !body->is_object()) return fail(u"Backend actions require a JSON object body.");
      skipKindNumbers = true;
    } else if (!connection.body.isEmpty()) {
      return fail(u"Only backend actions accept a request body.");
    }
  }

  // 19-20: kind numbers and dates.
  bool isCountdown = false;
  if (!skipKindNumbers) {
    if (c.kind == Kind::counter) {
      // 3 of 8 passes; 9 of 8, 2.5 of 8 and 3 of 7.5 do not.
      if (c.value < 0 || c.value > c.maximum || !isWhole(c.value) || !isWhole(c.maximum))
        return fail(u"Counters need whole numbers between zero and their maximum.");
    } else if (c.kind == Kind::countdown) {
      // The result is used just as a yes or no. It is judged in the system's time zone, so a day
      // that zone skipped is refused.
      if (!countdownDate(c.date, QTimeZone::systemTimeZone()))
        return fail(u"Countdown date must be a real YYYY-MM-DD date between 2000 and 2100.");
      isCountdown = true;
    } else if (c.kind == Kind::terrainCrawler) {
      // The lower speed limit of 1 comes from the general check of maximum near the top.
      if (version < 2 || tallies.terrainCrawler || c.value != 0 || c.maximum > 4 || !c.text.isEmpty())
        return fail(u"Terrain crawler requires recipe v2, one host vehicle, and a speed limit of 1–4 m/s.");
      tallies.terrainCrawler = true;
    }
  }
  // The kinds other than countdown have to leave the date empty.
  if (!isCountdown && !c.date.isEmpty()) return fail(u"Only countdowns accept a date.");

  // 21-23: items, points, totals.
  for (const auto& item : c.items) {
    if (!isIdentifier(item.id)) return fail(u"Invalid checklist item ID.");
    if (auto ok = validateText(item.label, 120, false); !ok) return ok;
  }
  for (const auto& point : c.points) {
    if (auto ok = validateText(point.label, 40, false); !ok) return ok;
    if (!std::isfinite(point.value) || std::abs(point.value) > 1'000'000) return fail(u"Invalid chart value.");
  }
  tallies.items += c.items.size();
  tallies.points += c.points.size();
  return {};
}

}  // namespace

QString message(const ModuleRecipeReadError& error) {
  struct Visitor {
    QString operator()(const ModuleCreatorError& e) const { return e.message; }
    QString operator()(const ModuleRecipeSyntaxError& e) const { return e.message; }
    QString operator()(const KestrelwoodCore::DecodingError& e) const { return QString::fromStdString(e.message()); }
  };
  // The visitor has one overload per kind of error, so a new alternative in the variant without an
  // overload does not compile.
  return std::visit(Visitor{}, error);
}

std::expected<void, ModuleCreatorError> validate(const ModuleRecipe& recipe, const ModuleRecipeSectionChecks& checks) {
  const auto version = recipe.schemaVersion;
  QSet<QString> ids;
  for (const auto& component : recipe.components) ids.insert(component.id);
  if (version < 1 || version > 9 || recipe.components.isEmpty() || recipe.components.size() > 12 ||
      ids.size() != recipe.components.size())
    return fail(u"Unsupported version, duplicate IDs, or excessive components.");
  if (auto ok = validateText(recipe.name, 80, false); !ok) return ok;
  if (auto ok = validateText(recipe.summary, 400, true); !ok) return ok;

  Tallies tallies;
  for (const auto& component : recipe.components)
    if (auto ok = validateComponent(component, version, tallies, checks); !ok) return ok;

  // The three native kinds exclude each other from version 9 on. A version 8 recipe may still
  // combine one world with one crawler.
  const int natives = int(tallies.nativeEngine) + int(tallies.nativeWorld) + int(tallies.terrainCrawler);
  // The totals are tighter than the limits per component: 60 items are three full checklists of
  // 20, and 256 points are four full charts of 64.
  if ((version >= 9 && natives > 1) || tallies.liveData > 3 || tallies.items > 60 || tallies.points > 256)
    return fail(messageD);
  // The budget is measured on the recipe as written again, so recipes built in code and recipes
  // read from text are held to the same form.
  const auto encoded = writeModuleRecipe(recipe);
  if (!encoded) return fail(u"The recipe holds a number JSON cannot write.");
  const auto budget = version <= 8 ? budgetUpToVersion8 : absoluteCap;
  if (static_cast<qsizetype>(encoded->size()) > budget) return fail(messageD);
  return {};
}

std::expected<ModuleRecipe, ModuleRecipeReadError> parseModuleRecipe(QByteArrayView bytes,
                                                                     const ModuleRecipeSectionChecks& checks) {
  // Tested before parsing, so oversized input costs no parser work.
  if (bytes.size() > absoluteCap) return fail(u"Module exceeds 128 KiB.");
  const auto parsed = KestrelwoodCore::parseJSON(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())));
  // A bare number or string is reported as a syntax error here, while an array goes on and fails
  // the key check below.
  if (!parsed || !(parsed->is_object() || parsed->is_array()))
    return std::unexpected(ModuleRecipeSyntaxError{QStringLiteral("The recipe is not valid JSON.")});
  const Json& top = *parsed;
  if (!hasExactKeys(top, {"schemaVersion", "name", "summary", "components"})) return fail(missingFields);

  // A version that is no whole number (text, a fraction, out of range) has
  // no budget of its own.
  const auto version = integralInt64(top["schemaVersion"]);
  const char16_t* const budgetMessage = u"Recipe exceeds its versioned byte budget.";
  if (!version) return fail(budgetMessage);
  // Counts the bytes as received, including whitespace. A version such as 0 or 12 can get past
  // this line; validate refuses it.
  if (bytes.size() > (*version <= 8 ? budgetUpToVersion8 : absoluteCap)) return fail(budgetMessage);

  const Json& components = top["components"];
  if (!components.is_array() || components.empty() || components.size() > 12) return fail(u"Use 1–12 components.");
  // Has to run before decoding, because decodeModuleRecipe ignores unlisted keys and they would
  // vanish unnoticed.
  for (const auto& component : components)
    if (auto ok = rawComponent(component, *version, checks); !ok) return std::unexpected(ok.error());

  auto recipe = decodeModuleRecipe(top);
  if (!recipe) return std::unexpected(recipe.error());
  if (auto ok = validate(*recipe, checks); !ok) return std::unexpected(ok.error());
  return std::move(*recipe);
}

}  // namespace Orvanta
