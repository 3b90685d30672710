// The service's piano-roll side: the window over the selected track's notes
// (bars shown, the notes in them or the overview of a full window), and note
// edits, worked out on a copy off the main thread and installed whole.
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "app/platform/threads/ThreadPoolWork.h"
#include "app/synth/dsp/SynthModulation.h"
#include "app/synth/engine/SynthStudioMixdown.h"
#include "app/synth/service/SynthesizerService.h"

namespace Orvanta {

namespace {

using Edit = SynthStudioEdit::Kind;

// In beats. It bounds a note's end in validNote, and editorPageStart caps the beat with it so the
// quotient fits an integer before the cast.
constexpr double maximumNoteEnd = 1'000'000'000;

// Takes a long long so a computed count is clamped before it is narrowed to int. Zero or less
// becomes 1, which keeps the page division in editorPageStart away from zero.
int clampedBars(long long bars) { return static_cast<int>(std::clamp<long long>(bars, 1, SynthesizerService::maximumEditorBars)); }

// Decides whether a note may enter the list. Infinity and not a number fail, as do a zero duration
// and a velocity of 0; the end is checked as a sum, so a late beat leaves less room for duration.
bool validNote(const SynthTrackNote& note) {
  return std::isfinite(note.beat) && note.beat >= 0 && std::isfinite(note.duration) && note.duration > 0 &&
         note.beat + note.duration <= maximumNoteEnd && note.pitch < 128 && note.velocity >= 1 &&
         note.velocity <= 127 && note.channel < 16;
}

// The edit on a copy of the track's list: removal, then replacement or an
// appended note with the next id and its seed.
std::vector<SynthTrackNote> editedNotes(std::vector<SynthTrackNote> notes, const std::optional<SynthTrackNote>& note,
                                        std::optional<std::uint32_t> removing) {
  // Removal runs first, so a note carrying the id being removed finds no match below and is
  // appended under a new id instead of replacing anything.
  if (removing) std::erase_if(notes, [&](const SynthTrackNote& held) { return held.id == *removing; });
  if (!note) return notes;
  const auto match = std::ranges::find(notes, note->id, &SynthTrackNote::id);
  // Id 0 marks a new note, so it is appended even if the list holds an id of 0. A nonzero id that
  // isn't found is appended too.
  if (match != notes.end() && note->id != 0) {
    *match = *note;
    return notes;
  }
  // A list of 1,000,000 notes takes no more: the new note is dropped, while a removal made above
  // still stands.
  if (notes.size() > 999'999) return notes;
  // Starting at 0 gives the first note of an empty list id 1. With ids 2 and 9 held, the next is
  // 10.
  std::uint32_t largest = 0;
  for (const SynthTrackNote& held : notes) largest = std::max(largest, held.id);
  SynthTrackNote added = *note;
  added.id = largest + 1;
  // Unsigned arithmetic wraps at 32 bits, so the seed depends on the id alone: id 1 gives
  // 1,015,568,748.
  added.seed = added.id * 1'664'525u + 1'013'904'223u;
  notes.push_back(added);
  return notes;
}

}  // namespace

SynthQuantization SynthesizerService::quantization(int track) const {
  // A track outside the studio's range reads as default quantization instead of indexing past the
  // settings.
  if (track < 0 || track >= SynthTrackStudio::trackCount) return {};
  return trackSettings_[static_cast<std::size_t>(track)].quantization;
}

void SynthesizerService::setQuantization(const SynthQuantization& quantization) {
  if (studioBusy_ || !std::isfinite(quantization.strength)) return;
  TrackSettings& settings = trackSettings_[static_cast<std::size_t>(selectedTrack_)];
  // Stored as given: the strength is clamped where notes are quantized.
  settings.quantization = quantization;
  auto edit = SynthStudioEdit::make(Edit::trackQuantization, selectedTrack_);
  edit->quantization = settings.quantization;
  postStudio(std::move(edit));
  refreshStatus();
  // The roll draws notes at their quantized beats.
  ++editorRevision_;
  emit editorChanged();
}

void SynthesizerService::generateDrumKit(bool reset) {
  if (studioBusy_ || studioRecordsOrWaits()) return;
  TrackSettings& settings = trackSettings_[static_cast<std::size_t>(selectedTrack_)];
  if (reset) {
    settings.drumKitSeed = 0;
  } else {
    // Seed 0 is kept for the reset kit. Stepping goes 0, 1, 2 and so on, and from the largest
    // 32-bit value back to 1, so a generated kit does not land on the reset one.
    settings.drumKitSeed = settings.drumKitSeed == 4'294'967'295u ? 1 : settings.drumKitSeed + 1;
  }
  postSelectedDrums();
}

void SynthesizerService::setDrumStyle(SynthDrumStyle style) {
  if (studioBusy_ || studioRecordsOrWaits()) return;
  trackSettings_[static_cast<std::size_t>(selectedTrack_)].drumStyle = style;
  postSelectedDrums();
}

void SynthesizerService::setDrumVariation(double variation) {
  // Clamping would let not a number through, since its comparisons are all false, so it is turned
  // away first.
  if (!std::isfinite(variation)) return;
  trackSettings_[static_cast<std::size_t>(selectedTrack_)].drumVariation = std::clamp(variation, 0.0, 1.0);
  postSelectedDrums();
}

// Sends variation, style and seed together from the stored settings, so a caller has to write its
// change there before calling.
void SynthesizerService::postSelectedDrums() {
  const TrackSettings& settings = trackSettings_[static_cast<std::size_t>(selectedTrack_)];
  auto edit = SynthStudioEdit::make(Edit::trackDrums, selectedTrack_);
  edit->drumVariation = settings.drumVariation;
  edit->drumStyle = settings.drumStyle;
  edit->drumKitSeed = settings.drumKitSeed;
  postStudio(std::move(edit));
  refreshStatus();
}

void SynthesizerService::addStudioPedal(SynthPedalKind kind) {
  if (studioBusy_ || studioRecordsOrWaits()) return;
  enableTrackInput();
  // A chain holds at most four pedals; a request for a fifth ends here without a message.
  if (liveEffects().size() >= 4) return;
  using Kind = SynthPedalKind;
  SynthPedalSettings pedal;
  // The id is how later updates, moves and removals find this pedal, whatever its place in the
  // chain.
  pedal.id = QUuid::createUuid();
  pedal.kind = kind;
  // The studio's own defaults: full mix for the three filters and the ducker.
  const bool full = kind == Kind::lowpass || kind == Kind::highpass || kind == Kind::bandpass ||
                    kind == Kind::sidechainCompressor;
  pedal.mix = full ? 1.0 : 0.35;
  pedal.amount = 0.4;
  pedal.character = 0.4;
  designer_.applyEffectEdit([&](SynthSoundDesign& design) { design.effects.push_back(pedal); });
  refreshStatus();
}

// No busy or take guard: a change made while a track records is what
// becomes its automation.
void SynthesizerService::updateStudioPedal(const SynthPedalSettings& pedal) {
  enableTrackInput();
  const SynthPedalSettings settings = normalized(pedal);
  const auto effects = liveEffects();
  // Looked up before the edit: an id no longer in the chain changes nothing below and makes no
  // automation point.
  const bool held = std::ranges::find(effects, settings.id, &SynthPedalSettings::id) != effects.end();
  // The track takes the sound on the way every design edit goes; this
  // effect's point is the one below, made even when nothing about it
  // changed: in a take every update is a point.
  pointedPedal_ = held ? settings.id : QUuid();
  designer_.applyEffectEdit([&](SynthSoundDesign& design) {
    const auto found = std::ranges::find(design.effects, settings.id, &SynthPedalSettings::id);
    if (found != design.effects.end()) *found = settings;
  });
  // Set only for the length of the edit above, so that a later design edit isn't taken for a
  // change to this pedal.
  pointedPedal_ = QUuid();
  if (held && studioRecordsOrWaits()) postAutomationPoint(settings);
  refreshStatus();
}

// Swaps the pedal with the one that many places away; those between stay put. Moving A by 2 in A,
// B, C gives C, B, A.
void SynthesizerService::moveStudioPedal(const QUuid& id, int by) {
  if (studioRecordsOrWaits()) return;
  enableTrackInput();
  designer_.applyEffectEdit([&](SynthSoundDesign& design) {
    const auto found = std::ranges::find(design.effects, id, &SynthPedalSettings::id);
    if (found == design.effects.end()) return;
    const auto index = found - design.effects.begin();
    // Signed arithmetic, so moving the first pedal by -1 gives -1 and is refused below rather than
    // wrapping to a huge index.
    const auto target = index + by;
    if (target < 0 || target >= static_cast<std::ptrdiff_t>(design.effects.size())) return;
    std::swap(design.effects[static_cast<std::size_t>(index)], design.effects[static_cast<std::size_t>(target)]);
  });
  refreshStatus();
}

void SynthesizerService::removeStudioPedal(const QUuid& id) {
  if (studioRecordsOrWaits()) return;
  enableTrackInput();
  designer_.applyEffectEdit(
      [&](SynthSoundDesign& design) { std::erase_if(design.effects, [&](const auto& unit) { return unit.id == id; }); });
  refreshStatus();
}

// Only stores and announces the imprint. Nothing reaches the renderer until applyImprintToRenderer
// runs, which captureImprint brings about by enabling the imprint next.
void SynthesizerService::setCapturedImprint(std::optional<SynthImprint> imprint) {
  if (capturedImprint_ == imprint) return;
  capturedImprint_ = std::move(imprint);
  emit imprintChanged();
}

void SynthesizerService::setImprintEnabled(bool enabled) {
  if (enabled != imprintEnabled_) {
    imprintEnabled_ = enabled;
    emit imprintChanged();
  }
  // Runs even when the flag did not change: a new imprint may have been captured while the old one
  // was already enabled.
  applyImprintToRenderer();
}

void SynthesizerService::setImprintBlend(double blend) {
  // Not a number never equals itself: always a change.
  if (!(blend == imprintBlend_)) {
    imprintBlend_ = blend;
    emit imprintChanged();
  }
  applyImprintToRenderer();
}

void SynthesizerService::setImprintFormant(double formant) {
  if (!(formant == imprintFormant_)) {
    imprintFormant_ = formant;
    emit imprintChanged();
  }
  applyImprintToRenderer();
}

// Each install carries the imprint, blend and formant together, so any one change resends all
// three. Disabling sends no imprint but keeps the captured one here, ready to be enabled again.
void SynthesizerService::applyImprintToRenderer() {
  auto install = SynthImprintInstall::make(imprintEnabled_ ? capturedImprint_ : std::nullopt, imprintBlend_,
                                           imprintFormant_);
  engine_.post(SynthRendererCommand::install(std::move(install)));
  // With audio stopped, the command just posted is applied from here instead of waiting for audio
  // to run.
  if (!audio_.isRunning()) engine_.applyWhileStopped();
}

QCoro::Task<void> SynthesizerService::captureImprint() {
  if (studioBusy_) co_return;
  // Fixed before the first wait, so selecting another track meanwhile doesn't change which one is
  // analysed.
  const auto track = static_cast<std::size_t>(selectedTrack_);
  if (studioRecordsOrWaits() || track >= studioStatus_.tracks.size() || !studioStatus_.tracks[track].hasAudio) {
    setStudioMessage(tr("Record a track before capturing its imprint."));
    co_return;
  }
  // The service can be destroyed during either wait. The pointer then turns null, and it is
  // checked after each one before any member is touched.
  QPointer<SynthesizerService> self(this);
  auto taking = busySnapshot(tr("No audible tone found. Record a louder phrase and try again."));
  auto snapshot = co_await taking;
  if (!self || !snapshot) co_return;
  // The worker owns the snapshot and a copy of the track number, and reads nothing from the
  // service.
  ThreadPoolWork<std::expected<SynthImprint, QString>> analysing{
      [snapshot = std::move(*snapshot), track] { return captureSynthTrackImprint(snapshot, static_cast<int>(track)); }};
  auto imprint = co_await analysing;
  if (!self) co_return;
  if (!imprint) {
    setStudioMessage(tr("No audible tone found. Record a louder phrase and try again."));
    setStudioBusy(false);
    co_return;
  }
  // Stored before it is enabled, because enabling sends whatever imprint is held at that moment.
  setCapturedImprint(std::move(*imprint));
  setImprintEnabled(true);
  setStudioMessage(tr("Imprint ready. Play the keyboard; choose an empty track to record it."));
  setStudioBusy(false);
}

// Divides the song into pages of the visible bars, four beats to a bar, and returns the first bar,
// counted from 1, of the page holding the beat. Beat 37 with 4 bars: 37 / 16 gives page 2, which
// starts at bar 9. A negative or non-finite beat has no page.
std::optional<int> SynthesizerService::editorPageStart(double beat, int visibleBars) {
  if (!std::isfinite(beat) || beat < 0) return std::nullopt;
  const long long bars = clampedBars(visibleBars);
  const auto page = static_cast<long long>(std::min(beat, maximumNoteEnd) / (static_cast<double>(bars) * 4));
  return static_cast<int>(std::min<long long>(page * bars + 1, maximumEditorBars));
}

void SynthesizerService::setEditorStartBar(int bar) {
  const int clamped = std::clamp(bar, 1, maximumEditorBars);
  // An unchanged start returns without reloading, so callers that changed the window's width must
  // refresh the notes themselves in that case.
  if (clamped == editorStartBar_) return;
  editorStartBar_ = clamped;
  emit editorChanged();
  refreshEditorNotes();
}

// Neither clamps the count nor reloads notes. zoomEditor and fitEditorToSong pass a count already
// in range, then settle the start bar and reload.
void SynthesizerService::setEditorVisibleBars(int bars) {
  if (bars == editorVisibleBars_) return;
  editorVisibleBars_ = bars;
  emit editorChanged();
}

void SynthesizerService::setEditorFollowsPlayback(bool follows) {
  if (follows != editorFollowsPlayback_) {
    editorFollowsPlayback_ = follows;
    emit editorChanged();
  }
  // Also runs when following was already on, so asking again brings the window back to the playing
  // page at once.
  if (follows) followPlayback();
}

void SynthesizerService::zoomEditor(bool out) {
  const bool following = studioStatus_.playing && editorFollowsPlayback_;
  // The beat to hold on to, which is the playhead when following and otherwise the window's
  // middle. Start bar 5 with 8 bars shown gives 16 + 16 = 32.
  const double anchor = following ? studioStatus_.beat : (editorStartBar_ - 1) * 4.0 + 2.0 * editorVisibleBars_;
  const int oldStart = editorStartBar_;
  // Zooming by hand leaves the fitted view, which also lets followPlayback move the window again.
  if (editorFitsSong_) {
    editorFitsSong_ = false;
    emit editorChanged();
  }
  int bars = 0;
  if (out) {
    // Tested before doubling, so the product can't overflow an int.
    bars = editorVisibleBars_ > 124'999'999 ? maximumEditorBars : editorVisibleBars_ * 2;
  } else {
    // Halving rounds down, so 3 bars become 1, and 1 stays 1.
    bars = editorVisibleBars_ < 2 ? 1 : editorVisibleBars_ / 2;
  }
  setEditorVisibleBars(bars);
  int start = 1;
  if (following) {
    // The same paging as followPlayback, so the next follow finds the window already in place.
    start = editorPageStart(anchor, bars).value_or(1);
  } else {
    // Centres the new width on the anchor. Anchor 32 with 4 bars gives 8 - 2 + 1 = 7, and bars 7
    // to 10 again have beat 32 in the middle. Near the song's beginning the result can fall below
    // 1 and is held there.
    start = static_cast<int>(std::max<long long>(1, static_cast<long long>(anchor / 4) - bars / 2 + 1));
  }
  setEditorStartBar(start);
  // setEditorStartBar did not reload if the start stayed the same, yet the width may have changed.
  if (editorStartBar_ == oldStart) refreshEditorNotes();
}

void SynthesizerService::fitEditorToSong() {
  if (!editorFitsSong_) {
    editorFitsSong_ = true;
    emit editorChanged();
  }
  // A part bar at the end still counts as a bar.
  setEditorVisibleBars(clampedBars(static_cast<long long>(std::ceil(studioStatus_.lengthBeats / 4))));
  if (editorStartBar_ == 1) {
    refreshEditorNotes();
  } else {
    setEditorStartBar(1);
  }
}

void SynthesizerService::followPlayback() {
  if (!expandedFeaturesActive_ || editorFitsSong_ || !editorFollowsPlayback_ || !studioStatus_.playing) return;
  const auto start = editorPageStart(studioStatus_.beat, editorVisibleBars_);
  // The start changes only when the playhead is on another page, so repeated calls within one page
  // don't reload the notes.
  if (start && *start != editorStartBar_) setEditorStartBar(*start);
}

void SynthesizerService::watchEditorTrack(const SynthStudioReadout& readout) {
  const auto& row = readout.tracks[static_cast<std::size_t>(selectedTrack_)];
  // The recording state is part of the comparison, so the end of a take triggers a reload even if
  // the revision stays the same.
  const std::tuple source{selectedTrack_, row.revision, row.recording || row.queued};
  if (source == editorSource_) return;
  editorSource_ = source;
  // A take writes the store: the window waits for its end.
  if (expandedFeaturesActive_ && !std::get<2>(source)) refreshEditorNotes();
}

// Starts a fresh load and retires the one before. The cancel flag stops an overview being built on
// a worker; the request number makes a load that is still waiting drop its result when it resumes.
void SynthesizerService::refreshEditorNotes() {
  if (editorOverviewCancel_) editorOverviewCancel_->store(true);
  editorOverviewCancel_.reset();
  const std::uint64_t request = ++editorRequest_;
  editorOverview_.clear();
  editorOverviewBuilding_ = false;
  if (!expandedFeaturesActive_) {
    editorNotes_.clear();
    emit editorChanged();
    return;
  }
  loadEditorWindow(request);
}

QCoro::Task<void> SynthesizerService::loadEditorWindow(std::uint64_t request) {
  QPointer<SynthesizerService> self(this);
  auto asking = studioAnswer();
  const auto answer = co_await asking;
  if (!self || request != editorRequest_) co_return;
  const auto track = static_cast<std::size_t>(selectedTrack_);
  // With no answer, or while the track is being written, the notes already held stay in place and
  // only the revision moves.
  if (!answer || answer->writing[track]) {
    ++editorRevision_;
    emit editorChanged();
    co_return;
  }
  // A stopped track's store is only ever replaced, never changed: it can be
  // read here and on a worker while the renderer holds it.
  std::shared_ptr<const SynthNoteStorage> store = answer->notes[track];
  // Bars count from 1 and beats from 0, so start bar 3 begins at beat 8.
  const double start = std::max(0, editorStartBar_ - 1) * 4.0;
  const double end = start + editorVisibleBars_ * 4.0;
  // One more than the limit is asked for, to tell a window that is exactly full from one with too
  // many notes to show singly.
  std::vector<SynthTrackNote> notes = store ? store->notes(start, end, editorNoteLimit + 1) : std::vector<SynthTrackNote>{};
  ++editorRevision_;
  if (notes.size() <= editorNoteLimit) {
    editorNotes_ = std::move(notes);
    emit editorChanged();
    co_return;
  }
  editorNotes_.clear();
  editorOverviewBuilding_ = true;
  emit editorChanged();
  // Shared with the worker, so the flag outlives the service's own reference, which
  // refreshEditorNotes drops right after setting it.
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  editorOverviewCancel_ = cancel;
  ThreadPoolWork<std::optional<std::vector<SynthMIDIOverviewColumn>>> building{
      [store, cancel, quantization = trackSettings_[track].quantization, start, end] {
        const SynthOverviewFetch fetch = [&](std::size_t first,
                                             std::size_t last) -> std::optional<std::vector<SynthTrackNote>> {
          std::vector<SynthTrackNote> chunk;
          // The range asked for may run past the last note; it is cut to the count, and a start
          // beyond that yields an empty chunk.
          last = std::min(last, store->count());
          for (std::size_t index = first; index < last; ++index) chunk.push_back(store->note(index));
          return chunk;
        };
        return synthMIDIOverviewColumns(store->count(), quantization, start, end, fetch,
                                        [&] { return cancel->load(); });
      }};
  auto columns = co_await building;
  // A stale load must leave before the lines below: the cancel flag and building state now belong
  // to the newer request.
  if (!self || request != editorRequest_) co_return;
  editorOverviewCancel_.reset();
  editorOverviewBuilding_ = false;
  // A build that returns nothing leaves an empty overview.
  editorOverview_ = std::move(columns).value_or(std::vector<SynthMIDIOverviewColumn>{});
  ++editorRevision_;
  emit editorChanged();
}

// A note alone adds or replaces, an id alone removes, and both together do the removal first. An
// invalid note rejects the whole call, including the removal.
void SynthesizerService::updateEditorNote(std::optional<SynthTrackNote> note, std::optional<std::uint32_t> removing) {
  if (studioBusy_ || studioStatus_.playing || studioRecordsOrWaits()) return;
  if (note && !validNote(*note)) return;
  enableTrackInput();
  // The task isn't awaited. QCoro starts it at once, so the studio is already marked busy when
  // this returns.
  editNotes(note, removing);
}

QCoro::Task<void> SynthesizerService::editNotes(std::optional<SynthTrackNote> note,
                                                std::optional<std::uint32_t> removing) {
  QPointer<SynthesizerService> self(this);
  const int track = selectedTrack_;
  // Held until the new list is posted: a second edit begun from the same old list would overwrite
  // this one, since lists are installed whole.
  setStudioBusy(true);
  auto asking = studioAnswer();
  const auto answer = co_await asking;
  if (!self) co_return;
  if (!answer || answer->writing[static_cast<std::size_t>(track)]) {
    setStudioBusy(false);
    co_return;
  }
  struct Edited {
    std::shared_ptr<SynthNoteStorage> notes;
    double contentEnd = 0;
  };
  // The worker shares ownership of the old store, so it stays alive while being copied even if the
  // track moves on to another.
  ThreadPoolWork<Edited> editing{[held = std::shared_ptr<const SynthNoteStorage>(answer->notes[static_cast<std::size_t>(track)]),
                                  note, removing] {
    auto store = std::make_shared<SynthNoteStorage>(
        editedNotes(held ? held->notes() : std::vector<SynthTrackNote>{}, note, removing));
    double contentEnd = 0;
    // The latest note end over all pages, in beats; it stays 0 when the edit leaves no notes.
    for (std::size_t page = 0; page < store->pageCount(); ++page) contentEnd = std::max(contentEnd, store->maximumEnd(page));
    return Edited{std::move(store), contentEnd};
  }};
  Edited edited = co_await editing;
  if (!self) co_return;
  auto edit = SynthStudioEdit::make(Edit::trackNotes, track);
  edit->notes = std::move(edited.notes);
  edit->contentEnd = edited.contentEnd;
  postStudio(std::move(edit));
  setStudioBusy(false);
  refreshStatus();
  refreshEditorNotes();
}

}  // namespace Orvanta
