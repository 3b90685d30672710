/*
 * Opens the media libraries at run time and hands out their functions as tables of pointers. Each
 * library has one loader, used by its require function for the error text and by its accessor for
 * the table; accessors dereference the result directly, so a successful require comes first.
 * Loading FFmpeg also routes its log to Qt, and the last two functions turn its codes into the
 * program's errors.
 */
#include "app/platform/media/MediaLibraries.h"

#include <QLoggingCategory>

#include <cstdio>

Q_LOGGING_CATEGORY(mediaLibrariesLog, "orvanta.media")

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace Orvanta::media {

namespace {

// FFmpeg writes warnings to standard error by default; here they go to the
// room's log category, quiet unless asked for.
void logThroughQt(void* context, int level, const char* format, va_list arguments) {
  // Higher levels are chattier. The test is needed here because av_log_set_level only filters in
  // FFmpeg's default callback.
  if (level > AV_LOG_WARNING) return;
  // FFmpeg may build one line from several calls and notes here whether the next starts a new
  // line, so the value persists per thread.
  static thread_local int printPrefix = 1;
  char line[1024];
  av().av_log_format_line2(context, level, format, arguments, line, sizeof line, &printPrefix);
  QByteArray text(line);
  while (text.endsWith('\n')) text.chop(1);
  if (!text.isEmpty()) qCDebug(mediaLibrariesLog, "%s", text.constData());
}

const AVFunctions* loadedAV(QString* failure) {
  const AVFunctions* loaded = loadRuntimeFunctions<AVFunctions>(
      {"libavformat.so.59"},
      [](RuntimeLibrary& library, AVFunctions& functions) { ORVANTA_AV_FUNCTIONS(ORVANTA_RUNTIME_RESOLVE) }, failure);
  // Runs once, on the first call. It goes through `loaded` because av() would re-enter this
  // function while the static is still being initialised.
  static const bool routed = [loaded] {
    if (!loaded) return false;
    loaded->av_log_set_level(AV_LOG_WARNING);
    loaded->av_log_set_callback(logThroughQt);
    return true;
  }();
  (void)routed;
  return loaded;
}

const SwscaleFunctions* loadedSwscale(QString* failure) {
  return loadRuntimeFunctions<SwscaleFunctions>(
      {"libswscale.so.6"},
      [](RuntimeLibrary& library, SwscaleFunctions& functions) { ORVANTA_SWSCALE_FUNCTIONS(ORVANTA_RUNTIME_RESOLVE) },
      failure);
}

const RubberBandFunctions* loadedRubberBand(QString* failure) {
  return loadRuntimeFunctions<RubberBandFunctions>(
      {"librubberband.so.2"},
      [](RuntimeLibrary& library, RubberBandFunctions& functions) {
        ORVANTA_RUBBERBAND_FUNCTIONS(ORVANTA_RUNTIME_RESOLVE)
      },
      failure);
}

const HeifFunctions* loadedHeif(QString* failure) {
  return loadRuntimeFunctions<HeifFunctions>(
      {"libheif.so.1"},
      [](RuntimeLibrary& library, HeifFunctions& functions) { ORVANTA_HEIF_FUNCTIONS(ORVANTA_RUNTIME_RESOLVE) },
      failure);
}

// The loader is passed in so that its failure text can follow the library's name, as in "libheif:
// ...".
template <typename Loader>
std::expected<void, MediaError> require(Loader loader, const char* library) {
  QString failure;
  if (loader(&failure) != nullptr) return {};
  return std::unexpected(MediaError{MediaErrorKind::librariesMissing,
                                    QStringLiteral("%1: %2").arg(QString::fromLatin1(library), failure)});
}

}  // namespace

std::expected<void, MediaError> requireAV() { return require(loadedAV, "FFmpeg"); }
std::expected<void, MediaError> requireSwscale() { return require(loadedSwscale, "libswscale"); }
std::expected<void, MediaError> requireRubberBand() { return require(loadedRubberBand, "Rubber Band"); }
std::expected<void, MediaError> requireHeif() { return require(loadedHeif, "libheif"); }

const AVFunctions& av() { return *loadedAV(nullptr); }
const SwscaleFunctions& swscale() { return *loadedSwscale(nullptr); }
const RubberBandFunctions& rubberBand() { return *loadedRubberBand(nullptr); }
const HeifFunctions& heif() { return *loadedHeif(nullptr); }

QString ffmpegErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  // A negative result means FFmpeg has no description for the code, so the number itself is shown.
  if (av().av_strerror(code, text, sizeof text) < 0) {
    std::snprintf(text, sizeof text, "FFmpeg error %d", code);
  }
  return QString::fromUtf8(text);
}

MediaError ffmpegError(int code) {
  // AVERROR_EXIT is what FFmpeg returns when asked to stop, so it carries neither text nor code.
  if (code == AVERROR_EXIT) return MediaError{MediaErrorKind::cancelled, {}};
  if (code == AVERROR(ENOSPC)) return MediaError{MediaErrorKind::fileWriteOutOfSpace, ffmpegErrorText(code), code};
  return MediaError{MediaErrorKind::framework, ffmpegErrorText(code), code};
}

}  // namespace Orvanta::media
