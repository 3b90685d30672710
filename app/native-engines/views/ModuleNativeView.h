#pragma once
// The face of a `native` recipe component: a summary (the card, a draft),
// or, with the installed module's runtime, the engine's controls: the rally
// workspace of a race, the audio switch, visualizer, twelve note keys and
// instrument editor of an instrument, the parameter sliders, the
// definition's buttons, the behaviour's program view, "Reset module",
// "Save module state" and the runtime's notice. Everything the user does goes
// to the runtime; the view updates in place on its changes. It never
// starts the engine by itself: leaving the expanded form, its window losing
// key status or being hidden or minimised, thermal pressure and a suspended
// session stop it (`ModuleNativeLifecycle`).
//
// Owner: the recipe preview's hosted section. Thread: main thread.
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/native-engines/ModuleNativeEngine.h"
#include "app/platform/desktop/DesktopContrast.h"

class QLabel;
class QSlider;
class QVBoxLayout;

namespace Orvanta {

class ModuleNativeLive;
class ModuleSceneEnvironment;
class SynthesizerService;

// The note keys' labels, C to B.
const std::array<QString, 12>& moduleNativeNoteNames();

// "3 custom controls · 0 event rules".
QString moduleNativeSummaryLine(const ModuleNativeEngine& definition);

// The slider's bounds of a control's parameter: the bound program
// variable's when there is one, else the parameter table's.
std::pair<double, double> moduleNativeSliderRange(const ModuleNativeEngine& definition, const std::string& parameter);

// One key of the instrument: a note on while held, off when let go or
// hidden; disabled while the engine is not active. Its accessible action
// taps the note.
class ModuleNativeNote final : public QPushButton {
  Q_OBJECT
 public:
  ModuleNativeNote(QString label, int note, std::shared_ptr<ModuleNativeLive> runtime, QWidget* parent = nullptr);
  int note() const { return note_; }
  // The twelve keys follow the keyboard's octave.
  void setNote(int note);
  bool isDown() const { return down_; }
  // The lettering is 11 points times the text size's factor.
  void setFontScale(double scale);
  // Held, the key lights in the accent; at rest it is a faint tile of the
  // secondary ink, lettered in the ink (dimmed while the engine is off).
  void setColours(const QColor& accent, const QColor& ink);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  static constexpr int notePadding = 7;
  void release();
  void follow();
  int note_;
  std::shared_ptr<ModuleNativeLive> runtime_;
  bool down_ = false;
  QColor accent_ = QColor(10, 132, 255);
  QColor ink_ = Qt::white;
};

// The invisible companion of the expanded view: deactivates the engine when
// its window stops being key (its own popups keep it) or is hidden or
// minimised, under thermal pressure, when the session is suspended, and
// when it is destroyed. Never activates it.
class ModuleNativeLifecycle final : public QWidget {
  Q_OBJECT
 public:
  ModuleNativeLifecycle(std::shared_ptr<ModuleNativeLive> runtime, std::shared_ptr<ModuleSceneEnvironment> environment,
                        QWidget* parent = nullptr);
  ~ModuleNativeLifecycle() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void windowChanged(QWidget* window);
  void later(std::function<void(ModuleNativeLive&)> work);
  std::shared_ptr<ModuleNativeLive> runtime_;
  std::shared_ptr<ModuleSceneEnvironment> environment_;
  QPointer<QWidget> watchedWindow_;
};

// The controls' cells in as many columns of at least 210 points as its
// width allows; its height follows the width.
class ModuleNativeControlGrid final : public QWidget {
 public:
  using QWidget::QWidget;
  void addCell(QWidget* cell);
  int columns(int width) const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // A cell that grew or shrank (its texts at a new size) is measured again.
  bool event(QEvent* event) override;

 private:
  void placeCells();
  static constexpr int minimumColumnWidth = 210;
  static constexpr int columnSpacing = 8;
  static constexpr int rowSpacing = 10;
  int rowHeight() const;
  std::vector<QWidget*> cells_;
  int shownColumns_ = 0;
};

struct ModuleNativeViewOptions {
  QString title;
  bool compact = false;
  bool enabled = true;
  QColor accent = QColor(10, 132, 255);
  QColor ink = Qt::white;
  // The desktop's, for the program's 3D ink.
  ColorSchemeContrast contrast = ColorSchemeContrast::standard;
  double fontScale = 1.0;
  // "Save module state" and the program view's save.
  std::function<void(std::shared_ptr<ModuleNativeLive>)> save;
  // The scene gate; the system's by default.
  std::shared_ptr<ModuleSceneEnvironment> environment;
};

class ModuleNativeView final : public QWidget {
  Q_OBJECT
 public:
  ModuleNativeView(ModuleNativeEngine definition, std::shared_ptr<ModuleNativeLive> runtime,
                   ModuleNativeViewOptions options, QWidget* parent = nullptr);
  ~ModuleNativeView() override;

  bool expanded() const { return expanded_; }
  QPushButton* audioButton() const { return audio_; }
  QPushButton* resetButton() const { return reset_; }
  QPushButton* saveButton() const { return save_; }
  QLabel* noticeLabel() const { return notice_; }
  const std::vector<ModuleNativeNote*>& noteKeys() const { return keys_; }
  QSlider* slider(const QString& parameter) const;
  QPushButton* definitionButton(const QString& id) const;
  // Changed in place (a busy library, the desktop's appearance): a running
  // engine goes on.
  void setInteractive(bool enabled);
  void setColours(const QColor& accent, const QColor& ink,
                  ColorSchemeContrast contrast = ColorSchemeContrast::standard);
  // The text size's factor, followed in place.
  void setFontScale(double scale);

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  struct Cell {
    std::string parameter;
    QLabel* value = nullptr;
    QSlider* slider = nullptr;
    double minimum = 0;
    double maximum = 1;
  };
  void buildSummary(QVBoxLayout* column);
  void buildExpanded(QVBoxLayout* column);
  QWidget* buildControls();
  void rebuildInstrument();
  void refresh();
  // Sets `text` at `points` times the text size's factor, and keeps it so.
  void sizeText(QWidget* text, double points);
  // A secondary text: the ink at the secondary strength, whatever ink comes.
  void makeSecondary(QLabel* text);
  // The secondary texts and the note keys in the current accent and ink.
  void paintInk();

  ModuleNativeEngine definition_;
  std::shared_ptr<ModuleNativeLive> runtime_;
  ModuleNativeViewOptions options_;
  bool expanded_ = false;
  std::vector<Cell> cells_;
  QPushButton* audio_ = nullptr;
  QWidget* instrument_ = nullptr;
  QPointer<SynthesizerService> shownSynthesizer_;
  bool builtInstrument_ = false;
  std::vector<ModuleNativeNote*> keys_;
  std::vector<std::pair<QString, QPushButton*>> buttons_;
  std::vector<ModuleNativeNote*> noteButtons_;
  QWidget* program_ = nullptr;
  QPushButton* reset_ = nullptr;
  QPushButton* save_ = nullptr;
  QLabel* notice_ = nullptr;
  bool refreshing_ = false;
  std::vector<std::pair<QPointer<QWidget>, double>> sizedTexts_;
  std::vector<QPointer<QLabel>> secondaryTexts_;
};

// Registers the view as the recipe preview's native-engine section.
void installModuleEngineViews();

}  // namespace Orvanta
