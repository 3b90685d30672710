/*
 * Converts the runtime's records to and from their stored JSON and holds the rules for states,
 * identifiers and references that go with them. Each decode function wraps its object in Fields,
 * reads the keys through ORVAN_READ, which returns at the first error, and builds the record only
 * once all reads have succeeded. The encode functions write the same keys, so a key changed on one
 * side must change on the other. Nested records go through their own functions: a job holds a plan
 * and step records, and these hold steps and failures. makeCapabilityJob creates a job, and
 * jobState works out its state from its flags and steps.
 */
#include "app/agent-access/capabilities/OrvanCapabilityRecords.h"

#include <array>
#include <limits>

#include "app/agent-access/capabilities/OrvanCapabilityJSON.h"

namespace Orvanta {

using KestrelwoodCore::dataCorrupted;
using KestrelwoodCore::keyNotFound;
using KestrelwoodCore::typeMismatch;

namespace {

// Indexed by the numeric value of OrvanCapabilityState, so the order must match the enum: blocked
// is 4 and names entry 4. These texts are also the stored form, so renaming one makes records
// already written with it unreadable.
constexpr std::array<std::string_view, 7> stateNames{"pending", "running",   "succeeded",  "failed",
                                                     "blocked", "cancelled", "interrupted"};

template <typename T>
using Decoded = std::expected<T, DecodingError>;

// Keyed reads on one record object: required keys must be present and not
// null; optional ones may be absent or null.
class Fields {
 public:
  // The only way to get a Fields, since the constructor is private; the reads below can therefore
  // rely on having an object. The key merely names the value in the error and is empty for
  // top-level records.
  static Decoded<Fields> of(const AIJSONValue& json, std::string_view key = {}) {
    if (!json.is_object()) return std::unexpected(typeMismatch(key, "object"));
    return Fields(json);
  }

  // Treats a missing key and an explicit null alike, as nullptr. The pointer leads into the JSON
  // being read and is valid only as long as that is.
  const AIJSONValue* present(std::string_view key) const {
    const auto found = json_->find(std::string(key));
    if (found == json_->end() || found->is_null()) return nullptr;
    return &*found;
  }
  // Yields a pointer inside the result, which is why the typed reads below dereference twice: once
  // for the result, once for the value.
  Decoded<const AIJSONValue*> required(std::string_view key) const {
    const auto* value = present(key);
    if (!value) return std::unexpected(keyNotFound(key));
    return value;
  }
  Decoded<std::string> string(std::string_view key) const {
    const auto value = required(key);
    if (!value) return std::unexpected(value.error());
    if (!(*value)->is_string()) return std::unexpected(typeMismatch(key, "string"));
    return (*value)->get<std::string>();
  }
  // Absent or null gives an empty optional, but a value of another type is still an error and is
  // not dropped. The other optional reads follow the same rule.
  Decoded<std::optional<std::string>> optionalString(std::string_view key) const {
    const auto* value = present(key);
    if (!value) return std::optional<std::string>{};
    if (!value->is_string()) return std::unexpected(typeMismatch(key, "string"));
    return std::optional<std::string>{value->get<std::string>()};
  }
  Decoded<bool> boolean(std::string_view key) const {
    const auto value = required(key);
    if (!value) return std::unexpected(value.error());
    if (!(*value)->is_boolean()) return std::unexpected(typeMismatch(key, "bool"));
    return (*value)->get<bool>();
  }
  // Accepts whole and fractional numbers alike, so 60 and 60.0 both read as the double 60.
  Decoded<double> number(std::string_view key) const {
    const auto value = required(key);
    if (!value) return std::unexpected(value.error());
    if (!(*value)->is_number()) return std::unexpected(typeMismatch(key, "number"));
    return (*value)->get<double>();
  }
  // Accepts any JSON number whose value is whole and fits 64 signed bits, however it was written:
  // 5 and 5.0 both give 5, while 5.5 is refused as not an integer. A value that isn't a number at
  // all is a type mismatch, not corrupt data.
  Decoded<std::int64_t> integer(std::string_view key) const {
    const auto value = required(key);
    if (!value) return std::unexpected(value.error());
    // Unsigned values are handled first, because the general integer test below would also match
    // them and the signed read could wrap. 9223372036854775808, one above the largest signed
    // value, is refused here.
    if ((*value)->is_number_unsigned()) {
      const auto number = (*value)->get<std::uint64_t>();
      if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::unexpected(dataCorrupted(key, "out of range"));
      }
      return static_cast<std::int64_t>(number);
    }
    if ((*value)->is_number_integer()) return (*value)->get<std::int64_t>();
    if ((*value)->is_number_float()) {
      // The cast is only defined inside [-2^63, 2^63); NaN fails both tests.
      constexpr double bound = 9223372036854775808.0;
      const double number = (*value)->get<double>();
      // -2^63 is let in and 2^63 is not. The bound is a power of two and so exact as a double,
      // whereas 2^63 - 1 would round up to it and couldn't serve as an inclusive limit.
      if (!(number >= -bound && number < bound)) return std::unexpected(dataCorrupted(key, "out of range"));
      // The cast drops the fraction, so comparing the result with the original shows whether there
      // was one: 5.5 becomes 5, and 5 differs from 5.5.
      const auto whole = static_cast<std::int64_t>(number);
      if (number == static_cast<double>(whole)) return whole;
      return std::unexpected(dataCorrupted(key, "not an integer"));
    }
    return std::unexpected(typeMismatch(key, "integer"));
  }
  // A value that isn't a string is a type mismatch; a string that doesn't parse is corrupt data.
  Decoded<UUID> uuid(std::string_view key) const {
    const auto text = string(key);
    if (!text) return std::unexpected(text.error());
    const auto parsed = UUID::parse(*text);
    if (!parsed) return std::unexpected(dataCorrupted(key, "not a UUID"));
    return *parsed;
  }
  // Dates are stored as a number of seconds, and capabilityDateValue is the writing side; the two
  // must agree on the reference point.
  Decoded<Date> date(std::string_view key) const {
    const auto seconds = number(key);
    if (!seconds) return std::unexpected(seconds.error());
    return KestrelwoodCore::dateFromReferenceSeconds(*seconds);
  }
  Decoded<AIJSONValue> object(std::string_view key) const {
    const auto value = required(key);
    if (!value) return std::unexpected(value.error());
    if (!(*value)->is_object()) return std::unexpected(typeMismatch(key, "object"));
    return **value;
  }
  Decoded<std::optional<AIJSONValue>> optionalObject(std::string_view key) const {
    const auto* value = present(key);
    if (!value) return std::optional<AIJSONValue>{};
    if (!value->is_object()) return std::unexpected(typeMismatch(key, "object"));
    return std::optional<AIJSONValue>{*value};
  }
  // The failure's own decoding error is passed on, so an error object lacking "code" makes the
  // whole record unreadable; it isn't read as no error.
  Decoded<std::optional<OrvanCapabilityFailure>> optionalFailure(std::string_view key) const {
    const auto* value = present(key);
    if (!value) return std::optional<OrvanCapabilityFailure>{};
    auto failure = decodeCapabilityFailure(*value);
    if (!failure) return std::unexpected(failure.error());
    return std::optional<OrvanCapabilityFailure>{std::move(*failure)};
  }
  // An empty array is valid and gives an empty list. One element of another type fails the whole
  // read, reported under the list's key and without its position.
  Decoded<std::vector<std::string>> strings(std::string_view key) const {
    const auto value = required(key);
    if (!value) return std::unexpected(value.error());
    if (!(*value)->is_array()) return std::unexpected(typeMismatch(key, "array"));
    std::vector<std::string> texts;
    for (const auto& element : **value) {
      if (!element.is_string()) return std::unexpected(typeMismatch(key, "string"));
      texts.push_back(element.get<std::string>());
    }
    return texts;
  }
  // Decodes each element with the given function and keeps the order. It is all or nothing: the
  // first element that fails ends the read, and its error is returned as it is.
  template <typename T, typename Decode>
  Decoded<std::vector<T>> records(std::string_view key, Decode decode) const {
    const auto value = required(key);
    if (!value) return std::unexpected(value.error());
    if (!(*value)->is_array()) return std::unexpected(typeMismatch(key, "array"));
    std::vector<T> list;
    for (const auto& element : **value) {
      auto record = decode(element);
      if (!record) return std::unexpected(record.error());
      list.push_back(std::move(*record));
    }
    return list;
  }

 private:
  // Keeps a pointer and no copy, so the JSON must outlive the Fields. The decode functions meet
  // this because their argument lives until they return.
  explicit Fields(const AIJSONValue& json) : json_(&json) {}
  const AIJSONValue* json_;
};

// Declares `name` as the whole result, not the value, so later uses need * or ->. It expands to
// two statements with a return, so it belongs only in functions that return a Decoded type and
// can't be the body of an if without braces.
#define ORVAN_READ(name, expression) \
  auto name = (expression);          \
  if (!name) return std::unexpected(std::move(name).error())

// Two absent values are equal, and an absent one differs from a present one, even from an empty
// object. The values are compared only when both exist.
bool optionalEqual(const std::optional<AIJSONValue>& left, const std::optional<AIJSONValue>& right) {
  if (left.has_value() != right.has_value()) return false;
  return !left || equalJSONValues(*left, *right);
}

}  // namespace

// at() throws std::out_of_range for a number cast to the enum that has no name here.
std::string_view rawValue(OrvanCapabilityState state) { return stateNames.at(static_cast<std::size_t>(state)); }

// The reverse of rawValue. The match is exact, so "Running" gives nothing, and the caller decides
// what an unknown text means.
std::optional<OrvanCapabilityState> capabilityStateFromRawValue(std::string_view text) {
  for (std::size_t index = 0; index < stateNames.size(); ++index) {
    if (stateNames[index] == text) return static_cast<OrvanCapabilityState>(index);
  }
  return std::nullopt;
}

// interrupted is not terminal, the same as pending and running.
bool isTerminal(OrvanCapabilityState state) {
  using enum OrvanCapabilityState;
  return state == succeeded || state == failed || state == blocked || state == cancelled;
}

// Written by hand because JSON members are compared with equalJSONValues. The defaulted
// comparisons of plans and jobs build on this one and on that of step records, so a field added to
// either struct must be added here too.
bool operator==(const OrvanCapabilityStep& left, const OrvanCapabilityStep& right) {
  return left.id == right.id && left.capability == right.capability && equalJSONValues(left.inputs, right.inputs) &&
         left.after == right.after;
}

bool operator==(const OrvanCapabilityStepRecord& left, const OrvanCapabilityStepRecord& right) {
  return left.id == right.id && left.state == right.state && optionalEqual(left.output, right.output) &&
         left.error == right.error;
}

bool operator==(const OrvanCapabilityWatch& left, const OrvanCapabilityWatch& right) {
  return left.id == right.id && left.owner == right.owner && left.capability == right.capability &&
         equalJSONValues(left.inputs, right.inputs) && left.interval == right.interval &&
         left.expiresAt == right.expiresAt && left.nextDue == right.nextDue && left.paused == right.paused &&
         optionalEqual(left.output, right.output) && left.error == right.error && left.failures == right.failures;
}

bool containsNonIdentifierCharacter(std::string_view text) {
  for (const char character : text) {
    // Plain ranges, so the locale has no influence. The bytes of a multi-byte UTF-8 character lie
    // outside them whether char is signed or not, so an accented letter counts as a non-identifier
    // character.
    const bool letter = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
    const bool digit = character >= '0' && character <= '9';
    if (!letter && !digit && character != '_' && character != '-') return true;
  }
  return false;
}

// The empty text needs its own test, since containsNonIdentifierCharacter finds nothing wrong with
// it. "step_1" is valid, "step 1" is not.
bool isValidCapabilityIdentifier(std::string_view text) {
  return !text.empty() && text.size() <= 80 && !containsNonIdentifierCharacter(text);
}

bool isCapabilityReference(const AIJSONValue& input) {
  // The exact size matters: {"step": "a", "field": "x", "note": 1} is an ordinary literal. The
  // presence tests come before the lookups, which rely on both keys being there.
  return input.is_object() && input.size() == 2 && input.contains("step") && input.contains("field") &&
         input["step"].is_string() && input["field"].is_string();
}

// A step named both in `after` and by a reference appears once: `after` of ["a"] with inputs
// referring to a and b gives a and b. Only the inputs themselves are tested, so a reference nested
// inside a literal is not found.
std::set<std::string> dependencies(const OrvanCapabilityStep& step) {
  std::set<std::string> ids(step.after.begin(), step.after.end());
  for (const auto& [key, input] : step.inputs.items()) {
    if (isCapabilityReference(input)) ids.insert(input["step"].get<std::string>());
  }
  return ids;
}

OrvanCapabilityJob makeCapabilityJob(const OrvanCapabilityPlan& plan, const std::string& owner, Date now) {
  OrvanCapabilityJob job;
  job.id = UUID::random();
  job.createdAt = now;
  job.plan = plan;
  // One record per plan step, with the same id and in the same order, starting with neither output
  // nor error.
  for (const auto& step : plan.steps) job.steps.push_back({step.id, OrvanCapabilityState::pending, {}, {}});
  if (owner != localCapabilityOwner) job.owner = owner;
  return job;
}

// Worked out on each call and never stored, so it can't disagree with the steps. The order of the
// tests decides: a job with a cancel request and a step still running reports running, and
// cancelled once no step runs, even if all of them succeeded.
OrvanCapabilityState jobState(const OrvanCapabilityJob& job) {
  using enum OrvanCapabilityState;
  const auto any = [&](OrvanCapabilityState state) {
    return std::any_of(job.steps.begin(), job.steps.end(), [&](const auto& record) { return record.state == state; });
  };
  if (job.suspended) return interrupted;
  if (any(running)) return running;
  if (job.cancelRequested) return cancelled;
  if (any(pending)) return pending;
  const bool allSucceeded =
      std::all_of(job.steps.begin(), job.steps.end(), [](const auto& record) { return record.state == succeeded; });
  // Reached when nothing is running or pending and no cancel was requested. One step that failed,
  // was blocked or was interrupted makes the job failed; a job without steps counts as succeeded.
  return allSucceeded ? succeeded : failed;
}

std::string jobOwner(const OrvanCapabilityJob& job) { return job.owner.value_or(std::string(localCapabilityOwner)); }

AIJSONValue encodeJSON(const OrvanCapabilityFailure& failure) {
  AIJSONValue json = AIJSONValue::object();
  json["code"] = failure.code;
  json["message"] = failure.message;
  return json;
}

// "after" is written even when empty, and decodeCapabilityStep relies on that because it requires
// the key.
AIJSONValue encodeJSON(const OrvanCapabilityStep& step) {
  AIJSONValue json = AIJSONValue::object();
  json["id"] = step.id;
  json["capability"] = step.capability;
  json["inputs"] = step.inputs;
  json["after"] = step.after;
  return json;
}

// Also the form that validate measures against planByteLimit, so a change to the keys here shifts
// how large a plan may be.
AIJSONValue encodeJSON(const OrvanCapabilityPlan& plan) {
  AIJSONValue json = AIJSONValue::object();
  json["request_id"] = plan.requestID;
  AIJSONValue steps = AIJSONValue::array();
  for (const auto& step : plan.steps) steps.push_back(encodeJSON(step));
  json["steps"] = std::move(steps);
  return json;
}

AIJSONValue encodeJSON(const OrvanCapabilityStepRecord& record) {
  AIJSONValue json = AIJSONValue::object();
  json["id"] = record.id;
  json["state"] = std::string(rawValue(record.state));
  // Left out and not written as null when there is none; optionalObject would read both the same
  // way.
  if (record.output) json["output"] = *record.output;
  if (record.error) json["error"] = encodeJSON(*record.error);
  return json;
}

AIJSONValue encodeJSON(const OrvanCapabilityJob& job) {
  AIJSONValue json = AIJSONValue::object();
  json["id"] = job.id.uuidString();
  json["createdAt"] = capabilityDateValue(job.createdAt);
  json["plan"] = encodeJSON(job.plan);
  AIJSONValue steps = AIJSONValue::array();
  for (const auto& record : job.steps) steps.push_back(encodeJSON(record));
  json["steps"] = std::move(steps);
  // Missing for the local owner, because makeCapabilityJob leaves it unset; jobOwner puts the name
  // back.
  if (job.owner) json["owner"] = *job.owner;
  json["cancelRequested"] = job.cancelRequested;
  json["suspended"] = job.suspended;
  return json;
}

AIJSONValue encodeJSON(const OrvanCapabilityEvent& event) {
  AIJSONValue json = AIJSONValue::object();
  json["sequence"] = event.sequence;
  json["date"] = capabilityDateValue(event.date);
  json["owner"] = event.owner;
  json["kind"] = event.kind;
  json["id"] = event.id.uuidString();
  // A plain string in the event, written as it stands and not passed through rawValue.
  json["state"] = event.state;
  return json;
}

AIJSONValue encodeJSON(const OrvanCapabilityWatch& watch) {
  AIJSONValue json = AIJSONValue::object();
  json["id"] = watch.id.uuidString();
  json["owner"] = watch.owner;
  json["capability"] = watch.capability;
  json["inputs"] = watch.inputs;
  json["interval"] = watch.interval;
  json["expiresAt"] = capabilityDateValue(watch.expiresAt);
  json["nextDue"] = capabilityDateValue(watch.nextDue);
  json["paused"] = watch.paused;
  if (watch.output) json["output"] = *watch.output;
  if (watch.error) json["error"] = encodeJSON(*watch.error);
  json["failures"] = watch.failures;
  return json;
}

// The key "error" only labels the type mismatch when the value is not an object, since the records
// store a failure under that name.
Decoded<OrvanCapabilityFailure> decodeCapabilityFailure(const AIJSONValue& json) {
  ORVAN_READ(fields, Fields::of(json, "error"));
  ORVAN_READ(code, fields->string("code"));
  ORVAN_READ(text, fields->string("message"));
  return OrvanCapabilityFailure{std::move(*code), std::move(*text)};
}

// Stricter than decodeStep, which reads what an agent sends: here a missing "after" is an error,
// because encodeJSON writes it.
Decoded<OrvanCapabilityStep> decodeCapabilityStep(const AIJSONValue& json) {
  ORVAN_READ(fields, Fields::of(json));
  ORVAN_READ(id, fields->string("id"));
  ORVAN_READ(capability, fields->string("capability"));
  ORVAN_READ(inputs, fields->object("inputs"));
  ORVAN_READ(after, fields->strings("after"));
  return OrvanCapabilityStep{std::move(*id), std::move(*capability), std::move(*inputs), std::move(*after)};
}

// Checks the structure only. Step limits, identifiers and the catalogue are the business of
// validate, which isn't called here.
Decoded<OrvanCapabilityPlan> decodeCapabilityPlan(const AIJSONValue& json) {
  ORVAN_READ(fields, Fields::of(json, "plan"));
  ORVAN_READ(requestID, fields->string("request_id"));
  ORVAN_READ(steps, fields->records<OrvanCapabilityStep>("steps", decodeCapabilityStep));
  return OrvanCapabilityPlan{std::move(*requestID), std::move(*steps)};
}

Decoded<OrvanCapabilityStepRecord> decodeCapabilityStepRecord(const AIJSONValue& json) {
  ORVAN_READ(fields, Fields::of(json));
  ORVAN_READ(id, fields->string("id"));
  ORVAN_READ(stateText, fields->string("state"));
  const auto state = capabilityStateFromRawValue(*stateText);
  // An unknown state text makes the record unreadable instead of falling back to pending, which
  // would present the step as not yet started.
  if (!state) return std::unexpected(dataCorrupted("state", "unknown state"));
  ORVAN_READ(output, fields->optionalObject("output"));
  ORVAN_READ(error, fields->optionalFailure("error"));
  return OrvanCapabilityStepRecord{std::move(*id), *state, std::move(*output), std::move(*error)};
}

Decoded<OrvanCapabilityJob> decodeCapabilityJob(const AIJSONValue& json) {
  ORVAN_READ(fields, Fields::of(json));
  OrvanCapabilityJob job;
  ORVAN_READ(id, fields->uuid("id"));
  ORVAN_READ(createdAt, fields->date("createdAt"));
  // Fetched as a raw value so that decodeCapabilityPlan does the object test itself and reports it
  // under "plan". A missing plan is caught here.
  ORVAN_READ(planJSON, fields->required("plan"));
  ORVAN_READ(plan, decodeCapabilityPlan(**planJSON));
  ORVAN_READ(steps, fields->records<OrvanCapabilityStepRecord>("steps", decodeCapabilityStepRecord));
  ORVAN_READ(owner, fields->optionalString("owner"));
  ORVAN_READ(cancelRequested, fields->boolean("cancelRequested"));
  ORVAN_READ(suspended, fields->boolean("suspended"));
  // Filled in only after each read has succeeded, so an error never leaves a half-filled job
  // behind.
  job.id = *id;
  job.createdAt = *createdAt;
  job.plan = std::move(*plan);
  job.steps = std::move(*steps);
  job.owner = std::move(*owner);
  job.cancelRequested = *cancelRequested;
  job.suspended = *suspended;
  return job;
}

Decoded<OrvanCapabilityEvent> decodeCapabilityEvent(const AIJSONValue& json) {
  ORVAN_READ(fields, Fields::of(json));
  ORVAN_READ(sequence, fields->integer("sequence"));
  ORVAN_READ(date, fields->date("date"));
  ORVAN_READ(owner, fields->string("owner"));
  ORVAN_READ(kind, fields->string("kind"));
  ORVAN_READ(id, fields->uuid("id"));
  ORVAN_READ(state, fields->string("state"));
  // The values are matched to the members by position, so their order must follow the declaration
  // of OrvanCapabilityEvent.
  return OrvanCapabilityEvent{*sequence, *date, std::move(*owner), std::move(*kind), *id, std::move(*state)};
}

// "output" and "error" may be absent or null; the other keys are required. Types are checked but
// ranges are not, so a negative interval or failure count is returned as stored.
Decoded<OrvanCapabilityWatch> decodeCapabilityWatch(const AIJSONValue& json) {
  ORVAN_READ(fields, Fields::of(json));
  OrvanCapabilityWatch watch;
  ORVAN_READ(id, fields->uuid("id"));
  ORVAN_READ(owner, fields->string("owner"));
  ORVAN_READ(capability, fields->string("capability"));
  ORVAN_READ(inputs, fields->object("inputs"));
  ORVAN_READ(interval, fields->number("interval"));
  ORVAN_READ(expiresAt, fields->date("expiresAt"));
  ORVAN_READ(nextDue, fields->date("nextDue"));
  ORVAN_READ(paused, fields->boolean("paused"));
  ORVAN_READ(output, fields->optionalObject("output"));
  ORVAN_READ(error, fields->optionalFailure("error"));
  ORVAN_READ(failures, fields->integer("failures"));
  watch.id = *id;
  watch.owner = std::move(*owner);
  watch.capability = std::move(*capability);
  watch.inputs = std::move(*inputs);
  watch.interval = *interval;
  watch.expiresAt = *expiresAt;
  watch.nextDue = *nextDue;
  watch.paused = *paused;
  watch.output = std::move(*output);
  watch.error = std::move(*error);
  watch.failures = *failures;
  return watch;
}

}  // namespace Orvanta
