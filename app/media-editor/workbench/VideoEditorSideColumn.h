#pragma once
// The inspector column beside the viewer: the open project (name, summary,
// frame rate, crop), then what belongs to the selection: a title's styling,
// a media clip's header, level and fades, its colour, or a prompt to select a
// clip; the captions in video mode.
//
// Owner: the workbench's inspector pane. Thread: main thread. Keeps only the
// view state the workbench hands it (which settings a video clip shows, the
// details group, focus); every value is read from the model when it changes.
#include <QColor>
#include <QPointer>
#include <QSlider>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorRecords.h"
#include "app/media-editor/adjust/VideoEditorFineSlider.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;

namespace Orvanta {

class AppModel;
class HoverButton;
class VideoEditorCaptionInspector;
class VideoEditorColorInspector;
class VideoEditorSoundInspector;
class VideoEditorKeyframeInspector;
class VideoEditorCompressionKnob;
class VideoEditorEqualizerGraph;
class VideoEditorFiveBandEqualizer;
namespace inspector {
class LineLimitedLabel;
}
class VideoEditorModel;
enum class VideoEditorSelectionKind;

// --- What the column shows (pure) ---
// "125%": the scale's whole percent, cut toward zero.
QString inspectorCropText(double previewScale);
// "LEVEL 99%".
QString inspectorLevelText(double volume);
// "POSITION  X +12%  ·  Y -5%".
QString inspectorPositionText(VideoEditorPoint offset);
// A slider block's value: "48.00".
QString inspectorSliderValueText(double value);
// "29.97 fps".
QString frameRateTitle(VideoEditorFrameRate rate);
inline constexpr std::array<double, 5> clipFadeDurations{0, 0.25, 0.5, 1, 2};
// "0.25 s" in the user's number format.
QString fadeDurationTitle(double seconds);
// "#FF8000": the colour in sRGB, each channel rounded half away from zero;
// "#FFFFFF" for a colour that has no sRGB form.
QString textColorHex(const QColor& color);

enum class VideoEditorInspectorSelection { textStyling, mediaClip, prompt };
VideoEditorInspectorSelection inspectorSelection(bool audioMode, VideoEditorSelectionKind kind, bool hasSelectedText,
                                                 const std::optional<VideoEditorClip>& clip);

// The round swatch of a title's colour; a click asks for another colour.
class VideoEditorColorWell : public QWidget {
  Q_OBJECT
 public:
  explicit VideoEditorColorWell(QWidget* parent = nullptr);
  QColor color() const { return color_; }
  void setColor(const QColor& color);
  void click() { emit clicked(); }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QColor color_ = Qt::white;
};

class VideoEditorInspectorColumn : public QWidget {
  Q_OBJECT
 public:
  // The fade menus' titles, at the platform's size of a control's text.
  static constexpr double fadeMenuPoints = 13;

  // The colour dialog; tests give their own answer.
  // Gives the chosen colour later, only while `parent` lives; nothing when cancelled.
  using ColorChooser =
      std::function<void(QWidget* parent, const QColor& current, std::function<void(const QColor&)> chosen)>;
  static ColorChooser standardColorChooser();

  VideoEditorInspectorColumn(AppModel& model, VideoEditorModel& editor, ColorChooser chooseColor = standardColorChooser(),
                             QWidget* parent = nullptr);

  // The workbench's view state.
  bool inspectorShowsAudio() const { return showsAudio_; }
  void setInspectorShowsAudio(bool showsAudio);
  bool audioProjectDetailsExpanded() const { return detailsExpanded_; }
  void setAudioProjectDetailsExpanded(bool expanded);
  bool projectNameIsFocused() const;
  bool textEditorIsFocused() const;

  // The clip the media section was built for; none while it is not shown.
  const std::optional<VideoEditorClip>& sectionClip() const { return sectionClip_; }
  const std::optional<QUuid>& sectionTextClipID() const { return sectionTextID_; }
  // The clip title as drawn: at most two lines.
  QStringList clipTitleLines() const;

  QLineEdit* projectNameField() const { return projectName_; }
  QComboBox* frameRatePicker() const { return frameRate_; }
  HoverButton* settingsButton() const { return settings_; }
  HoverButton* fadeInMenu() const { return fadeIn_; }
  HoverButton* fadeOutMenu() const { return fadeOut_; }
  VideoEditorInspectorSlider* levelSlider() const { return level_; }
  QPlainTextEdit* titleTextField() const { return titleText_; }
  QComboBox* titleFontPicker() const { return titleFont_; }
  VideoEditorInspectorSlider* titleSizeSlider() const { return titleSize_; }
  VideoEditorInspectorSlider* titleSpacingSlider() const { return titleSpacing_; }
  VideoEditorInspectorSlider* titleOpacitySlider() const { return titleOpacity_; }
  VideoEditorColorWell* titleColorWell() const { return titleColor_; }
  QCheckBox* titleShadowSwitch() const { return titleShadow_; }
  VideoEditorCaptionInspector* captionPanel() const { return captionPanel_; }
  VideoEditorColorInspector* colorPanel() const { return colorPanel_; }
  VideoEditorSoundInspector* soundPanel() const { return soundPanel_; }
  VideoEditorKeyframeInspector* keyframePanel() const { return keyframePanel_; }
  VideoEditorCompressionKnob* compressionKnob() const { return compression_; }
  VideoEditorFiveBandEqualizer* fiveBandEqualizer() const { return fiveBand_; }
  HoverButton* equalizerDetailButton() const { return equalizerDetail_; }
  // The open 31-band popup's graph; none once it closed.
  VideoEditorEqualizerGraph* equalizerGraph() const;
  void toggleDetailedEqualizer();

  // Brings every row up to date with the model.
  void refresh();

 protected:
  // The workbench's tint (Highlight) reaches the panels again when it changes.
  void changeEvent(QEvent* event) override;

 private:
  struct Styled {
    QPointer<QWidget> widget;
    double points;
    QFont::Weight weight;
    double opacity;
    double tracking = 0;
    bool monospacedDigits = false;
  };
  QLabel* label(const QString& text, double points, QFont::Weight weight, double opacity, QWidget* parent);
  QWidget* statRow(const QString& name, QLabel** value, QWidget* parent);
  QWidget* divider(double opacity);
  QWidget* sliderBlock(const QString& title, VideoEditorInspectorSlider* slider, QLabel** value);
  void styled(QWidget* widget, double points, QFont::Weight weight, double opacity, double tracking = 0);
  void applyAppearance();
  void buildProject();
  void buildClipSection();
  void buildTextSection();
  void refreshProject(bool audioMode);
  void showProjectName();
  void refreshClip(const VideoEditorClip& clip, bool audioMode);
  void refreshText(const VideoEditorTextClip& section);
  void chooseTitleColor();

  AppModel& model_;
  VideoEditorModel& editor_;
  ColorChooser chooseColor_;
  QVBoxLayout* column_;
  std::vector<Styled> styled_;
  bool showsAudio_ = false;
  bool detailsExpanded_ = false;
  std::optional<QUuid> lastSelectedClipID_;
  std::optional<VideoEditorClip> sectionClip_;
  std::optional<QUuid> sectionTextID_;

  // Project.
  QLineEdit* projectName_;
  QWidget* videoSummary_[5];
  QLabel* videoCount_;
  QLabel* audioCount_;
  QLabel* textCount_;
  QLabel* trackCount_;
  QLabel* length_;
  QWidget* details_;
  HoverButton* detailsToggle_;
  QWidget* detailsContent_;
  QLabel* detailsAudio_;
  QLabel* detailsTracks_;
  QLabel* detailsLength_;
  QWidget* frameRateRow_;
  QComboBox* frameRate_;
  VideoEditorCaptionInspector* captionPanel_;
  QWidget* frameRateDivider_;
  QWidget* cropRow_;
  QLabel* crop_;

  // Media clip.
  QWidget* clipHeader_;
  inspector::LineLimitedLabel* clipTitle_;
  HoverButton* settings_;
  QString settingsSymbol_;
  QLabel* position_;
  QLabel* levelText_;
  QWidget* levelRow_;
  VideoEditorInspectorSlider* level_;
  HoverButton* fadeIn_;
  HoverButton* fadeOut_;
  QWidget* colorDivider_;
  VideoEditorColorInspector* colorPanel_;
  VideoEditorSoundInspector* soundPanel_;
  QWidget* shaping_;
  VideoEditorCompressionKnob* compression_;
  HoverButton* equalizerDetail_;
  VideoEditorFiveBandEqualizer* fiveBand_;
  QPointer<VideoEditorEqualizerGraph> equalizerGraph_;
  QColor shapingInk_ = Qt::white;
  QLabel* clipHint_;
  VideoEditorKeyframeInspector* keyframePanel_;
  QLabel* prompt_;

  // Title.
  QWidget* textSection_;
  QLabel* textSymbol_;
  QLabel* linkedSymbol_;
  QLabel* linked_;
  QPlainTextEdit* titleText_;
  QComboBox* titleFont_;
  VideoEditorInspectorSlider* titleSize_;
  QLabel* titleSizeValue_;
  VideoEditorInspectorSlider* titleSpacing_;
  QLabel* titleSpacingValue_;
  VideoEditorInspectorSlider* titleOpacity_;
  QLabel* titleOpacityValue_;
  VideoEditorColorWell* titleColor_;
  QCheckBox* titleShadow_;

  QLabel* gestureHint_;
};

}  // namespace Orvanta
