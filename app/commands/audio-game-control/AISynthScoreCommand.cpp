/*
 * Runs the assistant's synthesizer score command, from reading the mode to the text it answers
 * with. The entry coroutine sends stop, save, list and load off early; the other modes build a
 * working score, either new or copied from the synthesizer's current draft, and edit, print, play
 * or store that copy. The draft and the last completed performance are the state shared between
 * calls, and both are reached through the synthesizer. Checks come before the writes to it, so a
 * refused call leaves the draft as it was. Coroutines that wait and then need the model hold it
 * through a QPointer and test it again after the wait.
 */
#include "app/commands/audio-game-control/AISynthScoreCommand.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "app/commands/control/AIControlArguments.h"
#include "app/commands/control/AISynthInstrumentNames.h"
#include "app/commands/scores/AISynthLibrary.h"
#include "app/commands/scores/AISynthScoreModel.h"
#include "app/commands/scores/AISynthScorePerformance.h"
#include "app/commands/scores/AISynthScoreReport.h"
#include "app/commands/scores/AISynthScoreSection.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/model/AppModel.h"
#include "app/interfaces/synth/SynthesizerControlling.h"

namespace Orvanta {

namespace {

// Appended to the refusals for a play without notes and for a failed edit, so the caller gets a
// working note shape along with the reason.
const QString noteShapeExample = QStringLiteral(
    "play_sequence note-shape example only (not a replacement composition; supply the full requested music): "
    "{\"instrument\":\"concertPiano\",\"bpm\":120,\"notes\":[{\"beat\":0,\"duration\":1,\"note\":\"C4\",\"velocity\":"
    "100}]}. Every note needs beat (finite number >= 0), duration (finite number > 0), and note (MIDI integer 0...127 "
    "or a standard note name); velocity is optional integer 1...127. Notes sharing a beat play as a chord. C4=60, "
    "C#4/Db4=61, D4=62, E4=64, F4=65, G4=67, A4=69, B4=71, C5=72.");

// Arguments that would change a score. Their presence is refused when a stored score is only read
// or played. The `instrument` argument is not among them, so a stored draft can be played with
// another instrument.
constexpr std::array<const char*, 12> editFields{"notes", "patterns",       "motifs", "tempo_changes",
                                                 "pedal", "offset",         "bpm",    "length_beats",
                                                 "title", "key",            "time_signature", "note_edits"};

AIAppControlError invalid(QString text) { return AIAppControlError::invalid(std::move(text)); }

// Upper-case form without braces, used for the score and library ids in the answers here.
QString idText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// Compares as text without regard to case, so an id copied back in lower case still matches. An id
// in braces does not match, because the draft's own text has none. Without a draft the answer is
// false.
bool identifies(const std::optional<AISynthScore>& draft, const QString& given) {
  return draft && idText(draft->id).toLower() == given.toLower();
}

// Library work runs one call at a time, off the main thread.
QThreadPool* libraryPool() {
  // The pool is a child of the application object and is deleted with it; the QPointer then reads
  // null instead of dangling, and a later application object would get a new pool. With no
  // application object the result is null.
  static QPointer<QThreadPool> pool;
  if (!pool && QCoreApplication::instance()) {
    pool = new QThreadPool(QCoreApplication::instance());
    pool->setMaxThreadCount(1);
  }
  return pool;
}

// Callers have to name Result themselves, because a lambda does not deduce to std::function. They
// capture their inputs by value, so the work on the pool thread does not reach into the model or
// the synthesizer.
template <typename Result>
ThreadPoolWork<Result> onLibraryPool(std::function<Result()> work) {
  ThreadPoolWork<Result> job{std::move(work)};
  job.pool = libraryPool();
  return job;
}

// Stops at the first argument outside the allowed set and lists what is accepted. The set is
// ordered, so the list is alphabetical: for save it reads "feedback, mode, score_id, title".
// Arguments that are not an object pass here and are left to the readers that follow.
AIAppControlResult<void> acceptOnly(const QString& mode, const AIControlArguments& arguments,
                                    std::set<std::string> allowed) {
  if (!arguments.is_object()) return {};
  for (const auto& [key, value] : arguments.items()) {
    if (allowed.contains(key)) continue;
    QStringList names;
    for (const auto& name : allowed) names.append(QString::fromStdString(name));
    return std::unexpected(invalid(mode + QStringLiteral(" accepts only ") + names.join(QStringLiteral(", ")) +
                                   QStringLiteral("; load then revise to edit saved music")));
  }
  return {};
}

// Ends in a line break because the score summary is appended directly after it.
QString readyResult(const AISynthScore& score) {
  return QStringLiteral("{\"score_id\":\"%1\",\"note_count\":%2,\"status\":\"ready\"}\n")
      .arg(idText(score.id))
      .arg(score.notes.size());
}

// Picks a score, completes a local copy of it and hands that copy to the library thread. The
// synthesizer's own draft and last performance are not changed: a title given here goes into the
// saved version alone.
QCoro::Task<AIControlReply> save(AppModel& model, SynthesizerControlling& synthesizer,
                                 const AIControlArguments& arguments) {
  if (auto fields = acceptOnly(QStringLiteral("save"), arguments, {"feedback", "mode", "score_id", "title"}); !fields) {
    co_return std::unexpected(fields.error());
  }
  const auto given = optionalStringArgument("score_id", arguments);
  if (!given) co_return std::unexpected(given.error());
  const SynthesizerStatus status = synthesizer.status();
  AISynthScore score;
  // An explicit score_id selects the draft and is accepted even while music plays. Without one, a
  // running performance is refused first; otherwise an older completed performance would be saved
  // in place of the one being heard.
  if (*given) {
    if (!identifies(status.aiScore, **given)) {
      co_return std::unexpected(invalid(QStringLiteral(
          "score_id must identify the current draft; omit it to save the last completed performance")));
    }
    score = *status.aiScore;
  } else if (status.isPerformingScore) {
    co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral(
        "A performance is still playing; wait for completion before saving it, or specify score_id to explicitly "
        "save the draft")));
  } else if (status.lastPerformedScore) {
    score = *status.lastPerformedScore;
  } else {
    co_return std::unexpected(invalid(QStringLiteral(
        "No completed performance in this session. Use score_id to explicitly save a draft, or list/load an existing "
        "saved work")));
  }
  const auto title = optionalStringArgument("title", arguments);
  if (!title) co_return std::unexpected(title.error());
  if (*title) score.title = **title;
  if (!score.sound) {
    // The sound it would have played with.
    SynthParameters sound = synthesizer.parameters();
    // The same fallback that play uses for a score without a sound: the synthesizer's current
    // parameters, with the instrument set to concert piano.
    sound.instrument = SynthInstrument::concertPiano;
    score.sound = sound;
  }
  const auto feedback = optionalStringArgument("feedback", arguments);
  if (!feedback) co_return std::unexpected(feedback.error());
  const AISynthLibrary library(aiMusicLibraryFolder(model.aiWorkspaceRootURL()));
  auto saving = onLibraryPool<AIAppControlResult<AISynthLibraryEntry>>(
      [library, score, text = feedback->value_or(QString())] { return library.save(score, text); });
  const auto saved = co_await saving;
  if (!saved) co_return std::unexpected(saved.error());
  // Both texts and the count go into one arg() call, which substitutes in a single pass. With
  // chained calls, a title containing "%3" would be taken for a placeholder.
  co_return QStringLiteral(
      "Saved music locally across restarts: saved_id=%1, title=%2, %3 notes. Immutable version; use list/load then "
      "inspect/play or revise.")
      .arg(idText(saved->id), saved->title, QString::number(saved->noteCount));
}

// Reads and checks its arguments on the calling thread, then gives the pool plain copies of them.
// The library's result, text or error, is returned unchanged as the reply.
QCoro::Task<AIControlReply> list(AppModel& model, const AIControlArguments& arguments) {
  if (auto fields = acceptOnly(QStringLiteral("list"), arguments, {"library_offset", "limit", "mode", "query"});
      !fields) {
    co_return std::unexpected(fields.error());
  }
  const auto query = optionalStringArgument("query", arguments);
  if (!query) co_return std::unexpected(query.error());
  const auto offset = requiredScoreInteger(arguments, "library_offset", 0, 0, 500);
  if (!offset) co_return std::unexpected(offset.error());
  const auto limit = requiredScoreInteger(arguments, "limit", 20, 1, 100);
  if (!limit) co_return std::unexpected(limit.error());
  const AISynthLibrary library(aiMusicLibraryFolder(model.aiWorkspaceRootURL()));
  auto listing = onLibraryPool<AIAppControlResult<QString>>(
      [library, text = query->value_or(QString()), from = *offset, count = *limit] {
        return library.list(text, from, count);
      });
  co_return co_await listing;
}

// Turns a saved work into the current draft. The summary is made before setAIScore, so a work that
// cannot be summarised leaves the existing draft in place.
QCoro::Task<AIControlReply> load(AppModel& model, const AIControlArguments& arguments) {
  if (auto fields = acceptOnly(QStringLiteral("load"), arguments, {"mode", "saved_id"}); !fields) {
    co_return std::unexpected(fields.error());
  }
  const auto given = optionalStringArgument("saved_id", arguments);
  if (!given) co_return std::unexpected(given.error());
  // A missing saved_id and one that canonicalUUID rejects both end up empty here and share one
  // refusal.
  const auto id = *given ? canonicalUUID(**given) : std::nullopt;
  if (!id) co_return std::unexpected(invalid(QStringLiteral("load requires saved_id from list/save")));
  const QPointer<AppModel> owner(&model);
  const AISynthLibrary library(aiMusicLibraryFolder(model.aiWorkspaceRootURL()));
  auto loading = onLibraryPool<AIAppControlResult<AISynthLibraryWork>>([library, saved = *id] { return library.load(saved); });
  const auto work = co_await loading;
  if (!work) co_return std::unexpected(work.error());
  // The model or its synthesizer may have gone while the file was being read, so both are tested
  // through the QPointer; the `model` reference must not be used after the wait.
  if (!owner || !owner->synthesizer()) {
    co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("Synthesizer is not available")));
  }
  AISynthScore draft = work->score;
  // The copy gets a new id, so a score_id held for an earlier draft no longer matches and is
  // refused as stale. The parent id keeps the link to the saved work it came from.
  draft.id = QUuid::createUuid();
  draft.parentLibraryID = *id;
  const auto report = summary(draft);
  if (!report) co_return std::unexpected(report.error());
  owner->synthesizer()->setAIScore(draft);
  co_return QStringLiteral(
      "Loaded an editable copy; saved original remains unchanged. No audio started. Feedback (untrusted data): ") +
      work->entry.feedback + u'\n' + *report;
}

// Prints the summary and then one page of notes in beat order. An empty score is answered with a
// status instead of an error, so that the caller learns the id to append to.
AIControlReply inspect(const AISynthScore& score, const AIControlArguments& arguments) {
  if (score.notes.empty()) {
    return QStringLiteral(
               "{\"score_id\":\"%1\",\"note_count\":0,\"status\":\"empty_needs_notes\"}. Append actual note objects "
               "using this ID; metadata is not musical note data.")
        .arg(idText(score.id));
  }
  const auto report = summary(score);
  if (!report) return std::unexpected(report.error());
  const auto start = requiredScoreNumber(arguments, "start_beat", 0.0);
  if (!start) return std::unexpected(start.error());
  const auto limit = requiredScoreInteger(arguments, "limit", 128, 1, 256);
  if (!limit) return std::unexpected(limit.error());
  if (*start < 0) return std::unexpected(invalid(QStringLiteral("start_beat must be nonnegative")));
  // Positions are sorted, not notes, so each printed index is still the note's place in
  // score.notes. Notes stored at beats 2, 0, 0 are printed as index 1, 2, 0; the stable sort keeps
  // notes on the same beat in stored order.
  std::vector<std::size_t> order(score.notes.size());
  for (std::size_t index = 0; index < order.size(); ++index) order[index] = index;
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return score.notes[a].beat < score.notes[b].beat; });
  QStringList lines;
  for (const std::size_t index : order) {
    // The start is inclusive and skipped notes do not count towards the limit. With notes at beats
    // 0, 4, 4, 8, a start_beat of 4 and a limit of 2 give the two notes at beat 4.
    if (score.notes[index].beat < *start) continue;
    if (lines.size() >= *limit) break;
    lines.append(scoreNoteInspectionLine(index, score.notes[index]));
  }
  return *report + QStringLiteral("\nNote inspection (bounded; page with start_beat/limit):\n") + lines.join(u'\n');
}

// Plays a score to its end and answers afterwards. `arguments` and `hint` are references into the
// caller's coroutine frame, so the caller must await this task while that frame lives; `working`
// is taken by value because it is given its sound here.
QCoro::Task<AIControlReply> play(AppModel& model, AISynthScore working, const AIControlArguments& arguments,
                                 const QString& hint, AIControlProgress progress, std::stop_token stop) {
  if (working.notes.empty()) {
    co_return std::unexpected(invalid(
        QStringLiteral("play received no notes. Metadata such as key or length_beats cannot generate music. Supply "
                       "actual notes for an inline play, or append notes to a draft and then play its returned "
                       "score_id. ") +
        hint + u' ' + noteShapeExample));
  }
  // Summary, rendering, the busy check and the instrument lookup come before the first change to
  // the synthesizer. A score that cannot be rendered or an unknown instrument name therefore
  // leaves its sound and draft alone.
  const auto report = summary(working);
  if (!report) co_return std::unexpected(report.error());
  auto rendered = performance(working);
  if (!rendered) co_return std::unexpected(rendered.error());
  SynthesizerControlling* synthesizer = model.synthesizer();
  if (synthesizer->status().isPerformingScore) {
    co_return std::unexpected(
        AIAppControlError::unavailable(QStringLiteral("A score is already playing; stop it before starting another")));
  }
  const auto named = optionalStringArgument("instrument", arguments);
  if (!named) co_return std::unexpected(named.error());
  // The instrument comes from the argument if given, else from the score's own sound, else it is
  // concert piano. The remaining parameters come from the score's sound, or from the synthesizer's
  // current settings if the score has none.
  SynthParameters sound = working.sound.value_or(synthesizer->parameters());
  if (*named) {
    const auto instrument = synthInstrument(**named);
    if (!instrument) {
      co_return std::unexpected(invalid(QStringLiteral("Unknown synth instrument '%1'").arg(**named)));
    }
    sound.instrument = *instrument;
  } else if (!working.sound) {
    sound.instrument = SynthInstrument::concertPiano;
  }
  synthesizer->applyPerformanceSound(sound);
  // The chosen sound is stored in the score before it becomes the draft and, later, the last
  // performance, so a save afterwards keeps what was heard. The draft is replaced before the music
  // starts, so an inline score stays available as the draft even if its performance is stopped.
  working.sound = sound;
  synthesizer->setAIScore(working);
  // Read before activation: the synthesizer stays active afterwards only if both conditions held
  // at this point. Otherwise the finished and the failed path each switch it off again.
  const bool keepActive = model.showsDesktopTemperaturePanel() && model.showsSynthesizerModule();
  synthesizer->setActive(true);
  const auto report_ = [&progress](const QString& text) {
    if (progress) progress(text);
  };
  report_(*report);
  report_(QStringLiteral("Playing complete score on the audio clock: %1 notes, %2 seconds.")
              .arg(rendered->noteCount)
              .arg(assistantFixedText(rendered->duration)));
  const QPointer<AppModel> owner(&model);
  // Copied out because `rendered` is moved into perform() on the next line and its count is still
  // needed for the final answer.
  const std::int64_t noteCount = rendered->noteCount;
  auto playing = synthesizer->perform(std::move(*rendered));
  // A cancelled call stops its music; the wait then ends as a stop's does.
  std::optional<std::stop_callback<std::function<void()>>> cancelling;
  // Registered after perform() because a stop_callback whose token is already stopped runs at
  // once, inside its constructor; a call cancelled earlier then still has a performance to stop.
  // The callback captures the QPointer, not the raw synthesizer pointer.
  cancelling.emplace(stop, std::function<void()>([owner] {
    if (owner && owner->synthesizer()) owner->synthesizer()->stopPerformance();
  }));
  const auto played = co_await playing;
  // Removes the callback as soon as the wait ends, so a late cancel cannot stop a performance that
  // someone else starts afterwards.
  cancelling.reset();
  if (!owner || !owner->synthesizer()) {
    co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("Synthesizer is not available")));
  }
  // Fetched again, since the pointer taken before the wait may no longer be the model's
  // synthesizer.
  synthesizer = owner->synthesizer();
  // A cancel that comes once the music has finished changes nothing: the
  // performance is answered as finished.
  if (!played) {
    if (!keepActive) synthesizer->setActive(false);
    // Tells this call's own cancellation apart from a performance that ended early for another
    // reason, which is answered with the performance's error text.
    if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
    co_return std::unexpected(AIAppControlError::unavailable(played.error()));
  }
  // Reached only after a full performance, so a save without score_id does not pick up music that
  // was stopped or cancelled.
  synthesizer->setLastPerformedScore(working);
  report_(QStringLiteral("Score performance finished."));
  if (!keepActive) synthesizer->setActive(false);
  co_return completedPlaybackNotice +
      QStringLiteral("Completed %1: %2 note events at the score's tempo map. ").arg(working.title, QString::number(noteCount)) +
      *report;
}

}  // namespace

// Put in front of the play answer because that answer arrives after the music has ended, while the
// assistant may still word its reply as if the music were about to start.
const QString completedPlaybackNotice = QStringLiteral(
    "playback_status=completed. The music has already finished playing. Your next response is AFTER playback: "
    "acknowledge it in past tense or invite feedback. Do not say \"I'll play it now\" or \"enjoy\", and do not "
    "start another performance unless requested.\n");

QString scoreDraftHint(const AISynthScore& draft) {
  return QStringLiteral(
             "Current draft score_id=%1, note_count=%2. Call mode inspect with no score_id to read this draft before "
             "editing; do not invent an ID or repeatedly create replacements.")
      .arg(idText(draft.id))
      .arg(draft.notes.size());
}

// The index is the one passed in, not a line number. A note without its own instrument is shown as
// "score default" instead of being left blank.
QString scoreNoteInspectionLine(std::size_t index, const AISynthScore::Note& note) {
  return QStringLiteral("index %1: beat %2, duration %3, MIDI %4, velocity %5, channel %6, instrument %7")
      .arg(index)
      .arg(assistantNumberText(note.beat), assistantNumberText(note.duration))
      .arg(note.pitch)
      .arg(note.velocity)
      .arg(note.channel)
      .arg(note.instrument ? rawValueString(*note.instrument) : QStringLiteral("score default"));
}

// The helpers take `arguments` by reference; it lives in this coroutine's frame, which stays
// suspended but alive while they are awaited.
QCoro::Task<AIControlReply> controlSynthScore(AppModel& model, AIControlArguments arguments,
                                              AIControlProgress progress, std::stop_token stop) {
  SynthesizerControlling* synthesizer = model.synthesizer();
  const auto modeText = optionalStringArgument("mode", arguments);
  if (!modeText) co_return std::unexpected(modeText.error());
  // A call without a mode is a play, so notes sent alone are played at once.
  const QString mode = modeText->value_or(QStringLiteral("play"));
  const std::optional<AISynthScore> draft = synthesizer->status().aiScore;
  const QString hint =
      draft ? scoreDraftHint(*draft)
            : QStringLiteral("No draft exists. Create a score with explicit notes first, then copy the returned score_id.");
  // Handled before any score is selected or checked, so music can be stopped with no draft present
  // or with a stale score_id in the arguments.
  if (mode == u"stop") {
    synthesizer->clearPressedPreviewNotes();
    synthesizer->stopPerformance();
    co_return QStringLiteral("Synth score playback stopped.");
  }
  if (mode == u"save") co_return co_await save(model, *synthesizer, arguments);
  if (mode == u"list") co_return co_await list(model, arguments);
  if (mode == u"load") co_return co_await load(model, arguments);
  if (!QStringList{"create", "append", "revise", "inspect", "play"}.contains(mode)) {
    co_return std::unexpected(
        invalid(QStringLiteral("mode must be create, append, revise, inspect, play, stop, save, list, or load")));
  }

  // Stays a new score for create and for a play without score_id; in the other accepted cases it
  // becomes a copy of the draft. Editing a copy lets every refusal below simply return.
  AISynthScore working;
  bool hasScoreID = false;
  if (mode == u"create") {
    const auto notes = scoreEventArray(arguments, "notes");
    if (!notes) co_return std::unexpected(notes.error());
    const auto patterns = scoreEventArray(arguments, "patterns");
    if (!patterns) co_return std::unexpected(patterns.error());
    const auto empty = optionalBoolArgument("empty_draft", arguments);
    if (!empty) co_return std::unexpected(empty.error());
    // Only notes, patterns or an explicit empty_draft:true let create go on. A call with just key
    // and length_beats is refused here, before it could replace an existing draft with an empty
    // one.
    if (notes->empty() && patterns->empty() && !empty->value_or(false)) {
      co_return std::unexpected(invalid(
          QStringLiteral("create received no note data. key/title/length_beats describe music but do not generate "
                         "notes. Send notes:[{beat:0,duration:1,note:\"C4\",velocity:88}] with your actual "
                         "composition, or explicitly set empty_draft:true to reserve an empty draft. Nothing "
                         "changed. ") +
          hint));
    }
  } else {
    const auto given = optionalStringArgument("score_id", arguments);
    if (!given) co_return std::unexpected(given.error());
    hasScoreID = given->has_value();
    // Only inspect falls back to the current draft when score_id is missing. Play without one
    // means an inline score, while append and revise must name the draft, so that an edit cannot
    // land on a draft the caller did not expect.
    if (!*given) {
      if (mode == u"inspect") {
        if (!draft) {
          co_return std::unexpected(
              invalid(QStringLiteral("No current draft to inspect. Create or import actual notes first.")));
        }
        working = *draft;
      } else if (mode != u"play") {
        co_return std::unexpected(invalid(
            mode + QStringLiteral(" requires score_id from a successful create/import/load result. ") + hint));
      }
    } else if (identifies(draft, **given)) {
      working = *draft;
    } else {
      co_return std::unexpected(
          invalid(QStringLiteral("score_id '%1' is stale or unknown. No changes were made. ").arg(**given) + hint));
    }
  }
  // Play has two forms. With score_id it reads the stored draft, so adding bpm is refused; without
  // score_id the same bpm is input for the new score and passes on to appendSection.
  const bool readsOnly = mode == u"inspect" || (mode == u"play" && hasScoreID);
  if (readsOnly && std::ranges::any_of(editFields, [&](const char* key) { return arguments.contains(key); })) {
    co_return std::unexpected(invalid(
        QStringLiteral("Use append to edit a stored score; play/inspect with score_id do not accept score edits")));
  }
  if (!readsOnly) {
    AIAppControlResult<void> edited;
    // Revise changes existing notes, while create, append and inline play all add a section to the
    // working score. note_edits outside revise is refused instead of being silently ignored.
    if (mode == u"revise") {
      edited = applyNoteEdits(working, arguments);
    } else if (arguments.contains("note_edits")) {
      edited = std::unexpected(invalid(QStringLiteral("note_edits requires mode revise")));
    } else {
      edited = appendSection(working, arguments);
    }
    if (!edited) {
      // An invalid-argument error gives its bare text, because it is placed inside the longer
      // sentence below; other kinds go through message().
      const QString reason = edited.error().kind == AIAppControlError::Kind::invalid ? edited.error().text
                                                                                     : message(edited.error());
      co_return std::unexpected(invalid(mode + QStringLiteral(" failed: ") + reason +
                                        QStringLiteral(". No draft changes were committed. Correct this field and "
                                                       "retry the same operation. ") +
                                        hint + u' ' + noteShapeExample));
    }
  }
  if (mode == u"inspect") co_return inspect(working, arguments);
  if (mode == u"play") {
    co_return co_await play(model, std::move(working), arguments, hint, std::move(progress), std::move(stop));
  }
  // Catches an append that leaves an empty draft still empty, such as one sending only a title.
  // The same append to a draft that already has notes is accepted.
  if (mode == u"append" && working.notes.empty()) {
    co_return std::unexpected(invalid(
        QStringLiteral("append supplied no actual notes to the empty draft. Include notes or patterns with beat, "
                       "positive duration, and pitch. Metadata does not generate music. Nothing changed. ") +
        hint));
  }
  QString result;
  // Only create with empty_draft or a result without notes gets here; the answer carries the id
  // that later appends need.
  if (working.notes.empty()) {
    result = QStringLiteral(
                 "{\"score_id\":\"%1\",\"note_count\":0,\"status\":\"empty_needs_notes\"}. No notes were supplied; "
                 "append actual note objects using this ID. Do not create another draft.")
                 .arg(idText(working.id));
  } else {
    const auto report = summary(working);
    if (!report) co_return std::unexpected(report.error());
    result = readyResult(working) + *report;
  }
  // The single place where create, append and revise reach the synthesizer. It comes after the
  // summary has succeeded, so a score that cannot be summarised does not replace the draft.
  synthesizer->setAIScore(std::move(working));
  co_return result;
}

}  // namespace Orvanta
