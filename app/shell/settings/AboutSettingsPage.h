#pragma once
// The About tab's pages and the module documents: the About card (name,
// tagline, closed-lid note, web link, the data-sources button, version),
// the data-sources sheet, the documentation list grouped by category, and
// the content of one document's window.
//
// Owner: the settings window (the sheet is window-modal over it; a document
// view belongs to its scene window). Thread: main thread only.
#include <QColor>
#include <QDialog>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

#include "app/common/DesktopModule.h"

namespace Orvanta {

class SettingsViewState;

struct APIUsageRow {
  const char* symbol;
  const char* title;
  const char* provider;
  QString detail;
};

// The services behind the features of this build, and what stays local.
QList<APIUsageRow> apiUsageRows();

QWidget* aboutCard(SettingsViewState& state, QWidget* parent);

class APIUsageDisclosureView : public QDialog {
  Q_OBJECT
 public:
  explicit APIUsageDisclosureView(QWidget* parent = nullptr);
};

// Every document as a card under its category; a click asks `open` for the
// module's document window.
class ModuleDocumentationSettingsView : public QWidget {
  Q_OBJECT
 public:
  ModuleDocumentationSettingsView(std::function<void(DesktopModule)> open, QWidget* parent = nullptr);
};

// One document: header, divider, sections with their bullets.
class ModuleDocumentationView : public QWidget {
  Q_OBJECT
 public:
  explicit ModuleDocumentationView(DesktopModule module, QWidget* parent = nullptr);
  // "<title> Documentation".
  static QString windowTitle(DesktopModule module);

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The symbols at the window's text size.
  void drawSymbols();

  DesktopModule module_;
  QString symbol_;
  QColor accent_;
  QLabel* tile_ = nullptr;
  std::vector<std::pair<QLabel*, QLabel*>> bulletDots_;  // dot, its words
};

}  // namespace Orvanta
