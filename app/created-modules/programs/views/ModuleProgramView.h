#pragma once
// The user interface of an interactive program inside a created module:
// the canvas, a row per labelled variable (a readout, or a field for an
// input), a button per program button, Play/Pause (games), Reset and Save
// values, a hint and the state messages. Without a runtime it only
// describes the program. ModuleProgramPreview shows a program that is not
// installed, with a runtime of its own and everything disabled.
//
// Owner: whoever places it (the creator's views, engine views). Thread:
// main thread. The runtime is shared with its owner.
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/created-modules/programs/ModuleProgramRuntime.h"
#include "app/created-modules/programs/views/ModuleHeldFocus.h"
#include "app/created-modules/programs/views/ModuleProgramCanvas.h"
#include "app/model/settings-store/AppFontSize.h"
#include "app/platform/desktop/DesktopContrast.h"

namespace Orvanta {

struct ModuleProgramViewOptions {
  bool enabled = true;
  QColor accent = QColor(10, 132, 255);
  std::function<void(const std::vector<double>&)> save;
  // Replaces the runtime's reset when set.
  std::function<void()> resetAction;
  // The desktop palette's ink and wallpaper.
  QColor paletteInk = Qt::white;
  bool isForDarkWallpaper = true;
  ColorSchemeContrast contrast = ColorSchemeContrast::standard;
  AppFontSize fontSize = AppFontSize::standard;
  std::shared_ptr<ModuleSceneEnvironment> environment;
  // Times the canvas's frames; the system's by default.
  std::shared_ptr<const Clock> clock;
};

// The opacity of secondary texts (hints, counts) in the palette's ink.
inline constexpr double moduleSecondaryInkOpacity = 0.6;

// `from` moved towards `to` by `fraction`; `from` when either is invalid.
QColor moduleBlendedColor(const QColor& from, const QColor& to, double fraction);

// The canvas's ink: the accent, blended towards the palette's ink in 3D
// programs (0.45 under increased contrast, else 0 on a dark wallpaper and
// 0.4 on a light one).
QColor moduleProgramInk(const ModuleProgram& program, const ModuleProgramViewOptions& options);

// A readout in the user's locale with 0 to 3 fraction digits.
QString moduleProgramReadout(double value);

inline const QString performancePausedNotice =
    QStringLiteral("Paused after exceeding the processing budget. Reset to continue.");

class ModuleProgramView final : public QWidget {
  Q_OBJECT
 public:
  ModuleProgramView(ModuleProgram program, ModuleProgramRuntime* runtime, ModuleProgramViewOptions options,
                    QWidget* parent = nullptr);
  ~ModuleProgramView() override;

  ModuleProgramCanvas* canvas() const { return canvas_; }
  QPushButton* playButton() const { return play_; }
  QPushButton* resetButton() const { return reset_; }
  QPushButton* saveButton() const { return save_; }
  const QList<QPushButton*>& programButtons() const { return buttons_; }
  QLineEdit* inputField(const QString& variableID) const;
  QLabel* readout(const QString& variableID) const;
  QLabel* noticeLabel() const { return notice_; }
  QLabel* faultLabel() const { return fault_; }
  QLabel* budgetLabel() const { return budget_; }

  // Whether it may be used, changed in place (a busy library). A game in
  // play goes on, and may be paused.
  void setInteractive(bool enabled);
  // A new accent or palette (the desktop's appearance, the theme colour),
  // in place: the texts take the ink, a 3D scene its blend; a game in play
  // goes on.
  void setColours(const QColor& accent, const QColor& paletteInk, bool isForDarkWallpaper,
                  ColorSchemeContrast contrast = ColorSchemeContrast::standard);
  // Play/Pause as the button does it.
  void togglePlay();
  // The texts at a new text size, in place.
  void setFontSize(AppFontSize fontSize);

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void buildDescription();
  void buildWithRuntime();
  void refreshValues();
  void refreshState();
  QFont font(double size, bool monospacedDigits = false) const;
  // Gives `text` the text size's font at `size`, and again at each change.
  void setTextSize(QWidget* text, double size, bool monospacedDigits = false);
  // Draws `text` in the palette's ink (secondary: at the secondary opacity),
  // and again at each change.
  void setInkText(QLabel* text, bool secondary = false);
  void applyInk();

  ModuleProgram program_;
  QPointer<ModuleProgramRuntime> runtime_;
  ModuleProgramViewOptions options_;
  ModuleProgramCanvas* canvas_ = nullptr;
  QPushButton* play_ = nullptr;
  QPushButton* reset_ = nullptr;
  QPushButton* save_ = nullptr;
  QList<QPushButton*> buttons_;
  struct Row {
    std::size_t index;
    QString id;
    QLabel* readout = nullptr;
    QLineEdit* field = nullptr;
  };
  std::vector<Row> rows_;
  QLabel* notice_ = nullptr;
  QLabel* fault_ = nullptr;
  QLabel* budget_ = nullptr;
  struct SizedText {
    QWidget* widget;
    double size;
    bool monospacedDigits;
  };
  std::vector<SizedText> sizedTexts_;
  std::vector<std::pair<QLabel*, bool>> inkTexts_;
  ModuleHeldFocus heldFocus_;
};

class ModuleProgramPreview final : public QWidget {
  Q_OBJECT
 public:
  // Drawn as `look` says (accent, palette, contrast, text size, scene
  // environment, clock); never enabled, it saves nothing and resets its
  // own runtime. A later look reaches it through view().
  ModuleProgramPreview(const ModuleProgram& program, ModuleProgramViewOptions look, QWidget* parent = nullptr);
  ModuleProgramRuntime& runtime() { return *runtime_; }
  ModuleProgramView& view() { return *view_; }

 private:
  ModuleProgramRuntime* runtime_;
  ModuleProgramView* view_;
};

}  // namespace Orvanta
