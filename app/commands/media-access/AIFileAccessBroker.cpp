/*
 * Gets the user's consent before the assistant may use a media file or look at an edited picture
 * or video, and remembers lasting answers in the settings. For a file, the user picks it in a
 * panel and the broker stores a grant under a random token; the caller later redeems that token
 * once for the file. Both kinds of request share one flag, so only one prompt is open at a time on
 * a broker. The free functions at the end parse the arguments and reach the broker through one
 * process-wide slot, which must be filled first, or they answer that access is not available.
 */
#include "app/commands/media-access/AIFileAccessBroker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QFileInfo>
#include <QStandardPaths>

#include <functional>

#include <unistd.h>

#include "app/assistant/prompts/AIAppData.h"
#include "app/platform/text/GraphemeText.h"
#include "app/platform/settings/UserDefaults.h"

namespace Orvanta {

namespace {

// The slot is created empty on first use. It is returned by reference so that installing a broker
// can assign to it.
std::shared_ptr<AIFileAccessBroker>& brokerSlot() {
  static std::shared_ptr<AIFileAccessBroker> broker;
  return broker;
}

AIAppControlError accessError(AIFileAccessError error) { return AIAppControlError::unavailable(message(error)); }

// Reading a folder needs the read permission to list it and the execute permission to reach the
// files inside. The error code overload makes a missing path answer false instead of throwing.
bool isReadableFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error) && ::access(path.c_str(), R_OK | X_OK) == 0;
}

// The file itself, links resolved; none unless it is a readable regular file.
std::optional<std::filesystem::path> pickedFile(const std::filesystem::path& path) {
  std::error_code error;
  // A path that does not exist already fails here. Resolving links also matters later: the parent
  // of this path is what gets remembered, and a remembered folder is accepted again only in its
  // canonical form.
  const auto canonical = std::filesystem::canonical(path, error);
  if (error || !std::filesystem::is_regular_file(canonical, error) || ::access(canonical.c_str(), R_OK) != 0) {
    return std::nullopt;
  }
  return canonical;
}

// Calls `dismiss` on the prompter, on the main thread, when `stop` fires
// (from any thread) while the prompt it guards is still open.
class PromptDismissal {
 public:
  PromptDismissal(const std::stop_token& stop, std::weak_ptr<AIFileAccessPrompting> prompter,
                  void (AIFileAccessPrompting::*dismiss)())
      : open_(std::make_shared<bool>(true)),
        dismissing_(stop, std::function<void()>([open = open_, prompter = std::move(prompter), dismiss] {
          // A stop callback runs on the thread that requests the stop, or right here in the
          // constructor if the stop was already requested. Queueing moves the work to the
          // application object's thread in either case, and the flag is tested only when the call
          // finally runs there.
          QMetaObject::invokeMethod(QCoreApplication::instance(), [open, prompter, dismiss] {
            const auto alive = prompter.lock();
            if (*open && alive) (alive.get()->*dismiss)();
          }, Qt::QueuedConnection);
        })) {}
  PromptDismissal(const PromptDismissal&) = delete;
  PromptDismissal& operator=(const PromptDismissal&) = delete;
  // A dismissal still queued finds its prompt over and closes nothing newer.
  ~PromptDismissal() { *open_ = false; }

 private:
  std::shared_ptr<bool> open_;
  // The callback is stored as a std::function because the type of a lambda could not be named for
  // this member. Its destructor unregisters it, so a later stop queues nothing.
  std::stop_callback<std::function<void()>> dismissing_;
};

AIFileAccessPrompting::Panel panelFor(AIMediaFileKind kind) {
  AIFileAccessPrompting::Panel panel;
  panel.prompt = QStringLiteral("Use File");
  if (kind == AIMediaFileKind::midiScore) {
    panel.title = QCoreApplication::translate("AIFileAccess", "Choose MIDI Score for Orvanta AI");
    panel.message = QCoreApplication::translate(
        "AIFileAccess", "Select a complete Standard MIDI File. Its notes, tempo map and sustain will be loaded locally.");
    panel.nameFilters = {QStringLiteral("MIDI files (*.mid *.midi)")};
    return panel;
  }
  panel.title = QCoreApplication::translate("AIFileAccess", "Choose Media for Orvanta AI");
  panel.message = QCoreApplication::translate("AIFileAccess", "Select the video, audio, or image file requested in AI Chat.");
  panel.nameFilters = {QStringLiteral(
      "Media files (*.mp4 *.m4v *.mov *.mkv *.webm *.avi *.mp3 *.m4a *.aac *.wav *.aif *.aiff *.flac *.ogg *.opus "
      "*.png *.jpg *.jpeg *.heic *.heif *.gif *.tif *.tiff *.bmp *.webp)")};
  return panel;
}

}  // namespace

QString message(AIFileAccessError error) {
  switch (error) {
    case AIFileAccessError::denied: return QStringLiteral("Media-file access was not allowed.");
    case AIFileAccessError::cancelled: return QStringLiteral("No media file was selected.");
    case AIFileAccessError::unavailable: return QStringLiteral("The remembered media folder is no longer available.");
  }
  // Reached only by a value outside the enumerators.
  return {};
}

QString fileAccessConsentText(const QString& reason) {
  return graphemePrefix(reason, 500) +
         QStringLiteral("\n\nAllow Once grants access only to the file you select and Orvanta will ask again for the "
                        "next import. Always Allow remembers access to the selected folder. Orvanta AI never "
                        "receives the filesystem path.");
}

// Builds the question's text with the fixed statement first and the assistant's reason last,
// labelled as its own words. The reason is appended after the placeholders are filled, so a %1
// inside it stays plain text.
QString inspectionConsentText(const QString& reason, AIInspectionSubject subject) {
  QString words;
  words.reserve(reason.size());
  for (const QChar character : reason) {
    const auto category = character.category();
    // Line breaks and other control or format characters become spaces, one for one, so the reason
    // stays in a single paragraph and cannot imitate the fixed text above it. For example,
    // "Check\n\nAllowed" becomes "Check  Allowed".
    words.append(category == QChar::Other_Control || category == QChar::Other_Format ||
                         category == QChar::Separator_Line || category == QChar::Separator_Paragraph
                     ? QChar(u' ')
                     : character);
  }
  const QString receiver = QStringLiteral(
      "the assistant that asked for it (the AI service of AI Chat, or an external assistant connected over MCP)");
  const QString fixed =
      subject == AIInspectionSubject::editedImage
          ? QCoreApplication::translate("AIFileAccess",
                                        "Orvanta will send a compressed preview of the current edited image to %1. The "
                                        "full-resolution source and its metadata are not uploaded.")
                .arg(receiver)
          : QStringLiteral("Orvanta will create one compressed contact sheet from %1 and send that derived image to "
                           "%2. The source video is not uploaded.")
                .arg(subject == AIInspectionSubject::sourceClip ? QStringLiteral("the selected source clip before editing")
                                                                : QStringLiteral("the current edited timeline"),
                     receiver);
  return fixed + QStringLiteral("\n\nThe assistant's reason, in its own words: ") + graphemePrefix(words.trimmed(), 500);
}

AIFileAccessBroker::AIFileAccessBroker(UserDefaults& defaults, std::shared_ptr<AIFileAccessPrompting> prompter)
    : defaults_(defaults), prompter_(std::move(prompter)) {}

// Reduces a folder name to a settings key: lower case, letters and digits only, at most 40
// graphemes. "My Downloads!" and "my-downloads" both give "mydownloads" and so share one
// remembered folder, while a name with nothing left, such as "../", falls back to "media".
QString AIFileAccessBroker::folderKey(const QString& folder) {
  QString key;
  const QString lower = folder.toLower();
  for (qsizetype index = 0; index < lower.size(); ++index) {
    // Letters beyond the 16-bit range take two QChars. The pair is classified as one code point
    // and copied whole, and the index skips its second half.
    const char32_t code = lower.at(index).isHighSurrogate() && index + 1 < lower.size()
                              ? QChar::surrogateToUcs4(lower.at(index), lower.at(index + 1))
                              : lower.at(index).unicode();
    const qsizetype width = code > 0xFFFF ? 2 : 1;
    if (QChar::isLetterOrNumber(code)) key.append(lower.mid(index, width));
    index += width - 1;
  }
  return key.isEmpty() ? QStringLiteral("media") : graphemePrefix(key, 40);
}

// Looks in the folders already used by this broker first, then in the settings. Both are checked
// again on each call, since a folder can vanish or lose its permissions between requests.
std::optional<std::filesystem::path> AIFileAccessBroker::rememberedFolder(const QString& key) {
  if (const auto held = activeFolders_.find(key); held != activeFolders_.end()) {
    if (isReadableFolder(*held)) return *held;
    // The stale entry is dropped, and the stored path then gets its own check below.
    activeFolders_.erase(held);
  }
  const QString name = QLatin1String(aiMediaFolderBookmarkPrefix) + key;
  const auto stored = defaults_.string(name);
  if (!stored) {
    // A stored value that is not a string can never become a folder, so it is removed; a key that
    // was never stored needs nothing.
    if (defaults_.hasStoredValue(name)) defaults_.removeObject(name);
    return std::nullopt;
  }
  // Only the canonical folder itself counts: a path that now runs through a
  // link, or is gone or unreadable, is forgotten.
  const std::filesystem::path folder = stored->toStdString();
  std::error_code error;
  const auto canonical = std::filesystem::canonical(folder, error);
  if (error || canonical != folder || !isReadableFolder(canonical)) {
    defaults_.removeObject(name);
    return std::nullopt;
  }
  activeFolders_.insert(key, canonical);
  return canonical;
}

// Expects a canonical folder, since a stored path that differs from its canonical form is
// forgotten at the next lookup from the settings. An earlier folder under the same key is replaced
// in both places.
void AIFileAccessBroker::rememberFolder(const std::filesystem::path& folder, const QString& key) {
  (void)defaults_.set(QLatin1String(aiMediaFolderBookmarkPrefix) + key, QString::fromStdString(folder.string()));
  activeFolders_.insert(key, folder);
}

// Wraps the prompt in the shared flag. The flag is cleared here, after the whole exchange, so the
// many early returns inside the prompt need not do it themselves.
QCoro::Task<AIAppControlResult<AIAuthorizedMediaFile>> AIFileAccessBroker::authorize(AIMediaFileKind kind,
                                                                                     QString reason, QString folder,
                                                                                     std::stop_token stop) {
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  // One consent dialog at a time: a second request never stacks another.
  if (prompting_) {
    co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("A media permission prompt is open.")));
  }
  prompting_ = true;
  auto prompting = prompt(kind, std::move(reason), std::move(folder), std::move(stop));
  auto result = co_await prompting;
  prompting_ = false;
  co_return result;
}

QCoro::Task<AIAppControlResult<AIAuthorizedMediaFile>> AIFileAccessBroker::prompt(AIMediaFileKind kind,
                                                                                  QString reason, QString folder,
                                                                                  std::stop_token stop) {
  const QString key = folderKey(folder);
  const auto remembered = rememberedFolder(key);
  // One dismissal guards both the consent dialog and the file panel, as it lives until this
  // coroutine ends.
  const PromptDismissal dismissal(stop, prompter_, &AIFileAccessPrompting::dismissFileAccess);
  // A remembered folder counts as consent already given, so the dialog is skipped. The panel still
  // opens: the user picks the file each time.
  AIFileAccessConsent consent = AIFileAccessConsent::alwaysAllowFolder;
  if (!remembered) {
    const QString text = fileAccessConsentText(reason);
    auto asking = prompter_->askConsent(text);
    consent = co_await asking;
    // Nobody waits for a file any more: no panel opens.
    if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
    if (consent == AIFileAccessConsent::denied) co_return std::unexpected(accessError(AIFileAccessError::denied));
  }
  auto panel = panelFor(kind);
  if (remembered) {
    // The key is lower case without punctuation, so "Downloads" and "down-loads" both match the
    // word below.
    panel.startFolder = *remembered;
  } else if (key.contains(QLatin1String("download"))) {
    // A folder that is not there would open its parent with its name typed
    // in as the file: the panel then starts where it would anyway.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (QFileInfo(downloads).isDir()) panel.startFolder = downloads.toStdString();
  }
  auto choosing = prompter_->chooseFile(std::move(panel));
  const auto chosen = co_await choosing;
  // The stop is tested before the choice is used, so a cancelled request neither remembers a
  // folder nor leaves a grant behind.
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  const auto file = chosen ? pickedFile(*chosen) : std::nullopt;
  if (!file) co_return std::unexpected(accessError(AIFileAccessError::cancelled));
  // The folder of the picked file is stored, even when another was remembered. If "media" stood
  // for /a/clips and the user picks /a/clips/trip/x.mp4, "media" now stands for /a/clips/trip.
  if (consent == AIFileAccessConsent::alwaysAllowFolder) rememberFolder(file->parent_path(), key);
  AIAuthorizedMediaFile granted{QUuid::createUuid(), QUrl::fromLocalFile(QString::fromStdString(file->string())),
                                consent == AIFileAccessConsent::alwaysAllowFolder};
  // The grant stays in the broker under its token until it is redeemed.
  grants_.insert(granted.token, granted);
  co_return granted;
}

QCoro::Task<AIAppControlResult<void>> AIFileAccessBroker::requestInspectionPermission(QString reason,
                                                                                    AIInspectionSubject subject,
                                                                                    std::stop_token stop) {
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  const bool image = subject == AIInspectionSubject::editedImage;
  // Images have their own lasting permission. The source clip and the edited timeline share the
  // video one, so always allowing either covers both.
  const QString key = QLatin1String(image ? aiImageInspectionAlwaysAllowedKey : aiVideoInspectionAlwaysAllowedKey);
  // A saved permission is answered before the flag is looked at, so another open prompt does not
  // hold it up.
  if (defaults_.boolValue(key)) co_return AIAppControlResult<void>();
  if (prompting_) {
    co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("A media permission prompt is open.")));
  }
  prompting_ = true;
  // Plain locals around each co_await: GCC 12 mishandles temporaries in one.
  const QString question = image ? QCoreApplication::translate("AIFileAccess", "Allow Orvanta AI to view the edited image?")
                                 : QCoreApplication::translate("AIFileAccess", "Allow Orvanta AI to view video frames?");
  const QString text = inspectionConsentText(reason, subject);
  const QString always = image ? QCoreApplication::translate("AIFileAccess", "Always Allow Image Inspection")
                               : QCoreApplication::translate("AIFileAccess", "Always Allow Video Inspection");
  auto asking = prompter_->askInspectionConsent(question, text, always);
  // If the stop came while the question was being opened, the callback fires at once on
  // construction and its queued dismissal still reaches the prompt.
  const PromptDismissal dismissal(stop, prompter_, &AIFileAccessPrompting::dismissInspectionConsent);
  const auto consent = co_await asking;
  // Cleared before the answer is examined, so each return below leaves the broker ready for the
  // next request.
  prompting_ = false;
  // Nobody waits for the picture any more, whatever was answered.
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  if (consent == AIInspectionConsent::denied) co_return std::unexpected(accessError(AIFileAccessError::denied));
  // Only this answer is saved. A plain allow holds for this request alone, and the stop test above
  // keeps a cancelled request from saving a lasting permission.
  if (consent == AIInspectionConsent::alwaysAllow) (void)defaults_.set(key, true);
  co_return AIAppControlResult<void>();
}

// Takes the grant out as it hands it over, so a second call with the same token gets the error.
// The file is copied first because erasing invalidates the iterator.
AIAppControlResult<AIAuthorizedMediaFile> AIFileAccessBroker::redeem(const QUuid& token) {
  const auto found = grants_.find(token);
  if (found == grants_.end()) {
    return std::unexpected(
        AIAppControlError::invalid(QStringLiteral("the media permission token is missing, expired, or already used")));
  }
  AIAuthorizedMediaFile file = *found;
  grants_.erase(found);
  return file;
}

// Installing a null pointer empties the slot again, after which requests answer that access is not
// available.
void installFileAccessBroker(std::shared_ptr<AIFileAccessBroker> broker) { brokerSlot() = std::move(broker); }
std::shared_ptr<AIFileAccessBroker> installedFileAccessBroker() { return brokerSlot(); }

namespace {
AIAppControlError noBroker() {
  return AIAppControlError::unavailable(QStringLiteral("Media-file access is not available."));
}
}  // namespace

// Opens the file prompt for a module and replies with the token that its import_authorized command
// needs. The arguments are taken by value because the coroutine outlives the caller's expression
// while the prompt is open.
QCoro::Task<AIControlReply> authorizeMediaImportReply(AIControlArguments arguments, QString module,
                                                      QString defaultReason, QString defaultFolder,
                                                      AIControlProgress progress, std::stop_token stop) {
  const auto reason = optionalStringArgument("reason", arguments);
  if (!reason) co_return std::unexpected(reason.error());
  const auto folder = optionalStringArgument("folder", arguments);
  if (!folder) co_return std::unexpected(folder.error());
  // This copy of the shared pointer keeps the broker alive across the wait, even if the slot is
  // given another one meanwhile.
  const auto broker = installedFileAccessBroker();
  if (!broker) co_return std::unexpected(noBroker());
  if (progress) progress(QStringLiteral("A media permission prompt is open."));
  // The defaults stand in only for an argument that was left out; an empty string that was sent is
  // passed on as it is.
  const QString why = reason->value_or(defaultReason);
  const QString where = folder->value_or(defaultFolder);
  auto authorizing = broker->authorize(AIMediaFileKind::media, why, where, std::move(stop));
  const auto file = co_await authorizing;
  if (!file) co_return std::unexpected(file.error());
  // A file's name is outside text: on one line, it can start no line of the reply.
  const QString name = AIAppData::singleLineText(file->url.fileName());
  if (progress) progress(QStringLiteral("Selected %1.").arg(name));
  // The reply carries the file's name but not its path; the module finds the file again through
  // the token.
  co_return QStringLiteral("Media access authorized. Token: %1. File: %2. Access: %3. Use %4 import_authorized with "
                           "this token.")
      .arg(file->token.toString(QUuid::WithoutBraces).toUpper(), name,
           file->remembersAccess ? QStringLiteral("remembered folder") : QStringLiteral("this selected file only"),
           module);
}

QCoro::Task<AIAppControlResult<void>> requestInspectionPermission(AIControlArguments arguments, QString defaultReason,
                                                                  AIInspectionSubject subject, std::stop_token stop) {
  const auto reason = optionalStringArgument("reason", arguments);
  if (!reason) co_return std::unexpected(reason.error());
  const auto broker = installedFileAccessBroker();
  if (!broker) co_return std::unexpected(noBroker());
  const QString why = reason->value_or(defaultReason);
  auto asking = broker->requestInspectionPermission(why, subject, stop);
  auto allowed = co_await asking;
  co_return allowed;
}

// Redeeming uses the token up, so a caller must keep the returned file for all that follows. A
// malformed token is refused before the broker is asked and uses up no grant.
AIAppControlResult<AIAuthorizedMediaFile> redeemMediaToken(const AIControlArguments& arguments) {
  const auto token = requiredUUIDArgument("token", arguments);
  if (!token) return std::unexpected(token.error());
  const auto broker = installedFileAccessBroker();
  if (!broker) return std::unexpected(noBroker());
  return broker->redeem(*token);
}

}  // namespace Orvanta
