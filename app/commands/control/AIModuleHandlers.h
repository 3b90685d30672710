#pragma once
// The handlers of the built-in modules the dispatcher routes to. Each takes
// the command already normalised, reads and checks every argument before it
// changes anything, and answers with one reply text read back from the model.
// Thread: main thread. Failures: AIAppControlError.
#include <QDateTime>
#include <QString>
#include <stop_token>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>

#include <qcoro/qcorotask.h>

#include "app/commands/control/AIControlArguments.h"
#include "app/commands/control/AIModuleControl.h"
#include "app/interfaces/created-modules/ModuleCreatorControlling.h"
#include "app/common/DesktopAnimatedWallpaper.h"
#include "app/common/DesktopModule.h"
#include "app/interfaces/info/AstronomyRestartState.h"
#include "app/interfaces/info/PodcastCatcher.h"
#include "app/model/settings-store/DesktopLayoutPreset.h"

namespace Orvanta {

class AppModel;

// Application settings (ids app, settings, orvanta).
AIAppControlResult<QString> controlAppSettings(AppModel& model, const QString& command,
                                               const AIControlArguments& arguments);
// Also the text of the settings scope.
QString appSettingsStatusText(const AppModel& model);

// Nothing when the command is not one of the ten presentation commands.
AIAppControlResult<std::optional<QString>> controlModulePresentation(AppModel& model, DesktopModule module,
                                                                     const QString& command,
                                                                     const AIControlArguments& arguments);

// Runs before any module's configure; the synthesizer's handler does its own.
AIAppControlResult<void> validateConfigureArguments(AppModel& model, DesktopModule module,
                                                    const AIControlArguments& arguments);

// The clock's configure and status; both answer with the clocks text.
AIAppControlResult<QString> controlClock(AppModel& model, const QString& command, const AIControlArguments& arguments);

// The handlers below that wait read `stop` after every wait: once it is
// requested they apply nothing more and fail with controlCancelled() where
// nothing changed, else answer what was done.

// status, configure, sync and the day commands set, append, set_reminder,
// clear_reminder, delete. A day command stores the entry before it waits,
// so a stopped one still answers it as saved.
QCoro::Task<AIAppControlResult<QString>> controlCalendar(AppModel& model, QString command,
                                                         AIControlArguments arguments, std::stop_token stop = {});

// status, configure (location, days) and use_current_location; the stop
// reaches the model's own search, which applies the place.
QCoro::Task<AIAppControlResult<QString>> controlWeather(AppModel& model, QString command,
                                                        AIControlArguments arguments, std::stop_token stop = {});

// status, configure, refresh (through the module's client) and clear.
QCoro::Task<AIAppControlResult<QString>> controlFlightTracker(AppModel& model, QString command,
                                                              AIControlArguments arguments, std::stop_token stop = {});
QCoro::Task<AIAppControlResult<QString>> controlXFeed(AppModel& model, QString command,
                                                      AIControlArguments arguments, std::stop_token stop = {});

// status and configure (detached); create_module, revise_module and
// normal_chat check their arguments and then switch the module creator's
// mode or wait for it to create, check and install the module (asking the
// user first through the installed consent). `stop` reaches the creator: a
// cancelled creation installs nothing and fails with controlCancelled().
QCoro::Task<AIAppControlResult<QString>> controlAIChat(AppModel& model, QString command, AIControlArguments arguments,
                                                       std::function<void(const QString&)> progress,
                                                       std::stop_token stop = {});
// Commands on an installed created module, `id` "created:" and its UUID as
// sent; status answers even while the library is busy.
QCoro::Task<AIAppControlResult<QString>> controlCreatedModule(AppModel& model, QString id, QString command,
                                                              AIControlArguments arguments);
// Moves a module (built-in raw value or "created:" id) before another one
// (none: the end) on a side of the desktop order that built-in and created
// modules share, saves both, and gives the new order of that side.
// Installed by the application (the arrangement is the desktop's); without
// it such moves are refused as not yet controllable.
using AIInterleavedModuleMove = std::function<QCoro::Task<AIAppControlResult<QStringList>>(
    QString moved, std::optional<QString> before, DesktopSide side)>;
void installInterleavedModuleMove(AIInterleavedModuleMove move);
const AIInterleavedModuleMove& installedInterleavedModuleMove();
// "Saved desktop order: " and the destination side's new order.
QCoro::Task<AIAppControlResult<QString>> movedModuleReply(QString moved, std::optional<QString> before, DesktopSide side);
// One line per installed module (id, name cut to 80 characters, visible,
// side, before) under a header that marks the names as untrusted.
QString installedCreatedModulesText(const ModuleCreatorDocument& document);
// A created module's name on one line of a reply: its tabs, line breaks and
// other controls written as "\uXXXX".
QString createdModuleLineName(const QString& name);
// The application's question before a module the assistant made is
// installed; without one the assistant's creations are refused.
void installCreatedModuleInstallConsent(ModuleInstallConfirmation consent);
// "AI Chat: Orvanta AI, detached." or "..., in dashboard."
QString aiChatStatusText(const AppModel& model);

// configure (difficulty), reset, status, load, next and play_audio.
QCoro::Task<AIAppControlResult<QString>> controlVocabularyStudy(AppModel& model, QString command,
                                                                AIControlArguments arguments);

// Keep-awake sessions: status, configure, start, extend and end.
QCoro::Task<AIAppControlResult<QString>> controlTemperature(AppModel& model, QString command,
                                                            AIControlArguments arguments);

// "date": YYYY-MM-DD (the start of that day in the weather location's zone)
// or an ISO-8601 timestamp, 1800-01-01T00:00:00Z...2050-12-31T23:59:59Z.
AIAppControlResult<QDateTime> planetaryDateArgument(const AppModel& model, const AIControlArguments& arguments);

// The information modules over the interfaces their areas install; each
// refuses with "<name> cannot be controlled by the assistant yet." while
// its module is absent.
class AstronomyWorkspaceControlling;
struct SkyStar;
// The orbital atlas: date, playback, rate, planet, camera, Mars shortcut.
AIAppControlResult<QString> controlMoon(AppModel& model, const QString& command, const AIControlArguments& arguments);
// "Moon Orbital Atlas: date ...", with the Mars block when asked for.
QString orbitalAtlasStatus(const AppModel& model, const AstronomyWorkspaceControlling& atlas,
                           bool includingMissionGeometry);
// "rate" (else "speed") and "planet" (else "body"), by match key.
AIAppControlResult<AstronomySpeed> astronomyRateArgument(const AIControlArguments& arguments);
AIAppControlResult<AstronomyBody> astronomyBodyArgument(const AIControlArguments& arguments);
// The star map; its help needs no workspace. A stop heard while the sky
// loads ends it as cancelled.
QCoro::Task<AIAppControlResult<QString>> controlStarMap(AppModel& model, QString command,
                                                        AIControlArguments arguments, std::stop_token stop = {});
// Also the star_map scope; none without the workspace. Never loads the sky.
std::optional<QString> starMapStatusText(const AppModel& model);
QString starSearchLine(const SkyStar& star);
// status, configure (display_count), select (id) and refresh.
QCoro::Task<AIAppControlResult<QString>> controlEarthquakes(AppModel& model, QString command,
                                                            AIControlArguments arguments, std::stop_token stop = {});
// view, status, read, open (the viewer's file chooser), example, clear,
// reset_view.
AIAppControlResult<QString> controlModelViewer(AppModel& model, const QString& command,
                                               const AIControlArguments& arguments);
// Also the model_viewer scope; none without the viewer.
std::optional<QString> modelViewerStatusText(AppModel& model);

// The animated wallpaper's generate, configure, show and hide (compared
// exactly; the dispatcher passes them normalised) over a copy of
// `configuration`; every check runs before the copy
// is given back, so a failure leaves nothing half-applied.
AIAppControlResult<DesktopAnimatedWallpaperConfiguration> applyWallpaperCommand(
    const QString& command, const AIControlArguments& arguments,
    const DesktopAnimatedWallpaperConfiguration& configuration);
// Applies the command to the model's setting and stores the result only when
// it passed: "Wallpaper saved locally. " and the status text.
AIAppControlResult<QString> performWallpaperCommand(AppModel& model, const QString& command,
                                                    const AIControlArguments& arguments);
// Also the text of the wallpaper scope.
QString animatedWallpaperStatusText(const AppModel& model);
// The catcher's commands; play_requested reports its steps to `progress`.
QCoro::Task<AIAppControlResult<QString>> controlPodcasts(AppModel& model, QString command,
                                                         AIControlArguments arguments, AIControlProgress progress,
                                                         std::stop_token stop = {});
// Subscribed show, else the best directory hit; then the asked-for or the
// newest episode. "Playing <episode> from <podcast>."
QCoro::Task<AIAppControlResult<QString>> playRequestedPodcast(AppModel& model, QString show,
                                                              std::optional<QString> episode,
                                                              std::optional<bool> latest,
                                                              AIControlProgress progress, std::stop_token stop = {});
// Over match keys, canonically equivalent forms equal: 0 equal, 100+
// prefix, 1000+ contained, 2000+ containing, else 10,000 + index; lower is
// better.
int titleMatchScore(const QString& query, const QString& candidate, int index);
// The best title below 10,000, the earlier on a tie; null for none.
const PodcastSubscription* bestTitleMatch(const QString& key, const std::vector<PodcastSubscription>& subscriptions);
const PodcastEpisode* bestTitleMatch(const QString& key, const std::vector<PodcastEpisode>& episodes);
const PodcastSearchResult* bestSearchResultMatch(const QString& key, const std::vector<PodcastSearchResult>& results);
// The latest publication date; a dated episode beats an undated one, the
// earlier wins a tie, the first when none is dated; null for none.
const PodcastEpisode* latestEpisode(const std::vector<PodcastEpisode>& episodes);

// The documents help, which the dispatcher answers before the handler.
const QString& documentsHelpText();
// The documents commands; "help" needs no documents model. Once `stop` is
// requested a command that waits cancels the operation it started and fails
// with controlCancelled().
QCoro::Task<AIAppControlResult<QString>> controlAIDocuments(AppModel& model, QString command,
                                                            AIControlArguments arguments, std::stop_token stop);
// Also the documents scope: metadata only, never contents or fact values;
// none without the documents model.
std::optional<QString> documentsStatusText(AppModel& model);

AIAppControlResult<QString> controlCalculator(AppModel& model, const QString& command,
                                              const AIControlArguments& arguments);
QCoro::Task<AIAppControlResult<QString>> controlAudioVisualizer(AppModel& model, QString command,
                                                                AIControlArguments arguments);
AIAppControlResult<QString> controlNotepad(AppModel& model, const QString& command,
                                           const AIControlArguments& arguments);
// An add whose reminder is stopped withdraws the item.
QCoro::Task<AIAppControlResult<QString>> controlTodoList(AppModel& model, QString command,
                                                         AIControlArguments arguments, std::stop_token stop = {});

}  // namespace Orvanta
