#pragma once
// A studio track's recorded notes in fixed pages of 1,024 records, made
// ahead of time so that the render thread appends and rewrites notes
// without allocating; and a track's loop audio, one zero-filled stereo
// buffer shared by reference.
//
// Owner: one studio track; readers share it by reference. Thread: no lock
// of its own: the thread that owns the studio (the render thread while it
// renders) touches it, the main thread adds and trims pages between.
// Failures: none; past its limits a store keeps what fits.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Orvanta {

// Times in quarter-note beats from the start of the loop or song.
struct SynthTrackNote {
  double beat = 0;
  double duration = 0;
  std::uint32_t id = 0;
  std::uint32_t seed = 0;
  std::uint8_t pitch = 0;
  std::uint8_t velocity = 0;
  std::uint8_t channel = 0;
  std::uint8_t reserved = 0;

  friend bool operator==(const SynthTrackNote&, const SynthTrackNote&) = default;
};

class SynthNoteStorage {
 public:
  static constexpr std::size_t pageSize = 1'024;
  static constexpr std::size_t maximumPages = 977;
  static constexpr std::size_t maximumNotes = 1'000'000;

  SynthNoteStorage() = default;
  // Sorted by beat, then id (`storedBefore`); what passes the limits is dropped.
  explicit SynthNoteStorage(std::vector<SynthTrackNote> notes);
  static bool storedBefore(const SynthTrackNote& a, const SynthTrackNote& b) {
    return a.beat != b.beat ? a.beat < b.beat : a.id < b.id;
  }

  std::size_t count() const { return count_; }
  void setCount(std::size_t count) { count_ = count; }
  std::size_t pageCount() const { return pages_.size(); }
  std::size_t capacity() const { return pages_.size() * pageSize; }
  // A zero-filled page, while fewer than maximumPages exist. Main thread.
  void addPage();
  // Keeps the pages the stored notes use. Main thread.
  void trim();

  // Pages made on the main thread and taken by a store on the render
  // thread: once the store reserved its slots (main thread), adoptPage()
  // never allocates; a page it cannot take stays with the caller.
  struct Page;
  static std::unique_ptr<Page> makePage();
  void reservePageSlots() { pages_.reserve(maximumPages); }
  void adoptPage(std::unique_ptr<Page>& page);
  // Moves the pages past those the stored notes use into `into`, as many as
  // its reserved room holds: never allocates or frees (the render thread's
  // trim, the pages freed by whoever made `into`).
  void releaseSurplusPages(std::vector<std::unique_ptr<Page>>& into);
  std::size_t pagesInUse() const { return (count_ + pageSize - 1) / pageSize; }
  // By beat, then id, and each page's maximum end taken afresh, so edits
  // and overdubs that landed out of order read back whole. In place,
  // without allocating; linear on notes already in order, n log n else.
  void sortByBeat();

  // Requires index < capacity(); raises the page's maximum end.
  void set(const SynthTrackNote& note, std::size_t index);
  const SynthTrackNote& note(std::size_t index) const;
  double maximumEnd(std::size_t page) const;

  std::vector<SynthTrackNote> notes() const;
  // At most `limit` notes overlapping [from, to), in storage order.
  std::vector<SynthTrackNote> notes(double from, double to, std::size_t limit) const;

 private:
  std::vector<std::unique_ptr<Page>> pages_;
  std::size_t count_ = 0;
};

struct SynthNoteStorage::Page {
  double maximumEnd = 0;
  std::unique_ptr<SynthTrackNote[]> records = std::make_unique<SynthTrackNote[]>(pageSize);
};

class SynthLoopAudio {
 public:
  static constexpr std::int64_t maximumFrames = 1'536'000;

  // Clamped into 1...maximumFrames frames, zero-filled.
  explicit SynthLoopAudio(std::int64_t frames);

  std::int64_t frames() const { return frames_; }
  // Interleaved left/right.
  std::span<float> samples() { return {samples_.get(), static_cast<std::size_t>(2 * frames_)}; }
  std::span<const float> samples() const { return {samples_.get(), static_cast<std::size_t>(2 * frames_)}; }

 private:
  std::int64_t frames_;
  std::unique_ptr<float[]> samples_;
};

}  // namespace Orvanta
