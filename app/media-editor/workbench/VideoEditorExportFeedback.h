#pragma once
// The editor's last message (its feedback, else the export's result) on one
// row: the message, and once a file was exported its name and a button that
// shows it in the file manager. The compact form (the card's) keeps the
// message to one line and leaves the name out; the full one allows three
// lines. Hidden while there is no message.
//
// Owner: its parent widget. Thread: main thread.
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace Orvanta {

class HoverButton;
class VideoEditorModel;

class VideoEditorExportFeedback : public QWidget {
  Q_OBJECT

 public:
  VideoEditorExportFeedback(VideoEditorModel& editor, bool compact, QWidget* parent = nullptr);

  // The message shown: feedback first, else the export's result.
  static std::optional<QString> message(const VideoEditorModel& editor);

  QLabel* messageLabel() const { return message_; }
  QLabel* fileName() const { return fileName_; }
  HoverButton* showInFilesButton() const { return reveal_; }
  // Shows the exported file in the file manager; tests give their own.
  std::function<void(const QString& path)> reveal;

  void setLightInk(bool lightInk);
  // The application's text size, as a factor of the row's own sizes.
  void setFontScale(double scale);
  double fontScale() const { return fontScale_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void fitMessage();
  void applyFont();

  VideoEditorModel& editor_;
  bool compact_;
  double fontScale_ = 1;
  QString fullMessage_;
  QLabel* message_;
  QLabel* fileName_;
  HoverButton* reveal_;
};

}  // namespace Orvanta
