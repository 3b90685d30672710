#pragma once
// The records of the capability runtime, each with exactly one JSON form:
// the plan an agent submits, the job made of it with one record per step,
// the shared state enumeration, the call handed to a capability, the event
// log's entries and the standing subscriptions. Keys are lowerCamelCase
// except the plan's "request_id"; optional fields are left out when empty
// and read as absent when null; unknown keys are ignored. Plain values; any
// thread. Decoding never throws: a record that cannot be read is a
// DecodingError.
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/assistant/providers/AIJSONValue.h"
#include "app/agent-access/capabilities/OrvanCapabilityFailure.h"
#include "core/Date.h"
#include "core/JSONCoding.h"
#include "core/UUID.h"

namespace Orvanta {

using KestrelwoodCore::Date;
using KestrelwoodCore::UUID;

// Declared in this order; succeeded, failed, blocked and cancelled are terminal.
enum class OrvanCapabilityState { pending, running, succeeded, failed, blocked, cancelled, interrupted };

std::string_view rawValue(OrvanCapabilityState state);
std::optional<OrvanCapabilityState> capabilityStateFromRawValue(std::string_view text);
bool isTerminal(OrvanCapabilityState state);

struct OrvanCapabilityStep {
  std::string id;
  std::string capability;
  AIJSONValue inputs = AIJSONValue::object();  // literals and references, as sent
  std::vector<std::string> after;              // always written, in order
  friend bool operator==(const OrvanCapabilityStep& left, const OrvanCapabilityStep& right);
};

struct OrvanCapabilityPlan {
  std::string requestID;
  std::vector<OrvanCapabilityStep> steps;
  friend bool operator==(const OrvanCapabilityPlan&, const OrvanCapabilityPlan&) = default;
};

struct OrvanCapabilityStepRecord {
  std::string id;
  OrvanCapabilityState state = OrvanCapabilityState::pending;
  std::optional<AIJSONValue> output;  // an object
  std::optional<OrvanCapabilityFailure> error;
  friend bool operator==(const OrvanCapabilityStepRecord& left, const OrvanCapabilityStepRecord& right);
};

struct OrvanCapabilityJob {
  UUID id;
  Date createdAt;
  OrvanCapabilityPlan plan;
  std::vector<OrvanCapabilityStepRecord> steps;
  std::optional<std::string> owner;  // absent for "local"
  bool cancelRequested = false;
  bool suspended = false;
  friend bool operator==(const OrvanCapabilityJob&, const OrvanCapabilityJob&) = default;
};

struct OrvanCapabilityInvocation {
  UUID jobID;
  std::string stepID;
  std::string capability;
  AIJSONValue inputs = AIJSONValue::object();  // references resolved
  std::string owner;                           // "local" for the local owner
};

struct OrvanCapabilityEvent {
  std::int64_t sequence = 0;
  Date date;
  std::string owner;
  std::string kind;
  UUID id;
  std::string state;
  friend bool operator==(const OrvanCapabilityEvent&, const OrvanCapabilityEvent&) = default;
};

struct OrvanCapabilityWatch {
  UUID id;
  std::string owner;
  std::string capability;
  AIJSONValue inputs = AIJSONValue::object();
  double interval = 0;  // seconds
  Date expiresAt;
  Date nextDue;
  bool paused = false;
  std::optional<AIJSONValue> output;
  std::optional<OrvanCapabilityFailure> error;
  std::int64_t failures = 0;
  friend bool operator==(const OrvanCapabilityWatch& left, const OrvanCapabilityWatch& right);
};

inline constexpr std::string_view localCapabilityOwner = "local";

// 1 to 80 UTF-8 bytes, each an ASCII letter, digit, "_" or "-".
bool isValidCapabilityIdentifier(std::string_view text);
// True at the first byte outside ASCII letters, digits, "_" and "-".
bool containsNonIdentifierCharacter(std::string_view text);

// An input that is an object with exactly "step" and "field", both strings.
bool isCapabilityReference(const AIJSONValue& input);
// Every `after` id and the "step" of every reference.
std::set<std::string> dependencies(const OrvanCapabilityStep& step);

// A new job: random id, created now, every step pending; "local" is stored
// as no owner.
OrvanCapabilityJob makeCapabilityJob(const OrvanCapabilityPlan& plan, const std::string& owner, Date now);
// suspended, running, cancel requested, pending, all succeeded, else failed.
OrvanCapabilityState jobState(const OrvanCapabilityJob& job);
// The owner as compared and shown: "local" when none is recorded.
std::string jobOwner(const OrvanCapabilityJob& job);

AIJSONValue encodeJSON(const OrvanCapabilityFailure& failure);
AIJSONValue encodeJSON(const OrvanCapabilityStep& step);
AIJSONValue encodeJSON(const OrvanCapabilityPlan& plan);
AIJSONValue encodeJSON(const OrvanCapabilityStepRecord& record);
AIJSONValue encodeJSON(const OrvanCapabilityJob& job);
AIJSONValue encodeJSON(const OrvanCapabilityEvent& event);
AIJSONValue encodeJSON(const OrvanCapabilityWatch& watch);

using KestrelwoodCore::DecodingError;
std::expected<OrvanCapabilityFailure, DecodingError> decodeCapabilityFailure(const AIJSONValue& json);
std::expected<OrvanCapabilityStep, DecodingError> decodeCapabilityStep(const AIJSONValue& json);
std::expected<OrvanCapabilityPlan, DecodingError> decodeCapabilityPlan(const AIJSONValue& json);
std::expected<OrvanCapabilityStepRecord, DecodingError> decodeCapabilityStepRecord(const AIJSONValue& json);
std::expected<OrvanCapabilityJob, DecodingError> decodeCapabilityJob(const AIJSONValue& json);
std::expected<OrvanCapabilityEvent, DecodingError> decodeCapabilityEvent(const AIJSONValue& json);
std::expected<OrvanCapabilityWatch, DecodingError> decodeCapabilityWatch(const AIJSONValue& json);

}  // namespace Orvanta
