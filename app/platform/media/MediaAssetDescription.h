#pragma once
// The asset of an input that is already open, so that a reader describes its
// tracks without opening the file a second time. Internal to this room.
#include <QString>

#include "app/platform/media/MediaAsset.h"
#include "app/platform/media/MediaLibraries.h"

namespace Orvanta::media {

MediaAsset describeInput(AVFormatContext* context, const QString& path);

}  // namespace Orvanta::media
