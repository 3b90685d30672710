#pragma once
// The weather location's controls: the current place, a field to type a
// city or place with Set, Use Current Location, and the progress or outcome
// line. They search and locate through the model, which stores the place
// for every module that follows it; the typed text is not kept. Its
// captions keep their size against the text around them and its symbol
// the button's colour, when either changes.
//
// Owner: the parent widget. Thread: main thread.
#include <QPointer>
#include <QWidget>

#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Orvanta {

class AppModel;

class WeatherLocationControls final : public QWidget {
  Q_OBJECT

 public:
  explicit WeatherLocationControls(AppModel& model, QWidget* parent = nullptr);
  // Set and Use Current Location take the desktop's hover look over their
  // style, in the ink of the surface they stand on.
  void giveButtonsHoverLook(bool lightInk);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void setPlace();
  void refresh();
  void showSymbol();
  void sizeCaptions();

  QPointer<AppModel> model_;
  QLabel* current_;
  QLineEdit* query_;
  QPushButton* set_;
  QPushButton* useCurrent_;
  QWidget* progress_;
  QLabel* feedback_;
  QList<QLabel*> captions_;
  bool hoverLook_ = false;
};

}  // namespace Orvanta
