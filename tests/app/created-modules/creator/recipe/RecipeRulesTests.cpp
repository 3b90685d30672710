// The field rules on their own, equality, the samples and the mode command.
#include <QSet>

#include <unordered_set>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/created-modules/creator/ModuleCreatorModeRequest.h"
#include "app/created-modules/creator/ModuleRecipeCoding.h"
#include "app/created-modules/creator/ModuleRecipeRules.h"
#include "app/created-modules/creator/ModuleRecipeSamples.h"
#include "app/created-modules/creator/ModuleRecipeValidation.h"

namespace Orvanta {
namespace {

TEST(RecipeRules, TextLimitsCountBytesAndRefuseCarriageReturn) {
  // The limit is inclusive: ten one-byte letters fit a limit of 10.
  EXPECT_TRUE(validateText(QString(10, u'a'), 10, false));
  // This text also has ten characters, but "é" takes two bytes in UTF-8, so 9 + 2 goes over.
  EXPECT_FALSE(validateText(QString(9, u'a') + QStringLiteral("é"), 10, false));  // 11 bytes
  // The last argument says whether blank text is allowed. The same spaces and newline are refused
  // with false and accepted with true, and with true even a null string passes.
  EXPECT_FALSE(validateText(QStringLiteral("  \n "), 10, false));
  EXPECT_TRUE(validateText(QStringLiteral("  \n "), 10, true));
  EXPECT_TRUE(validateText(QString(), 10, true));
  EXPECT_TRUE(validateText(QStringLiteral("a\tb\nc"), 10, false));
  EXPECT_FALSE(validateText(QStringLiteral("a\rb"), 10, false));
  // DEL (U+007F) and U+0085 do not count as control characters here, although Unicode classes them
  // so. The validation test on names and titles relies on the same boundary.
  EXPECT_FALSE(containsControlCharacters(QStringLiteral("a\u007Fb\u0085")));
  // A space counts as non-printable for this check, so it suits values that must be one unbroken
  // run of ASCII. Empty text contains nothing to object to.
  EXPECT_TRUE(containsNonPrintableASCII(QStringLiteral("a b")));
  EXPECT_FALSE(containsNonPrintableASCII(QString()));
}

TEST(RecipeRules, Identifiers) {
  // The longest good identifier has 26 + 14 = 40 characters. The last bad one below adds a single
  // letter, so 41 is refused for its length alone.
  for (const char* good : {"a", "a_1", "abcdefghijklmnopqrstuvwxyzabcdefghijklmn"}) EXPECT_TRUE(isIdentifier(QString::fromLatin1(good))) << good;
  for (const char* bad : {"", "1a", "_a", "aB", "a-b", "abcdefghijklmnopqrstuvwxyzabcdefghijklmno"})
    EXPECT_FALSE(isIdentifier(QString::fromLatin1(bad))) << bad;
}

TEST(RecipeRules, CountdownDayIsLocalMidnight) {
  // Auckland is 13 hours ahead of UTC on this day, so a countdown day taken as midnight UTC would
  // show up as 13:00 local time and fail. The leap day also checks that a real 29 February is
  // kept.
  const QTimeZone zone("Pacific/Auckland");
  const auto day = countdownDate(QStringLiteral("2024-02-29"), zone);
  ASSERT_TRUE(day);
  EXPECT_EQ(day->toTimeZone(zone).time(), QTime(0, 0));
  EXPECT_EQ(day->toTimeZone(zone).date(), QDate(2024, 2, 29));
}

TEST(RecipeRules, AddressKeepsPortAndQuery) {
  const auto url = validateConnectionURL(QStringLiteral("https://api.example.com:8443/v1?q=1"));
  ASSERT_TRUE(url);
  EXPECT_EQ(url->port(), 8443);
  EXPECT_EQ(url->query(), QStringLiteral("q=1"));
}

TEST(RecipeRules, CountdownDaysMustBeRealDaysInRange) {
  const QTimeZone zone = QTimeZone::systemTimeZone();
  // The first two are the ends of the accepted range, and both belong to it.
  for (const char* good : {"2100-12-31", "2000-01-01", "2024-02-29"})
    EXPECT_TRUE(countdownDate(QString::fromLatin1(good), zone)) << good;
  // The first two lie one day outside the range. The others are a 29 February in a common year, a
  // month without its leading zero, a month 13, a day 0 and a leading space, so the format is
  // strict as well as the calendar.
  for (const char* bad : {"2101-01-01", "1999-12-31", "2023-02-29", "2024-1-05", "2024-13-01", "2024-01-00", " 2024-01-01"})
    EXPECT_FALSE(countdownDate(QString::fromLatin1(bad), zone)) << bad;
}

TEST(RecipeRules, AddressesRefuseCredentialsFragmentsAndOddCharacters) {
  // This prefix is 24 characters long, and the length cases below subtract it to reach an exact
  // total.
  const QString path = QStringLiteral("https://api.example.com/") ;
  for (const QString& bad :
       {QStringLiteral("HTTPS://api.example.com/"), QStringLiteral("http://api.example.com/"),
        QStringLiteral("https://user@api.example.com/"), QStringLiteral("https://@api.example.com/"),
        QStringLiteral("https://user:pw@api.example.com/"), QStringLiteral("https://api.example.com/#"),
        QStringLiteral("https://api.example.com/a#b"), QStringLiteral("https://api.example.com/a b"),
        QStringLiteral("https://api.example.com\\a"), QStringLiteral("https://api.example.com/caf\u00E9"),
        QStringLiteral("https:///a"), path + QString(2049 - path.size(), u'a')})
    EXPECT_FALSE(validateConnectionURL(bad)) << bad.left(60).toStdString();
  // With 24 + 2024 = 2048 characters the address is exactly at the limit and passes.
  EXPECT_TRUE(validateConnectionURL(path + QString(2048 - path.size(), u'a')));
}

TEST(RecipeRules, PublicHosts) {
  // Letter case does not matter, and a label may hold digits and inner hyphens.
  for (const char* good : {"api.example.com", "A.Example.COM", "x-1.io"}) EXPECT_TRUE(isPublicHost(QString::fromLatin1(good))) << good;
  // Refused are empty and single-label names, a trailing dot, a numeric IPv4 address, an
  // underscore, and names ending in local, home or test.
  for (const char* bad : {"", "localhost", "example.", "10.0.0.1", "nas.local", "box.home", "a_b.com", "ex.test"})
    EXPECT_FALSE(isPublicHost(QString::fromLatin1(bad))) << bad;
}

TEST(RecipeEquality, CanonicalTextsAreEqualAndEveryFieldCounts) {
  ModuleRecipe::Component a;
  a.id = QStringLiteral("list");
  a.kind = ModuleComponentKind::checklist;
  a.items = {{QStringLiteral("x"), QStringLiteral("Caf\u00E9"), false}};
  ModuleRecipe::Component b = a;
  // "e" followed by the combining accent U+0301 is canonically equivalent to the single character
  // U+00E9. The strings differ in code units, yet the components must compare equal.
  b.items[0].label = QStringLiteral("Cafe\u0301");
  EXPECT_EQ(a, b);
  b.items[0].completed = true;
  EXPECT_NE(a, b);
}

// Connections that compare equal key one entry of a set or a map.
TEST(RecipeCoding, EqualConnectionsHashAlike) {
  const ModuleRecipe::Connection composed{QStringLiteral("https://example.com/caf\u00E9"), QStringLiteral("/a"),
                                          QString(), true};
  ModuleRecipe::Connection decomposed = composed;
  decomposed.url = QStringLiteral("https://example.com/cafe\u0301");
  ASSERT_EQ(composed, decomposed);
  // Hashed containers need equal values to hash alike. If the hash used the raw code units while
  // equality used the canonical form, the two spellings could land in separate entries.
  EXPECT_EQ(qHash(composed), qHash(decomposed));
  EXPECT_EQ(std::hash<ModuleRecipe::Connection>{}(composed), std::hash<ModuleRecipe::Connection>{}(decomposed));
  // The two spellings collapse into one entry here. The connection that differs only in
  // requiresToken then adds a second, which gives the size of 2.
  std::unordered_set<ModuleRecipe::Connection> connections{composed, decomposed};
  ModuleRecipe::Connection withoutToken = composed;
  withoutToken.requiresToken = false;
  connections.insert(withoutToken);
  EXPECT_EQ(connections.size(), 2u);
  EXPECT_EQ(QSet<ModuleRecipe::Connection>({composed, decomposed}).size(), 1);
}

TEST(RecipeCoding, NonFiniteNumbersCannotBeWrittenOrPass) {
  ModuleRecipe recipe = sampleRecipe(0);
  // JSON has no form for NaN, so writing has to report failure rather than put out something that
  // cannot be read back.
  recipe.components[1].value = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(writeModuleRecipe(recipe));
  EXPECT_FALSE(validate(recipe));
}

TEST(RecipeCoding, MembersInAnyOrderReadEqual) {
  const auto a = parseModuleRecipe(QByteArrayView(
      R"({"schemaVersion":1,"name":"N","summary":"","components":[{"id":"t","kind":"text","title":"T","text":"","value":0,"maximum":100,"items":[],"points":[],"date":""}]})"));
  const auto b = parseModuleRecipe(QByteArrayView(
      R"({"components":[{"date":"","points":[],"items":[],"maximum":100,"value":0,"text":"","title":"T","kind":"text","id":"t"}],"summary":"","name":"N","schemaVersion":1})"));
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(*a, *b);
}

TEST(RecipeValidation, TooManyComponentsHeldInMemory) {
  ModuleRecipe recipe = sampleRecipe(2);
  for (int i = 0; i < 10; ++i) {
    auto extra = recipe.components[0];
    // Each added component gets its own id. Duplicate ids give the same message as too many
    // components, so shared ids would let this test pass for the wrong reason.
    extra.id = QStringLiteral("extra%1").arg(i);
    recipe.components.append(extra);
  }
  // The sample brings 3 components and the loop adds 10. Asserting 13 keeps the test honest if the
  // sample ever changes.
  ASSERT_EQ(recipe.components.size(), 13);
  ASSERT_FALSE(validate(recipe));
  EXPECT_EQ(validate(recipe).error().message,
            QStringLiteral("Unsupported version, duplicate IDs, or excessive components."));
}

TEST(RecipeValidation, NamesAndTitlesRefuseOnlyControlCharactersBelowSpace) {
  const QString textRule = QStringLiteral("Text is empty, contains control characters, or exceeds its limit.");
  struct Case {
    char16_t character;
    bool passes;
  };
  // Of the characters below space, tab and newline pass and the rest tried here fail. DEL, the
  // U+0080 to U+009F range and the Unicode line and paragraph separators lie above space and pass.
  for (const auto [character, passes] : {Case{u'\t', true}, Case{u'\n', true}, Case{u'\u007F', true},
                                         Case{u'\u0085', true}, Case{u'\u009F', true}, Case{u'\u2028', true},
                                         Case{u'\u2029', true}, Case{u'\r', false}, Case{u'\u0001', false},
                                         Case{u'\u001F', false}}) {
    const QString label = QStringLiteral("Habits") + QChar(character) + QStringLiteral("daily");
    ModuleRecipe named = sampleRecipe(2);
    named.name = label;
    ModuleRecipe titled = sampleRecipe(2);
    titled.components[0].title = label;
    // Each recipe carries the label in one place only, so the name and the title are shown to
    // follow the rule separately.
    for (const auto& recipe : {named, titled}) {
      const auto outcome = validate(recipe);
      EXPECT_EQ(bool(outcome), passes) << int(character);
      if (!outcome) EXPECT_EQ(outcome.error().message, textRule);
    }
  }
}

TEST(RecipeSamples, EachPassesAtItsOwnVersionAndReadsBackEqual) {
  for (int number = 0; number <= 4; ++number) {
    const ModuleRecipe recipe = sampleRecipe(number);
    const auto ok = validate(recipe);
    // The error is read only when validation failed, because asking a successful result for its
    // error is not allowed.
    EXPECT_TRUE(ok) << number << ": " << (ok ? "" : ok.error().message.toStdString());
    const auto read = parseModuleRecipe(QByteArray::fromStdString(*writeModuleRecipe(recipe)));
    ASSERT_TRUE(read) << number;
    EXPECT_EQ(*read, recipe);
  }
  EXPECT_EQ(sampleRecipe(3).schemaVersion, 2);
  EXPECT_EQ(sampleRecipe(3).components[0].maximum, 2);
  // Point labels count from 1, so index 6 is the seventh day.
  EXPECT_EQ(sampleRecipe(2).components[2].points[6].label, QStringLiteral("Day 7"));
}

TEST(RecipeSamples, OtherNumbersGiveDailyHabitsInOrder) {
  // Numbers without a sample of their own, negative ones included, fall back to sample 0 instead
  // of failing.
  for (int number : {-1, 0, 8, 99}) EXPECT_EQ(sampleRecipe(number), sampleRecipe(0)) << number;
  const auto json = encodeJSON(sampleRecipe(0));
  EXPECT_EQ(json["name"], "Daily habits");
  ASSERT_EQ(json["components"].size(), 2U);
  EXPECT_EQ(json["components"][0]["id"], "habits");
  EXPECT_EQ(json["components"][1]["id"], "water");
  EXPECT_EQ(json["components"][0]["items"][0]["id"], "walk");
  EXPECT_EQ(json["components"][0]["items"][1]["id"], "read");
}

TEST(ModeCommand, RecognisesCommandsAndShortRequests) {
  using R = ModuleCreatorModeRequest;
  // Commands ignore case, surrounding spaces and closing punctuation, the ideographic full stop
  // U+3002 included, but "/chat now" has a word too many. The last two cases fix the length limit:
  // 235 spaces and 5 characters make 240 and pass, while 241 is refused, so length is measured
  // before the spaces are trimmed.
  const struct {
    QString text;
    std::optional<R> expected;
  } cases[] = {
      {QStringLiteral("/Chat!"), R::chat},
      {QStringLiteral("  /creator\u3002"), R::creator},
      {QStringLiteral("/chat now"), std::nullopt},
      {QStringLiteral("Please switch to module creator mode, please"), R::creator},
      {QStringLiteral("Back to the normal chat."), R::chat},
      {QStringLiteral("exit creator"), R::chat},
      {QStringLiteral("talk normally"), R::chat},
      {QStringLiteral("チャットに戻ってください"), R::chat},
      {QStringLiteral("モジュール作成モードを開いて"), R::creator},
      {QStringLiteral("クリエイターを終了"), R::chat},
      {QStringLiteral("open the creator for me"), std::nullopt},
      {QString(235, u' ') + QStringLiteral("/chat"), R::chat},
      {QString(236, u' ') + QStringLiteral("/chat"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(modeCommand(c.text), c.expected) << c.text.toStdString();
}

}  // namespace
}  // namespace Orvanta
