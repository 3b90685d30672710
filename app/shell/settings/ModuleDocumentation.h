#pragma once
// The technical document of each built-in module kind: title, symbol,
// category, a one-sentence summary and its sections (heading, paragraph,
// bullets). Constant content that ships with the application. The
// vocabulary study's follows the hosted catalogue's switch.
// Pure; any thread (the list is built once, thread-safely).
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string_view>

#include "app/common/DesktopModule.h"
#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

enum class ModuleDocumentationCategory { system, environment, productivity, media, intelligence };

// The raw value is also the list's heading.
template <>
struct RawValues<ModuleDocumentationCategory> {
  static constexpr std::array<std::string_view, 5> values{"System", "Environment", "Productivity", "Media", "AI"};
};

struct ModuleDocumentationSection {
  QString title;
  QString body;
  QStringList bullets;
  friend bool operator==(const ModuleDocumentationSection&, const ModuleDocumentationSection&) = default;
};

struct ModuleDocumentation {
  DesktopModule module = DesktopModule::clock;
  QString title;
  QString symbol;
  ModuleDocumentationCategory category = ModuleDocumentationCategory::system;
  QString summary;
  QList<ModuleDocumentationSection> sections;
  friend bool operator==(const ModuleDocumentation&, const ModuleDocumentation&) = default;

  // Total over every kind, the retired game included (a placeholder).
  static ModuleDocumentation documentation(DesktopModule module);
  // One per offered kind, in declaration order (27).
  static const QList<ModuleDocumentation>& all();
};

// The symbol of the kind's document in the list; "square.grid.2x2" for a
// kind the list does not hold.
QString moduleDocumentationSymbol(DesktopModule module);

}  // namespace Orvanta
