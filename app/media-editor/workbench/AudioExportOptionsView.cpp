/*
 * Shows a save dialog with audio options added below it and passes the answer to the model's
 * export. openExportPanel loops: each round builds a dialog, attaches the one options view that
 * lives across rounds, and awaits the close. Changing the output sets a flag and rejects the
 * dialog, so the loop opens another in file or folder mode; changing the format updates the open
 * dialog in place. The view has to leave a dialog before that dialog is deleted, or it would be
 * deleted as its child.
 */
#include "app/media-editor/workbench/AudioExportOptionsView.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>

#include "app/platform/desktop/DialogFinished.h"
#include "app/kit/dialogs/FileDialogs.h"
#include "app/kit/dialogs/NameOnlyFileIcons.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

QString panelText(const char* english) { return QCoreApplication::translate("VideoEditor", english); }

QLabel* smallNote(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // The platform's small system font: 11 points.
  label->setFont(fixedFont(11, QFont::Normal));
  // A palette role rather than a fixed colour, so the note follows the theme.
  label->setForegroundRole(QPalette::PlaceholderText);
  return label;
}

// A name typed over a file selected in the list is the destination, never
// the selected file.
class AudioExportDialog final : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  void accept() override {
    // Has to run before the base accept, which settles the answer and closes the dialog. Folder
    // mode uses AcceptOpen and skips it.
    if (acceptMode() == AcceptSave) answerTheTypedName(*this);
    QFileDialog::accept();
  }
};

}  // namespace

AudioExportOptionsView::AudioExportOptionsView(QFileDialog* panel) : panel_(panel) {
  // Placed by hand at the frames of the platform's accessory view, top down:
  // rows 30 apart, labels 80 wide at 12, pop-ups 308 wide at 100.
  setFixedSize(420, 198);
  int labelTop = 14;
  // Labels land at 14, 44, 74 and 104, which leaves the space from 144 down for the two notes.
  // Rows must be added in the order they appear.
  const auto addRow = [&](const QString& title, QComboBox* choice) {
    auto* label = new QLabel(title, this);
    label->setFont(fixedFont(13, QFont::Normal));
    label->setGeometry(12, labelTop, 80, 20);
    choice->setGeometry(100, labelTop - 2, 308, 26);
    choice->setAccessibleName(title);
    labelTop += 30;
  };
  output_ = new QComboBox(this);
  output_->addItems({panelText("Mixdown"), panelText("Separate tracks")});
  addRow(panelText("Output"), output_);
  format_ = new QComboBox(this);
  format_->addItems({QStringLiteral("MP3"), QStringLiteral("M4A")});
  addRow(panelText("Format"), format_);
  quality_ = new QComboBox(this);
  // Items follow the order of the bitrates array, because selectedMP3Settings uses the pop-up's
  // index to look up the same array. The channel items pair with channelChoices in the same way.
  for (const auto bitrate : MP3ExportSettings::bitrates) {
    quality_->addItem(QStringLiteral("%1 kb/s").arg(static_cast<int>(bitrate)));
  }
  quality_->setCurrentIndex(2);
  addRow(panelText("Quality"), quality_);
  channels_ = new QComboBox(this);
  channels_->addItems({panelText("Mono"), panelText("Stereo")});
  channels_->setCurrentIndex(1);
  addRow(panelText("Channels"), channels_);
  note_ = smallNote(panelText("M4A uses automatic export settings."), this);
  note_->setGeometry(12, 144, 396, 18);
  note_->setVisible(false);
  smallNote(panelText("Separate tracks preserve timing and respect Mute/Solo."), this)->setGeometry(12, 168, 396, 18);
  // Connected only now because filling an empty pop-up selects its first item and emits the
  // signal; connected earlier, outputChanged would reject the dialog during construction.
  connect(output_, &QComboBox::currentIndexChanged, this, &AudioExportOptionsView::outputChanged);
  connect(format_, &QComboBox::currentIndexChanged, this, &AudioExportOptionsView::updateFormatControls);
}

MP3ExportSettings AudioExportOptionsView::selectedMP3Settings() const {
  // A pop-up without a selection reports -1, which becomes the first choice here.
  return MP3ExportSettings{MP3ExportSettings::bitrates.at(static_cast<std::size_t>(std::max(0, quality_->currentIndex()))),
                           MP3ExportSettings::channelChoices.at(static_cast<std::size_t>(std::max(0, channels_->currentIndex())))};
}

// The indices here and in mp3Selected depend on the order in which the constructor adds the items.
bool AudioExportOptionsView::separateTracks() const { return output_->currentIndex() == 1; }

bool AudioExportOptionsView::mp3Selected() const { return format_->currentIndex() == 0; }

void AudioExportOptionsView::outputChanged() {
  // Set before the reject, since the flag is all that tells a switch from a cancel once the dialog
  // has closed.
  requestsPanelSwitch_ = true;
  if (panel_) panel_->reject();
}

void AudioExportOptionsView::updateFormatControls() {
  const bool mp3 = mp3Selected();
  quality_->setEnabled(mp3);
  channels_->setEnabled(mp3);
  note_->setVisible(!mp3);
  // In folder mode there is no file name to adjust, so only the controls above change.
  if (!panel_ || panel_->fileMode() == QFileDialog::Directory) return;
  const QString extension = mp3 ? QStringLiteral("mp3") : QStringLiteral("m4a");
  panel_->setNameFilter(mp3 ? panelText("MP3 audio (*.mp3)") : panelText("MPEG-4 audio (*.m4a)"));
  panel_->setDefaultSuffix(extension);
  // The name the user typed keeps its stem.
  const QString typed = typedFileName(*panel_);
  const QStringList chosen = typed.isEmpty() ? panel_->selectedFiles() : QStringList{typed};
  const QString current = chosen.isEmpty() ? QString() : QFileInfo(chosen.first()).fileName();
  // Only the last extension is replaced: "take.v2.mp3" becomes "take.v2.m4a". A name such as
  // ".mp3" leaves an empty stem and gets the default name.
  const QString stem = current.contains(u'.') ? current.left(current.lastIndexOf(u'.')) : current;
  panel_->selectFile((stem.isEmpty() ? QStringLiteral("Orvanta-Edit") : stem) + u'.' + extension);
}

void AudioExportOptionsView::attach(QFileDialog* panel) {
  panel_ = panel;
  // Below the dialog's own rows, at its fixed size rather than the dialog's width.
  if (auto* grid = qobject_cast<QGridLayout*>(panel->layout())) {
    // rowCount() is the first row past the existing ones, and the view spans all columns there.
    // Adding it to the layout also makes it the panel's child.
    grid->addWidget(this, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignLeft | Qt::AlignTop);
  } else if (panel->layout()) {
    panel->layout()->addWidget(this);
    panel->layout()->setAlignment(this, Qt::AlignLeft | Qt::AlignTop);
  }
  // A widget moved to a new parent is hidden until shown again.
  show();
}

QCoro::Task<void> AudioExportOptionsView::openExportPanel(
    VideoEditorModel& model, std::optional<VideoEditorModel::ExportRange> range, QWidget* parent,
    std::function<void(QFileDialog&, AudioExportOptionsView&)> prepare) {
  // The model and the parent may be destroyed while the coroutine waits, so both are checked
  // through weak pointers after the await.
  const QPointer<VideoEditorModel> guarded(&model);
  const QPointer<QWidget> owner(parent);
  std::optional<QString> directory;
  // The options live across the dialogs; each dialog hands them on. A
  // dialog that goes with its parent takes them along.
  struct Options {
    QPointer<AudioExportOptionsView> view;
    ~Options() { delete view.data(); }
  } options;
  while (true) {
    // A null parent is allowed from the start; a parent that was given but has since gone ends the
    // loop.
    if (parent && !owner) co_return;
    QPointer<QFileDialog> panel = new AudioExportDialog(owner);
    // Qt's own dialog has a layout that attach can add the view to; a native one does not.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setIconProvider(&NameOnlyFileIcons::shared());
    panel->setAcceptMode(QFileDialog::AcceptSave);
    if (directory) panel->setDirectory(*directory);
    if (!options.view) options.view = new AudioExportOptionsView(panel);
    AudioExportOptionsView& view = *options.view;
    // Read from the surviving view, so after a switch the new dialog opens in the mode just
    // chosen.
    const bool folders = view.separateTracks();
    panel->setWindowTitle(folders ? panelText("Choose Folder for Separate Tracks") : panelText("Export Audio"));
    panel->setLabelText(QFileDialog::Accept, panelText("Export"));
    if (folders) {
      panel->setAcceptMode(QFileDialog::AcceptOpen);
      panel->setFileMode(QFileDialog::Directory);
      panel->setOption(QFileDialog::ShowDirsOnly);
      panel->setLabelText(QFileDialog::Accept, panelText("Export"));
    } else {
      panel->setFileMode(QFileDialog::AnyFile);
    }
    // The flag is still set from the round before; left so, the next answer would count as another
    // switch and never export.
    view.clearPanelSwitch();
    view.attach(panel);
    if (!folders) {
      panel->selectFile(QStringLiteral("Orvanta-Edit.") + (view.mp3Selected() ? "mp3" : "m4a"));
    }
    // Needs attach first, so that it acts on this dialog and not the previous one. It sets the
    // filter and suffix and keeps the stem of the name selected above.
    view.updateFormatControls();
    if (prepare) prepare(*panel, view);
    // Modal as exec() made it, without a loop of its own.
    panel->setWindowModality(Qt::ApplicationModal);
    panel->open();
    DialogFinished<QDialog> finished{panel.data()};
    const int response = co_await finished;
    if (!panel || !options.view) co_return;
    // Out of the dialog before it goes, so the next one can take it.
    options.view->setParent(nullptr);
    // Both answers are read before the dialog is deleted.
    const QStringList chosen = panel->selectedFiles();
    const QString folder = panel->directory().absolutePath();
    deleteFileDialog(panel);
    // Checked before the response, because a switch closes the dialog by rejecting it, just as
    // Cancel does.
    if (!options.view->requestsPanelSwitch()) {
      if (response != QDialog::Accepted || chosen.isEmpty() || !guarded) co_return;
      std::optional<MP3ExportSettings> mp3;
      if (options.view->mp3Selected()) mp3 = options.view->selectedMP3Settings();
      // The chosen path is a folder for separate tracks and a file otherwise; mp3 stays empty for
      // M4A.
      guarded->exportTimeline(QUrl::fromLocalFile(chosen.first()), VideoEditorExportResolution::fullHD, true, mp3,
                              range, options.view->separateTracks());
      co_return;
    }
    // The next dialog opens in the folder the user had reached in this one.
    directory = folder;
  }
}

}  // namespace Orvanta
