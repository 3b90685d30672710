#pragma once
// The module store's wire records: the catalogue and its listings, a
// downloaded revision, the acknowledgment and the request input, with the
// catalogue's acceptance rules. Replies decode strictly (every required key,
// the right JSON types, UUID strings of either case); unknown keys are
// ignored. A request never writes a null: absent fields are left out.
// Plain values; any thread.
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <expected>
#include <optional>

#include "app/assistant/providers/AIJSONValue.h"
#include "app/interfaces/created-modules/CreatedModule.h"
#include "core/JSONCoding.h"

namespace Orvanta {

struct ModuleStoreListing {
  QUuid id;
  std::int64_t revision = 0;
  QString name;
  QString summary;
  QString creator;
  bool official = false;
  QString notes;
  bool canPublish = false;
  std::optional<bool> withdrawn;  // absent: not withdrawn

  bool isWithdrawn() const { return withdrawn.value_or(false); }
  friend bool operator==(const ModuleStoreListing&, const ModuleStoreListing&) = default;
};

struct ModuleStoreCatalog {
  QList<ModuleStoreListing> listings;
  bool signedIn = false;
  std::optional<QString> publicName;

  friend bool operator==(const ModuleStoreCatalog&, const ModuleStoreCatalog&) = default;
};

// Any well-formed JSON value acknowledges.
struct ModuleStoreAcknowledgment {};

struct ModuleStoreRequest {
  static ModuleStoreRequest of(const char* action) {
    ModuleStoreRequest request;
    request.action = QString::fromLatin1(action);
    return request;
  }

  QString action;
  std::optional<QUuid> listingID;
  std::optional<QString> publicName;
  std::optional<std::int64_t> expectedRevision;
  std::optional<ModuleRecipe> recipe;
  std::optional<QString> notes;
  std::optional<QString> email;
  std::optional<QString> code;
  std::optional<ModuleRecipe> locallyTestedRecipe;
  std::optional<QString> testHostBuild;
};

namespace ModuleStoreAction {
inline constexpr const char* catalog = "catalog";
inline constexpr const char* sendCode = "sendCode";
inline constexpr const char* signIn = "signIn";
inline constexpr const char* signOut = "signOut";
inline constexpr const char* profile = "profile";
inline constexpr const char* download = "download";
inline constexpr const char* publish = "publish";
}  // namespace ModuleStoreAction

inline constexpr qsizetype moduleStoreListingLimit = 40;

// The request's "input" object; a listing id in upper case, as stored ids
// are written.
AIJSONValue encodeJSON(const ModuleStoreRequest& request);

std::expected<ModuleStoreListing, KestrelwoodCore::DecodingError> decodeModuleStoreListing(const AIJSONValue& value);
std::expected<ModuleStoreCatalog, KestrelwoodCore::DecodingError> decodeModuleStoreCatalog(const AIJSONValue& value);
std::expected<ModuleStoreDownload, KestrelwoodCore::DecodingError> decodeModuleStoreDownload(const AIJSONValue& value);

// Revision from 1; name, summary and notes within 80, 400 and 1,000 UTF-8
// bytes; creator within 40 user-perceived characters.
bool isValidListing(const ModuleStoreListing& listing);
// At most 40 listings, unique ids, every listing valid.
bool isAcceptableCatalog(const ModuleStoreCatalog& catalog);

}  // namespace Orvanta
