#pragma once
// The search field at the end of a left column's header: typing finds
// built-in module kinds (DesktopModuleSearch.h), then installed created
// modules by name and summary, and lists the first five in a drop-down under
// the field, each with a checkmark when it is already on this display's
// desktop. Choosing a row, or pressing Return for the first result of the
// whole list, opens the module the way the menu opens it (a kind in the
// expanded window, a created module in its own window), then empties the
// field and gives up the focus.
//
// The drop-down is a window of its own that takes no focus, so it can hang
// below a short column and a click on it leaves the keyboard in the field.
//
// Owner: the column's header (one field per left column). Thread: main
// thread only. Nothing fails: a query without results shows "No modules
// found" and Return then changes nothing.
#include <QFrame>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "app/model/settings-store/DesktopLayoutPreset.h"
#include "app/common/DesktopModule.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace Orvanta {

class AppModel;
class HoverButton;

class DesktopModuleSearchField : public QFrame {
  Q_OBJECT
 public:
  static constexpr int shownResultLimit = 5;

  DesktopModuleSearchField(AppModel& model, DesktopDisplayContext displayContext, QWidget* parent = nullptr);
  ~DesktopModuleSearchField() override;

  QString query() const;
  void setQuery(const QString& query);
  bool isFocused() const { return focused_; }
  // Brings the field's window forward and puts the keyboard in the field.
  void focusSearch();

  // Opens `module`, or without one the first result of the query; with no
  // result nothing changes and the text and focus stay.
  void selectSearchedModule(std::optional<DesktopModule> module);
  // The same for a module identifier ("clock", "created:<UUID>").
  void selectSearchedIdentifier(const QString& moduleID);

  // The drop-down as shown: open while focused with any text (spaces count).
  bool isDropDownShown() const;
  QWidget* dropDown() const { return dropDown_; }
  // Whether a compositor shows the list's see-through pixels; the X server's answer when unset.
  std::function<bool()> isComposited;
  // The rows of the drop-down, in order (empty when it says none were found).
  QList<HoverButton*> resultRows() const;

  bool eventFilter(QObject* watched, QEvent* event) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct Result {
    QString moduleID;
    QString title;
    bool onDesktop = false;
  };
  // Built-in kinds first, best match first, then created modules.
  QList<Result> results() const;
  void setFocused(bool focused);
  void applyAppearance();
  void rebuildDropDown();
  void buildDropDownRows();
  void placeDropDown();
  void fitDropDownToCompositing();
  void fitDropDownToItsRows();
  void cutDropDownToItsSurface();
  void updateDropDownVisibility();
  // Marks the row the arrow keys reached; -1: none, Return takes the first.
  void highlightRow(int index);

  AppModel& model_;
  DesktopDisplayContext displayContext_;
  QLabel* glyph_;
  QLineEdit* edit_;
  QFrame* dropDown_;
  QVBoxLayout* dropDownLayout_;
  bool focused_ = false;
  bool dropDownIsStale_ = true;
  QStringList shownIDs_;
  int highlighted_ = -1;
  // Room each side of the list for its shadow; none without a compositor.
  int dropDownShadowRoom_ = 8;
};

class DesktopTemperaturePanelController;

// Puts the keyboard in the search field of a shown left column, the primary
// display's first; false when no column shows one.
bool focusDesktopModuleSearch(const DesktopTemperaturePanelController& columns);

}  // namespace Orvanta
