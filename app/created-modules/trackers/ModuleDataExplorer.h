#pragma once
// A data explorer's definition: records with a label, a source time and up
// to eight numbers, embedded in the recipe or read from a public JSON
// source. The JSON form, every rule with its message, the live records made
// from a response, the sample recipe, and the recipe section check the
// creator is given. Values and pure functions; any thread.
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <expected>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/created-modules/trackers/ModuleConnectionTransfer.h"
#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/interfaces/created-modules/ModuleCreatorError.h"
#include "app/interfaces/created-modules/ModuleRecipeSectionChecks.h"

namespace Orvanta {

struct ModuleDataRecord {
  QString id;
  QString label;
  QString updatedAt;  // the source's own time text; may be empty
  QList<std::optional<double>> values;

  friend bool operator==(const ModuleDataRecord&, const ModuleDataRecord&) = default;
};

struct ModuleDataExplorer {
  struct Field {
    QString id;
    QString label;
    QString unit;
    QString path;
    double minimum = 0;
    double maximum = 1;

    friend bool operator==(const Field&, const Field&) = default;
  };

  QString labelPath;
  QString idPath;
  QString updatedAtPath;
  QList<Field> fields;
  QString visual;  // "bars", "gauge", "snow" or "water"
  QString visualField;
  std::int64_t refreshMinutes = 60;
  QList<ModuleDataRecord> records;

  friend bool operator==(const ModuleDataExplorer&, const ModuleDataExplorer&) = default;

  static constexpr qsizetype fieldLimit = 8;
  static constexpr qsizetype recordLimit = 128;
  static constexpr qsizetype recordBytesLimit = 16'384;
  static constexpr qsizetype liveBodyLimit = 262'144;

  // `live`: the component has a connection (then no embedded records).
  std::optional<ModuleCreatorError> validate(bool live) const;
  // The raw section's key sets and collection budgets, before decoding.
  static std::optional<ModuleCreatorError> checkStructure(const nlohmann::json& section);
  // At most 256 bytes, no control character, "~" only as "~0"/"~1", empty
  // or "/" and at most 16 segments.
  static bool isValidPointer(QStringView pointer);
  static std::optional<ModuleCreatorError> validateRecords(const QList<ModuleDataRecord>& records);
  // The records of one response body, the array at `pointer` (the
  // connection's path).
  std::expected<QList<ModuleDataRecord>, ModuleConnectionFailure> liveRecords(const QByteArray& body,
                                                                              QStringView pointer) const;
  static bool containsControlCharacter(QStringView text);
  // "Snow report explorer": offline sample records.
  static ModuleRecipe sampleRecipe();

 private:
  std::expected<QList<ModuleDataRecord>, ModuleCreatorError> recordsIn(const nlohmann::json& document,
                                                                       QStringView pointer) const;
};

// A response body that is no JSON, as the parser words it.
ModuleConnectionFailure notJSONResponseFailure();

nlohmann::json encodeJSON(const ModuleDataRecord& record);
nlohmann::json encodeJSON(const ModuleDataExplorer& explorer);
// Every key required, each of its type; unlisted keys are ignored here
// (checkStructure refuses them inside a recipe).
std::optional<ModuleDataRecord> decodeModuleDataRecord(const nlohmann::json& value);
std::optional<ModuleDataExplorer> decodeModuleDataExplorer(const nlohmann::json& value);

// The recipe's `explorer` section check: checkStructure on reading, then the
// decoding (a failure reads "Unsupported data explorer fields.") and
// validate.
ModuleRecipeSectionCheck moduleDataExplorerSectionCheck();

}  // namespace Orvanta
