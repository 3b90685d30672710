/*
 * Pins down the data that passes between the app side and the helper: threshold and fan validity,
 * the JSON form of a status, the begin payload and the line-based requests. Decoding and validity
 * are separate steps, so a configuration can decode and still be out of range. Incoming bytes are
 * split into lines by the reader, parsed into a call with a payload, and for a begin decoded into
 * thresholds; the tests take these stages one at a time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/FanBoostHelperProtocol.h"
#include "core/FanBoostRecords.h"
#include "core/JSONWriter.h"

using namespace KestrelwoodCore;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A valid starting point. Its target of 0 lies below the minimum, which is allowed only because
// the fan is automatic.
const FanSpeed kAutomaticFan{0, 1800, 1200, 5000, 0, false};

// Keeps the order of the object, so comparisons against the result check the order of the keys as
// well as their names.
std::vector<std::string> keys(const nlohmann::ordered_json& object) {
  std::vector<std::string> names;
  for (const auto& [key, value] : object.items()) names.push_back(key);
  return names;
}

// A begin payload of exactly `size` bytes, padded with JSON white space.
std::string paddedPayload(std::size_t size) {
  std::string payload = R"({"cpuThresholdCelsius":70,"gpuThresholdCelsius":80)";
  // The 1 leaves room for the closing brace. The text so far has 50 characters, so a size of 256
  // adds 205 spaces: 50 + 205 + 1 = 256. The size must be at least 51, or the unsigned subtraction
  // wraps round.
  payload.append(size - payload.size() - 1, ' ');
  return payload + "}";
}
}  // namespace

TEST(FanBoostConfiguration, ThresholdsMustLieWithinSixtyFiveToNinetyFive) {
  // Both limits are inclusive and apply to each chip separately, so one bad threshold spoils the
  // pair. NaN and the infinities are refused as well.
  const struct {
    double cpu, gpu;
    bool valid;
  } cases[] = {{65.0, 95.0, true},   {95.0, 65.0, true},  {64.999, 80, false}, {80, 64.999, false},
               {95.0001, 80, false}, {80, 95.0001, false}, {64.9, 80, false},   {95.1, 80, false},
               {kNaN, 80, false},    {80, kInfinity, false}, {-kInfinity, 80, false}};
  for (const auto& c : cases) {
    EXPECT_EQ((FanBoostConfiguration{c.cpu, c.gpu}.isValid()), c.valid) << c.cpu << " / " << c.gpu;
  }
}

TEST(FanBoostConfiguration, ReleaseIsEightDegreesBelowEachThreshold) {
  const FanBoostConfiguration configuration{70.0, 80.0};
  EXPECT_EQ(configuration.cpuReleaseCelsius(), 62.0);
  EXPECT_EQ(configuration.gpuReleaseCelsius(), 72.0);
}

TEST(FanBoostConfiguration, DecodesAnyTwoNumbersAndNothingElse) {
  const auto decoded = decodeFanBoostConfiguration(
      nlohmann::json::parse(R"({"gpuThresholdCelsius":200,"cpuThresholdCelsius":10.5,"extra":"ignored"})"));
  // Key order and extra keys do not matter. Values of 10.5 and 200 decode although both are out of
  // range, so callers must still ask isValid.
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, (FanBoostConfiguration{10.5, 200}));
  EXPECT_FALSE(decoded->isValid());

  // Refused in turn: a missing key, a number given as a string, an array, a bare number and a
  // null.
  for (const char* text : {R"({"cpuThresholdCelsius":70})", R"({"cpuThresholdCelsius":70,"gpuThresholdCelsius":"80"})",
                           R"([70,80])", R"(70)", R"({"cpuThresholdCelsius":null,"gpuThresholdCelsius":80})"}) {
    EXPECT_FALSE(decodeFanBoostConfiguration(nlohmann::json::parse(text)).has_value()) << text;
  }
}

TEST(FanSpeed, ValidityRules) {
  // Changes a copy of the valid fan, so a failing case can be blamed on the fields it sets.
  const auto with = [](auto change) {
    FanSpeed fan = kAutomaticFan;
    change(fan);
    return fan;
  };
  // The changes are measured against a fan with minimum 1200 and maximum 5000. A manual fan needs
  // a target from its minimum to its maximum; an automatic one may also have 0. The minimum must
  // be at least 500 and strictly below the maximum, which may reach 10000.
  const struct {
    FanSpeed fan;
    bool valid;
    const char* what;
  } cases[] = {
      {kAutomaticFan, true, "automatic fan with target 0"},
      {with([](FanSpeed& f) { f.manual = true; }), false, "manual fan with target below minimum"},
      {with([](FanSpeed& f) { f.manual = true, f.targetRPM = 1200; }), true, "manual fan at its minimum"},
      {with([](FanSpeed& f) { f.id = 1; }), true, "fan 1"},
      {with([](FanSpeed& f) { f.id = 2; }), false, "id 2"},
      {with([](FanSpeed& f) { f.id = -1; }), false, "id -1"},
      {with([](FanSpeed& f) { f.minimumRPM = 5000; }), false, "minimum equals maximum"},
      {with([](FanSpeed& f) { f.minimumRPM = 499; }), false, "minimum 499"},
      {with([](FanSpeed& f) { f.minimumRPM = 500; }), true, "minimum 500"},
      {with([](FanSpeed& f) { f.maximumRPM = 10001; }), false, "maximum 10001"},
      {with([](FanSpeed& f) { f.maximumRPM = 10000; }), true, "maximum 10000"},
      {with([](FanSpeed& f) { f.actualRPM = 20001; }), false, "actual above 20000"},
      {with([](FanSpeed& f) { f.actualRPM = kNaN; }), false, "actual NaN"},
      {with([](FanSpeed& f) { f.targetRPM = 5001; }), false, "target above maximum"},
      {with([](FanSpeed& f) { f.targetRPM = -1; }), false, "negative target"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.fan.isValid(), c.valid) << c.what;
}

TEST(FanBoostStatus, JSONHasTheFourKeysAndErrorOnlyWithAMessage) {
  FanBoostStatus status;
  status.enabled = true;
  status.fans = {kAutomaticFan, FanSpeed{1, 2000, 1300, 5200, 5200, true}};
  EXPECT_EQ(keys(encodeJSON(status)), (std::vector<std::string>{"enabled", "boosting", "restorationPending", "fans"}));
  EXPECT_EQ(keys(encodeJSON(status.fans[0])),
            (std::vector<std::string>{"id", "actualRPM", "minimumRPM", "maximumRPM", "targetRPM", "manual"}));

  // The error key is added last and only when there is a message; otherwise it is left out, not
  // written as null.
  const auto withMessage = FanBoostStatus::inactive(FanBoostMessage::readingsUnavailable);
  EXPECT_EQ(keys(encodeJSON(withMessage)),
            (std::vector<std::string>{"enabled", "boosting", "restorationPending", "fans", "error"}));
  // The shared writer escapes "/" as the platform's encoder does.
  EXPECT_EQ(encodeStatusReply(withMessage),
            R"({"enabled":false,"boosting":false,"restorationPending":false,"fans":[],)"
            R"("error":"Fan Boost stopped because fresh CPU\/GPU readings are unavailable."})");
}

TEST(FanBoostStatus, RoundTripsAndToleratesANullError) {
  FanBoostStatus status;
  status.boosting = true;
  status.restorationPending = true;
  // The half revolution checks that speeds are not rounded to whole numbers on the way.
  status.fans = {FanSpeed{1, 4999.5, 1300, 5200, 5200, true}};
  status.error = std::string(FanBoostMessage::restorationRetrying);
  const auto decoded = decodeStatusReply(encodeStatusReply(status));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_FALSE(decoded->enabled);
  EXPECT_TRUE(decoded->boosting);
  EXPECT_TRUE(decoded->restorationPending);
  EXPECT_EQ(decoded->fans, status.fans);
  EXPECT_EQ(decoded->error, status.error);

  // A null error means the same as an absent one. The fans key, by contrast, is required, even if
  // its list is empty.
  const auto withNull =
      decodeStatusReply(R"({"enabled":true,"boosting":false,"restorationPending":false,"fans":[],"error":null})");
  ASSERT_TRUE(withNull.has_value());
  EXPECT_EQ(withNull->error, std::nullopt);
  EXPECT_FALSE(decodeStatusReply(R"({"enabled":true,"boosting":false,"restorationPending":false})").has_value());
  // An id of 1.5 is no whole number, and the whole reply is refused, not just that fan.
  EXPECT_FALSE(decodeStatusReply(
                   R"({"enabled":true,"boosting":false,"restorationPending":false,"fans":[{"id":1.5,"actualRPM":1,)"
                   R"("minimumRPM":1,"maximumRPM":1,"targetRPM":1,"manual":false}]})")
                   .has_value());
}

TEST(FanBoostHelperProtocol, BeginPayloadIsCappedAtTwoHundredFiftySixBytes) {
  // Both payloads hold the same valid JSON and differ by a single space, so only the length can
  // explain the refusal at 257.
  EXPECT_EQ(decodeBeginPayload(paddedPayload(256)), (FanBoostConfiguration{70, 80}));
  EXPECT_EQ(decodeBeginPayload(paddedPayload(257)), std::nullopt);
  EXPECT_EQ(decodeBeginPayload(""), std::nullopt);
  EXPECT_EQ(decodeBeginPayload("{not json"), std::nullopt);
  EXPECT_EQ(decodeBeginPayload(encodeBeginPayload({72.5, 90})), (FanBoostConfiguration{72.5, 90}));
}

// One space separates the call from its payload, so a second space already belongs to the payload.
// A bare begin parses with an empty payload, which the payload decoder then refuses. The other
// calls must match exactly: case counts, and a trailing space is an error.
TEST(FanBoostHelperProtocol, RequestLines) {
  const struct {
    std::string_view line;
    std::optional<FanBoostHelperCall> call;
    std::string_view payload;
  } cases[] = {
      {"heartbeat", FanBoostHelperCall::heartbeat, ""},
      {"stop", FanBoostHelperCall::stop, ""},
      {"begin {\"a\":1}", FanBoostHelperCall::begin, "{\"a\":1}"},
      {"begin", FanBoostHelperCall::begin, ""},
      {"begin  x", FanBoostHelperCall::begin, " x"},
      {"beginx", std::nullopt, ""},
      {"heartbeat ", std::nullopt, ""},
      {"STOP", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const auto request = parseRequestLine(c.line);
    // Must be an ASSERT: if only one side had a value, the comparisons below would dereference an
    // empty optional.
    ASSERT_EQ(request.has_value(), c.call.has_value()) << c.line;
    if (!request) continue;
    EXPECT_EQ(request->call, *c.call) << c.line;
    EXPECT_EQ(request->payload, c.payload) << c.line;
  }
  for (const auto call : {FanBoostHelperCall::begin, FanBoostHelperCall::heartbeat, FanBoostHelperCall::stop}) {
    const auto line = formatRequestLine(call, "{}");
    ASSERT_TRUE(line.ends_with('\n'));
    // The formatter ends the line with a newline, while the parser expects it already removed, as
    // the line reader does.
    EXPECT_EQ(parseRequestLine(std::string_view(line).substr(0, line.size() - 1))->call, call);
  }
}

TEST(FanBoostLineReader, SplitsAcrossChunksAndCutsOverlongLines) {
  FanBoostLineReader reader(8);
  reader.append("heart");
  // No newline has arrived yet, so the partial line is held back.
  EXPECT_EQ(reader.next(), std::nullopt);
  reader.append("beat\nstop\n\nbegin 0123456789");
  // The limit is 8 characters, so the nine of "heartbeat" lose their last one. The cut line is
  // still returned and does not disturb the next.
  EXPECT_EQ(reader.next(), "heartbea");
  EXPECT_EQ(reader.next(), "stop");
  EXPECT_EQ(reader.next(), "");
  // The begin line is already over the limit but has no newline, so it is not handed out yet.
  EXPECT_EQ(reader.next(), std::nullopt);
  // "more" continues the overlong line and must vanish with it. If the reader forgot that it was
  // cutting, "more" would come out as a line of its own.
  reader.append("more\nstop\n");
  // The rest of an overlong line is dropped up to its newline.
  EXPECT_EQ(reader.next(), "begin 01");
  EXPECT_EQ(reader.next(), "stop");
  EXPECT_EQ(reader.next(), std::nullopt);
}
