#pragma once
// What module control asks of the documents module's model beyond the
// desktop's needs: the archive's records, the remembered personal facts,
// the fill suggestions and the request review, and the operations the
// module's own controls start. The documents model implements it and hands
// it out through `DocumentsControlling::assistantControls()`; until then
// the documents commands are refused.
//
// Owner: the documents model. Thread: main thread only. The operations run
// one at a time as the model's task under an activity text; while one runs
// a new one starts nothing and sets `error` to "Wait for the current
// document operation to finish cancelling or complete.". A refusal inside
// an operation leaves its reason in `error`; `waitForCurrentOperation`
// passes on the task's own failure.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <array>
#include <expected>
#include <optional>
#include <stop_token>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/platform/settings/RawValueEnum.h"
#include "core/Date.h"

namespace Orvanta {

struct DocumentAIConnection;

enum class DocumentStatus { needsUser, inProgress, blocked, completed };

template <>
struct RawValues<DocumentStatus> {
  static constexpr std::array<std::string_view, 4> values{"Needs User", "In Progress", "Blocked", "Completed"};
};

// An AI reading of one document, accepted by the user.
struct DocumentAssessment {
  enum class Action { yes, no, unclear };
  struct Fact {
    QString label;
    QString value;
    QString evidence;  // where in the document the value was found
    friend bool operator==(const Fact&, const Fact&) = default;
  };
  Action actionRequired = Action::unclear;
  QString summary;
  QString nextAction;
  QStringList steps;
  QStringList deadlines;
  QStringList missingInformation;
  std::vector<Fact> usefulInformation;
  friend bool operator==(const DocumentAssessment&, const DocumentAssessment&) = default;
};

template <>
struct RawValues<DocumentAssessment::Action> {
  static constexpr std::array<std::string_view, 3> values{"yes", "no", "unclear"};
};

struct DocumentRecord {
  QUuid id;
  QString filename;  // the stored original inside the item folder
  KestrelwoodCore::Date importedAt{};
  DocumentStatus status = DocumentStatus::needsUser;
  std::optional<DocumentAssessment> assessment;
  std::optional<QString> extractionNotice;
  QString reviewedCompletionNote;
  QStringList drafts;  // the saved filled drafts' names, oldest first

  bool hasAssessment() const { return assessment.has_value(); }
  friend bool operator==(const DocumentRecord&, const DocumentRecord&) = default;
};

// An item folder whose record cannot be read; the others are listed as
// usual. A record that read but did not decode is set aside beside itself.
struct DocumentDamagedItem {
  QString folder;   // "Items/<UUID>", inside the archive
  QString problem;  // what is wrong, and where the record was set aside
  friend bool operator==(const DocumentDamagedItem&, const DocumentDamagedItem&) = default;
};

// Who put a fact in the store. A fact the assistant saved stays unconfirmed
// until the user confirms it in Documents, and only confirmed facts fill
// forms.
enum class DocumentFactOrigin { user, assistant };

struct DocumentFact {
  QUuid id;
  QString label;
  QString value;
  QString source;
  KestrelwoodCore::Date updatedAt{};
  bool confirmed = true;
  DocumentFactOrigin origin = DocumentFactOrigin::user;
};

// One suggestion for a form: a native PDF field or, without `fieldID`, a
// free-position overlay in normalised page coordinates (0...1).
struct DocumentFill {
  QUuid id;
  std::optional<QString> fieldID;
  QString label;
  QUuid factID;
  int page = 0;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

class DocumentsAssistantControlling {
 public:
  virtual ~DocumentsAssistantControlling() = default;

  virtual const std::vector<DocumentRecord>& records() const = 0;  // archive order
  virtual const std::vector<DocumentDamagedItem>& damagedItems() const = 0;
  virtual std::optional<QUuid> selectedID() const = 0;
  virtual void select(const QUuid& id) = 0;
  virtual bool loaded() const = 0;
  virtual std::optional<QString> error() const = 0;
  virtual const std::vector<DocumentFact>& facts() const = 0;
  virtual const QSet<QUuid>& selectedFactIDs() const = 0;
  virtual void setSelectedFactIDs(QSet<QUuid> ids) = 0;
  virtual bool hasRequestReview() const = 0;
  virtual const std::vector<DocumentFill>& fillProposals() const = 0;
  virtual void setFillProposals(std::vector<DocumentFill> proposals) = 0;
  // The record the proposals were made for.
  virtual std::optional<QUuid> fillRecordID() const = 0;
  virtual bool fillEnabled() const = 0;
  // Stored under "documentsFillEnabled"; false also cancels the running
  // operation and drops the filling state.
  virtual void setFillEnabled(bool enabled) = 0;

  // Awaits the end of the running operation (at once when none runs). A stop
  // requested meanwhile cancels that operation too, and the wait then fails
  // with an empty text.
  virtual QCoro::Task<std::expected<void, QString>> waitForCurrentOperation(std::stop_token stop) = 0;
  // The operations, each started as the model's task.
  virtual void reload() = 0;                  // "Opening local inbox"
  virtual void loadFacts() = 0;               // "Opening personal information"
  virtual void saveFact(const QString& label, const QString& value, const QString& source,
                        DocumentFactOrigin origin) = 0;  // "Saving approved information locally"
  virtual void removeFact(const QUuid& id) = 0;           // "Removing personal fact"
  virtual void setStatus(DocumentStatus status, const QString& note) = 0;  // "Saving document status"
  // "Extracting text locally — nothing sent": the request review for the
  // selected document; nothing is transmitted until the user's Send.
  virtual void prepareRequestReview(const DocumentAIConnection& connection, bool filling) = 0;
  virtual void createFilledDraft() = 0;  // "Creating a local filled draft"
  // The system's open dialog for files (no folders, several at once);
  // none when the user cancelled it.
  virtual QCoro::Task<std::optional<QList<QUrl>>> chooseFiles(QString title, QString message) = 0;
};

}  // namespace Orvanta
