#pragma once
// One connection component of a created module. In a preview it shows the
// endpoint and an install hint and offers nothing that could go online.
// Installed, it reviews every request in a dialog (endpoint, method, token
// line, body) and only "Connect" or "Send action" there starts its runtime;
// it saves and forgets the bearer token, shows the value, the MP3 player with
// its volume and the status. It resets its runtime when it goes and when the
// machine, its screens or the session go to sleep.
//
// Owner: the recipe preview (one per component identity). Thread: main thread.
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/created-modules/trackers/ModuleConnectionRuntime.h"

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace Orvanta {

class ModuleConnectionTokens;
class ModuleCreatorDisclosure;
class ModuleSceneEnvironment;

struct ModuleConnectionViewOptions {
  std::shared_ptr<ModuleConnectionTokens> tokens;
  ModuleAudioPlaybackMaker makePlayback;
  // The file the user picks for "Choose MP3…"; none when cancelled. The
  // open dialog for MP3 files by default.
  std::function<QCoro::Task<std::optional<std::filesystem::path>>(QWidget* parent)> chooseAudioFile;
  // Its suspended() resets the runtime; the system's by default.
  std::shared_ptr<ModuleSceneEnvironment> environment;
  QColor ink = Qt::white;
  double fontScale = 1.0;
};

class ModuleConnectionView final : public QWidget {
  Q_OBJECT
 public:
  ModuleConnectionView(ModuleRecipe::Component component, std::optional<QUuid> moduleID,
                       ModuleConnectionViewOptions options, QWidget* parent = nullptr);
  ~ModuleConnectionView() override;

  ModuleConnectionRuntime& runtime() { return *runtime_; }
  // Opens the review of the endpoint request (`audio` false) or of the
  // resolved audio link, as the buttons do.
  void review(bool audio);
  // The open review, if any.
  QDialog* reviewDialog() const { return dialog_; }
  QPushButton* button(const QString& objectName) const;
  // A new appearance or text size: the rows are made again in place; the
  // runtime with its run and player, the open review, a typed token and the
  // volume stay.
  void setAppearance(const QColor& ink, double fontScale);

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  // The rows are made once; a run's progress only changes them. The audio
  // rows come and go with the player.
  void build();
  void showState();
  void showPlayer(ModuleAudioPlayback* player);
  QCoro::Task<> chooseAudio();
  void confirmReview();
  void storeToken(bool forget);
  QFont font(double points) const;

  ModuleRecipe::Component component_;
  std::optional<QUuid> moduleID_;
  ModuleConnectionViewOptions options_;
  ModuleConnectionRuntime* runtime_;
  QVBoxLayout* layout_;
  ModuleCreatorDisclosure* tokenGroup_ = nullptr;
  QLineEdit* tokenField_ = nullptr;
  QPushButton* primary_ = nullptr;
  QPushButton* download_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QLabel* value_ = nullptr;
  QWidget* audio_ = nullptr;
  QVBoxLayout* audioLayout_ = nullptr;
  ModuleAudioPlayback* shownPlayer_ = nullptr;
  QLabel* status_ = nullptr;
  QSlider* volumeSlider_ = nullptr;
  QPointer<QDialog> dialog_;
  bool reviewingAudio_ = false;
  double volume_ = 1.0;
};

}  // namespace Orvanta
