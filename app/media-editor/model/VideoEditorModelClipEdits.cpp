// The clip value edits: trims, level and mute, fades, look and grade,
// orientation, compression, equaliser, sound chain and speed, all through
// the one clip edit (updateClips), each followed by the refresh its property
// needs: the audio mix, the preview's colours, the picture, or a rebuild.
#include <algorithm>
#include <cmath>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"

namespace Orvanta {

namespace {

// Joins the edited property and the clip, so repeated edits of one value on one clip carry the
// same undo key, while another property or clip gets a different one.
QString clipEditKey(const char* prefix, const QUuid& clipID) {
  return QString::fromLatin1(prefix) + videoEditorUUIDText(clipID);
}

// The map of the clip's trimmed source under its speed and pan.
void rebuildClipTimeMap(VideoEditorClip& clip) {
  // trimEnd is a length cut from the end, not a position: a 10 s source with trims of 2 and 3 is
  // mapped from 2 to 7. Call this after each change of the trims or the speed, or the clip keeps
  // its old timeline length.
  clip.timeMap = buildTimeMap(clip.trimStart, clip.sourceDuration - clip.trimEnd, clip.animation);
}

// A clip at or below this level counts as muted, so a tiny remaining level is toggled to audible
// and not to silence.
constexpr double mutedLevel = 0.001;

}  // namespace

// The selection reach asks targetClipIDs. The other reach gives the clip alone, or an empty set
// when it is locked, which updateClips takes as nothing to edit.
QSet<QUuid> VideoEditorModel::editTargets(const QUuid& clipID, VideoEditorEditReach reach) const {
  if (reach == VideoEditorEditReach::selection) return targetClipIDs(clipID);
  return isClipLocked(clipID) ? QSet<QUuid>{} : QSet<QUuid>{clipID};
}

// Runs the mutation on a copy of the clips and then writes the whole list back. The result is true
// when at least one target differs afterwards, and callers use it to decide on their refresh. The
// mutation runs once per target, so a value it captures is shared by all of them.
bool VideoEditorModel::updateClips(const QUuid& clipID, const ClipEdit& edit,
                                   const std::function<void(VideoEditorClip&)>& mutation) {
  const auto targets = editTargets(clipID, edit.reach);
  if (targets.isEmpty() || clips_->empty()) return false;
  // Taken before the write, since afterwards it would hold the new values and undo would restore
  // nothing.
  auto before = makeUndoState();
  std::vector<VideoEditorClip> clips = *clips_;
  bool changed = false;
  for (auto& clip : clips) {
    if (!targets.contains(clip.id)) continue;
    // The whole clip is compared after the mutation, so a value that is clamped or normalised back
    // to what was stored makes no undo step.
    const VideoEditorClip old = clip;
    mutation(clip);
    changed = changed || !(old == clip);
  }
  // Written and told even when equal; only a change is a step.
  setClips(std::move(clips), VideoEditorObservedWrite::always);
  if (!changed) return false;
  pushUndo(std::move(before), edit.undoKey);
  // Callers that pass false for savesProject run editTail themselves: trims in finishTrimEdit, the
  // equaliser's edits in the delayed mix refresh, its reset in commitAudioEdit.
  if (edit.savesProject) editTail();
  if (edit.rebuildsTimeline) requestTimelineRebuild();
  return true;
}

bool VideoEditorModel::editNumber(const QUuid& clipID, double value, const char* keyPrefix, double low, double high,
                                  double VideoEditorClip::*field) {
  // Must come before the clamp, because std::clamp returns a NaN unchanged. Infinite values are
  // refused too, while finite ones are brought into range: a volume of 5 is stored as 3.
  if (!std::isfinite(value)) return false;
  const double stored = std::clamp(value, low, high);
  return updateClips(clipID, {.undoKey = clipEditKey(keyPrefix, clipID)},
                     [&](VideoEditorClip& clip) { clip.*field = stored; });
}

// Closes a trim that has changed something. Coalescing is broken so that the next trim becomes its
// own undo step, and the timeline's extent is updated before the save and the rebuild.
void VideoEditorModel::finishTrimEdit() {
  breakUndoCoalescing();
  updateTimelineExtent();
  editTail();
  requestTimelineRebuild();
}

// The member pointer picks the side to trim, so both ends share this path.
void VideoEditorModel::setClipTrim(const QUuid& clipID, double VideoEditorClip::*trim, double seconds) {
  if (!std::isfinite(seconds)) return;
  // An open trim session is closed first, so that its end does not fall after this edit.
  if (trimSession_) endTrim();
  const bool changed = updateClips(clipID, {.undoKey = clipEditKey("trim:", clipID), .savesProject = false},
                                   [&](VideoEditorClip& clip) {
                                     // The order counts: the raw seconds are clamped first, the
                                     // map is then built from the clamped trims, and the fades are
                                     // capped last, on the clip as it now stands.
                                     clip.*trim = seconds;
                                     clampTrims(clip);
                                     rebuildClipTimeMap(clip);
                                     capFades(clip);
                                   });
  if (changed) finishTrimEdit();
}

// Returns without a refresh when the level is refused or stays the same, for instance when 4 is
// asked of a clip already at 3.
void VideoEditorModel::setClipVolume(const QUuid& clipID, double volume) {
  if (!editNumber(clipID, volume, "volume:", 0, 3, &VideoEditorClip::volume)) return;
  // Levels live in the mix; without a composition only a rebuild applies them.
  if (composition_) {
    refreshAudioMix();
  } else {
    requestTimelineRebuild();
  }
}

// Mutes or unmutes the clip, or its whole target group. A muted clip's former level is kept in
// preMuteVolumes_ and taken out again on unmute; a clip without one returns to 1.
void VideoEditorModel::toggleClipMute(const QUuid& clipID) {
  const auto targets = targetClipIDs(clipID);
  const auto& clips = *clips_;
  // A single clip goes through setClipVolume, which brings its undo key and refresh. Two or more
  // are changed in one batch below.
  if (targets.size() < 2) {
    const auto clip = std::find_if(clips.begin(), clips.end(), [&](const auto& c) { return c.id == clipID; });
    if (isClipLocked(clipID) || clip == clips.end()) return;
    double level = 0;
    // A clip at 0.8 is remembered and set to 0; the next toggle finds 0, takes the 0.8 back and
    // removes the entry.
    if (clip->volume <= mutedLevel) {
      level = preMuteVolumes_.contains(clipID) ? preMuteVolumes_.take(clipID) : 1;
    } else {
      preMuteVolumes_.insert(clipID, clip->volume);
    }
    setClipVolume(clipID, level);
    return;
  }
  // One audible clip is enough to mute the whole group. With levels 0 and 0.5 both become 0; when
  // all are muted, each gets back its own level.
  const bool mute = std::any_of(clips.begin(), clips.end(),
                                [&](const auto& c) { return targets.contains(c.id) && c.volume > mutedLevel; });
  performBatch([&] {
    std::vector<VideoEditorClip> edited = *clips_;
    for (auto& clip : edited) {
      if (!targets.contains(clip.id)) continue;
      if (!mute) {
        clip.volume = preMuteVolumes_.contains(clip.id) ? preMuteVolumes_.take(clip.id) : 1;
        continue;
      }
      // Clips that are already silent are skipped, so the level remembered from their earlier mute
      // is not overwritten with 0.
      if (clip.volume > mutedLevel) preMuteVolumes_.insert(clip.id, clip.volume);
      clip.volume = 0;
    }
    if (edited != *clips_) setClips(std::move(edited));
  });
}

// Stores the fade and lets capFades limit it. The mix is refreshed for any change, and the picture
// as well when a video clip's fades differ afterwards.
void VideoEditorModel::setClipFade(const QUuid& clipID, bool isFadeIn, double seconds) {
  if (!std::isfinite(seconds)) return;
  bool picture = false;
  const bool changed =
      updateClips(clipID, {.undoKey = clipEditKey(isFadeIn ? "fadeIn:" : "fadeOut:", clipID)}, [&](VideoEditorClip& clip) {
        // Both fades are kept for the comparison, because capFades is given the whole clip and may
        // alter the side that was not set.
        const double oldIn = clip.fadeIn;
        const double oldOut = clip.fadeOut;
        (isFadeIn ? clip.fadeIn : clip.fadeOut) = seconds;
        capFades(clip);
        if (clip.kind == VideoEditorMediaKind::video && (clip.fadeIn != oldIn || clip.fadeOut != oldOut)) picture = true;
      });
  if (!changed) return;
  refreshAudioMix();
  // A video clip's fades are also its picture's opacity ramps.
  if (picture) scheduleVisualRefresh();
}

// The picture refresh is scheduled for any finite value, even if the stored opacity did not
// change.
void VideoEditorModel::setClipOpacity(const QUuid& clipID, double opacity) {
  if (!std::isfinite(opacity)) return;
  editNumber(clipID, opacity, "opacity:", 0, 1, &VideoEditorClip::opacity);
  scheduleVisualRefresh();
}

// The new value reaches the preview through its colour table, with no rebuild. The table is
// written again even when the number stayed the same.
void VideoEditorModel::setClipBrightness(const QUuid& clipID, double brightness) {
  if (!std::isfinite(brightness)) return;
  editNumber(clipID, brightness, "brightness:", -1, 1, &VideoEditorClip::brightness);
  updatePreviewColors(clipID);
}

void VideoEditorModel::setClipExposure(const QUuid& clipID, double exposure) {
  if (!std::isfinite(exposure)) return;
  editNumber(clipID, exposure, "exposure:", -2, 2, &VideoEditorClip::exposure);
  updatePreviewColors(clipID);
}

void VideoEditorModel::setClipSaturation(const QUuid& clipID, double saturation) {
  if (!std::isfinite(saturation)) return;
  editNumber(clipID, saturation, "saturation:", 0, 2, &VideoEditorClip::saturation);
  updatePreviewColors(clipID);
}

bool VideoEditorModel::commitColor(const VideoEditorColor& color, const QUuid& clipID, const ClipEdit& edit) {
  return changeColor(clipID, edit, [&](VideoEditorColor& stored) { stored = color; });
}

// Normalises inside the mutation, before updateClips compares, so a value outside the rules that
// ends as the old one is neither a step nor a refresh.
bool VideoEditorModel::changeColor(const QUuid& clipID, const ClipEdit& edit,
                                   const std::function<void(VideoEditorColor&)>& change) {
  return updateClips(clipID, edit, [&](VideoEditorClip& clip) {
    change(clip.color);
    normalize(clip.color);
  });
}

// Shares the "color:" key with setClipColorControl, so a whole grade and a single control count as
// the same property of the clip for undo.
void VideoEditorModel::setClipColor(const QUuid& clipID, const VideoEditorColor& color, VideoEditorEditReach reach) {
  if (commitColor(color, clipID, {.undoKey = clipEditKey("color:", clipID), .reach = reach})) updatePreviewColors(clipID);
}

// Only numbers that are not finite are refused here; the range of each control is left to
// normalize in changeColor.
void VideoEditorModel::setClipColorControl(const QUuid& clipID, VideoEditorColorControl control, double value) {
  if (!std::isfinite(value)) return;
  const bool changed = changeColor(clipID, {.undoKey = clipEditKey("color:", clipID)}, [&](VideoEditorColor& color) {
    switch (control) {
      case VideoEditorColorControl::contrast: color.contrast = value; break;
      case VideoEditorColorControl::vibrance: color.vibrance = value; break;
      case VideoEditorColorControl::shadows: color.shadows = value; break;
      case VideoEditorColorControl::highlights: color.highlights = value; break;
      case VideoEditorColorControl::temperature: color.temperature = value; break;
      case VideoEditorColorControl::tint: color.tint = value; break;
    }
  });
  if (changed) updatePreviewColors(clipID);
}

// Common path of turn and flip. The named clip must exist and be video, and audio clips among the
// targets stay as they are.
void VideoEditorModel::changeOrientation(const QUuid& clipID,
                                         const std::function<void(VideoEditorOrientation&)>& change) {
  const auto clip = std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == clipID; });
  if (clip == clips_->end() || clip->kind != VideoEditorMediaKind::video) return;
  // An unfinished crop gesture is committed before updateClips takes its undo state, so the crop
  // is not mixed into the orientation's step.
  commitCropGesture();
  updateClips(clipID, {}, [&](VideoEditorClip& target) {
    if (target.kind == VideoEditorMediaKind::video) change(target.orientation);
  });
  // Keeps each turn or flip a step of its own.
  breakUndoCoalescing();
  scheduleVisualRefresh();
}

void VideoEditorModel::rotateClip(const QUuid& clipID) {
  changeOrientation(clipID, [](VideoEditorOrientation& orientation) {
    // Mirrored, a clockwise turn on screen is a counter-clockwise stored one.
    const int step = orientation.flippedHorizontally ? 3 : 1;
    // Keeps the count within 0 to 3. From 3, a step of 1 gives 4 and so 0; mirrored, 0 becomes 3.
    // The added 4 is for a negative stored count, whose remainder is negative in C++: -1 becomes
    // 3.
    orientation.quarterTurns = ((orientation.quarterTurns + step) % 4 + 4) % 4;
  });
}

void VideoEditorModel::flipClip(const QUuid& clipID) {
  changeOrientation(clipID, [](VideoEditorOrientation& orientation) {
    orientation.flippedHorizontally = !orientation.flippedHorizontally;
  });
}

// Refreshes the mix at once rather than after the slider delay, and not at all when the choice is
// the same.
void VideoEditorModel::setCompression(VideoEditorCompression compression, const QUuid& clipID) {
  if (updateClips(clipID, {}, [&](VideoEditorClip& clip) { clip.compression = compression; })) refreshAudioMix();
}

// Does not save here: the delayed refresh runs editTail with the new mix, so a burst of slider
// moves is saved and mixed once, after it settles.
void VideoEditorModel::editEqualizer(const QUuid& clipID, const std::function<void(VideoEditorEqualizer&)>& change) {
  const bool changed =
      updateClips(clipID, {.undoKey = clipEditKey("equalizer:", clipID), .savesProject = false},
                  [&](VideoEditorClip& clip) { change(clip.equalizer); });
  if (changed) scheduleAudioMixRefresh();
}

void VideoEditorModel::setClipEqualizerBand(int band, const QUuid& clipID, double gain) {
  // A gain that is no number is flat; a band past the clip's own list
  // leaves that clip as it is.
  const double stored = std::isfinite(gain) ? std::clamp(gain, -12.0, 12.0) : 0.0;
  editEqualizer(clipID, [&](VideoEditorEqualizer& equalizer) {
    if (band < 0 || static_cast<std::size_t>(band) >= equalizer.gains.size()) return;
    equalizer.gains[static_cast<std::size_t>(band)] = stored;
  });
}

// Addresses one of five positions, 0 to 4, and leaves both the mapping to bands and the gain's
// limits to setEqualizerBand.
void VideoEditorModel::setClipEqualizerPosition(int position, const QUuid& clipID, double gain) {
  if (position < 0 || position > 4) return;
  editEqualizer(clipID, [&](VideoEditorEqualizer& equalizer) { setEqualizerBand(equalizer, position, gain); });
}

// Ends the edit through commitAudioEdit, so the reset is saved and heard at once instead of after
// the delay.
void VideoEditorModel::resetClipEqualizer(const QUuid& clipID) {
  const bool changed =
      updateClips(clipID, {.undoKey = clipEditKey("equalizer:", clipID), .savesProject = false},
                  [](VideoEditorClip& clip) { clip.equalizer = normalizedEqualizer({}); });
  if (changed) commitAudioEdit();
}

// Common path of the sound setters. It changes and normalises a copy of each target's sound, then
// asks for either a rebuild or a delayed mix refresh, not both.
void VideoEditorModel::editSound(const QUuid& clipID, VideoEditorEditReach reach,
                                 const std::function<void(VideoEditorSound&)>& change) {
  bool rebuilds = false;
  const bool changed =
      updateClips(clipID, {.undoKey = clipEditKey("sound:", clipID), .reach = reach}, [&](VideoEditorClip& clip) {
        // Working on a copy keeps the old pan for the test below. That test follows normalize, so
        // a pan that the rules turn into 0 does not cause a rebuild.
        VideoEditorSound sound = clip.sound;
        change(sound);
        normalize(sound);
        // Panning a clip away from the centre needs its stereo copy, which
        // only a rebuild prepares.
        if (sound.pan != 0 && clip.sound.pan == 0) rebuilds = true;
        clip.sound = std::move(sound);
      });
  if (!changed) return;
  // One clip that leaves the centre is enough to rebuild for all targets. The mix needs no request
  // of its own then, as adoptComposition refreshes it with the new composition.
  if (rebuilds) {
    requestTimelineRebuild();
  } else {
    scheduleAudioMixRefresh();
  }
}

void VideoEditorModel::setSound(const VideoEditorSound& sound, const QUuid& clipID, VideoEditorEditReach reach) {
  editSound(clipID, reach, [&](VideoEditorSound& stored) { stored = sound; });
}

void VideoEditorModel::updateSound(const QUuid& clipID, VideoEditorEditReach reach,
                                   const std::function<void(VideoEditorSound&)>& change) {
  editSound(clipID, reach, change);
}

// A value that is no number reaches the sound's rules, which store the
// field's default for it.
void VideoEditorModel::setSoundPan(const QUuid& clipID, VideoEditorEditReach reach, double pan) {
  editSound(clipID, reach, [&](VideoEditorSound& sound) { sound.pan = pan; });
}

void VideoEditorModel::setSoundHighPass(const QUuid& clipID, VideoEditorEditReach reach, double hertz) {
  // Everything below 1, negative values included, is stored as 0: 0.9 becomes 0 and 80 stays 80 at
  // this point. A NaN fails the comparison and passes on to normalize.
  editSound(clipID, reach, [&](VideoEditorSound& sound) { sound.highPass = hertz < 1 ? 0 : hertz; });
}

// Like the gate setters below, this hands over the value as given and relies on normalize in
// editSound for the limits.
void VideoEditorModel::setSoundHumFilter(const QUuid& clipID, VideoEditorEditReach reach, int hertz) {
  editSound(clipID, reach, [&](VideoEditorSound& sound) { sound.humHz = hertz; });
}

void VideoEditorModel::setSoundGateEnabled(const QUuid& clipID, VideoEditorEditReach reach, bool enabled) {
  editSound(clipID, reach, [&](VideoEditorSound& sound) { sound.gateEnabled = enabled; });
}

void VideoEditorModel::setSoundGateThreshold(const QUuid& clipID, VideoEditorEditReach reach, double decibels) {
  editSound(clipID, reach, [&](VideoEditorSound& sound) { sound.gateThreshold = decibels; });
}

void VideoEditorModel::setSoundGateAttack(const QUuid& clipID, VideoEditorEditReach reach, double value) {
  editSound(clipID, reach, [&](VideoEditorSound& sound) { sound.gateAttack = value; });
}

void VideoEditorModel::setSoundGateRelease(const QUuid& clipID, VideoEditorEditReach reach, double value) {
  editSound(clipID, reach, [&](VideoEditorSound& sound) { sound.gateRelease = value; });
}

void VideoEditorModel::setSoundGateReduction(const QUuid& clipID, VideoEditorEditReach reach, double decibels) {
  editSound(clipID, reach, [&](VideoEditorSound& sound) { sound.gateReduction = decibels; });
}

void VideoEditorModel::resetSoundVolumePoints(const QUuid& clipID, VideoEditorEditReach reach) {
  editSound(clipID, reach, [](VideoEditorSound& sound) { sound.volumePoints.clear(); });
}

// Sets the rate on every target and commits it as a retiming. A missing preservesPitch leaves each
// clip's own setting alone.
void VideoEditorModel::setClipSpeed(const QUuid& clipID, double rate, std::optional<bool> preservesPitch) {
  // A rate that is no number becomes normal speed, and others are held within 0.1 to 4: 6 is
  // stored as 4, and 0 as 0.1, so the time map is never built with a zero rate.
  const double stored = std::clamp(std::isfinite(rate) ? rate : 1.0, 0.1, 4.0);
  const auto targets = editTargets(clipID, VideoEditorEditReach::selection);
  if (std::none_of(clips_->begin(), clips_->end(), [&](const auto& clip) { return targets.contains(clip.id); })) return;
  auto before = makeUndoState();
  auto clips = *clips_;
  for (auto& clip : clips) {
    if (!targets.contains(clip.id)) continue;
    // The map depends on the rate, so it is built again just for clips whose rate differs; a
    // change of pitch handling alone leaves it.
    if (clip.animation.rate != stored) {
      clip.animation.rate = stored;
      rebuildClipTimeMap(clip);
    }
    if (preservesPitch) clip.animation.preservesPitch = *preservesPitch;
  }
  setClips(std::move(clips), VideoEditorObservedWrite::always);
  // Committed also when nothing changed; the undo push drops a repeat of its last step.
  commitRetiming(std::move(before), VideoEditorKeyframeProperty::speed);
}

// Ends a run of audio edits now. The pending delayed refresh is dropped, because its two steps,
// the save and the mix, are done here.
void VideoEditorModel::commitAudioEdit() {
  breakUndoCoalescing();
  audioMixRefreshTimer_.reset();
  editTail();
  refreshAudioMix();
}

// Copies the preview's colour table, replaces the entries of the targeted video clips and puts the
// table back in one piece, so the preview never sees half of a group's new colours. With no such
// clip the table is left alone, but the refresh is still scheduled.
void VideoEditorModel::updatePreviewColors(const QUuid& clipID) {
  const auto targets = targetClipIDs(clipID);
  auto table = *previewColorState_->snapshot();
  bool wrote = false;
  for (const auto& clip : *clips_) {
    if (!targets.contains(clip.id) || clip.kind != VideoEditorMediaKind::video) continue;
    table.insert(clip.id, VideoEditorPreviewColorState::settingsOf(clip));
    wrote = true;
  }
  if (wrote) previewColorState_->replace(std::move(table));
  scheduleColorPreviewRefresh();
}

}  // namespace Orvanta
