#pragma once
// The sound section of a clip's inspector: the multi-clip notice, pan, the
// "Level automation" group (the level graph, its buttons and the selected
// point's time and level) and the "Clean up" group (high-pass, hum, the
// gentle gate and its four sliders while it is on).
// Pan and clean-up edits go to the edit's targets; automation to the
// inspected clip alone. The values shown are the model's clip, else the
// copy last given.
//
// Owner: the inspector column. Thread: main thread.
#include <QColor>
#include <QUuid>
#include <QWidget>

#include <array>
#include <optional>

#include "app/interfaces/media-editor/VideoEditorRecords.h"
#include "app/media-editor/adjust/VideoEditorFineSlider.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace Orvanta {

class HoverButton;
class VideoEditorLevelAutomationGraph;
class VideoEditorModel;
class VideoEditorSelectionNotice;

// The value texts beside the sliders.
QString soundPanText(double pan);
QString soundHighPassText(double hertz);
QString soundAttackText(double milliseconds);
QString soundWholeText(double value, const char* unit);
QString automationPointTimeText(double seconds);
QString automationPointLevelText(double gain);

class VideoEditorSoundInspector : public QWidget {
  Q_OBJECT
 public:
  enum Row { pan, highPass, threshold, attack, release, reduction, pointTime, pointLevel, rowCount };

  explicit VideoEditorSoundInspector(VideoEditorModel& editor, QWidget* parent = nullptr);

  // The clip shown; another clip's id starts the groups and the point
  // selection afresh.
  void setClip(const VideoEditorClip& clip);
  void setAppearance(const QColor& ink, const QColor& accent, double fontScale);

  bool showsAutomation() const { return showsAutomation_; }
  void setShowsAutomation(bool open);
  bool showsCleanup() const { return showsCleanup_; }
  void setShowsCleanup(bool open);
  std::optional<QUuid> selectedPoint() const { return selectedPoint_; }

  VideoEditorInspectorSlider* slider(Row row) const { return rows_[row].slider; }
  QString sliderLabel(Row row) const;
  // Whether the row is part of the panel now (hidden groups aside).
  bool hasRow(Row row) const;
  QComboBox* humPicker() const { return hum_; }
  QCheckBox* gateSwitch() const { return gate_; }
  HoverButton* automationToggle() const { return automationToggle_; }
  HoverButton* cleanupToggle() const { return cleanupToggle_; }
  HoverButton* addPointButton() const { return addPoint_; }
  HoverButton* removePointButton() const { return removePoint_; }
  HoverButton* resetAutomationButton() const { return resetAutomation_; }
  VideoEditorLevelAutomationGraph* levelGraph() const { return graph_; }
  VideoEditorSelectionNotice* selectionNotice() const { return notice_; }

 private:
  VideoEditorSound liveSound() const;
  const VideoEditorVolumePoint* livePoint() const;
  void edit(Row row, double value);
  // A change of the inspected clip's automation alone.
  void changeAutomation(const std::function<void(VideoEditorSound&)>& change);
  void selectPoint(const std::optional<QUuid>& point);
  void addPointAtPlayhead();
  void endGroup();
  void refresh();
  void refreshPlayhead();

  VideoEditorModel& editor_;
  std::optional<VideoEditorClip> clip_;
  bool showsAutomation_ = false;
  bool showsCleanup_ = false;
  std::optional<QUuid> selectedPoint_;
  QColor ink_ = Qt::white;
  VideoEditorSelectionNotice* notice_;
  std::array<VideoEditorSliderRow, rowCount> rows_;
  HoverButton* automationToggle_;
  QWidget* automation_;
  QLabel* automationNote_;
  VideoEditorLevelAutomationGraph* graph_;
  HoverButton* addPoint_;
  HoverButton* removePoint_;
  HoverButton* resetAutomation_;
  QLabel* automationHint_;
  HoverButton* cleanupToggle_;
  QWidget* cleanup_;
  QLabel* humTitle_;
  QComboBox* hum_;
  QCheckBox* gate_;
};

}  // namespace Orvanta
