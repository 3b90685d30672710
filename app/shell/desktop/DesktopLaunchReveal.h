#pragma once
// The column's launch reveal: its sections (the header, each module row, the
// pinned chat controls) fade in one after another within 0.32 s, each over
// 0.18 s from 6 points lower; with reduce motion all together over 0.15 s
// and in place. A cover over the column does the fade, painting what lies
// under the column over each section (or, under a compositor, taking the
// section's pixels back towards clear), so that no section is drawn through
// an opacity effect: the games' 3D views would be rendered off screen.
// The fade starts once the column's window has painted and its views are
// made (at most a second later); a card made in its row's place then is
// the row's section. A 3D view whose first picture is still to come
// (FirstPictureHold) stays
// covered; its picture fades in once drawn, over the same length, within
// 2 s of the start, after which the reveal ends whatever is still to come.
//
// Owner: the dashboard view (its parent). Thread: main thread only.
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace Orvanta {

class FirstPictureHold;

struct DesktopRevealSection {
  QPointer<QWidget> widget;
  // 0 for the header, a module's place in the column plus 1.
  int index = 0;
};

// When a section starts, in seconds: 0.32 × min(index, count) / count, 0
// with reduce motion or without modules.
double desktopRevealDelay(int index, int count, bool reducesMotion);

class DesktopLaunchReveal final : public QWidget {
  Q_OBJECT
 public:
  // `sections` gives the sections and the column's module count when a
  // reveal starts.
  DesktopLaunchReveal(QWidget& column, std::function<std::vector<DesktopRevealSection>()> sections,
                      std::function<int()> moduleCount);

  std::function<bool()> reducesMotion;
  std::function<bool()> isComposited;
  // While it answers true the sections fade in their places (a drag needs
  // the cards where the layout puts them).
  std::function<bool()> keepsPlaces;
  // Whether the column's views are made; the reveal waits for them, at most
  // a second.
  std::function<bool()> isReady;

  // Hides every section now and reveals them from the next turn on; a
  // reveal under way starts again.
  void play();
  bool isPlaying() const { return playing_; }
  // Whether its clock runs: the column is on screen and its views are made.
  bool hasStarted() const { return playing_ && started_; }
  // A section's opacity and downward offset now (1 and 0 once it is in).
  std::pair<double, double> sectionState(int index) const;
  // The opacity the cover leaves a 3D view of the section with `index`,
  // over the section's own (1 once its picture is in).
  double pictureOpacity(const FirstPictureHold& hold, int index) const;

  // Seconds since the reveal started; the wall clock unless a test sets it.
  std::function<double()> elapsed;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void tick();
  void finish();
  void placeSections();
  void refreshSections();
  // Starts the clock once the column is on screen and ready; whether it runs.
  bool startsNow();
  // The held views of a section that show on screen.
  std::vector<FirstPictureHold*> shownHolds(const DesktopRevealSection& section) const;
  // Notes when each held view's picture came, in the reveal's seconds.
  void followHolds();
  double length() const;

  std::function<std::vector<DesktopRevealSection>()> sections_;
  std::function<int()> moduleCount_;
  std::vector<DesktopRevealSection> shown_;
  // Each section's laid-out y and the y it was last given.
  std::vector<std::optional<std::pair<int, int>>> placed_;
  int count_ = 0;
  bool reduced_ = false;
  bool playing_ = false;
  bool started_ = false;
  bool onScreen_ = false;
  QElapsedTimer waitingSince_;
  // When each held view was first seen with its picture; those that had it
  // before the reveal started fade with their section alone.
  std::map<const FirstPictureHold*, double> pictureArrivals_;
  QImage under_;
  QElapsedTimer clock_;
  QTimer frames_;
};

}  // namespace Orvanta
