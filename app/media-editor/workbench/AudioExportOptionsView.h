#pragma once
// The audio export's dialog: a file dialog (Qt's own, so the options sit in
// its layout) for one mixed file, or a folder dialog for one file per
// audible track, with the options below it: Output, Format, Quality,
// Channels. Changing the output reopens the other kind of dialog in the
// same folder with the same choices; confirming starts the model's export.
//
// Owner: one run of openExportPanel. Thread: the application's thread; the
// dialogs are application modal.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/media-editor/model/VideoEditorModel.h"

class QComboBox;
class QFileDialog;
class QLabel;

namespace Orvanta {

class AudioExportOptionsView final : public QWidget {
  Q_OBJECT

 public:
  explicit AudioExportOptionsView(QFileDialog* panel);

  MP3ExportSettings selectedMP3Settings() const;
  bool separateTracks() const;
  bool mp3Selected() const;
  // Quality and channels only for MP3; the save dialog's type and name
  // follow the format.
  void updateFormatControls();
  // Installs the view in `panel`'s layout and points it there.
  void attach(QFileDialog* panel);
  bool requestsPanelSwitch() const { return requestsPanelSwitch_; }
  void clearPanelSwitch() { requestsPanelSwitch_ = false; }

  QComboBox* outputChoice() const { return output_; }
  QComboBox* formatChoice() const { return format_; }
  QComboBox* qualityChoice() const { return quality_; }
  QComboBox* channelsChoice() const { return channels_; }
  QLabel* note() const { return note_; }

  // Asks for the destination and, once confirmed, exports the timeline's
  // sound with the chosen options; a cancelled dialog, or one whose parent
  // or model goes, changes nothing. Opened and awaited, with no loop of its
  // own. `prepare` sees each dialog before it opens (tests answer it there).
  static QCoro::Task<void> openExportPanel(VideoEditorModel& model, std::optional<VideoEditorModel::ExportRange> range,
                                           QWidget* parent = nullptr,
                                           std::function<void(QFileDialog&, AudioExportOptionsView&)> prepare = {});

 private:
  void outputChanged();

  QPointer<QFileDialog> panel_;
  QComboBox* output_ = nullptr;
  QComboBox* format_ = nullptr;
  QComboBox* quality_ = nullptr;
  QComboBox* channels_ = nullptr;
  QLabel* note_ = nullptr;
  bool requestsPanelSwitch_ = false;
};

}  // namespace Orvanta
