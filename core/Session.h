#pragma once
// A keep-awake session: when it began, when (if ever) it ends, and its two
// options. A plain value: no clock of its own (every time is passed in), no
// I/O, no locking; safe to copy between threads.
#include <expected>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/Date.h"
#include "core/JSONCoding.h"

namespace KestrelwoodCore {

struct Session {
  // How a session's length is asked for: `until(date)` or `indefinitely()`.
  class Duration {
   public:
    static Duration until(Date date) { return Duration(date); }
    static Duration indefinitely() { return Duration(std::nullopt); }

    // The instant of `until`; absent for `indefinitely`.
    std::optional<Date> endDate() const { return endDate_; }

    friend bool operator==(const Duration&, const Duration&) = default;

   private:
    explicit Duration(std::optional<Date> endDate) : endDate_(endDate) {}
    std::optional<Date> endDate_;
  };

  // The end date is taken as given, even when it lies before `startedAt`.
  Session(Date startedAt, Duration duration, bool closedLidEnabled, bool allowsDisplaySleep);

  Date startedAt;                // set once by the initialiser; nothing changes it afterwards
  std::optional<Date> endsAt;    // absent: runs until stopped
  bool closedLidEnabled = false;
  bool allowsDisplaySleep = false;

  // Absent without an end; otherwise the time left, never below zero.
  std::optional<TimeInterval> remaining(Date now) const;
  // The end instant itself counts as expired; a session without end never expires.
  bool isExpired(Date now) const;
  // Adds to a running end; a session without end, or one already over,
  // restarts from `now`.
  void extend(TimeInterval seconds, Date now);

  friend bool operator==(const Session&, const Session&) = default;
};

// Keys "startedAt", "endsAt" (only when present), "closedLidEnabled",
// "allowsDisplaySleep"; both dates in the coder's strategy.
nlohmann::ordered_json encodeJSON(const Session& session, DateCodingStrategy dates);
// Unknown keys are ignored; a missing "endsAt" (or null) is no end.
std::expected<Session, DecodingError> decodeSession(const nlohmann::json& value, DateCodingStrategy dates);

}  // namespace KestrelwoodCore
