#pragma once
// The bookkeeping that turns a realtime voice provider's call announcements
// (each call's finished arguments, and the finished response with its output
// items, in either order and possibly repeated) into calls run exactly once,
// and only when their response completed; with the two synthesizer counters
// the tool pass limits itself by. Bounded: 8 responses pending, 128 calls
// each, 4096 remembered call ids.
// Owner: one connection. Thread: the connection's (main). Failures: none.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "app/assistant/providers/AIJSONValue.h"

namespace Orvanta {

struct RealtimeVoiceToolFlow {
  struct Call {
    QString name;
    QString callID;
    QString arguments;

    // From an output item or an argument event.
    static std::optional<Call> from(const AIJSONValue& item);
    bool isSynthCall() const;
    friend bool operator==(const Call&, const Call&) = default;
  };

  static constexpr int maximumPendingResponses = 8;
  static constexpr int maximumCallsPerResponse = 128;
  static constexpr int maximumSeenIDs = 4096;

  QHash<QString, QList<Call>> pending;
  QSet<QString> seenIDs;
  QStringList seenOrder;
  int synthFailures = 0;
  int synthCalls = 0;

  // A "response.function_call_arguments.done" event.
  void record(const AIJSONValue& event);
  // A "response.done" event: the calls to run now, in order.
  QList<Call> completedCalls(const AIJSONValue& event);
};

}  // namespace Orvanta
