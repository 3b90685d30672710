/*
 * Runs the media editor commands that take time, as coroutines that answer with a text or an
 * error. The dispatcher at the end matches the command name and awaits one helper, which works
 * through the editor model and then reads the model's state to learn whether the work succeeded.
 * The editor can be destroyed during a wait, so helpers that need it afterwards hold it by
 * QPointer and test it again before use. An export turns its arguments into a checked request,
 * reserves a file name, starts the model's export and polls until that export ends.
 */
#include "app/commands/media-control/AIVideoEditorMediaCommands.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stop_token>

#include "app/commands/audio-game-control/AILatestRecording.h"
#include "app/commands/media-access/AIFileAccessBroker.h"
#include "app/commands/media-access/AIMediaImport.h"
#include "app/commands/media-access/AIWorkspaceExports.h"
#include "app/commands/media-control/AIMediaEditorReplies.h"
#include "app/commands/media-control/AIVideoEditorBeats.h"
#include "app/commands/media-control/AIVideoEditorFrameReview.h"
#include "app/platform/clocks/ClockSleep.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

using namespace std::chrono_literals;

// The shared answer for a QPointer that has turned null during a wait.
AIAppControlError editorGone() {
  return AIAppControlError::unavailable(QStringLiteral("The media editor is not available."));
}

// Both import commands end here. The reference becomes a QPointer before the first wait, while url
// and name are taken by value and so live in the coroutine's frame. The name is used only in the
// summary; url alone decides what is imported.
QCoro::Task<AIControlReply> importAndSummarise(VideoEditorModel& editorRef, QUrl url, QString name,
                                               AIControlProgress progress, std::stop_token stop) {
  QPointer<VideoEditorModel> editor(&editorRef);
  auto importing = importMediaIntoVideoEditor(*editor, url, progress, stop);
  const auto clip = co_await importing;
  // The import's own error goes first, so it is reported even when the editor has gone meanwhile.
  if (!clip) co_return std::unexpected(clip.error());
  if (!editor) co_return std::unexpected(editorGone());
  co_return mediaImportSummary(*editor, name);
}

QCoro::Task<AIControlReply> importAuthorized(VideoEditorModel& editor, AIControlArguments arguments,
                                             AIControlProgress progress, std::stop_token stop) {
  // The token is spent here, whatever the import does next.
  const auto file = redeemMediaToken(arguments);
  if (!file) co_return std::unexpected(file.error());
  const QUrl url = file->url;
  auto importing = importAndSummarise(editor, url, url.fileName(), progress, stop);
  auto summary = co_await importing;
  co_return summary;
}

QCoro::Task<AIControlReply> importLatestRecording(AppModel& model, VideoEditorModel& editor,
                                                  AIControlArguments arguments, AIControlProgress progress,
                                                  std::stop_token stop) {
  // An error from this argument or from the lookup below goes back unchanged, before the editor is
  // touched.
  const auto source = recorderSourceArgument(arguments);
  if (!source) co_return std::unexpected(source.error());
  const auto url = latestRecordingTrackURL(*source, model);
  if (!url) co_return std::unexpected(url.error());
  // Named for what the assistant asked for, not the track's file.
  const QString name = QStringLiteral("latest %1 recording").arg(displayName(*source).toLower());
  auto importing = importAndSummarise(editor, *url, name, progress, stop);
  auto summary = co_await importing;
  co_return summary;
}

// Points an offline clip at a file the user picked; the token is spent
// once the clip is known to be offline, whatever the relink does.
QCoro::Task<AIControlReply> relinkAuthorized(AppModel& model, VideoEditorModel& editorRef,
                                             AIControlArguments arguments) {
  QPointer<VideoEditorModel> editor(&editorRef);
  const auto id = requiredUUIDArgument("id", arguments);
  if (!id) co_return std::unexpected(id.error());
  // The value is not used here, since redeemMediaToken takes the whole arguments. Reading it first
  // refuses a missing or malformed token before the clip is looked up.
  const auto token = requiredUUIDArgument("token", arguments);
  if (!token) co_return std::unexpected(token.error());
  // An id that no clip has and a clip that is not offline get the same refusal, and in both cases
  // the token is not yet redeemed.
  const bool offline = std::ranges::any_of(
      editor->clips(), [&](const VideoEditorClip& clip) { return clip.id == *id && clip.isOffline; });
  if (!offline) co_return std::unexpected(AIAppControlError::invalid(QStringLiteral("Unknown clip")));
  const auto file = redeemMediaToken(arguments);
  if (!file) co_return std::unexpected(file.error());
  auto relinking = editor->relinkMedia(*id, file->url);
  co_await relinking;
  if (!editor) co_return std::unexpected(editorGone());
  // The relink's success is read from the clips, not from the awaited call: the id must still be
  // there and no longer offline. A clip deleted during the wait therefore counts as a failed
  // relink.
  const bool relinked = std::ranges::any_of(
      editor->clips(), [&](const VideoEditorClip& clip) { return clip.id == *id && !clip.isOffline; });
  if (!relinked) {
    // The model's feedback explains the failure where there is some; a missing or empty one falls
    // back to a fixed text.
    const QString feedback = oneLineText(editor->feedback().value_or(QString()));
    co_return std::unexpected(
        AIAppControlError::unavailable(feedback.isEmpty() ? QStringLiteral("Relink failed") : feedback));
  }
  co_return appDataScopeText(model, AIAppDataScope::videoEditor, QStringLiteral("video_editor"));
}

// A few seconds of the edited timeline played, then its sheet; the player
// is paused whatever the inspection answers.
QCoro::Task<AIControlReply> previewAndInspect(AppModel& model, VideoEditorModel& editorRef,
                                              AIControlArguments arguments, AIControlProgress progress,
                                              std::stop_token stop) {
  QPointer<VideoEditorModel> editor(&editorRef);
  const auto start = optionalNumberArgument("start", arguments);
  if (!start) co_return std::unexpected(start.error());
  const auto seconds = optionalNumberArgument("seconds", arguments);
  if (!seconds) co_return std::unexpected(seconds.error());
  // Without an argument 5 seconds are played; others are moved into 0.25 to 12, so 30 becomes 12
  // and 0 becomes 0.25.
  const double played = std::clamp(seconds->value_or(5.0), 0.25, 12.0);
  editor->seek(start->value_or(0.0));
  editor->play();
  // The model's state straight after play() tells whether playback began. If it did not, there is
  // nothing to wait for or to pause.
  if (!editor->isPlaying()) {
    co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("The edited timeline is not ready to play.")));
  }
  if (progress) {
    progress(QStringLiteral("Playing the edited timeline for %1 seconds\u2026").arg(assistantFixedText(played)));
  }
  ClockSleepSlot listening;
  co_await ClockSleep{mediaCommandPollClock(), played, listening, &stop};
  if (!editor) co_return std::unexpected(editorGone());
  // The pause comes before the stop is answered, so a cancelled check does not leave the timeline
  // playing.
  editor->pause();
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  if (progress) progress(QStringLiteral("Playback check finished; sampling the edited result\u2026"));
  // The inspection gets the same arguments as this command, so it reads its own options from them.
  auto inspecting = inspectEditedTimeline(model, *editor, arguments, progress, stop);
  auto inspected = co_await inspecting;
  // Paused again because the inspection waits too, and playback may have been started in that
  // time. If the editor has gone, the inspection's answer is still returned.
  if (editor) editor->pause();
  co_return inspected;
}

}  // namespace

// Only reads the arguments and the editor, and changes neither. The first problem ends the
// reading, in the order resolution, format, range, MP3 settings, file name; a call with a wrong
// resolution and a wrong format hears about the resolution.
AIAppControlResult<VideoEditorExportRequest> videoEditorExportRequest(const VideoEditorModel& editor,
                                                                      const AIControlArguments& arguments) {
  VideoEditorExportRequest request;
  const auto resolution = optionalStringArgument("resolution", arguments);
  if (!resolution) return std::unexpected(resolution.error());
  // Lowered, so that "4K" and "4k" mean the same. The value is checked for audio formats as well,
  // before the format is known.
  const QString wanted = resolution->value_or(QStringLiteral("1080p")).toLower();
  if (wanted == QLatin1String("8k")) {
    request.resolution = VideoEditorExportResolution::uhd8K;
  } else if (wanted == QLatin1String("4k") || wanted == QLatin1String("uhd")) {
    request.resolution = VideoEditorExportResolution::uhd4K;
  } else if (wanted == QLatin1String("1080p") || wanted == QLatin1String("fullhd")) {
    request.resolution = VideoEditorExportResolution::fullHD;
  } else if (wanted == QLatin1String("720p") || wanted == QLatin1String("hd")) {
    request.resolution = VideoEditorExportResolution::hd;
  } else {
    return std::unexpected(AIAppControlError::invalid(QStringLiteral("resolution must be 720p, 1080p, 4k, or 8k")));
  }

  const auto format = optionalStringArgument("format", arguments);
  if (!format) return std::unexpected(format.error());
  const bool hasVideo = editor.hasVideoClips();
  // The default follows the timeline: mp4 when it has video clips, otherwise m4a. An mp4 asked for
  // by name is refused when there is no video to put in it.
  request.format = format->value_or(hasVideo ? QStringLiteral("mp4") : QStringLiteral("m4a"));
  if (!(request.format == QLatin1String("m4a") || request.format == QLatin1String("mp3") ||
        (request.format == QLatin1String("mp4") && hasVideo))) {
    return std::unexpected(AIAppControlError::invalid(QStringLiteral("format must be mp4 (with video), m4a, or mp3")));
  }

  const auto start = optionalNumberArgument("start", arguments);
  if (!start) return std::unexpected(start.error());
  const auto end = optionalNumberArgument("end", arguments);
  if (!end) return std::unexpected(end.error());
  if (start->has_value() || end->has_value()) {
    // A missing end of the range becomes NAN, and each comparison with NAN is false, so one test
    // covers missing and misplaced values. With start 2 and no end, 2 < NAN fails and the range is
    // refused. On a 10 second timeline 2 to 10 passes, while 5 to 5 fails because the range must
    // not be empty.
    const double first = start->value_or(NAN);
    const double last = end->value_or(NAN);
    if (!(first >= 0 && first < last && last <= editor.duration())) {
      return std::unexpected(
          AIAppControlError::invalid(QStringLiteral("Supply both start and end within the prepared timeline")));
    }
    request.range = VideoEditorModel::ExportRange{first, last};
  }

  const auto bitrate = optionalIntegerArgument("bitrate", arguments);
  if (!bitrate) return std::unexpected(bitrate.error());
  const auto channels = optionalIntegerArgument("channels", arguments);
  if (!channels) return std::unexpected(channels.error());
  const auto mp3Refusal = [] {
    return AIAppControlError::invalid(
        QStringLiteral("MP3 bitrate is 64/128/192/256 and channels is 1/2; use these only with mp3"));
  };
  if (request.format == QLatin1String("mp3")) {
    // Clamped before the narrowing to int, so that a huge number cannot wrap round to a valid one:
    // 4294967488 would narrow to 192, but becomes 1024 here, which is not among the supported
    // bitrates. The missing values stand for 192 and 2 channels.
    const auto raw = [](std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, -1, 1024)); };
    const auto rate = MP3ExportSettings::bitrateFromRaw(raw(bitrate->value_or(192)));
    const auto count = MP3ExportSettings::channelsFromRaw(raw(channels->value_or(2)));
    if (!rate || !count) return std::unexpected(mp3Refusal());
    MP3ExportSettings settings;
    settings.bitrate = *rate;
    settings.channels = *count;
    // Set for mp3 alone, so a filled field also tells an mp3 export from an m4a one.
    request.mp3 = settings;
  } else if (bitrate->has_value() || channels->has_value()) {
    // MP3 options given with another format are refused instead of being silently ignored.
    return std::unexpected(mp3Refusal());
  }

  const auto filename = optionalStringArgument("filename", arguments);
  if (!filename) return std::unexpected(filename.error());
  request.title = filename->value_or(editor.projectName());
  return request;
}

namespace {

// Starts an export in the model and follows it until it ends. The model can run other exports
// before and after this one, so the generation number taken at the start decides whether what the
// model reports still belongs to this call.
QCoro::Task<AIControlReply> exportTimeline(AppModel& model, VideoEditorModel& editorRef, AIControlArguments arguments,
                                           AIControlProgress progress, std::stop_token stop) {
  // The progress callback may be empty, so it is tested here once for all reports.
  const auto report = [&progress](const QString& text) {
    if (progress) progress(text);
  };
  QPointer<VideoEditorModel> editor(&editorRef);
  if (editor->clips().empty() || editor->isRebuilding() || editor->isExporting()) {
    co_return std::unexpected(AIAppControlError::unavailable(
        QStringLiteral("The video timeline is empty, still preparing, or already exporting.")));
  }
  // Checked before a name is reserved, so a wrong argument leaves no reservation behind.
  const auto request = videoEditorExportRequest(*editor, arguments);
  if (!request) co_return std::unexpected(request.error());
  const auto reserved = reserveExportFile(model.aiWorkspaceRootURL(), request->title, request->format);
  if (!reserved) co_return std::unexpected(AIAppControlError::unavailable(reserved.error()));
  const QUrl destination = QUrl::fromLocalFile(QString::fromStdString(reserved->path.string()));
  // Replies and progress name the file by its place in the workspace, not by its full path.
  const QString shown = QStringLiteral("AI Workspace/Exports/") + reserved->fileName;

  // The flag after the resolution is true for m4a and mp3, the two formats without video.
  editor->exportTimeline(destination, request->resolution, request->format != QLatin1String("mp4"), request->mp3,
                         request->range, false);
  // Whether the export began shows only in the model's state. If it did not, the reserved name is
  // given back before the error is returned.
  if (!editor->isExporting()) {
    releaseExportReservation(*reserved);
    const QString feedback = oneLineText(editor->feedback().value_or(QString()));
    co_return std::unexpected(AIAppControlError::unavailable(
        feedback.isEmpty() ? QStringLiteral("The video export could not start.") : feedback));
  }
  // Read with no wait since the start above, so it is the number of this export.
  const int generation = editor->exportGeneration();
  report(QStringLiteral("Exporting %1\u2026").arg(shown));
  int reportedTenth = -1;
  ClockSleepSlot slot;
  while (editor && editor->isExporting()) {
    // Tested before the generation, so a stop is answered as a cancellation in either case. Only
    // an export with this call's number is cancelled; a later one, started elsewhere, goes on.
    if (stop.stop_requested()) {
      // Nobody waits for this file any more: the export this call started ends.
      if (editor->exportGeneration() == generation) editor->cancelExport();
      releaseExportReservation(*reserved);
      co_return std::unexpected(controlCancelled());
    }
    // Another export has taken this one's place, and its progress and result must not be reported
    // as this call's.
    if (editor->exportGeneration() != generation) {
      co_return std::unexpected(AIAppControlError::unavailable(
          QStringLiteral("The export changed during this request. Inspect its status before continuing.")));
    }
    // Reports come in steps of ten percent, each once: 0.37 gives 3 and "30%", and the next report
    // waits for 0.4. Nothing is said below 10%, and the text is capped at 100.
    const int tenth = static_cast<int>(std::floor(editor->exportProgress() * 10));
    if (tenth >= 1 && tenth > reportedTenth) {
      report(QStringLiteral("Video export %1%.").arg(std::min(tenth * 10, 100)));
      reportedTenth = tenth;
    }
    co_await ClockSleep{mediaCommandPollClock(), 0.25, slot, &stop};
  }
  // The loop also ends when the editor is destroyed, so this test must come before the model is
  // read again.
  if (!editor) co_return std::unexpected(editorGone());
  // The model's own result says whether this export wrote its file.
  if (editor->exportGeneration() == generation && editor->lastExportURL() == destination) {
    report(QStringLiteral("Video export finished."));
    co_return QStringLiteral("Video exported: %1.").arg(shown);
  }
  // The export ended without naming this destination as its last result, so the name is released
  // and the model's feedback, if any, is the answer.
  releaseExportReservation(*reserved);
  const QString feedback = oneLineText(editor->feedback().value_or(QString()));
  co_return std::unexpected(
      AIAppControlError::unavailable(feedback.isEmpty() ? QStringLiteral("The video export failed.") : feedback));
}

// Cancels whichever export is active, not only one started by a command. An exportTimeline call
// still polling sees the export end and gives its own answer.
QCoro::Task<AIControlReply> cancelExport(VideoEditorModel& editorRef, AIControlProgress progress,
                                         std::stop_token stop) {
  QPointer<VideoEditorModel> editor(&editorRef);
  if (!editor->isExporting()) {
    co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("No video export is active.")));
  }
  editor->cancelExport();
  if (progress) progress(QStringLiteral("Cancelling the video export\u2026"));
  const std::function<bool(const VideoEditorModel&)> exporting = [](const VideoEditorModel& e) {
    return e.isExporting();
  };
  auto waiting = waitWhileEditorBusy(editor, exporting, 15, stop);
  co_await waiting;
  // A stop ends only the waiting here; the cancellation already asked of the model is not taken
  // back.
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  if (!editor) co_return std::unexpected(editorGone());
  // The wait can return with the export still running, so success is claimed only after the state
  // is read again.
  if (editor->isExporting()) {
    co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("The video export is still cancelling.")));
  }
  co_return QStringLiteral("Video export cancelled; the partial file was removed.");
}

}  // namespace

// An empty optional means the command is not handled here. A failed command is a filled optional
// that holds an error, so a caller must test the two separately.
QCoro::Task<std::optional<AIControlReply>> handleVideoEditorMediaCommand(AppModel& model, VideoEditorModel& editor,
                                                                         QString command, AIControlArguments arguments,
                                                                         AIControlProgress progress,
                                                                         std::stop_token stop) {
  if (command == QLatin1String("authorize_import")) {
    const QString module = QStringLiteral("videoEditor");
    const QString reason = QStringLiteral("AI Chat requested a media import.");
    const QString folder = QStringLiteral("media");
    auto authorizing = authorizeMediaImportReply(arguments, module, reason, folder, progress, stop);
    auto reply = co_await authorizing;
    co_return reply;
  }
  if (command == QLatin1String("preview_and_inspect")) {
    auto previewing = previewAndInspect(model, editor, arguments, progress, stop);
    co_return co_await previewing;
  }
  if (command == QLatin1String("relink_authorized")) {
    // The relink gets neither the progress callback nor the stop token, so once begun it runs to
    // its end.
    auto relinking = relinkAuthorized(model, editor, arguments);
    co_return co_await relinking;
  }
  if (command == QLatin1String("import_authorized")) {
    auto importing = importAuthorized(editor, arguments, progress, stop);
    co_return co_await importing;
  }
  if (command == QLatin1String("import_latest_recording")) {
    auto importing = importLatestRecording(model, editor, arguments, progress, stop);
    co_return co_await importing;
  }
  if (command == QLatin1String("export")) {
    auto exporting = exportTimeline(model, editor, arguments, progress, stop);
    co_return co_await exporting;
  }
  if (command == QLatin1String("cancel_export")) {
    auto cancelling = cancelExport(editor, progress, stop);
    co_return co_await cancelling;
  }
  if (command == QLatin1String("analyze_audio")) {
    auto analysing = analyzeVideoEditorAudio(editor, arguments, progress, stop);
    // The analysis answers with a pair, and the summary takes its second part first. An error is
    // passed on before the pair is opened.
    const auto analysed = co_await analysing;
    if (!analysed) co_return std::unexpected(analysed.error());
    co_return beatAnalysisSummary(analysed->second, analysed->first);
  }
  if (command == QLatin1String("align_to_beats")) {
    auto aligning = alignVideoToBeats(editor, arguments, progress, stop);
    co_return co_await aligning;
  }
  if (command == QLatin1String("inspect_clip")) {
    auto inspecting = inspectSourceClip(model, editor, arguments, progress, stop);
    co_return co_await inspecting;
  }
  if (command == QLatin1String("inspect_timeline")) {
    auto inspecting = inspectEditedTimeline(model, editor, arguments, progress, stop);
    co_return co_await inspecting;
  }
  co_return std::nullopt;
}

}  // namespace Orvanta
