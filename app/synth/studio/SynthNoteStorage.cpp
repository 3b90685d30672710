/*
 * Keeps notes in order across fixed pages and finds those that overlap a span of beats. A note's
 * index divided by the page size picks the page and the remainder the record. Each page also
 * carries the latest end of its notes, which lets the range query pass over whole pages. set() can
 * raise that end but not lower it, and it leaves the count alone, so after edits sortByBeat() must
 * run to restore both the order and the ends. The loop audio buffer is allocated here as well.
 */
#include "app/synth/studio/SynthNoteStorage.h"

#include <algorithm>

namespace Orvanta {

SynthNoteStorage::SynthNoteStorage(std::vector<SynthTrackNote> notes) {
  std::stable_sort(notes.begin(), notes.end(), storedBefore);
  for (std::size_t index = 0; index < notes.size() && index < maximumNotes; ++index) {
    if (index == capacity()) {
      addPage();
      // addPage() does nothing at the page limit; an unchanged capacity means there is no room
      // left.
      if (index == capacity()) break;
    }
    set(notes[index], index);
    count_ = index + 1;
  }
}

void SynthNoteStorage::addPage() {
  if (pages_.size() < maximumPages) pages_.push_back(std::make_unique<Page>());
}

double SynthNoteStorage::maximumEnd(std::size_t page) const { return pages_[page]->maximumEnd; }

std::unique_ptr<SynthNoteStorage::Page> SynthNoteStorage::makePage() { return std::make_unique<Page>(); }

void SynthNoteStorage::adoptPage(std::unique_ptr<Page>& page) {
  // Requiring spare capacity keeps push_back from reallocating. A refused page is not moved from,
  // so the caller still owns it.
  if (page && pages_.size() < pages_.capacity() && pages_.size() < maximumPages) pages_.push_back(std::move(page));
}

// The minimum stops resize() from adding null pages if the count was set beyond the capacity.
void SynthNoteStorage::trim() { pages_.resize(std::min(pages_.size(), pagesInUse())); }

void SynthNoteStorage::releaseSurplusPages(std::vector<std::unique_ptr<Page>>& into) {
  while (pages_.size() > pagesInUse() && into.size() < into.capacity()) {
    into.push_back(std::move(pages_.back()));
    pages_.pop_back();
  }
}

void SynthNoteStorage::sortByBeat() {
  const auto before = [](const SynthTrackNote& a, const SynthTrackNote& b) {
    return a.beat < b.beat || (a.beat == b.beat && a.id < b.id);
  };
  const auto at = [this](std::size_t index) -> SynthTrackNote& {
    return pages_[index / pageSize]->records[index % pageSize];
  };
  bool ordered = true;
  for (std::size_t index = 1; index < count_ && ordered; ++index) ordered = !before(at(index), at(index - 1));
  if (!ordered) {
    // A heap sort: in place and n log n however the notes lie (a take over
    // many passes of a loop holds one run per pass, which an insertion sort
    // takes quadratic time over on the render thread). Beat, then id, is the
    // order of a stable sort by beat: a take's ids rise with its storage.
    const auto sift = [&](std::size_t root, std::size_t end) {
      while (2 * root + 1 < end) {
        std::size_t child = 2 * root + 1;
        // Picks the later of the two children, so the swap below leaves a parent that is not
        // before either of them.
        if (child + 1 < end && before(at(child), at(child + 1))) ++child;
        if (!before(at(root), at(child))) return;
        std::swap(at(root), at(child));
        root = child;
      }
    };
    // Builds the heap from the last parent upwards; the loop after it moves the latest remaining
    // note to the end and repairs the rest.
    for (std::size_t root = count_ / 2; root-- > 0;) sift(root, count_);
    for (std::size_t end = count_; end-- > 1;) {
      std::swap(at(0), at(end));
      sift(0, end);
    }
  }
  // Taken from zero, since a note that was shortened or removed would otherwise leave its old end
  // behind. A page past the count gets 0.
  for (std::size_t page = 0; page < pages_.size(); ++page) {
    double end = 0;
    const std::size_t last = std::min(count_, (page + 1) * pageSize);
    for (std::size_t index = page * pageSize; index < last; ++index) {
      const SynthTrackNote& stored = pages_[page]->records[index % pageSize];
      end = std::max(end, stored.beat + stored.duration);
    }
    pages_[page]->maximumEnd = end;
  }
}

void SynthNoteStorage::set(const SynthTrackNote& note, std::size_t index) {
  Page& page = *pages_[index / pageSize];
  page.records[index % pageSize] = note;
  page.maximumEnd = std::max(page.maximumEnd, note.beat + note.duration);
}

const SynthTrackNote& SynthNoteStorage::note(std::size_t index) const {
  return pages_[index / pageSize]->records[index % pageSize];
}

std::vector<SynthTrackNote> SynthNoteStorage::notes() const {
  std::vector<SynthTrackNote> all;
  all.reserve(count_);
  for (std::size_t index = 0; index < count_; ++index) all.push_back(note(index));
  return all;
}

std::vector<SynthTrackNote> SynthNoteStorage::notes(double from, double to, std::size_t limit) const {
  std::vector<SynthTrackNote> found;
  for (std::size_t page = 0; page < pages_.size(); ++page) {
    // For 4 to 8, a page whose notes end by 4 is skipped. In other pages a note at 3 lasting 2 is
    // found, one at 2 lasting 2 is not, and a note at 8 ends the search, which relies on notes
    // sorted by beat.
    if (!(from < pages_[page]->maximumEnd)) continue;
    const std::size_t end = std::min(count_, (page + 1) * pageSize);
    for (std::size_t index = page * pageSize; index < end; ++index) {
      const SynthTrackNote& candidate = pages_[page]->records[index % pageSize];
      if (to <= candidate.beat || found.size() >= limit) return found;
      if (from < candidate.beat + candidate.duration) found.push_back(candidate);
    }
  }
  return found;
}

SynthLoopAudio::SynthLoopAudio(std::int64_t frames)
    : frames_(std::clamp<std::int64_t>(frames, 1, maximumFrames)),
      samples_(std::make_unique<float[]>(static_cast<std::size_t>(2 * frames_))) {}

}  // namespace Orvanta
