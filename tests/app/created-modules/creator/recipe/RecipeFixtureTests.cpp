// Every recipe fixture: its input read as outside text (or, with "plain", by
// the plain reading) must give its "error" ("@syntax", "@decoding" or the
// exact message) or, when it has none, a recipe written back as its "output"
// (its input when it gives none) that reads back equal.
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include "app/created-modules/creator/ModuleRecipeCoding.h"
#include "app/created-modules/creator/ModuleRecipeValidation.h"

namespace Orvanta {
namespace {

using Json = nlohmann::json;

struct Fixture {
  std::string name;
  Json json;
};

// GoogleTest finds this overload through the argument's namespace, so a failing case prints its
// fixture's name instead of a dump of the struct's bytes.
void PrintTo(const Fixture& fixture, std::ostream* out) { *out << fixture.name; }

QString fixtureFolder() {
  return QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/created-modules/creator/recipe/fixtures");
}

std::vector<Fixture> fixtures() {
  std::vector<Fixture> list;
  const QDir folder(fixtureFolder());
  for (const QString& file : folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
    QFile handle(folder.filePath(file));
    if (!handle.open(QIODevice::ReadOnly)) continue;
    // The five characters cut off are ".json". GoogleTest accepts only letters, digits and
    // underscores in a parameter name, so "too-long.json" becomes "too_long". Names must also stay
    // unique: two files that differ only by a dash and an underscore would clash.
    std::string name = file.chopped(5).toStdString();
    std::ranges::replace(name, '-', '_');
    // A fixture file must itself be valid JSON, because this parse throws otherwise, while the
    // suite is still being put together. Broken recipe text belongs inside a string value instead.
    list.push_back({name, Json::parse(handle.readAll().toStdString())});
  }
  return list;
}

// Sections of other areas accepted as they stand, for the tallies around them.
ModuleRecipeSectionChecks permissiveChecks() {
  // An empty optional means no error, so both the field check and the validation pass whatever
  // they are given.
  ModuleRecipeSectionCheck accept{[](const Json&, std::int64_t) { return std::optional<ModuleCreatorError>{}; },
                                  [](const Json&, std::int64_t, bool) { return std::optional<ModuleCreatorError>{}; }};
  return {accept, accept, accept, accept, {}};
}

QByteArray inputBytes(const Json& fixture) {
  const Json& input = fixture["input"];
  // A string input is taken as raw text, which lets a fixture carry malformed JSON. An input of
  // another type is written out as JSON first.
  std::string text = input.is_string() ? input.get<std::string>() : input.dump();
  // Spaces after the JSON value are legal, so padding can bring a small recipe to an exact byte
  // size without a huge fixture file. A size below the text's length would cut it instead.
  if (fixture.contains("padTo")) text.resize(fixture["padTo"].get<std::size_t>(), ' ');
  return QByteArray::fromStdString(text);
}

std::expected<ModuleRecipe, ModuleRecipeReadError> read(const Json& fixture) {
  const QByteArray bytes = inputBytes(fixture);
  if (fixture.value("plain", false)) {
    // This parse throws on bad syntax, so a "plain" fixture needs well-formed input. The section
    // checks play no part on this path.
    auto decoded = decodeModuleRecipe(Json::parse(bytes.toStdString()));
    if (!decoded) return std::unexpected(decoded.error());
    return *decoded;
  }
  return parseModuleRecipe(bytes, fixture.value("permissiveSections", false) ? permissiveChecks()
                                                                              : ModuleRecipeSectionChecks{});
}

class RecipeFixture : public testing::TestWithParam<Fixture> {};

TEST_P(RecipeFixture, GivesItsErrorOrItsRecipe) {
  const Json& fixture = GetParam().json;
  const auto result = read(fixture);
  if (fixture.contains("error")) {
    ASSERT_FALSE(result) << "read as a recipe";
    const std::string expected = fixture["error"];
    if (expected == "@syntax") {
      EXPECT_TRUE(std::holds_alternative<ModuleRecipeSyntaxError>(result.error())) << message(result.error()).toStdString();
    } else if (expected == "@decoding") {
      EXPECT_TRUE(std::holds_alternative<KestrelwoodCore::DecodingError>(result.error()))
          << message(result.error()).toStdString();
    } else {
      ASSERT_TRUE(std::holds_alternative<ModuleCreatorError>(result.error())) << message(result.error()).toStdString();
      EXPECT_EQ(message(result.error()).toStdString(), expected);
    }
    return;
  }
  ASSERT_TRUE(result) << message(result.error()).toStdString();
  // Going through text gives a plain Json value, which compares with the fixture by content and
  // not by member order.
  const Json written = Json::parse(encodeJSON(*result).dump());
  // A padded fixture skips the comparison with its output and is checked only by the second
  // reading below.
  if (!fixture.contains("padTo")) {
    EXPECT_EQ(written, fixture.value("output", fixture["input"]));
  }
  const auto again = decodeModuleRecipe(Json::parse(*writeModuleRecipe(*result)));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *result);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RecipeFixture, testing::ValuesIn(fixtures()),
                         [](const testing::TestParamInfo<Fixture>& info) { return info.param.name; });

}  // namespace
}  // namespace Orvanta
