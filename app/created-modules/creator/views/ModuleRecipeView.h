#pragma once
// The face of a created module: one recipe drawn as a column of component
// sections, compact on a desktop card (the first three components and a
// note), in full in the workspace window and the creator's draft panel. The
// view keeps no recipe data of its own: counter steps and checklist clicks
// leave through `action` as (component, item, value) and the changed recipe
// comes back through setRecipe. Every recipe text is shown as plain text.
// Kinds that host a live engine, program, world, tracker or connection draw
// the view of their area (ModuleHostedComponents.h); such a section is kept
// across rebuilds while its view's identity stays.
// Owner: its host. Thread: main thread only.
#include <QColor>
#include <QDate>
#include <QUuid>
#include <QWidget>

#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/platform/desktop/DesktopContrast.h"

class QLabel;
class QVBoxLayout;

namespace Orvanta {

class AppModel;
struct HostedComponentContext;

using ModuleRecipeAction =
    std::function<void(const QString& componentID, const std::optional<QString>& itemID, double value)>;

struct ModuleRecipeViewOptions {
  bool compact = false;
  // Off: every counter button and checklist box is disabled.
  bool interactive = false;
  QColor accent;
  AppModel* crawlerApp = nullptr;
  std::optional<QUuid> installedModuleID;
  ModuleRecipeAction action;
  // The host's text scale (0.88 to 1.36) and ink.
  double fontScale = 1.0;
  QColor ink = Qt::white;
  // The desktop's contrast, followed; the system's by default.
  std::shared_ptr<DesktopContrast> contrast;
};

// "12 days · 2026-12-28" from the start of `today`; none for a date the
// recipe rules do not read as a day.
std::optional<QString> countdownText(const QString& date, const QDate& today);

class ModuleRecipeView : public QWidget {
  Q_OBJECT
 public:
  static constexpr qsizetype compactComponentLimit = 3;

  ModuleRecipeView(ModuleRecipe recipe, ModuleRecipeViewOptions options, QWidget* parent = nullptr);

  const ModuleRecipe& recipe() const { return recipe_; }
  void setRecipe(ModuleRecipe recipe);
  bool isInteractive() const { return options_.interactive; }
  void setInteractive(bool interactive);
  void setInk(const QColor& ink);
  // The host's accent and text scale; hosted sections stay and are updated.
  QColor accent() const { return options_.accent; }
  void setAccent(const QColor& accent);
  // The app's theme changed: hosted programs, which wear it, take it in place.
  void appThemeChanged() { rebuild(); }
  void setFontScale(double fontScale);
  QDate today() const { return today_; }
  // The day countdowns count from; the refresh button and each showing set
  // it to the current date.
  void setToday(QDate today);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  void addRow(QWidget* row);
  QWidget* section(const ModuleRecipe::Component& component);
  QWidget* counter(const ModuleRecipe::Component& component);
  QWidget* checklist(const ModuleRecipe::Component& component);
  QWidget* chart(const ModuleRecipe::Component& component);
  QWidget* countdown(const ModuleRecipe::Component& component);
  // A hosted kind's section, kept from the last build when its identity
  // holds; null for a kind the preview draws itself.
  QWidget* hostedSection(const ModuleRecipe::Component& component);
  HostedComponentContext hostedContext(const ModuleRecipe::Component& component) const;
  QFont font(double points, QFont::Weight weight = QFont::Normal) const;
  void send(const QString& componentID, const std::optional<QString>& itemID, double value) const;

  ModuleRecipe recipe_;
  ModuleRecipeViewOptions options_;
  QDate today_;
  QVBoxLayout* layout_;
  struct HostedSection {
    QString identity;
    QPointer<QWidget> section;
    QPointer<QLabel> title;
    QPointer<QWidget> content;
    bool used = false;
  };
  // By component id.
  std::map<QString, HostedSection> hosted_;
};

}  // namespace Orvanta
