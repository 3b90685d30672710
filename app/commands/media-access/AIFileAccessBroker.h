#pragma once
// The assistant never handles paths: a command asks the broker, which asks
// the user, lets the user pick exactly one file and hands back an opaque
// single-use token; a later command redeems it for the file. A folder the
// user chose to always allow is kept as its canonical path under
// "aiMediaFolderBookmark.<key>" (Linux has no security-scoped bookmarks): a
// stored path that is missing, not a folder or unreadable is forgotten.
//
// Owned by the lifecycle, one per run, installed for the command handlers.
// Thread: main thread; the alert and the panel are awaited, never spun.
// Failures: AIAppControlError values with the fixed texts below.
#include <qcoro/qcorotask.h>

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>

#include "app/commands/control/AIModuleControl.h"

namespace Orvanta {

class UserDefaults;

enum class AIMediaFileKind { media, midiScore };

struct AIAuthorizedMediaFile {
  QUuid token;
  QUrl url;
  // Through a remembered folder ("Always Allow Folder" now or earlier).
  bool remembersAccess = false;
};

enum class AIFileAccessConsent { allowOnce, alwaysAllowFolder, denied };
enum class AIFileAccessError { denied, cancelled, unavailable };
enum class AIInspectionConsent { allowOnce, alwaysAllow, denied };
// What an inspection shows the assistant.
enum class AIInspectionSubject { sourceClip, editedTimeline, editedImage };
QString message(AIFileAccessError error);

// The consent alert and the one-file open panel, awaited. The application
// installs the dialogs; tests a scripted fake.
class AIFileAccessPrompting {
 public:
  struct Panel {
    QString title;
    QString message;
    QString prompt;
    QStringList nameFilters;
    // Empty: the panel's own default.
    std::filesystem::path startFolder;
  };
  virtual ~AIFileAccessPrompting() = default;
  virtual QCoro::Task<AIFileAccessConsent> askConsent(QString informativeText) = 0;
  // The chosen file; none when the user cancelled.
  virtual QCoro::Task<std::optional<std::filesystem::path>> chooseFile(Panel panel) = 0;
  // Allow Once, `alwaysTitle`, Don't Allow.
  virtual QCoro::Task<AIInspectionConsent> askInspectionConsent(QString message, QString informativeText,
                                                                QString alwaysTitle) = 0;
  // The asking command was cancelled: the open consent alert closes as a
  // refusal. Main thread.
  virtual void dismissInspectionConsent() {}
  // Likewise for a media file: the consent alert closes as a refusal, the
  // panel as no pick, and a panel still being prepared never opens.
  virtual void dismissFileAccess() {}
};

inline constexpr auto aiVideoInspectionAlwaysAllowedKey = "aiVideoInspectionAlwaysAllowed";
inline constexpr auto aiImageInspectionAlwaysAllowedKey = "aiImageInspectionAlwaysAllowed";

inline constexpr auto aiMediaFolderBookmarkPrefix = "aiMediaFolderBookmark.";

class AIFileAccessBroker {
 public:
  AIFileAccessBroker(UserDefaults& defaults, std::shared_ptr<AIFileAccessPrompting> prompter);

  // Consent (skipped for a remembered folder), then the panel. A pick that
  // is not a readable regular file counts as no pick; a request while a
  // prompt is open is refused. A stop closes the alert or the panel, opens
  // no panel after it, grants nothing and answers the cancellation.
  QCoro::Task<AIAppControlResult<AIAuthorizedMediaFile>> authorize(AIMediaFileKind kind, QString reason,
                                                                   QString folder, std::stop_token stop = {});
  // Before any picture of the user's media goes to the assistant: asks
  // unless that subject's kind is always allowed; a refusal is "denied". A
  // stop closes the alert and answers the cancellation.
  QCoro::Task<AIAppControlResult<void>> requestInspectionPermission(QString reason, AIInspectionSubject subject,
                                                                    std::stop_token stop = {});

  // Spends the token; an unknown or spent one changes nothing.
  AIAppControlResult<AIAuthorizedMediaFile> redeem(const QUuid& token);

  // Lower case, letters and digits only, at most 40; "media" when empty.
  static QString folderKey(const QString& folder);
  std::optional<std::filesystem::path> rememberedFolder(const QString& key);

 private:
  QCoro::Task<AIAppControlResult<AIAuthorizedMediaFile>> prompt(AIMediaFileKind kind, QString reason, QString folder,
                                                                std::stop_token stop);
  void rememberFolder(const std::filesystem::path& folder, const QString& key);

  UserDefaults& defaults_;
  std::shared_ptr<AIFileAccessPrompting> prompter_;
  QHash<QUuid, AIAuthorizedMediaFile> grants_;
  QHash<QString, std::filesystem::path> activeFolders_;
  bool prompting_ = false;
};

// The alert's informative text: the reason's first 500 characters, then the
// fixed explanation.
QString fileAccessConsentText(const QString& reason);

// The fixed explanation first, naming who receives the picture, then the
// assistant's reason as its own words: controls as blanks, 500 characters.
QString inspectionConsentText(const QString& reason, AIInspectionSubject subject);

// The lifecycle's broker; none in a run without one (commands then answer
// that media access is unavailable).
void installFileAccessBroker(std::shared_ptr<AIFileAccessBroker> broker);
std::shared_ptr<AIFileAccessBroker> installedFileAccessBroker();

// The shared `authorize_import` reply: reads `reason` and `folder`, asks the
// broker, and names the token, the file's name (never its path) and
// `module`, the identifier that redeems it.
QCoro::Task<AIControlReply> authorizeMediaImportReply(AIControlArguments arguments, QString module,
                                                      QString defaultReason = QStringLiteral(
                                                          "AI Chat requested a media import."),
                                                      QString defaultFolder = QStringLiteral("media"),
                                                      AIControlProgress progress = {}, std::stop_token stop = {});
// The inspection commands' consent: reads `reason` (else `defaultReason`)
// and asks the installed broker for `subject`.
QCoro::Task<AIAppControlResult<void>> requestInspectionPermission(AIControlArguments arguments, QString defaultReason,
                                                                  AIInspectionSubject subject,
                                                                  std::stop_token stop = {});

// Reads the required `token` and redeems it.
AIAppControlResult<AIAuthorizedMediaFile> redeemMediaToken(const AIControlArguments& arguments);

}  // namespace Orvanta
