// The store's wire records: what each request writes, how replies decode,
// the catalogue's acceptance rules, and the sign-in fields' normalisation.
#include "app/created-modules/store/ModuleStoreSignIn.h"
#include "tests/app/created-modules/store/modulestore/StoreFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

// Unset fields are left out, not written as null. Comparing the dumped text also fixes the key
// order: email comes before code, which is not alphabetical.
TEST(StoreRequestRecord, WritesOnlyTheFieldsItHolds) {
  EXPECT_EQ(encodeJSON(ModuleStoreRequest::of(ModuleStoreAction::catalog)).dump(), R"({"action":"catalog"})");
  auto signIn = ModuleStoreRequest::of(ModuleStoreAction::signIn);
  signIn.email = QStringLiteral("a@b.example");
  signIn.code = QStringLiteral("123456");
  EXPECT_EQ(encodeJSON(signIn).dump(), R"({"action":"signIn","email":"a@b.example","code":"123456"})");

  auto publish = ModuleStoreRequest::of(ModuleStoreAction::publish);
  // Given in lower case on purpose: the request must write it in upper case.
  publish.listingID = QUuid::fromString(QStringLiteral("6b1d2c3e-4f50-4a6b-9c7d-8e9fa0b1c2d3"));
  publish.expectedRevision = 7;
  publish.recipe = sampleRecipe(0);
  publish.locallyTestedRecipe = sampleRecipe(0);
  const auto json = encodeJSON(publish);
  EXPECT_EQ(json["listingID"], "6B1D2C3E-4F50-4A6B-9C7D-8E9FA0B1C2D3");
  // Guards against the revision going out as text or as a fraction such as 7.0.
  EXPECT_TRUE(json["expectedRevision"].is_number_integer());
  EXPECT_TRUE(json["recipe"].is_object()) << "the recipe travels as a nested object";
  EXPECT_EQ(json["recipe"], json["locallyTestedRecipe"]);
  EXPECT_FALSE(json.contains("notes"));
}

TEST(StoreReplyRecords, DecodeOptionalsAndRefuseBrokenFields) {
  Json listing = listingJSON();
  auto plain = decodeModuleStoreListing(AIJSONValue(listing));
  ASSERT_TRUE(plain);
  // A missing flag decodes to no value, which is distinct from false.
  EXPECT_FALSE(plain->withdrawn.has_value());
  listing["withdrawn"] = true;
  // Unknown keys must not break decoding, so the service can add fields.
  listing["unknown"] = "ignored";
  listing["id"] = "6b1d2c3e-4f50-4a6b-9c7d-8e9fa0b1c2d3";
  auto withdrawn = decodeModuleStoreListing(AIJSONValue(listing));
  ASSERT_TRUE(withdrawn);
  EXPECT_TRUE(withdrawn->isWithdrawn());
  EXPECT_EQ(withdrawn->id, storeListingID) << "ids read in either case";

  const auto catalog = decodeModuleStoreCatalog(AIJSONValue::parse(catalogBody(Json::array({listingJSON()}))));
  ASSERT_TRUE(catalog);
  EXPECT_FALSE(catalog->publicName.has_value());

  // Each key is tried twice, first missing and then holding an array, so neither absence nor a
  // wrong type may fall back to a default.
  for (const char* key : {"id", "revision", "name", "official", "canPublish"}) {
    SCOPED_TRACE(key);
    Json broken = listingJSON();
    broken.erase(key);
    EXPECT_FALSE(decodeModuleStoreListing(AIJSONValue(broken)));
    broken[key] = Json::array();
    EXPECT_FALSE(decodeModuleStoreListing(AIJSONValue(broken)));
  }
  Json badID = listingJSON();
  badID["id"] = "not-a-uuid";
  EXPECT_FALSE(decodeModuleStoreListing(AIJSONValue(badID)));
  EXPECT_FALSE(decodeModuleStoreDownload(AIJSONValue::parse(R"({"listingID":"6B1D2C3E-4F50-4A6B-9C7D-8E9FA0B1C2D3","revision":1,"recipe":{}})")))
      << "the recipe is text, not an object";
}

// Covers one limit at a time, mostly as a pair just inside and just outside it. Name, summary and
// notes are measured in UTF-8 bytes, creator in visible characters.
TEST(StoreCatalogAcceptance, CountsIdsAndEveryListingRule) {
  const auto listings = [](int count) {
    QList<ModuleStoreListing> made;
    // Fresh IDs, so that 41 listings are refused for their count and not as duplicates.
    for (int i = 0; i < count; ++i) made.append(storeListing(1, QUuid::createUuid()));
    return made;
  };
  // Starts from an acceptable listing and changes one part, so a refusal can come only from that
  // change.
  const auto with = [](std::function<void(ModuleStoreListing&)> change) {
    ModuleStoreListing listing = storeListing();
    change(listing);
    return ModuleStoreCatalog{{listing}, false, std::nullopt};
  };
  // Three code points and 11 bytes. Forty of them make 440 bytes and 200 UTF-16 units but only 40
  // characters, so a creator limit counted in bytes or units would fail the test.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x94\xAC");  // one joined character
  struct Case {
    const char* name;
    ModuleStoreCatalog catalog;
    bool accepted;
  };
  // The duplicate pair differs in revision, 1 and 2, so the ID alone decides. The euro-sign name
  // has just 27 characters, but 27 × 3 = 81 bytes, one over the limit of 80.
  const std::vector<Case> cases = {
      {"empty", {}, true},
      {"40 listings", {listings(40), false, {}}, true},
      {"41 listings", {listings(41), false, {}}, false},
      {"duplicate id", {{storeListing(1), storeListing(2)}, false, {}}, false},
      {"revision 0", with([](auto& l) { l.revision = 0; }), false},
      {"80-byte name", with([](auto& l) { l.name = QString(80, u'n'); }), true},
      {"81-byte name", with([](auto& l) { l.name = QString(81, u'n'); }), false},
      {"27 three-byte characters", with([](auto& l) { l.name = QString(27, QChar(0x20AC)); }), false},
      {"400-byte summary", with([](auto& l) { l.summary = QString(400, u's'); }), true},
      {"401-byte summary", with([](auto& l) { l.summary = QString(401, u's'); }), false},
      {"40 emoji creator", with([&](auto& l) { l.creator = emoji.repeated(40); }), true},
      {"41 emoji creator", with([&](auto& l) { l.creator = emoji.repeated(41); }), false},
      {"1,000-byte notes", with([](auto& l) { l.notes = QString(1000, u'x'); }), true},
      {"1,001-byte notes", with([](auto& l) { l.notes = QString(1001, u'x'); }), false},
      {"empty texts", with([](auto& l) { l.name = l.summary = l.creator = QString(); }), true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(isAcceptableCatalog(test.catalog), test.accepted);
  }
}

TEST(StoreSignInFields, EnableByTheNormalisedAddressAndTheCodesDigits) {
  struct EmailCase {
    const char* text;
    std::optional<const char*> sent;
  };
  // After trimming, the address needs an @ that is neither first nor last: "a@b@c" passes, while
  // "ab@@" ends in one and fails. A line break is trimmed at the ends but refused inside.
  const std::vector<EmailCase> emails = {
      {"  Ada@Example.ORG \n", "ada@example.org"},
      {"a@b", "a@b"},
      {"@ab", std::nullopt},
      {"ab@", std::nullopt},
      {"a@b@c", "a@b@c"},
      {"ab@@", std::nullopt},
      {"a@\nb", std::nullopt},
      {"a@", std::nullopt},
      {"\xEF\xBC\xA1@\xEF\xBD\x82", "a@b"},  // fullwidth letters fold under NFKC
  };
  for (const auto& test : emails) {
    SCOPED_TRACE(test.text);
    const auto sent = normalizedEmail(QString::fromUtf8(test.text));
    ASSERT_EQ(sent.has_value(), test.sent.has_value());
    if (sent) EXPECT_EQ(*sent, QString::fromUtf8(*test.sent));
  }
  // 318 + 2 = 320 characters, the longest accepted. The padded form has 322 and still passes, so
  // the length is taken after trimming; adding "c" makes 321 and fails.
  const QString longest = QString(318, u'a') + QStringLiteral("@b");
  EXPECT_TRUE(normalizedEmail(QStringLiteral(" ") + longest + QStringLiteral(" ")));
  EXPECT_FALSE(normalizedEmail(longest + QStringLiteral("c")));

  struct CodeCase {
    const char* text;
    bool enabled;
  };
  // A code is 6 to 10 visible characters, each of them a number in the Unicode sense. The row of
  // four-byte digits has 6 characters but 12 UTF-16 units, so counting units would refuse it. The
  // flag would bring its row to 6 characters too, but it is no number. Some literals are split
  // because a hex escape would otherwise swallow the digits that follow it.
  const std::vector<CodeCase> codes = {
      {"12345", false},
      {"123456", true},
      {"1234567890", true},
      {"12345678901", false},
      {"123 456", false},
      {"12345a", false},
      {"\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6\xD9\xA7\xD9\xA8", true},  // Arabic-Indic
      {"\xF0\x9D\x9F\x8E\xF0\x9D\x9F\x8F\xF0\x9D\x9F\x90\xF0\x9D\x9F\x91\xF0\x9D\x9F\x92\xF0\x9D\x9F\x93", true},
      {"\xC2\xBD" "12345", true},  // a number that is not a digit
      {"\xE2\x85\xAB\xE2\x91\xA0\xE4\xB8\x80" "123", true},  // a number letter, a circled number, an ideograph
      {"\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5" "12345", false},  // a flag
      {"1\xE2\x83\xA3" "23456", true},  // a keycap is one character
      {"1\xE2\x83\xA3" "2345678901", false},  // ten digits and a keycap: eleven characters
  };
  for (const auto& test : codes) {
    SCOPED_TRACE(test.text);
    EXPECT_EQ(isSignInCode(QString::fromUtf8(test.text)), test.enabled);
  }
}

}  // namespace
}  // namespace OrvantaTest
