#pragma once
// Small controls of the garage: a segmented picker (exclusive buttons in a
// row) and a continuous slider over QSlider's integers, whose values are
// written unrounded; both set their value without signalling a change.
//
// Owner: their parent widget. Thread: main thread only.
#include <QColor>
#include <QFont>
#include <QSlider>
#include <QStringList>
#include <QWidget>

#include "app/kit/symbols/TextSizedSymbol.h"

#include <string_view>
#include <vector>

class QButtonGroup;
class QLabel;
class QPushButton;

namespace Orvanta {

class RallySegments : public QWidget {
  Q_OBJECT
 public:
  RallySegments(const QString& title, const QStringList& labels, QWidget* parent = nullptr);
  int current() const { return current_; }
  void setCurrent(int index);
  void setLabel(int index, const QString& label);
  QPushButton* segment(int index) const { return buttons_[std::size_t(index)]; }

 Q_SIGNALS:
  void picked(int index);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void markCurrent();

  std::vector<QPushButton*> buttons_;
  int current_ = 0;
};

class RallyFineSlider : public QSlider {
  Q_OBJECT
 public:
  RallyFineSlider(double minimum, double maximum, QWidget* parent = nullptr);
  double fineValue() const;
  void setFineValue(double value);

 Q_SIGNALS:
  void moved(double value);

 private:
  double minimum_, maximum_;
  bool setting_ = false;
};

// A symbol as tall as text of `points` layout points at the window's text
// size, square, in a fixed tint (`setTint`) or in the host's ink at an
// opacity (`setInkOpacity`), drawn afresh at each change of either.
class RallySymbol final : public TextSizedSymbol {
  Q_OBJECT
 public:
  RallySymbol(const QString& name, double points, QWidget* parent, QFont::Weight weight = QFont::Normal);
};

// A ground of the quaternary fill of the appearance its ink stands in, in a
// rounded rectangle of `radius`, under its children.
class RallyGround : public QWidget {
 public:
  RallyGround(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  double radius_;
};

QString rallyText(std::string_view text);
// Labels in the platform's caption style (10 points), optionally in the
// secondary colour, and in its callout style (12 points, secondary, wrapping),
// at those sizes times the window's text size, following it in place.
inline constexpr double rallyCaptionPoints = 10, rallyCalloutPoints = 12, rallyBodyPoints = 13, rallyHeadlinePoints = 13;
// The property a secondary text holds its opacity of the host's ink under.
inline constexpr const char* rallyInkOpacityProperty = "rallyInkOpacity";
QLabel* rallyCaption(QWidget* parent, const QString& text = {}, bool secondary = true);
// The same at `points` layout points.
QLabel* rallyTextLabel(QWidget* parent, const QString& text, double points, bool secondary);
// Gives every secondary text under `root` the new `ink` at its opacity.
void reinkRallyTexts(QWidget& root, const QColor& ink);
QLabel* rallyCallout(QWidget* parent, const QString& text);
// A label in the headline style: bold, at the headline size times the text size.
QLabel* rallyHeadline(QWidget* parent, const QString& text = {});
// Sets the text only when it differs, so an unchanged value repaints nothing.
void setRallyText(QLabel* label, const QString& text);
// The text as it wraps at `width`, cut to `lines` lines with an ellipsis at
// the end of the last.
QString rallyTextWithinLines(const QFont& font, const QString& text, qreal width, int lines);
void setRallyShown(QWidget* widget, bool shown);
// A window of its own takes neither font nor palette from the workspace:
// `window` takes `host`'s text size, the surface of the appearance its ink
// stands in, and that ink for its texts.
void takeRallyHostLook(QWidget& window, const QWidget& host);

}  // namespace Orvanta
