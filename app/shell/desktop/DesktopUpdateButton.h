#pragma once
// The button that offers an available update on the desktop. Pressing it
// installs the update; while the update downloads and installs the button
// itself shows the progress: it darkens (or lightens) to the opposite of its
// text colour and refills from the bottom with the theme colour.
//
// Owner: its parent widget; the controller must outlive it. Thread: main
// thread only.
#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QVariantAnimation>

#include <optional>

#include "app/model/settings-store/AppFontSize.h"
#include "app/model/settings-store/TessarineThemeColor.h"

namespace Orvanta {

class AppUpdateController;

// Relative luminance of the sRGB components (WCAG's linearisation).
double updateButtonLuminance(const TessarineThemeColor& color);
// Black above a luminance of 0.179, white otherwise.
QColor updateButtonTextColor(const TessarineThemeColor& color);

class DesktopUpdateButton : public QAbstractButton {
  Q_OBJECT
 public:
  DesktopUpdateButton(AppUpdateController& updates, TessarineThemeColor themeColor, QString title,
                      QWidget* parent = nullptr);

  void setThemeColor(const TessarineThemeColor& color);
  const TessarineThemeColor& themeColor() const { return themeColor_; }
  // The caption follows the column's text size, as its header does.
  void setAppFontSize(AppFontSize size);
  // The system's reduce-motion choice; read from the desktop settings when
  // first needed (a start reads none of them).
  void setReduceMotion(bool reduce) { reduceMotion_ = reduce; }
  bool reduceMotion() const;

  // What is drawn: the title, or the percentage ("42%") while installing.
  QString labelText() const;
  // The percentage's font: the caption's, with digits of one width.
  QFont percentageFont() const;
  // The theme-coloured bar's share of the height, as drawn now (0...1).
  double barFraction() const { return barFraction_; }
  bool barIsAnimating() const { return animation_.state() == QAbstractAnimation::Running; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  double targetFraction() const;

  QPointer<AppUpdateController> updates_;
  TessarineThemeColor themeColor_;
  QString title_;
  mutable std::optional<bool> reduceMotion_;
  double barFraction_ = 1.0;
  AppFontSize fontSize_ = AppFontSize::standard;
  bool shownInstalling_ = false;
  int shownPercentage_ = 0;
  QVariantAnimation animation_;
};

}  // namespace Orvanta
