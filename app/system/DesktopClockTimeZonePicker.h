#pragma once
// The panel in which the user picks one world clock's time zone: a search
// field that narrows the catalogue as one types, and one row per zone (its
// display text over its identifier) with a check mark on the current one.
// A click on a row only reports its identifier; the presenter decides what
// follows and passes a new selection if it wants one marked.
// Owner: the presenting popover. Thread: main thread only.
#include <QString>
#include <QWidget>

#include <functional>

#include "app/model/settings-store/AppFontSize.h"
#include "app/kit/palette/DesktopDashboardPalette.h"

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;

namespace Orvanta {

class DesktopIconButton;
class ZoneRowDelegate;

class DesktopClockTimeZonePicker : public QWidget {
  Q_OBJECT
 public:
  DesktopClockTimeZonePicker(QString selectedIdentifier, std::function<void(const QString&)> onSelect,
                             const DesktopDashboardPalette& palette, AppFontSize fontSize, QWidget* parent = nullptr);

  // Another appearance or text size while shown: the same rows and query.
  void setLook(const DesktopDashboardPalette& palette, AppFontSize fontSize);
  void setSelectedIdentifier(const QString& identifier);
  QString selectedIdentifier() const { return selectedIdentifier_; }
  void setSearchQuery(const QString& query);
  QString searchQuery() const;
  // The identifiers listed now, in order.
  QStringList shownIdentifiers() const;
  bool showsNoResults() const;
  bool showsClearButton() const;
  // What a click on the row of `identifier` does.
  void activate(const QString& identifier);

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void applyLook();

  QString selectedIdentifier_;
  std::function<void(const QString&)> onSelect_;
  DesktopDashboardPalette palette_;
  AppFontSize fontSize_;
  QLabel* header_;
  QFrame* searchRow_;
  QLabel* magnifier_;
  QLineEdit* search_;
  DesktopIconButton* clear_;
  QStackedWidget* results_;
  QListWidget* list_;
  ZoneRowDelegate* rows_;
  QLabel* empty_;
};

}  // namespace Orvanta
