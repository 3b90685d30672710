#pragma once
// The stereo output meter of the media editor: left over right, each bar the
// sample peak and RMS from -60 to 0 dBFS with a peak-hold tick, and one clip
// dot. It polls the model's output meter every 67 ms only while playing and
// shown, counts as a meter user while shown, and a click on a letter, a bar
// or a dot clears the holds and the clip latch.
//
// Thread: main thread.
#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include "app/media-editor/pipeline/VideoEditorSoundDSP.h"

namespace Orvanta {

class VideoEditorModel;

// Where `amplitude` falls on the bar: linear in dB from -60 (0) to 0 dBFS (1).
double meterFraction(double amplitude);
// The accessible value: "Clipping", or both sample peaks in whole dB.
QString meterDescription(const VideoEditorMeterReading& reading, bool clipped);

class VideoEditorOutputMeters : public QWidget {
  Q_OBJECT
 public:
  explicit VideoEditorOutputMeters(VideoEditorModel& editor, QWidget* parent = nullptr);
  ~VideoEditorOutputMeters() override;
  void setColors(const QColor& ink, const QColor& accent);
  const QColor& accent() const { return accent_; }

  const VideoEditorMeterReading& reading() const { return reading_; }
  double holdLeft() const { return holdL_; }
  double holdRight() const { return holdR_; }
  bool clipped() const { return clipped_; }
  bool isPolling() const { return poll_.isActive(); }
  // One reading of the model's meter, as the timer takes it.
  void poll();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // Where a row's letter, bar and clip dot are drawn.
  struct RowParts {
    QRectF letter, bar, dot;
  };
  RowParts rowParts(int row) const;
  void follow();
  void setUser(bool user);

  VideoEditorModel& editor_;
  // The model may go first at the exit.
  QPointer<VideoEditorModel> alive_;
  QColor ink_ = Qt::white;
  QColor accent_ = QColor(0x0A, 0x84, 0xFF);
  VideoEditorMeterReading reading_;
  double holdL_ = 0;
  double holdR_ = 0;
  bool clipped_ = false;
  bool user_ = false;
  QTimer poll_;
};

}  // namespace Orvanta
