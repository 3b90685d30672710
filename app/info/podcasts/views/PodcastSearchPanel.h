#pragma once
// The directory search panel of the podcast module's popover: the heading,
// the field (its text is the module's query; the module's debounced task
// searches), up to three results with ADD, and the prompt, empty, loading
// and error states. A successful ADD empties the query and closes the
// popover.
//
// Owner: the popover. Thread: main thread.
#include <QPointer>
#include <QWidget>

#include <functional>

#include "app/kit/palette/DesktopDashboardPalette.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QVBoxLayout;

namespace Orvanta {

class HoverButton;
class PodcastCatcherModel;

class PodcastSearchPanel final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int shownResults = 3;

  PodcastSearchPanel(PodcastCatcherModel& catcher, const DesktopDashboardPalette& palette, double fontScale,
                     QWidget* parent = nullptr);

  void setQuery(const QString& query);
  QString query() const;
  QLineEdit* field() const { return field_; }

 signals:
  void queryEdited(const QString& query);
  // An ADD ended without an error.
  void added();

 private:
  void refresh();

  QPointer<PodcastCatcherModel> catcher_;
  DesktopDashboardPalette palette_;
  double fontScale_;
  QLineEdit* field_;
  QProgressBar* spinner_;
  HoverButton* clear_;
  QWidget* results_;
  QVBoxLayout* resultRows_;
};

}  // namespace Orvanta
