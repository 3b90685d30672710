#pragma once
// The recorder card's pieces that choose and show what is recorded: a
// source chip (a capsule that is on or off) and one track row, its header
// and a 30-segment peak meter drawn in one paint. The card owns the state;
// these only draw what they were last given.
//
// Owner: the parent widget. Thread: main thread only.
#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "app/interfaces/audio/AudioRecorderControlling.h"
#include "app/kit/hover/ControlHover.h"

namespace Orvanta {

// "System audio", "Input 1", "Input 2".
QString recorderSourceDisplayName(AudioRecorderSource source);
// "−∞ dBFS" at or below −60 dBFS, else whole dBFS.
QString recorderPeakText(double peakDB);

class RecorderSourceChip : public HoverButton {
  Q_OBJECT
 public:
  RecorderSourceChip(QString text, QWidget* parent = nullptr);
  void setInk(QColor ink);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor ink_ = Qt::white;
};

// A device menu's label: the leading symbol, the name, and the chevron a
// few points after the name rather than at the far end, in a size and
// weight of its own; the whole width takes clicks.
class RecorderInputMenuButton : public HoverButton {
  Q_OBJECT
 public:
  static constexpr int chevronGap = 4;

  explicit RecorderInputMenuButton(QWidget* parent = nullptr);
  void setChevronSize(int pixels);
  int chevronSize() const { return chevronSize_; }
  // Where the chevron is drawn in the current size.
  QRect chevronRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The name as it fits beside both symbols, and where it starts.
  QString fittedText(int* left) const;
  int chevronSize_ = 6;
};

// The row's meter as assistive technology reads it: "<name> peak level",
// valued in whole dBFS. The row draws it; this only takes its place.
class RecorderPeakMeter : public QWidget {
  Q_OBJECT
 public:
  explicit RecorderPeakMeter(QWidget* parent);
  void setPeak(double peakDB);
  // "%.0f dBFS" of the peak, the meter's accessible value.
  const QString& valueText() const { return valueText_; }

 private:
  QString valueText_;
};

class RecorderTrackRow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int segmentCount = 30;

  RecorderTrackRow(int number, AudioRecorderSource source, bool expanded, QWidget* parent = nullptr);
  // The segments a peak lights: those standing for a level at or below it.
  static int litSegments(double peakDB);
  // Segment i stands for −58 + 2i dBFS: red above −6, orange above −18.
  static QColor segmentColor(int index);

  AudioRecorderSource source() const { return source_; }
  void setAppearance(QColor ink, double fontScale);
  // The device's name, shown in the expanded form for an input.
  void setDeviceName(QString name);
  const QString& deviceName() const { return deviceName_; }
  // Repaints only when the shown text or segments change.
  void setPeak(double peakDB);
  double peak() const { return peak_; }
  RecorderPeakMeter* meter() const { return meter_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Where the header line and the meter go in the current size.
  struct Geometry {
    QRectF line;
    QRectF meter;
  };
  Geometry layoutGeometry() const;

  int number_;
  AudioRecorderSource source_;
  bool expanded_;
  QColor ink_ = Qt::white;
  double fontScale_ = 1;
  QString deviceName_;
  double peak_ = -60;
  RecorderPeakMeter* meter_ = nullptr;
};

}  // namespace Orvanta
