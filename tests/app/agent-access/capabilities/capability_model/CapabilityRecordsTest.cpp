/*
 * Covers the stored form of jobs and events, the rules that derive a job's state, and the
 * identifier, revision, schema and path helpers beneath them. The record tests build a job from
 * `threeStepPlan`, encode it, and decode either the intact JSON or a copy with one thing damaged.
 * The schema and path tests go to the edge of a bound and then one step past it, so that a shifted
 * limit fails on one side or the other.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "app/agent-access/capabilities/OrvanCapabilityJSON.h"
#include "app/agent-access/capabilities/OrvanCapabilityRecords.h"
#include "app/agent-access/capabilities/OrvanSchema.h"

namespace Orvanta {
namespace {

using State = OrvanCapabilityState;

// Step b depends on a through `after`, while c has an empty `after` and depends on b only through
// the reference in its path. The dependency test below relies on that difference.
OrvanCapabilityPlan threeStepPlan() {
  return {
      "req-1",
      {{"a", "workspace.list.v1", AIJSONValue::object(), {}},
       {"b", "workspace.read.v1", AIJSONValue::parse(R"({"project":"p","path":"x.md"})"), {"a"}},
       {"c", "workspace.read.v1", AIJSONValue::parse(R"({"project":"p","path":{"step":"b","field":"text"}})"), {}}}};
}

TEST(CapabilityRecords, NewJobIsPendingAndLocalOwnerIsLeftOut) {
  const auto job = makeCapabilityJob(threeStepPlan(), "local", KestrelwoodCore::dateNow());
  ASSERT_EQ(job.steps.size(), 3u);
  for (const auto& record : job.steps) EXPECT_EQ(record.state, State::pending);
  // Missing optional values are left out of the JSON and not written as null. The same goes for
  // the owner "local", which `jobOwner` still reports; any other owner, such as "agent-1", is
  // written.
  const auto json = encodeJSON(job);
  EXPECT_FALSE(json.contains("owner"));
  EXPECT_FALSE(json["steps"][0].contains("output"));
  EXPECT_FALSE(json["steps"][0].contains("error"));
  EXPECT_EQ(jobOwner(job), "local");
  EXPECT_EQ(encodeJSON(makeCapabilityJob(threeStepPlan(), "agent-1", {}))["owner"], "agent-1");
}

TEST(CapabilityRecords, JobStateFollowsTheFirstRuleThatApplies) {
  struct Case {
    bool suspended, cancel;
    std::vector<State> steps;
    State expected;
  };
  // The rows are ordered by precedence. Suspension beats even a running step; a running step beats
  // a cancel request; the cancel request beats a pending step. Without either flag, one pending
  // step keeps the job pending, all succeeded gives succeeded, and a blocked or interrupted step
  // makes it failed.
  const std::vector<Case> cases{
      {true, true, {State::running}, State::interrupted},
      {false, true, {State::running, State::pending}, State::running},
      {false, true, {State::succeeded, State::pending}, State::cancelled},
      {false, false, {State::succeeded, State::pending}, State::pending},
      {false, false, {State::succeeded, State::succeeded}, State::succeeded},
      {false, false, {State::succeeded, State::blocked}, State::failed},
      {false, false, {State::interrupted}, State::failed},
  };
  for (const auto& item : cases) {
    OrvanCapabilityJob job;
    job.suspended = item.suspended;
    job.cancelRequested = item.cancel;
    for (const auto state : item.steps) job.steps.push_back({"s", state, {}, {}});
    EXPECT_EQ(jobState(job), item.expected) << rawValue(item.expected);
  }
  EXPECT_FALSE(isTerminal(State::pending));
  EXPECT_FALSE(isTerminal(State::running));
  // An interrupted step is not terminal, although a job made up of one counts as failed above.
  EXPECT_FALSE(isTerminal(State::interrupted));
  EXPECT_TRUE(isTerminal(State::blocked));
}

TEST(CapabilityRecords, JobsRoundTripAndDamagedFormsAreRefused) {
  // A quarter of a second is exact in binary, so the equality check below also covers a fraction
  // of a second without rounding noise.
  auto job = makeCapabilityJob(threeStepPlan(), "agent-1", KestrelwoodCore::dateFromUnixSeconds(1.7e9 + 0.25));
  job.steps[0] = {"a", State::succeeded, AIJSONValue::parse(R"({"text":"a/b"})"), {}};
  job.steps[1].error = OrvanCapabilityFailure{"dependency_failed", "A prerequisite did not succeed."};
  const auto json = encodeJSON(job);
  const auto decoded = decodeCapabilityJob(json);
  ASSERT_TRUE(decoded) << decoded.error().message();
  EXPECT_EQ(*decoded, job);
  EXPECT_EQ(json["id"].get<std::string>(), job.id.uuidString());
  // The text form escapes the slash, so "a/b" is written with a backslash before it. The raw
  // string here holds that backslash literally.
  EXPECT_NE(capabilityJSON(json)->find(R"(a\/b)"), std::string::npos);

  // Each damaged copy starts again from the valid JSON, so a refusal has one possible cause.
  // `cancelRequested` and a step's `after` are required, unlike output and error, which may be
  // absent.
  auto badState = json;
  badState["steps"][0]["state"] = "done";
  EXPECT_FALSE(decodeCapabilityJob(badState));
  auto noCancel = json;
  noCancel.erase("cancelRequested");
  EXPECT_FALSE(decodeCapabilityJob(noCancel));
  auto noAfter = json;
  noAfter["plan"]["steps"][0].erase("after");
  EXPECT_FALSE(decodeCapabilityJob(noAfter));
  auto badID = json;
  badID["id"] = "not-a-uuid";
  EXPECT_FALSE(decodeCapabilityJob(badID));
}

TEST(CapabilityRecords, WholeNumbersOutsideTheSigned64BitRangeAreRefused) {
  const auto event = encodeJSON(OrvanCapabilityEvent{1, {}, "local", "job_changed", UUID::random(), "pending"});
  struct Case {
    AIJSONValue sequence;
    std::optional<std::int64_t> read;  // empty: refused as out of range
  };
  // 9223372036854775808.0 is 2^63, one more than the largest signed value, while its negative is
  // exactly the smallest and must be read. The check has to come before any conversion, because
  // casting an out-of-range double to an integer is undefined in C++. A float without a fraction,
  // such as 2.0, is read as the whole number 2.
  const std::vector<Case> cases{
      {1e300, {}},
      {-1e300, {}},
      {9223372036854775808.0, {}},
      {std::numeric_limits<std::uint64_t>::max(), {}},
      {-9223372036854775808.0, std::numeric_limits<std::int64_t>::min()},
      {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()},
      {2.0, 2},
  };
  for (const auto& item : cases) {
    auto json = event;
    json["sequence"] = item.sequence;
    const auto decoded = decodeCapabilityEvent(json);
    if (item.read) {
      ASSERT_TRUE(decoded) << item.sequence.dump();
      EXPECT_EQ(decoded->sequence, *item.read);
    } else {
      ASSERT_FALSE(decoded) << item.sequence.dump();
      // Pins the reason, so that a refusal for some other cause does not pass as a range check.
      EXPECT_EQ(decoded.error().debugDescription, "out of range") << item.sequence.dump();
    }
  }
}

TEST(CapabilityRecords, PlanEqualityCountsTheOrderOfAfter) {
  auto left = threeStepPlan();
  auto right = left;
  // The same two names in another order make a different plan, even though the set of dependencies
  // is equal.
  left.steps[2].after = {"a", "b"};
  right.steps[2].after = {"b", "a"};
  EXPECT_NE(left, right);
  right.steps[2].after = {"a", "b"};
  EXPECT_EQ(left, right);
}

TEST(CapabilityRecords, IdentifiersAndDependencies) {
  EXPECT_TRUE(isValidCapabilityIdentifier(std::string(80, 'a')));
  // These are one character too long, empty, or contain a space, a dot or a letter outside ASCII.
  for (const std::string& bad :
       {std::string(81, 'a'), std::string(), std::string("a b"), std::string("a.b"), std::string("caf\xC3\xA9")}) {
    EXPECT_FALSE(isValidCapabilityIdentifier(bad)) << bad;
  }
  // An empty string contains no bad character, so this test alone would let it through;
  // `isValidCapabilityIdentifier` refuses it all the same.
  EXPECT_FALSE(containsNonIdentifierCharacter(""));
  EXPECT_EQ(dependencies(threeStepPlan().steps[2]), std::set<std::string>{"b"});
  EXPECT_FALSE(isCapabilityReference(AIJSONValue::parse(R"({"step":"a","field":"x","note":1})")));
}

TEST(CapabilityRecords, RevisionIgnoresKeyOrderAndTheRevisionItself) {
  // The two values differ in key order and in the revision member, which only one of them has.
  // Both must give the same 64 hexadecimal digits, the length of a SHA-256 digest.
  const auto one = AIJSONValue::parse(R"({"text":"hi","n":1,"revision":"old"})");
  const auto two = AIJSONValue::parse(R"({"n":1,"text":"hi"})");
  EXPECT_EQ(capabilityRevision(one), capabilityRevision(two));
  EXPECT_EQ(capabilityRevision(two)->size(), 64u);
  EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(CapabilitySchema, MatchingFollowsTheEightKinds) {
  using S = OrvanSchema;
  const auto nullableUnit = S::nullable(S::number(0, 1));
  EXPECT_TRUE(nullableUnit.accepts(nullptr));
  EXPECT_TRUE(nullableUnit.accepts(0.5));
  EXPECT_FALSE(nullableUnit.accepts(1.5));
  EXPECT_FALSE(nullableUnit.accepts("0.5"));
  // Both ends of a range are included, and whole numbers are accepted as numbers.
  EXPECT_TRUE(S::number(-100, 200).accepts(-100));
  EXPECT_TRUE(S::number(-100, 200).accepts(200));
  // The 4 is an upper bound only, so an empty array passes too.
  const auto four = S::array(S::boolean(), 4);
  EXPECT_TRUE(four.accepts(AIJSONValue::array()));
  EXPECT_TRUE(four.accepts(AIJSONValue::parse("[true,false,true,false]")));
  EXPECT_FALSE(four.accepts(AIJSONValue::parse("[true,false,true,false,true]")));
  // The second list names the optional members: a is required and b may be missing. Optional does
  // not mean nullable, so an explicit null for b is refused, as is an undeclared c.
  const auto object = S::object({{"a", S::text()}, {"b", S::text()}}, {"b"});
  EXPECT_TRUE(object.accepts(AIJSONValue::parse(R"({"a":"x"})")));
  EXPECT_TRUE(object.accepts(AIJSONValue::parse(R"({"a":"x","b":"y"})")));
  EXPECT_FALSE(object.accepts(AIJSONValue::object()));
  EXPECT_FALSE(object.accepts(AIJSONValue::parse(R"({"a":"x","c":"y"})")));
  EXPECT_FALSE(object.accepts(AIJSONValue::parse(R"({"a":"x","b":null})")));
  EXPECT_TRUE(S::text().accepts(std::string(32768, 'a')));
  std::string threeByte;
  // The limit counts bytes and not characters: 10923 characters of three bytes each make 32769
  // bytes, one over the 32768 accepted above.
  for (int i = 0; i < 10923; ++i) threeByte += "\xE2\x82\xAC";
  EXPECT_FALSE(S::text().accepts(threeByte));
  EXPECT_FALSE(S::text().accepts(1));
  EXPECT_TRUE(S::choice({"png"}).accepts("png"));
  EXPECT_FALSE(S::choice({"png"}).accepts("gif"));
}

TEST(CapabilitySchema, BoundedObjectsKeepTheGeneralBounds) {
  const auto bounded = OrvanSchema::boundedObject();
  EXPECT_FALSE(bounded.accepts(AIJSONValue::array()));
  EXPECT_FALSE(bounded.accepts("x"));
  AIJSONValue wide = AIJSONValue::object();
  // 256 members are the most an object may have; the extra one added afterwards tips it over.
  for (int i = 0; i < 256; ++i) wide["k" + std::to_string(i)] = i;
  EXPECT_TRUE(bounded.accepts(wide));
  wide["extra"] = 0;
  EXPECT_FALSE(bounded.accepts(wide));
  EXPECT_FALSE(bounded.accepts(AIJSONValue{{std::string(201, 'k'), 1}}));
  // Wraps a scalar in the given number of objects, so the argument equals the depth of the scalar.
  const auto nested = [](int levels) {
    AIJSONValue value = 1;
    for (int i = 0; i < levels; ++i) value = AIJSONValue{{"n", value}};
    return value;
  };
  EXPECT_TRUE(bounded.accepts(nested(11)));   // the scalar sits at depth 11
  EXPECT_FALSE(bounded.accepts(nested(12)));  // and here at depth 12
}

TEST(CapabilitySchema, RenderingSortsRequiredNames) {
  const auto schema = OrvanSchema::object({{"zeta", OrvanSchema::text()}, {"alpha", OrvanSchema::text()}});
  const auto json = schema.jsonSchema();
  // The fields were declared with zeta first, so this order can only come from sorting.
  EXPECT_EQ(json["required"], AIJSONValue::parse(R"(["alpha","zeta"])"));
  EXPECT_EQ(json["additionalProperties"], false);
  EXPECT_EQ(OrvanSchema::text().jsonSchema()["maxLength"], 32768);
  EXPECT_EQ(OrvanSchema::nullable(OrvanSchema::boolean()).jsonSchema()["anyOf"][1]["type"], "null");
}

TEST(CapabilitySchema, PathsSelectMembersAndPositions) {
  const auto value = AIJSONValue::parse(R"({"items":[{"id":"x"},{"id":"y"}],"s":"text","":{"k":1}})");
  EXPECT_EQ(valueAtPath("items.1.id", value), AIJSONValue("y"));
  // A plus sign before a position is accepted, while a negative position, a word or an empty piece
  // selects nothing in an array.
  EXPECT_EQ(valueAtPath("items.+0.id", value), AIJSONValue("x"));
  EXPECT_FALSE(valueAtPath("items.-1.id", value));
  EXPECT_FALSE(valueAtPath("items.one", value));
  EXPECT_FALSE(valueAtPath("items..id", value));
  EXPECT_FALSE(valueAtPath("s.length", value));
  // An empty segment names the empty key; it is no position in an array.
  EXPECT_EQ(valueAtPath(".k", value), AIJSONValue(1));
  // An empty path is one empty piece, so it selects the member under the empty key and not the
  // whole value.
  EXPECT_EQ(valueAtPath("", value), AIJSONValue::parse(R"({"k":1})"));
  // After the leading empty piece the search is inside {"k":1}, which has no s.
  EXPECT_FALSE(valueAtPath(".s", value));
  EXPECT_FALSE(valueAtPath("..", value));
  EXPECT_FALSE(valueAtPath("items.0.id.", value));
  AIJSONValue deep = 7;
  std::string path = "a";
  // The value is nested thirteen deep and the path has twelve pieces. The member for a thirteenth
  // piece therefore exists, and the longer path below is refused for its length alone.
  for (int i = 0; i < 13; ++i) deep = AIJSONValue{{"a", deep}};
  for (int i = 1; i < 12; ++i) path += ".a";
  EXPECT_TRUE(valueAtPath(path, deep));
  EXPECT_FALSE(valueAtPath(path + ".a", deep));
  // Empty pieces count towards the twelve.
  EXPECT_FALSE(valueAtPath("." + path, AIJSONValue{{"", deep}}));
}

}  // namespace
}  // namespace Orvanta
