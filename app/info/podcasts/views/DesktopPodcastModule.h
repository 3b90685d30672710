#pragma once
// The podcast module's card: the header's search and remove buttons, the
// show chooser and episode picker, the player (artwork, title, position,
// times, back 5 s, play or pause, forward 5 s), and the directory search in
// a popover. While shown it loads the selected show once and searches the
// directory 0.35 s after the query last changed. Everything it shows and
// does goes through the one catcher.
//
// Owner: the parent widget (the module's card). Thread: main thread.
#include <QPointer>
#include <QIcon>
#include <QWidget>

#include <memory>
#include <optional>
#include <stop_token>

#include "app/kit/palette/DesktopDashboardPalette.h"

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QSlider;
class QStackedWidget;
class QToolButton;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace Orvanta {

class AppModel;
class HoverButton;
class FirstLinesLabel;
class PodcastArtworkThumbnail;
class PodcastCatcherModel;
class PodcastSearchPanel;

class DesktopPodcastModule final : public QWidget {
  Q_OBJECT

 public:
  static constexpr double moduleHeight = 186;
  static constexpr int searchDebounceMs = 350;

  DesktopPodcastModule(AppModel& model, PodcastCatcherModel& catcher, QWidget* parent = nullptr);
  ~DesktopPodcastModule() override;

  QString searchQuery() const { return searchQuery_; }
  void setSearchQuery(const QString& query);
  bool isShowingPodcastSearch() const { return popover_ != nullptr && showingSearch_; }
  void setShowingPodcastSearch(bool showing);
  QSize sizeHint() const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  void applyAppearance();
  void styleAddPodcast();
  QColor inkPullDownLabel(const QWidget& pullDown, bool hovered, double opacity, QLabel& title, QLabel& chevron) const;
  void inkPickerLabel();
  void inkChooserLabel();
  void refreshVariant();
  void refreshChooser();
  void refreshPicker();
  // The mark of the chosen show or episode in its menu.
  QIcon checkmarkIcon(const QMenu& menu) const;
  void refreshPlayer();
  void fitPlayerTitle();
  void fillSearchPopover();
  void restartSearchTask();
  void runSearch();

  QPointer<AppModel> model_;
  QPointer<PodcastCatcherModel> catcher_;
  DesktopDashboardPalette palette_;
  double fontScale_ = 1;
  QString searchQuery_;
  bool showingSearch_ = false;
  bool pickerHovered_ = false;
  bool chooserHovered_ = false;

  QWidget* emptyState_ = nullptr;
  QPushButton* addPodcast_ = nullptr;
  QWidget* chooserRow_ = nullptr;
  QWidget* playerCard_ = nullptr;
  HoverButton* searchButton_ = nullptr;
  HoverButton* removeButton_ = nullptr;
  QToolButton* showChooser_ = nullptr;
  QLabel* emptyHint_ = nullptr;
  QLabel* chooserTitle_ = nullptr;
  QLabel* chooserChevron_ = nullptr;
  QToolButton* episodePicker_ = nullptr;
  QLabel* pickerIcon_ = nullptr;
  QLabel* pickerTitle_ = nullptr;
  QLabel* pickerChevron_ = nullptr;
  QProgressBar* pickerSpinner_ = nullptr;
  PodcastArtworkThumbnail* artwork_ = nullptr;
  FirstLinesLabel* title_ = nullptr;
  FirstLinesLabel* description_ = nullptr;
  QSlider* position_ = nullptr;
  QLabel* elapsed_ = nullptr;
  QLabel* total_ = nullptr;
  HoverButton* back_ = nullptr;
  HoverButton* playPause_ = nullptr;
  HoverButton* forward_ = nullptr;
  // A widget pointer: it is still read while the popover is being destroyed.
  QPointer<QWidget> popover_;
  PodcastSearchPanel* searchPanel_ = nullptr;
  QTimer* searchDebounce_ = nullptr;
  std::stop_source searchTask_;
  std::stop_source firstLoad_;
};

}  // namespace Orvanta
