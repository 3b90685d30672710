#pragma once
// A module's title row: an optional 16-point glyph, then the name in the
// palette's ink at reduced strength. The name is shown as plain text.
// Owner: its parent widget. Thread: main thread only.
#include <QLabel>
#include <QWidget>

#include <optional>

#include "app/shell/AppFontSize.h"
#include "app/shell/DesktopDashboardPalette.h"
#include "app/shell/DesktopModule.h"

namespace Orvanta {

class DesktopModuleTitle : public QWidget {
  Q_OBJECT
 public:
  DesktopModuleTitle(QString title, std::optional<QString> systemImage, std::optional<DesktopModule> module,
                     QWidget* parent = nullptr);
  void setAppearance(const DesktopDashboardPalette& palette, AppFontSize fontSize);
  QString title() const { return titleLabel_->text(); }

 private:
  QLabel* glyph_ = nullptr;
  QLabel* titleLabel_;
  std::optional<QString> symbol_;
};

// The symbol shown before a module's title; the lander draws its own.
std::optional<QString> moduleTitleSymbol(DesktopModule module);

}  // namespace Orvanta
