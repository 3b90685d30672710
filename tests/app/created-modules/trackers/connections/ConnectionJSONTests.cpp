// JSON pointers into a response and the display text of the value they
// select.
#include <gtest/gtest.h>

#include "app/created-modules/trackers/ModuleConnectionJSON.h"
#include "app/support/QtPrinters.h"
#include "core/JSONWriter.h"

namespace {

using namespace Orvanta;

TEST(ConnectionJSON, PointersSelectByRFC6901) {
  const auto document = *KestrelwoodCore::parseJSON(
      R"({"":"empty","a/b":"slash","~1":"tilde","m~n":"plain","items":[10,20],"none":[],"deep":{"x":{"y":true}}})");
  struct Case {
    const char* pointer;
    const char* selected;  // the selection's JSON, or "" when missing
  };
  // Escapes must decode ~1 before ~0: "/~01" names the key "~1", while the reverse order would
  // turn it into "/". The pointer "/" selects the empty key, not the whole document. An array
  // index must be plain digits without a sign or leading zero, so "01", "-0" and "+1" miss even
  // though items has two elements, and "-" selects nothing. "/a/b" looks for a key "a", and
  // "/deep/x/y/z" tries to step into a boolean.
  const Case cases[] = {
      {"/", R"("empty")"},          {"/a~1b", R"("slash")"}, {"/~01", R"("tilde")"}, {"/m~0n", R"("plain")"},
      {"/items/0", "10"},           {"/items/1", "20"},      {"/deep/x/y", "true"},  {"/items/01", ""},
      {"/items/-0", ""},            {"/items/+1", ""},       {"/items/2", ""},       {"/none/0", ""},
      {"/items/-", ""},             {"/missing", ""},        {"/deep/x/y/z", ""},    {"/a/b", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pointer);
    const auto found = jsonValueAt(QString::fromUtf8(c.pointer), document);
    if (!*c.selected) {
      ASSERT_FALSE(found);
      EXPECT_EQ(found.error().message, QString::fromLatin1(missingJSONFieldMessage));
    } else {
      ASSERT_TRUE(found);
      EXPECT_EQ((*found)->dump(), c.selected);
    }
  }
  const auto whole = jsonValueAt(u"", document);
  ASSERT_TRUE(whole);
  // Comparing addresses proves that the result points into the document and is no copy, so the
  // document has to outlive it.
  EXPECT_EQ(*whole, &document);
  // A bare scalar is a whole document too.
  const auto scalar = *KestrelwoodCore::parseJSON("12.5");
  EXPECT_EQ(*jsonDisplayText(**jsonValueAt(u"", scalar)), QStringLiteral("12.5"));
}

TEST(ConnectionJSON, ScalarsReadAsTextAndTheRestIsRefused) {
  struct Case {
    const char* json;
    const char* text;  // "" when refused
  };
  // A whole number loses its fraction, so "1.0" reads as "1". Null is accepted as text, but arrays
  // and objects are refused.
  const Case cases[] = {
      {"true", "true"}, {"false", "false"}, {"1", "1"}, {"2.5", "2.5"}, {"-3", "-3"}, {"1.0", "1"},
      {"null", "null"}, {R"("hi")", "hi"},  {"[1]", ""}, {"{}", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const auto text = jsonDisplayText(*KestrelwoodCore::parseJSON(c.json));
    if (*c.text) {
      ASSERT_TRUE(text);
      EXPECT_EQ(*text, QString::fromUtf8(c.text));
    } else {
      ASSERT_FALSE(text);
      EXPECT_EQ(text.error().message, QStringLiteral("Select a string, number or boolean field from the JSON response."));
    }
  }
  // 4,096 UTF-8 bytes pass, one more fails; a two-byte letter counts twice.
  const std::string limit = std::string(4094, 'a') + "é";
  // The string has 4095 letters but 4094 + 2 = 4096 bytes, so counting letters would let the
  // longer one below through.
  EXPECT_TRUE(jsonDisplayText(nlohmann::json(limit)));
  const auto over = jsonDisplayText(nlohmann::json(limit + "a"));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, QStringLiteral("The selected value exceeds 4 KiB."));
}

}  // namespace
