#pragma once
// The instrument editor, a drawer under the synthesizer's own controls: a
// header that opens and closes it with the sound's summary ("2/4 · Arp off
// · Chords on"), the page selector, the page with the designer's message
// under it, and the command row (Undo, A/B, Save Sound…, Open Sound…, Stop All Notes). It holds no
// sound of its own: it shows the service's designer and every edit is one
// of the designer's operations. Save Sound… and Open Sound… use the file
// panels unless the designer was given its own. While the designer is locked the commands
// and the Generate page are disabled; Stop All Notes never is.
//
// Owner: its host view. Thread: main thread.
#include <QWidget>

#include <vector>

#include "app/kit/hover/ControlHover.h"

class QLabel;
class QScrollArea;
class QPushButton;
class QVBoxLayout;

namespace Orvanta {

class SynthGeneratePage;
class SynthInstrumentDesigner;
class SynthesizerService;

class SynthArpChordsPage;
class SynthEffectsPage;
class SynthSamplePage;
class SynthSoundPage;

// The pages the selector offers, in order; each name is also its key.
QStringList synthEditorPages();

// The drawer's header, one button across its row: the chevron, the title,
// and the sound's summary at the trailing end. Its accessible value says
// whether the drawer is open.
class SynthDrawerHeader final : public HoverButton {
  Q_OBJECT
 public:
  explicit SynthDrawerHeader(QWidget* parent = nullptr);
  void setExpanded(bool expanded);
  QString accessibleValue() const;

 private:
  bool expanded_ = false;
};

class SynthInstrumentEditor : public QWidget {
  Q_OBJECT
 public:
  explicit SynthInstrumentEditor(SynthesizerService& synthesizer, QWidget* parent = nullptr);
  ~SynthInstrumentEditor() override;

  SynthDrawerHeader* header() const { return header_; }
  // The sound's summary, as the header shows it.
  const QString& summary() const { return header_->trailingText(); }
  // The page selector: one segment per page, the current one checked.
  QWidget* pageSelector() const { return pages_; }
  int pageCount() const { return static_cast<int>(pageButtons_.size()); }
  QPushButton* pageButton(int index) const { return pageButtons_[static_cast<std::size_t>(index)].button; }
  // The scrolling area under the page selector that holds the pages,
  // `defaultPageAreaHeight` high in every host.
  static constexpr int defaultPageAreaHeight = 210;
  QScrollArea* pageScroll() const { return pageScroll_; }
  QWidget* pageArea() const { return body_; }
  SynthGeneratePage* generatePage() const { return generate_; }
  // Made the first time their page is chosen; none before.
  SynthSoundPage* soundPage() const { return sound_; }
  SynthEffectsPage* effectsPage() const { return effects_; }
  SynthArpChordsPage* arpChordsPage() const { return arpChords_; }
  SynthSamplePage* samplePage() const { return sample_; }
  // The page `editorPage` names; Generate for any other name.
  QWidget* currentPage() const;
  QLabel* messageLine() const { return message_; }
  QPushButton* undoButton() const { return undo_; }
  QPushButton* compareButton() const { return compare_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* openButton() const { return open_; }
  QPushButton* stopButton() const { return stop_; }

  // The host's ink and appearance, for every control of the drawer.
  void setInk(const QColor& ink, bool dark);
  // Empties the held preview keys and stops what the renderer plays.
  void stopAllNotes();
  // The desktop's reduced motion: the effect drawings stand still.
  void setReducesMotion(bool reduces);
  bool reducesMotion() const { return reducesMotion_; }

 signals:
  // The drawer opened or closed (the designer's `expanded`).
  void expansionChanged();
  // Another page of the drawer shows.
  void pageChosen();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void refreshExpansion();
  // The summary in the secondary ink of the current palette.
  void followSecondaryInk();
  void showChosenPage();
  // The designer changed: the drawer and its page follow, then the rest.
  void followDesigner();

  SynthesizerService& synthesizer_;
  SynthInstrumentDesigner& designer_;
  SynthDrawerHeader* header_ = nullptr;
  QWidget* body_;
  QWidget* pages_;
  struct PageSegment {
    QPushButton* button;
    QString page;
  };
  std::vector<PageSegment> pageButtons_;
  QVBoxLayout* pageColumn_;
  SynthGeneratePage* generate_;
  SynthSoundPage* sound_ = nullptr;
  SynthEffectsPage* effects_ = nullptr;
  SynthArpChordsPage* arpChords_ = nullptr;
  SynthSamplePage* sample_ = nullptr;
  bool reducesMotion_ = false;
  bool shownLocked_ = false;
  // The page on show, as the designer named it.
  QString shownPage_;
  QScrollArea* pageScroll_;
  QLabel* message_;
  QPushButton* undo_;
  QPushButton* compare_;
  QPushButton* save_;
  QPushButton* open_;
  QPushButton* stop_;
};

}  // namespace Orvanta
