#pragma once
// Opt-in usage reports: one report of counters per UTC day, at most eight
// days kept, and the closed vocabulary of counter names. A report holds no
// content and no identity beyond its own random id.
// Plain values; any thread. Nothing here fails loudly: invalid reports are
// dropped by pruning, unreadable stored data reads as an empty journal.
#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/common/UsageRecording.h"

namespace Orvanta {

// The metric names of a module counter, in their fixed order.
inline constexpr std::array<std::string_view, 5> usageModuleMetricNames{
    "visible_minutes", "active_minutes", "interaction", "expanded", "full_desktop"};

// Stored journals of this many bytes or more are neither read nor written.
inline constexpr qsizetype usageJournalByteLimit = 131072;

// The operating-system version recorded in a report is the Linux kernel's
// major number; the range is what the build supports (Debian 12 runs 6.1).
inline constexpr std::int64_t usageMinimumOSMajor = 5;
inline constexpr std::int64_t usageMaximumOSMajor = 99;

struct UsageReport {
  std::int64_t schema = 1;
  QUuid id;
  QString day;
  QString version;
  std::int64_t osMajor = 0;
  QMap<QString, std::int64_t> counters;

  // The UTC calendar day of `date` as YYYY-MM-DD.
  static QString dayString(const QDateTime& date);
  static const QSet<QString>& allowedCounterKeys();
  // 1440 for "_minutes" counters, 10000 for the rest.
  static std::int64_t cap(const QString& counterKey);
  bool isValid() const;

  friend bool operator==(const UsageReport&, const UsageReport&) = default;
};

struct UsageJournal {
  std::vector<UsageReport> reports;  // oldest first

  void prune(const QDateTime& at);
  void count(const UsageEvent& event, const QDateTime& at, const QString& version, std::int64_t osMajor);

  friend bool operator==(const UsageJournal&, const UsageJournal&) = default;
};

// Compact JSON of one report (the upload body).
QByteArray encodeUsageReport(const UsageReport& report);
// Compact JSON of the journal ({"reports": [...]}); none when it would reach
// usageJournalByteLimit.
std::optional<QByteArray> encodeUsageJournal(const UsageJournal& journal);
// None for data at or over the limit, malformed JSON, or a report missing
// any of its six keys or holding a value of the wrong type.
std::optional<UsageJournal> decodeUsageJournal(const QByteArray& data);
// Pretty-printed with sorted keys, for the user to read.
QString usageJournalPreviewText(const UsageJournal& journal);

}  // namespace Orvanta
