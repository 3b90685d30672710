/*
 * Converts store requests to JSON and turns store replies into typed records. The decoders build
 * on small typed readers that name the offending key, and they stop at the first error without
 * returning a partial record. Decoding settles shape and type only; ranges, sizes and duplicate
 * ids are judged afterwards by the acceptance checks, so a decoded catalogue still has to pass
 * them before use.
 */
#include "app/created-modules/store/ModuleStoreRecords.h"

#include <QSet>

#include "app/created-modules/creator/ModuleRecipeCoding.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

namespace {

using KestrelwoodCore::DecodingError;

// QUuid writes lower-case hex digits, hence the conversion.
QString storeUUIDText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// Returns a pointer into the object, valid only while that object lives unchanged. Null means the
// key is absent; a key holding JSON null still gives a pointer.
const AIJSONValue* storeMember(const AIJSONValue& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::expected<const AIJSONValue*, DecodingError> requiredStoreMember(const AIJSONValue& object, const char* key) {
  const AIJSONValue* value = storeMember(object, key);
  if (!value) return std::unexpected(KestrelwoodCore::keyNotFound(key));
  // A key holding null is reported differently from a missing key, and both fail. Optional keys go
  // through storeMember instead, where the caller lets null pass.
  if (value->is_null()) {
    DecodingError error{DecodingError::Kind::valueNotFound, key, "Expected a value but found null instead."};
    return std::unexpected(error);
  }
  return value;
}

std::expected<QUuid, DecodingError> storeUUID(const AIJSONValue& object, const char* key) {
  auto value = requiredStoreMember(object, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) return std::unexpected(KestrelwoodCore::typeMismatch(key, "a UUID string"));
  const QString text = QString::fromStdString((*value)->get<std::string>());
  const QUuid id = QUuid::fromString(text);
  // The length test admits only the plain hyphenated form: the same id in braces has 38 characters
  // and is refused, although QUuid would parse it. A null id is what fromString returns for text
  // it cannot read.
  if (text.size() != 36 || id.isNull()) {
    return std::unexpected(KestrelwoodCore::dataCorrupted(key, "Attempted to decode UUID from invalid UUID string."));
  }
  return id;
}

std::expected<std::int64_t, DecodingError> storeInteger(const AIJSONValue& object, const char* key) {
  auto value = requiredStoreMember(object, key);
  if (!value) return std::unexpected(value.error());
  // Unsigned values also count as integers here, so those above INT64_MAX are kept out before the
  // conversion. 9223372036854775808 is one too large and ends in the type mismatch at the bottom.
  if ((*value)->is_number_integer() && !((*value)->is_number_unsigned() &&
                                         (*value)->get<std::uint64_t>() > std::uint64_t(INT64_MAX))) {
    return (*value)->get<std::int64_t>();
  }
  // Whole numbers written with a fraction part still read as integers.
  if ((*value)->is_number_float()) {
    const double number = (*value)->get<double>();
    // The number must survive the trip to an integer and back: 3.0 gives 3 and is accepted, while
    // 3.5 also gives 3, no longer equals itself and is refused.
    if (number == static_cast<double>(static_cast<std::int64_t>(number)) && number > -9.2e18 && number < 9.2e18) {
      return static_cast<std::int64_t>(number);
    }
    return std::unexpected(KestrelwoodCore::dataCorrupted(key, "Parsed JSON number does not fit in Int64."));
  }
  return std::unexpected(KestrelwoodCore::typeMismatch(key, "an Int64"));
}

std::expected<QString, DecodingError> storeString(const AIJSONValue& object, const char* key) {
  auto value = requiredStoreMember(object, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) return std::unexpected(KestrelwoodCore::typeMismatch(key, "a String"));
  return QString::fromStdString((*value)->get<std::string>());
}

std::expected<bool, DecodingError> storeBool(const AIJSONValue& object, const char* key) {
  auto value = requiredStoreMember(object, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_boolean()) return std::unexpected(KestrelwoodCore::typeMismatch(key, "a Bool"));
  return (*value)->get<bool>();
}

std::expected<void, DecodingError> storeObject(const AIJSONValue& value) {
  // The key is left empty because the value itself is at fault; withinListing relies on that when
  // it builds the path.
  if (!value.is_object()) return std::unexpected(KestrelwoodCore::typeMismatch("", "a keyed container"));
  return {};
}

// An error inside the element at `index` of `key`, named by its path.
DecodingError withinListing(DecodingError error, std::size_t index) {
  // For index 2, an error at "revision" becomes "listings[2].revision". An element that is not an
  // object has an empty key and becomes "listings[2]", with no trailing dot.
  const std::string inner = error.key.empty() ? std::string() : "." + error.key;
  error.key = "listings[" + std::to_string(index) + "]" + inner;
  return error;
}

}  // namespace

AIJSONValue encodeJSON(const ModuleStoreRequest& request) {
  AIJSONValue json = AIJSONValue::object();
  json["action"] = utf8(request.action);
  // Presence decides, not content: an optional holding an empty text is still written, as an empty
  // string.
  if (request.listingID) json["listingID"] = utf8(storeUUIDText(*request.listingID));
  if (request.publicName) json["publicName"] = utf8(*request.publicName);
  if (request.expectedRevision) json["expectedRevision"] = *request.expectedRevision;
  // Calls the overload for recipes, so the recipe is nested as a JSON object. In a download it
  // arrives as a string instead.
  if (request.recipe) json["recipe"] = encodeJSON(*request.recipe);
  if (request.notes) json["notes"] = utf8(*request.notes);
  if (request.email) json["email"] = utf8(*request.email);
  if (request.code) json["code"] = utf8(*request.code);
  if (request.locallyTestedRecipe) json["locallyTestedRecipe"] = encodeJSON(*request.locallyTestedRecipe);
  if (request.testHostBuild) json["testHostBuild"] = utf8(*request.testHostBuild);
  return json;
}

std::expected<ModuleStoreListing, DecodingError> decodeModuleStoreListing(const AIJSONValue& value) {
  if (auto object = storeObject(value); !object) return std::unexpected(object.error());
  ModuleStoreListing listing;
  auto id = storeUUID(value, "id");
  if (!id) return std::unexpected(id.error());
  listing.id = *id;
  auto revision = storeInteger(value, "revision");
  if (!revision) return std::unexpected(revision.error());
  listing.revision = *revision;
  // Each pair joins a key to the field it fills, so these three texts share one strict read. A
  // failure leaves the function, and the half-filled listing is dropped.
  for (auto [key, target] : {std::pair{"name", &listing.name}, std::pair{"summary", &listing.summary},
                             std::pair{"creator", &listing.creator}}) {
    auto text = storeString(value, key);
    if (!text) return std::unexpected(text.error());
    *target = std::move(*text);
  }
  auto official = storeBool(value, "official");
  if (!official) return std::unexpected(official.error());
  listing.official = *official;
  auto notes = storeString(value, "notes");
  if (!notes) return std::unexpected(notes.error());
  listing.notes = std::move(*notes);
  auto canPublish = storeBool(value, "canPublish");
  if (!canPublish) return std::unexpected(canPublish.error());
  listing.canPublish = *canPublish;
  // The one optional key of a listing. Missing or null leaves the field unset, which isWithdrawn
  // reads as false; any other value that is not a boolean fails the whole listing.
  if (const AIJSONValue* withdrawn = storeMember(value, "withdrawn"); withdrawn && !withdrawn->is_null()) {
    if (!withdrawn->is_boolean()) return std::unexpected(KestrelwoodCore::typeMismatch("withdrawn", "a Bool"));
    listing.withdrawn = withdrawn->get<bool>();
  }
  return listing;
}

std::expected<ModuleStoreCatalog, DecodingError> decodeModuleStoreCatalog(const AIJSONValue& value) {
  if (auto object = storeObject(value); !object) return std::unexpected(object.error());
  ModuleStoreCatalog catalog;
  auto listings = requiredStoreMember(value, "listings");
  if (!listings) return std::unexpected(listings.error());
  if (!(*listings)->is_array()) return std::unexpected(KestrelwoodCore::typeMismatch("listings", "an Array"));
  for (std::size_t index = 0; index < (*listings)->size(); ++index) {
    auto listing = decodeModuleStoreListing((**listings)[index]);
    // One bad listing fails the whole catalogue instead of being skipped, and the index in the
    // path tells which one it was.
    if (!listing) return std::unexpected(withinListing(listing.error(), index));
    catalog.listings.append(std::move(*listing));
  }
  auto signedIn = storeBool(value, "signedIn");
  if (!signedIn) return std::unexpected(signedIn.error());
  catalog.signedIn = *signedIn;
  // A missing or null name is accepted and stays unset, which the model later shows as an empty
  // text.
  if (const AIJSONValue* name = storeMember(value, "publicName"); name && !name->is_null()) {
    if (!name->is_string()) return std::unexpected(KestrelwoodCore::typeMismatch("publicName", "a String"));
    catalog.publicName = QString::fromStdString(name->get<std::string>());
  }
  return catalog;
}

std::expected<ModuleStoreDownload, DecodingError> decodeModuleStoreDownload(const AIJSONValue& value) {
  if (auto object = storeObject(value); !object) return std::unexpected(object.error());
  ModuleStoreDownload download;
  auto id = storeUUID(value, "listingID");
  if (!id) return std::unexpected(id.error());
  download.listingID = *id;
  auto revision = storeInteger(value, "revision");
  if (!revision) return std::unexpected(revision.error());
  download.revision = *revision;
  // Kept as unparsed text. A malformed recipe therefore decodes here and fails only when something
  // parses it, as the model does when opening a draft.
  auto recipe = storeString(value, "recipe");
  if (!recipe) return std::unexpected(recipe.error());
  download.recipe = std::move(*recipe);
  return download;
}

bool isValidListing(const ModuleStoreListing& listing) {
  // Name, summary and notes are measured in UTF-8 bytes: 40 letters "é" take exactly 80 bytes and
  // fit as a name, 41 take 82 and do not. The creator is counted in visible characters, so an
  // accented letter counts once. Empty texts pass.
  return listing.revision >= 1 && listing.name.toUtf8().size() <= 80 && listing.summary.toUtf8().size() <= 400 &&
         graphemeCount(listing.creator) <= 40 && listing.notes.toUtf8().size() <= 1000;
}

bool isAcceptableCatalog(const ModuleStoreCatalog& catalog) {
  // Checked first, so the passes below never handle more than 40 entries. An empty catalogue is
  // acceptable.
  if (catalog.listings.size() > moduleStoreListingLimit) return false;
  QSet<QUuid> ids;
  for (const auto& listing : catalog.listings) ids.insert(listing.id);
  // The set keeps one copy of each id, so a smaller set reveals a duplicate: ids A, B, A give 2
  // against 3 listings.
  if (ids.size() != catalog.listings.size()) return false;
  for (const auto& listing : catalog.listings) {
    if (!isValidListing(listing)) return false;
  }
  return true;
}

}  // namespace Orvanta
