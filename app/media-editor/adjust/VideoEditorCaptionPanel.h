#pragma once
// The captions of the open project: SRT import and export from the header's
// menu, the cue navigator, burn-in, a shift of every cue, and the selected
// cue's text, start and end with its delete. Every change goes through the
// model, which refuses bad timing with a message in its feedback line.
//
// Owner: the inspector column (video mode). Thread: main thread; the file
// reads and writes run in the model's tasks on the pool.
#include <QColor>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;

namespace Orvanta {

class HoverButton;
class VideoEditorModel;

class VideoEditorCaptionInspector : public QWidget {
  Q_OBJECT
 public:
  // The open and save panels; tests give their own answers. None: cancelled.
  using FileChooser = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)>;
  static FileChooser standardImportChooser();
  static FileChooser standardExportChooser();

  explicit VideoEditorCaptionInspector(VideoEditorModel& editor, QWidget* parent = nullptr);
  ~VideoEditorCaptionInspector() override;
  void setFileChoosers(FileChooser chooseImport, FileChooser chooseExport);
  void setAppearance(const QColor& ink);

  // The menu's two actions.
  QCoro::Task<> importSRT();
  QCoro::Task<> exportSRT();

  QMenu* menu() const { return menu_; }
  HoverButton* menuButton() const { return menuButton_; }
  HoverButton* previousButton() const { return previous_; }
  HoverButton* nextButton() const { return next_; }
  QLabel* navigatorText() const { return navigator_; }
  QCheckBox* burnSwitch() const { return burn_; }
  QLineEdit* offsetField() const { return offset_; }
  HoverButton* applyButton() const { return apply_; }
  QPlainTextEdit* textField() const { return text_; }
  QLineEdit* startField() const { return start_; }
  QLineEdit* endField() const { return end_; }
  HoverButton* deleteButton() const { return delete_; }
  QLabel* placeholder() const { return placeholder_; }
  bool textEditorIsFocused() const;

 private:
  std::optional<VideoEditorCaption> selectedCue() const;
  void commitTiming(QLineEdit* field, double VideoEditorCaption::*time);
  void refresh();

  VideoEditorModel& editor_;
  FileChooser chooseImport_;
  FileChooser chooseExport_;
  double offsetSeconds_ = 0;
  QLabel* title_;
  HoverButton* menuButton_;
  QMenu* menu_;
  QAction* exportAction_;
  QWidget* body_;
  HoverButton* previous_;
  QLabel* navigator_;
  HoverButton* next_;
  QCheckBox* burn_;
  QLabel* offsetTitle_;
  QLineEdit* offset_;
  QLabel* offsetUnit_;
  HoverButton* apply_;
  QWidget* cueEditor_;
  QPlainTextEdit* text_;
  // The text's rounded ground, which sizes it to its lines.
  QWidget* textGround_;
  QLineEdit* start_;
  QLabel* arrow_;
  QLineEdit* end_;
  HoverButton* delete_;
  QLabel* placeholder_;
};

}  // namespace Orvanta
