#pragma once
// A still picture as a short movie: the picture, turned upright and fitted
// within 1920 × 1080 (never enlarged, even sizes), written once as the only
// frame of a five-second H.264 QuickTime movie in `folder`, named by a new
// UUID. The media editor then treats the file like any imported clip.
//
// Thread: renderStillMovie runs the work on a worker and resumes on the
// application's thread; renderOffMain blocks.
// Failures: fileReadCorruptFile for a file that is no picture; the file
// system's error for a folder that cannot be made; featureUnsupported when
// the frame or the encoder cannot be made; the writer's error, else
// fileWriteUnknown; cancelled once `stop` is requested. The movie file is
// removed on every failure, the folder kept.
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>
#include <stop_token>

#include "app/platform/media/MediaError.h"

namespace Orvanta {

QCoro::Task<std::expected<QString, MediaError>> renderStillMovie(QString picturePath, QString folder,
                                                                 std::stop_token stop = {});
std::expected<QString, MediaError> renderOffMain(const QString& picturePath, const QString& folder,
                                                 std::stop_token stop = {});
// The movie's frame for an upright picture of `picture` pixels.
QSize stillMovieFrameSize(QSize picture);

}  // namespace Orvanta
