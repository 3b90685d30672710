#pragma once
// The documents workspace in Rado Redozuz: a header with the module's
// controls and its title, then the whole module, with a 20-point
// margin on a window-coloured background, in the desktop's dark or light
// appearance and the theme colour, whatever the system's appearance.
// Owner: the Rado Redozuz panel. Thread: main thread only.
#include <QWidget>

namespace Orvanta {

class AppModel;
class DocumentsModel;

class FullDesktopDocumentsView : public QWidget {
  Q_OBJECT
 public:
  FullDesktopDocumentsView(AppModel& model, DocumentsModel* documents, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyAppearance();

  AppModel& model_;
};

}  // namespace Orvanta
