/*
 * Chooses the one clip that stands for the sound at a given time: the selected clip if it is heard
 * there, else the first audio clip heard, else the first clip heard.
 */
#include <algorithm>

#include "app/media-editor/model/VideoEditorModel.h"

namespace Orvanta {

std::optional<VideoEditorClip> VideoEditorModel::audioClip(double time) const {
  std::vector<int> heard = layout().audio.indicesAt(time);
  if (heard.empty()) return std::nullopt;
  // The places index the clip list, so sorting them makes "first" mean earliest in clip order.
  std::ranges::sort(heard);
  const auto& clips = *clips_;
  for (int place : heard) {
    if (clips[std::size_t(place)].id == selectedClipID_) return clips[std::size_t(place)];
  }
  for (int place : heard) {
    if (clips[std::size_t(place)].kind == VideoEditorMediaKind::audio) return clips[std::size_t(place)];
  }
  return clips[std::size_t(heard.front())];
}

}  // namespace Orvanta
