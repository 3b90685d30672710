#pragma once
// The desktop note: the note's text, turned into an editor in place by a
// click on the text or the pencil button, and back by the checkmark,
// Escape, a click outside the note or the loss of focus. Every keystroke
// goes straight into AppModel::desktopNote, which stores it at once, so
// ending the edit in any way loses nothing.
// Owner: its card. Thread: main thread only.
#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace Orvanta {

class AppModel;
class DesktopClickArea;
class DesktopIconButton;

class DesktopNoteContent : public QWidget {
  Q_OBJECT
 public:
  DesktopNoteContent(AppModel& model, int lineLimit, QWidget* parent = nullptr);
  ~DesktopNoteContent() override;

  bool isEditing() const { return isEditing_; }
  bool editorIsFocused() const;
  double noteTextAreaHeight() const;
  bool noteNeedsScrolling() const;

  void toggleEditing();
  void beginEditing();
  void focusEditorIfEditing();
  void endEditing();
  void editorFocusDidChange(bool focused);

  // What the note area shows while not editing, and its strength.
  QString shownText() const;
  double shownTextOpacity() const;
  QString headerButtonHelpText() const;
  QPlainTextEdit* editor() const { return editor_; }

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void syncEditorText();

  AppModel& model_;
  int lineLimit_;
  bool isEditing_ = false;
  bool settingFocus_ = false;
  QWidget* area_;
  QLabel* reader_;
  // Over the text while it is not edited: a press begins editing.
  DesktopClickArea* clickArea_;
  QPlainTextEdit* editor_;
  DesktopIconButton* button_;
};

}  // namespace Orvanta
