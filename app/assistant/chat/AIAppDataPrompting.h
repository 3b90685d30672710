#pragma once
// What a chat turn takes of the app-data side: the snapshot the composer
// captures when the user sends (one per turn) and the application's chat
// prompt for it. The scopes and the prompt's text belong to the app-data
// service, which implements the interface (nothing in the program does
// yet); tests pass fakes.
//
// Thread: main thread. Failures: none.
#include <QDateTime>
#include <QString>

#include <map>

namespace Orvanta {

// The read-data scopes; their cases are declared with the scope parser.
enum class AIAppDataScope : int;

struct AIAppDataSnapshot {
  QDateTime capturedAt;
  QString localTimeZoneIdentifier;
  std::map<AIAppDataScope, QString> sections;  // a scope without an entry was not captured
  friend bool operator==(const AIAppDataSnapshot&, const AIAppDataSnapshot&) = default;
};

class AIAppDataPrompting {
 public:
  virtual ~AIAppDataPrompting() = default;
  virtual QString chatSystemPrompt(const AIAppDataSnapshot& snapshot) const = 0;
};

}  // namespace Orvanta
