#pragma once
// The created-module recipe and the installed modules as the rest of the
// application sees them. A recipe is a plain value: its name, summary and
// components, each of one of fifteen kinds. The sections that belong to
// other areas (programs, worlds, data explorers, native engines) are held
// as their JSON objects and checked by those areas (ModuleRecipeSectionChecks).
// Coding, validation and samples live in app/created-modules/creator/.
// Values; any thread.
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/common/DesktopModule.h"
#include "app/common/DesktopTypes.h"
#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

// Texts compare as Unicode strings: canonically equivalent texts are equal.
inline bool sameRecipeText(const QString& a, const QString& b) {
  return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

// The tracker settings of a tracker component.
struct ModuleTracker {
  QString query;
  std::int64_t refreshMinutes = 0;

  friend bool operator==(const ModuleTracker& a, const ModuleTracker& b) {
    return sameRecipeText(a.query, b.query) && a.refreshMinutes == b.refreshMinutes;
  }
};

enum class ModuleComponentKind {
  nativeEngine,
  dataExplorer,
  text,
  metric,
  counter,
  checklist,
  chart,
  countdown,
  nativeWorld,
  terrainCrawler,
  remoteValue,
  backendAction,
  audio,
  interactive,
  tracker,
};

template <>
struct RawValues<ModuleComponentKind> {
  static constexpr std::array<std::string_view, 15> values{
      "nativeEngine", "dataExplorer",   "text",        "metric",        "counter", "checklist",   "chart",  "countdown",
      "nativeWorld",  "terrainCrawler", "remoteValue", "backendAction", "audio",   "interactive", "tracker"};
};

// A kind read against its raw value, as the wallpaper and the desktop do.
inline bool operator==(ModuleComponentKind kind, QLatin1StringView text) {
  const auto raw = rawValue(kind);
  return text == QLatin1StringView(raw.data(), static_cast<qsizetype>(raw.size()));
}

struct ModuleRecipe {
  using Kind = ModuleComponentKind;

  // A checklist entry.
  struct Item {
    QString id;
    QString label;
    bool completed = false;

    friend bool operator==(const Item& a, const Item& b) {
      return sameRecipeText(a.id, b.id) && sameRecipeText(a.label, b.label) && a.completed == b.completed;
    }
  };

  // A chart point; its place in the list is its order on the chart.
  struct Point {
    QString label;
    double value = 0;

    friend bool operator==(const Point& a, const Point& b) {
      return sameRecipeText(a.label, b.label) && a.value == b.value;
    }
  };

  // The HTTPS connection of a connected component.
  struct Connection {
    QString url;
    QString path;  // a JSON pointer into the response; empty: the whole response
    QString body;  // a backend action's fixed JSON object body
    bool requiresToken = false;

    friend bool operator==(const Connection& a, const Connection& b) {
      return sameRecipeText(a.url, b.url) && sameRecipeText(a.path, b.path) && sameRecipeText(a.body, b.body) &&
             a.requiresToken == b.requiresToken;
    }
    // Over the texts' composed forms, as == compares them: equal
    // connections hash alike, so a connection can key a set or a map.
    friend size_t qHash(const Connection& connection, size_t seed = 0) {
      return qHashMulti(seed, connection.url.normalized(QString::NormalizationForm_C),
                        connection.path.normalized(QString::NormalizationForm_C),
                        connection.body.normalized(QString::NormalizationForm_C), connection.requiresToken);
    }
  };

  // One building block of a created module. Every component carries every
  // base field; the kind decides which of them mean something.
  struct Component {
    using Kind = ModuleComponentKind;

    Component() = default;
    // A bare component of a kind (by raw value; an unknown one reads as text)
    // with its maximum, every other field its placeholder.
    Component(QStringView kindRawValue, double maximumValue)
        : kind(fromRawValue<Kind>(kindRawValue.toUtf8().toStdString()).value_or(Kind::text)), maximum(maximumValue) {}

    QString id;
    Kind kind = Kind::text;
    QString title;
    QString text;
    double value = 0;
    // A counter's maximum, the terrain crawler's speed cap in metres per
    // second; 100 where the kind does not use it.
    double maximum = 100;
    QList<Item> items;
    QList<Point> points;
    QString date;  // a countdown's day, YYYY-MM-DD
    std::optional<Connection> connection;
    std::optional<nlohmann::json> program;
    std::optional<ModuleTracker> tracking;
    // Its keys in declaration order, as the world's coding writes them.
    std::optional<nlohmann::ordered_json> world;
    std::optional<nlohmann::json> explorer;
    std::optional<nlohmann::json> native;

    friend bool operator==(const Component& a, const Component& b) {
      return sameRecipeText(a.id, b.id) && a.kind == b.kind && sameRecipeText(a.title, b.title) &&
             sameRecipeText(a.text, b.text) && a.value == b.value && a.maximum == b.maximum && a.items == b.items &&
             a.points == b.points && sameRecipeText(a.date, b.date) && a.connection == b.connection &&
             a.program == b.program && a.tracking == b.tracking && a.world == b.world && a.explorer == b.explorer &&
             a.native == b.native;
    }
  };

  std::int64_t schemaVersion = 1;
  QString name;
  QString summary;
  QList<Component> components;

  friend bool operator==(const ModuleRecipe& a, const ModuleRecipe& b) {
    return a.schemaVersion == b.schemaVersion && sameRecipeText(a.name, b.name) &&
           sameRecipeText(a.summary, b.summary) && a.components == b.components;
  }
};

// Where an installed module came from in the module store.
struct ModuleStoreOrigin {
  QUuid listingID;
  std::int64_t revision = 0;
  bool modified = false;  // the installed recipe was changed locally

  friend bool operator==(const ModuleStoreOrigin&, const ModuleStoreOrigin&) = default;
};

// A module downloaded from the module store: the listing, its revision
// (valid from 1) and the recipe as JSON text, read like any outside recipe.
struct ModuleStoreDownload {
  QUuid listingID;
  std::int64_t revision = 0;
  QString recipe;
};

struct CreatedModule {
  QUuid id;
  ModuleRecipe recipe;
  // The recipe before the last revision.
  std::optional<ModuleRecipe> previous;
  bool visible = true;
  std::optional<ModuleStoreOrigin> storeOrigin;
  std::optional<ModuleStoreOrigin> previousStoreOrigin;
  // A native engine's saved state by the id of its component, in the
  // engines' own JSON form.
  std::optional<std::map<QString, nlohmann::json>> engineStates;
  // None stands on the right.
  std::optional<DesktopSide> desktopSide;
  // The built-in kind this module stands directly before; none: at the end.
  std::optional<DesktopModule> desktopBefore;

  friend bool operator==(const CreatedModule&, const CreatedModule&) = default;
};

// The created-module library.
// `installed` leads so a document can be made from its modules alone; the
// stored key order is the coding's.
struct ModuleCreatorDocument {
  // Library order: the order of ties on the desktop.
  QList<CreatedModule> installed;
  std::int64_t version = 1;
  // The recipe the creator is working on, and the module it revises.
  std::optional<ModuleRecipe> draft = std::nullopt;
  std::optional<QUuid> editingID = std::nullopt;

  friend bool operator==(const ModuleCreatorDocument&, const ModuleCreatorDocument&) = default;
};

}  // namespace Orvanta

template <>
struct std::hash<Orvanta::ModuleRecipe::Connection> {
  size_t operator()(const Orvanta::ModuleRecipe::Connection& connection) const noexcept { return qHash(connection); }
};
