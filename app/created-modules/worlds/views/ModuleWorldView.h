#pragma once
// A created module's native world: the scene, a line per vehicle (label,
// controller, speed, distance), the collapsible vehicle setup (ride height,
// wheelbase and track width per vehicle, usable only before a run) with its
// save button, Play/Pause and Reset, the help text and the session's notice.
//
// Owner: whoever places it (the created module's views). Thread: main
// thread. The session is shared with its owner (the creator's model).
#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/created-modules/programs/views/ModuleHeldFocus.h"
#include "app/created-modules/worlds/ModuleWorldSession.h"
#include "app/created-modules/worlds/views/ModuleWorldCanvas.h"
#include "app/model/settings-store/AppFontSize.h"

namespace Orvanta {

struct ModuleWorldViewOptions {
  bool enabled = true;
  QColor accent = QColor(10, 132, 255);
  // Stores the tuned world into the module's recipe.
  std::function<void(const ModuleWorld&)> save;
  // The desktop palette's ink and wallpaper.
  QColor paletteInk = Qt::white;
  bool isForDarkWallpaper = true;
  AppFontSize fontSize = AppFontSize::standard;
  std::shared_ptr<ModuleSceneEnvironment> environment;
  std::shared_ptr<const Clock> clock;
};

// The scene's ink: the accent, blended 0.4 towards the palette's ink on a
// light wallpaper.
QColor moduleWorldInk(const ModuleWorldViewOptions& options);

class ModuleWorldView final : public QWidget {
  Q_OBJECT
 public:
  enum class Quantity { rideHeight, wheelbase, trackWidth };

  ModuleWorldView(ModuleWorldSession* session, ModuleWorldViewOptions options, QWidget* parent = nullptr);
  ~ModuleWorldView() override;

  ModuleWorldSession* session() const { return session_; }
  ModuleWorldCanvas* canvas() const { return canvas_; }
  QPushButton* playButton() const { return play_; }
  QPushButton* resetButton() const { return reset_; }
  QPushButton* saveButton() const { return save_; }
  QToolButton* setupToggle() const { return setupToggle_; }
  QWidget* setupGroup() const { return setup_; }
  QLabel* vehicleLine(std::size_t vehicle) const { return lines_.at(vehicle); }
  QSlider* slider(std::size_t vehicle, Quantity quantity) const;
  QLabel* noticeLabel() const { return notice_; }

  // Whether the module may run, changed in place (a busy library).
  void setInteractive(bool enabled);
  // A new accent or palette (the desktop's appearance, the theme colour),
  // in place: the texts take the ink, the scene its blend; a world in play
  // goes on.
  void setColours(const QColor& accent, const QColor& paletteInk, bool isForDarkWallpaper);
  // The application's text size, in place.
  void setFontSize(AppFontSize fontSize);
  // Play/Pause as the button does it.
  void togglePlay();
  // A setup slider moved to `value` (in metres).
  void tune(std::size_t vehicle, Quantity quantity, double value);

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void refresh();
  // Sets `text` in the scaled font and keeps it there as the text size changes.
  void styleText(QWidget* text, double size, QFont::Weight weight = QFont::Normal, bool monospacedDigits = false);
  // Every text in the palette's ink; the fault-free view has no other colour.
  void applyInk();
  // The disclosure's chevron for its state, ink and text size.
  void showSetupChevron();

  QPointer<ModuleWorldSession> session_;
  ModuleWorldViewOptions options_;
  ModuleWorldCanvas* canvas_ = nullptr;
  std::vector<QLabel*> lines_;
  QToolButton* setupToggle_ = nullptr;
  QWidget* setup_ = nullptr;
  std::vector<std::array<QSlider*, 3>> sliders_;
  QPushButton* save_ = nullptr;
  QPushButton* play_ = nullptr;
  QPushButton* reset_ = nullptr;
  QLabel* notice_ = nullptr;
  struct StyledText {
    QWidget* widget;
    double size;
    QFont::Weight weight;
    bool monospacedDigits;
  };
  std::vector<StyledText> texts_;
  ModuleHeldFocus heldFocus_;
};

// Positions of a setup slider over its quantity's range.
inline constexpr int sliderSteps = 1000;

}  // namespace Orvanta
