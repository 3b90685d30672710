// The audio export's dialog: its first state, the format's controls and
// name, the switch to a folder chooser and back in the same folder, what a
// confirmed or cancelled dialog asks of the model, and a name typed over a
// selected file.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/media-editor/workbench/AudioExportOptionsView.h"

namespace {

using namespace Orvanta;

struct Seen {
  QString title;
  QString name;
  QString directory;
  bool folders = false;
  int format = -1, quality = -1, channels = -1;
  bool qualityEnabled = false;
  bool noteShown = false;
};

class AudioExportPanelTest : public ::testing::Test {
 protected:
  QTemporaryDir folder;
  // A model without a folder and without clips: every export it is asked
  // for is refused with its message, which tells the test it was asked.
  VideoEditorModel model{std::nullopt};
  std::vector<Seen> seen;

  // Runs the dialog; `act` is called once per dialog, after it is shown.
  // The panel is opened and awaited: by then the call has returned.
  void run(const std::function<void(QFileDialog&, AudioExportOptionsView&, int turn)>& act) {
    int turn = 0;
    bool returned = false;
    auto opening = AudioExportOptionsView::openExportPanel(model, std::nullopt, nullptr,
                                                           [&](QFileDialog& panel, AudioExportOptionsView& view) {
      panel.setDirectory(folder.path());
      const int index = turn++;
      QTimer::singleShot(0, &panel, [&panel, &view, this, index, act, &returned] {
        EXPECT_TRUE(returned) << "the panel ran a loop of its own";
        EXPECT_TRUE(panel.isVisible());
        const QStringList files = panel.selectedFiles();
        seen.push_back(Seen{panel.windowTitle(), files.isEmpty() ? QString() : QFileInfo(files[0]).fileName(),
                            panel.directory().absolutePath(), panel.fileMode() == QFileDialog::Directory,
                            view.formatChoice()->currentIndex(), view.qualityChoice()->currentIndex(),
                            view.channelsChoice()->currentIndex(), view.qualityChoice()->isEnabled(),
                            !view.note()->isHidden()});
        act(panel, view, index);
      });
    });
    returned = true;
    QCoro::waitFor(opening);
  }
};

TEST_F(AudioExportPanelTest, OpensAsAnMP3SaveDialogAndFollowsTheFormat) {
  run([this](QFileDialog& panel, AudioExportOptionsView& view, int) {
    panel.selectFile(QDir(folder.path()).filePath("Interview.mp3"));
    view.formatChoice()->setCurrentIndex(1);
    const QStringList files = panel.selectedFiles();
    seen.push_back(Seen{panel.windowTitle(), QFileInfo(files.value(0)).fileName(), {}, false,
                        view.formatChoice()->currentIndex(), view.qualityChoice()->currentIndex(),
                        view.channelsChoice()->currentIndex(), view.qualityChoice()->isEnabled(),
                        !view.note()->isHidden()});
    panel.reject();
  });
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].title, "Export Audio");
  EXPECT_EQ(seen[0].name, "Orvanta-Edit.mp3");
  EXPECT_EQ(seen[0].format, 0);
  EXPECT_EQ(seen[0].quality, 2) << "192 kb/s";
  EXPECT_EQ(seen[0].channels, 1) << "Stereo";
  EXPECT_TRUE(seen[0].qualityEnabled);
  EXPECT_FALSE(seen[0].noteShown);
  EXPECT_EQ(seen[1].name, "Interview.m4a") << "the typed stem stays";
  EXPECT_FALSE(seen[1].qualityEnabled);
  EXPECT_TRUE(seen[1].noteShown);
  EXPECT_FALSE(model.feedback().has_value()) << "a cancelled dialog exports nothing";
}

TEST_F(AudioExportPanelTest, SeparateTracksReopenAsAFolderChooserInTheSameFolder) {
  run([this](QFileDialog& panel, AudioExportOptionsView& view, int turn) {
    if (turn == 0) {
      view.qualityChoice()->setCurrentIndex(1);
      view.outputChoice()->setCurrentIndex(1);
    } else if (turn == 1) {
      view.outputChoice()->setCurrentIndex(0);
    } else {
      panel.reject();
    }
  });
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].title, "Choose Folder for Separate Tracks");
  EXPECT_TRUE(seen[1].folders);
  EXPECT_EQ(seen[1].quality, 1) << "the choices stay";
  EXPECT_EQ(QDir(seen[1].directory), QDir(folder.path()));
  EXPECT_EQ(seen[2].title, "Export Audio");
  EXPECT_EQ(seen[2].name, "Orvanta-Edit.mp3");
}

TEST_F(AudioExportPanelTest, ConfirmingAsksTheModelToExport) {
  run([this](QFileDialog& panel, AudioExportOptionsView&, int) {
    panel.selectFile(QDir(folder.path()).filePath("take.mp3"));
    QMetaObject::invokeMethod(&panel, "accept");
  });
  EXPECT_EQ(model.feedback(), QStringLiteral("Wait for a successful timeline rebuild before exporting."));
}

// A name typed over an earlier export selected in the list is where the
// export goes: no question about replacing the selected file, which stays.
TEST_F(AudioExportPanelTest, ANameTypedOverASelectedFileIsTheDestination) {
  const QString earlier = QDir(folder.path()).filePath("Orvanta-Edit.mp3");
  {
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("an earlier export");
  }
  QStringList answered;
  bool asked = false;
  QTimer questions;
  questions.callOnTimeout([&] {
    for (auto* box : QApplication::topLevelWidgets()) {
      if (auto* question = qobject_cast<QMessageBox*>(box); question && question->isVisible()) {
        asked = true;
        question->reject();
      }
    }
  });
  questions.start(20);
  run([&](QFileDialog& panel, AudioExportOptionsView&, int) {
    QObject::connect(&panel, &QFileDialog::fileSelected, [&](const QString& file) { answered.append(file); });
    auto* list = panel.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    auto* field = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const auto* files = panel.findChild<QFileSystemModel*>();
    // The list is read on Qt's own thread: the file is selectable once listed.
    const bool listed = list && field && files &&
                        QTest::qWaitFor([&] { return files->index(earlier).isValid(); }, 5000);
    EXPECT_TRUE(listed);
    if (listed) {
      // Selected as a click selects it, then a new name typed.
      list->selectionModel()->select(files->index(earlier),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      EXPECT_TRUE(list->selectionModel()->hasSelection());
      field->setText(QStringLiteral("Fresh.mp3"));
      QMetaObject::invokeMethod(&panel, "accept");
    }
    // A replace question keeps the panel open.
    if (panel.isVisible()) panel.reject();
  });
  EXPECT_FALSE(asked);
  EXPECT_EQ(answered, QStringList{QDir(folder.path()).filePath("Fresh.mp3")});
  EXPECT_EQ(model.feedback(), QStringLiteral("Wait for a successful timeline rebuild before exporting."));
  QFile kept(earlier);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "an earlier export");
}

TEST_F(AudioExportPanelTest, AParentThatGoesWhileThePanelIsOpenEndsItWithoutAnExport) {
  auto parent = std::make_unique<QWidget>();
  auto opening = AudioExportOptionsView::openExportPanel(model, std::nullopt, parent.get(),
                                                         [&](QFileDialog& panel, AudioExportOptionsView&) {
    panel.selectFile(QDir(folder.path()).filePath("take.mp3"));
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return parent->findChild<QFileDialog*>() != nullptr; }, 5000));
  EXPECT_FALSE(opening.isReady());
  parent.reset();
  QCoro::waitFor(opening);
  EXPECT_FALSE(model.feedback().has_value());
}

// In the open dialog the options keep their own frames: 420 x 198, labels
// 80 wide at 12, pop-ups 308 wide at 100, rows 30 apart, notes 396 wide.
TEST_F(AudioExportPanelTest, TheOptionsKeepTheirFramesInsideTheDialog) {
  QSize size;
  std::vector<QRect> labels, choices, notes;
  run([&](QFileDialog& panel, AudioExportOptionsView& view, int) {
    panel.resize(900, 600);
    QCoreApplication::processEvents();
    size = view.size();
    for (QComboBox* choice : {view.outputChoice(), view.formatChoice(), view.qualityChoice(), view.channelsChoice()}) {
      choices.push_back(choice->geometry());
    }
    for (const QLabel* label : view.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
      (label->width() == 396 ? notes : labels).push_back(label->geometry());
    }
    panel.reject();
  });
  EXPECT_EQ(size, QSize(420, 198));
  ASSERT_EQ(choices.size(), 4u);
  ASSERT_EQ(labels.size(), 4u);
  EXPECT_EQ(notes.size(), 2u);
  for (std::size_t row = 0; row < 4; ++row) {
    EXPECT_EQ(labels[row], QRect(12, 14 + 30 * int(row), 80, 20)) << row;
    EXPECT_EQ(choices[row], QRect(100, 12 + 30 * int(row), 308, 26)) << row;
  }
}

// Both notes are in the small system font, 11 points, not the caption's 10.
TEST(AudioExportOptionsLook, TheNotesAreInTheSmallSystemFont) {
  AudioExportOptionsView view(nullptr);
  int notes = 0;
  for (const QLabel* label : view.findChildren<QLabel*>()) {
    const QString text = label->text();
    if (text != QStringLiteral("M4A uses automatic export settings.") &&
        text != QStringLiteral("Separate tracks preserve timing and respect Mute/Solo.")) {
      continue;
    }
    ++notes;
    EXPECT_NEAR(label->font().pointSizeF() * 96 / 72, 11, 0.01) << text.toStdString();
  }
  EXPECT_EQ(notes, 2);
}

}  // namespace
