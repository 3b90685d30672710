#pragma once
// The clock module's content: one large clock or up to four world clocks
// (digital rows or analog dials), all showing one instant, each in its own
// zone; under them the converter section (caption, CONVERT/NOW, slider) and
// the "Edit clocks" button. Clicking a clock opens the zone picker for it;
// "Edit clocks" opens the clock settings. Everything it shows is read from
// the model; it writes only through the model's clock operations.
// Owner: its card. Thread: main thread only.
#include <QDateTime>
#include <QPointer>
#include <QTimeZone>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QSlider;
class QVBoxLayout;

namespace Orvanta {

class AppModel;
class AnalogClockView;
class DesktopPaintedButton;
class FittingLabel;
class DesktopClockTimeZonePicker;

// The zones shown: the sanitized list, each made into a zone.
QList<QTimeZone> clockTimeZones(const AppModel& model);
// The instant every clock shows: the converter's anchor plus its offset
// while it is on and anchored, otherwise the model's now.
QDateTime clockDisplayDate(const AppModel& model);
// Whether the converter is offered (setting on, two clocks or more) and
// whether its slider shows (offered and on).
bool clockConverterAvailable(const AppModel& model);
bool clockConverterSliderShown(const AppModel& model);
// "Current time", or the weekday and time of the first clock while on.
QString clockConverterCaption(const AppModel& model);
// The converter slider's opacity, 0...1, as its look shows it right now.
inline constexpr char converterSliderOpacityProperty[] = "converterSliderOpacity";

class DesktopClockModule : public QWidget {
  Q_OBJECT
 public:
  explicit DesktopClockModule(AppModel& model, QWidget* parent = nullptr);
  ~DesktopClockModule() override;

  // The clock whose zone popover is open; none when none is.
  std::optional<int> presentedClockTimeZoneIndex() const { return presentedIndex_; }
  bool showsClockEditor() const { return showsEditor_; }
  // A click on the clock at `index` / on "Edit clocks".
  void presentTimeZonePicker(int index);
  void presentClockEditor();
  void dismissClockEditor();
  // The open picker, for the popover's owner and tests.
  DesktopClockTimeZonePicker* timeZonePicker() const;
  QWidget* clockEditor() const { return editor_; }

  // What each shown clock says now, for tests and accessibility.
  struct ClockTexts {
    QString city;
    QString time;
    QString date;
    QString indicator;
  };
  std::vector<ClockTexts> shownClockTexts() const;
  QString shownCaption() const;

 private:
  struct ClockWidgets {
    QTimeZone zone;
    QWidget* tile = nullptr;
    FittingLabel* city = nullptr;
    FittingLabel* time = nullptr;
    FittingLabel* date = nullptr;
    QLabel* indicator = nullptr;
    AnalogClockView* dial = nullptr;
    bool analogCaption = false;
    bool upperCaseCity = false;
  };

  void rebuild();
  void scheduleRebuild();
  void refresh();
  void buildClocks(QVBoxLayout* into);
  void buildConverterSection(QVBoxLayout* into);
  // The converter switched on or off: while it stays offered, the row
  // changes in place and the slider enters or leaves with its animation.
  void converterSwitched();
  void addConverterSlider(bool animated);
  void removeConverterSlider();
  QWidget* clockTile(int index, const QTimeZone& zone);
  void popoverClosed(int index);

  AppModel& model_;
  QWidget* body_ = nullptr;
  std::vector<ClockWidgets> clocks_;
  FittingLabel* caption_ = nullptr;
  DesktopPaintedButton* toggle_ = nullptr;
  QSlider* slider_ = nullptr;
  QVBoxLayout* converterSection_ = nullptr;
  DesktopPaintedButton* editButton_ = nullptr;
  std::optional<int> presentedIndex_;
  bool showsEditor_ = false;
  QPointer<QWidget> popover_;
  QPointer<QWidget> editor_;
  bool rebuildPending_ = false;
};

}  // namespace Orvanta
