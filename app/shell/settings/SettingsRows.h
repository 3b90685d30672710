#pragma once
// The pieces every settings page is made of: section headers (a symbol and a
// caption-sized semibold title), sections with a footer, captions, labelled
// rows, segmented pickers made of exclusive buttons, collapsible groups whose
// body exists only while they are open, and the two-way ties between a
// control and a model property (the control follows the property; a user
// change calls the setter, never a change the control made itself).
//
// Owner: the widgets belong to their parents. Thread: main thread only.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QString>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

#include "app/kit/symbols/PaletteSymbols.h"
#include <utility>
#include <vector>

namespace Orvanta {

// The settings window's texts, translated in one context.
QString settingsText(const char* english);

QLabel* plainLabel(const QString& text, QWidget* parent);
// Caption size; secondary colour unless `primary`.
QLabel* captionLabel(const QString& text, QWidget* parent, bool primary = false);
// Gives a label of another kind the caption's size and colour.
void styleAsCaption(QLabel& label, bool primary = false);
// The second caption style, a step below the caption, in the same colours.
void styleAsSecondCaption(QLabel& label, bool primary = false);
// A reading beside its row's label: one line in the body text, whose digits
// are all one width, so it follows the window's text size.
QLabel* valueLabel(QWidget* parent);
// The callout style against the window's body text.
inline constexpr double settingsCalloutScale = 0.92;
// The same in the callout style and the secondary colour.
QLabel* calloutValueLabel(QWidget* parent);
// A fraction as a whole percentage in the current locale ("45%").
QString wholePercentText(double fraction);
// A slider's whole percentage in its 36-point column, on the trailing edge;
// the column widens where the text size needs it for "100%".
QLabel* percentLabel(QWidget* parent);
// The side of a symbol that stands beside a text in `font`: its size, so
// that the symbol follows the text size with the words.
int settingsSymbolSide(const QFont& font);
// A symbol and a text side by side, the symbol as large as the text and
// following its font; `color` tints both when valid.
QWidget* symbolLabel(const QString& text, const QString& symbol, QWidget* parent, const QColor& color = {});
// The same in one of the window's colours, taken again when the appearance switches.
QWidget* symbolLabel(const QString& text, const QString& symbol, QWidget* parent, QPalette::ColorRole role);
// The same with its text at the caption size, in `color` when valid.
QWidget* captionSymbolLabel(const QString& text, const QString& symbol, QWidget* parent, const QColor& color = {});
QWidget* captionSymbolLabel(const QString& text, const QString& symbol, QWidget* parent, QPalette::ColorRole role);
// The header of a settings section.
QWidget* sectionHeader(const QString& title, const QString& symbol, QWidget* parent);
// A row of a label (with a symbol when given) and a control.
QWidget* labelledRow(const QString& title, const QString& symbol, QWidget* control, QWidget* parent);

// One section of a page: a header, its rows, an optional footer.
class SettingsSection : public QWidget {
  Q_OBJECT
 public:
  SettingsSection(const QString& title, const QString& symbol, QWidget* parent);
  // A section without a header.
  explicit SettingsSection(QWidget* parent);
  template <typename W>
  W* add(W* widget) {
    rows_->addWidget(widget);
    return widget;
  }
  void addFooter(const QString& text);
  // Footer texts stacked `spacing` apart, as one footer.
  void addFooters(const QStringList& texts, int spacing);
  QVBoxLayout* rows() const { return rows_; }

 private:
  QVBoxLayout* rows_;
};

// A short text on a capsule of its ink at 0.12, padded by `padding`. Both
// are drawn from the label's colours at each paint, so they follow the
// appearance (a style sheet would keep the colours it was polished with).
class CapsuleBadge final : public QLabel {
 public:
  CapsuleBadge(const QString& text, QMargins padding, QWidget* parent);
  // The text's and the capsule's colour; until set, the label's own.
  void setInk(const QColor& ink);
  QColor ink() const { return palette().color(foregroundRole()); }
  QColor groundColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A horizontal rule between a page picker and its page.
QFrame* settingsDivider(QWidget* parent);
// A borderless tool button drawn with no panel: neither the pointer nor its
// checked state raises one (a plain disclosure header, a plain button).
void drawWithoutPanel(QToolButton& button);
// A widget whose rows stack 8 points apart, without margins.
QWidget* rowsColumn(QWidget* parent, QVBoxLayout*& rows);

// A page: sections stacked in a scroll area.
QWidget* scrollingPage(QWidget* content, QWidget* parent);
QVBoxLayout* pageColumn(QWidget* content);

// Exclusive buttons side by side; `chosen` runs only for the user's clicks.
class SegmentedPicker : public QWidget {
  Q_OBJECT
 public:
  SegmentedPicker(const QString& accessibleName, QWidget* parent);
  void addOption(const QString& title, int tag);
  void clearOptions();
  // Checks the option tagged `tag`; none when no option has it.
  void setCurrent(int tag);
  std::optional<int> current() const;
  QList<QAbstractButton*> buttons() const { return group_->buttons(); }
  std::function<void(int)> chosen;

 private:
  QHBoxLayout* row_;
  QButtonGroup* group_;
};

// A collapsible group: a header (chevron, symbol, title, and a one-line
// summary that stays visible), and a body made each time it opens and
// destroyed when it closes. The open state belongs to the caller.
class SettingsDisclosure : public QWidget {
  Q_OBJECT
 public:
  SettingsDisclosure(const QString& title, const QString& symbol, std::function<QWidget*(QWidget*)> makeBody,
                     QWidget* parent);
  void setExpanded(bool expanded);
  bool isExpanded() const { return body_ != nullptr; }
  void setSummary(const QString& summary);
  QString summary() const;
  // The summary as drawn: one line, ending in "…" where it has no room.
  QString shownSummary() const;
  QWidget* body() const { return body_; }
  QAbstractButton* header() const { return header_; }
  const QString& symbol() const { return symbol_; }
  // The user's click on the header.
  std::function<void(bool)> toggled;
  // The header's icon: the open or closed chevron before `symbol`, in `ink`,
  // the symbol `side` pixels (the title's size) and the chevron smaller.
  static QPixmap headerPicture(bool expanded, const QString& symbol, const QColor& ink, int side);
  static constexpr int indicatorSpacing = 6;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showIndicator();

  QToolButton* header_;
  QLabel* summary_;
  QVBoxLayout* column_;
  std::function<QWidget*(QWidget*)> makeBody_;
  QPointer<QWidget> body_;
  QString symbol_;
};

// Calls `refresh` now and after each of `changes` of `source`, with `context`
// as the receiver.
template <typename Source, typename... Signals>
void follow(Source* source, QObject* context, std::function<void()> refresh, Signals... changes) {
  (QObject::connect(source, changes, context, refresh), ...);
  refresh();
}

// A check box tied to a Bool: it shows `get()` whenever one of `changes`
// fires, and a click calls `set` with the new value.
template <typename Source, typename... Signals>
QCheckBox* boundCheckBox(const QString& title, QWidget* parent, Source* source, std::function<bool()> get,
                         std::function<void(bool)> set, Signals... changes) {
  auto* box = new QCheckBox(title, parent);
  // A setter may refuse or correct the value: the box ends on what it reads back.
  QObject::connect(box, &QCheckBox::clicked, box, [box, get, set = std::move(set)](bool on) {
    set(on);
    const QSignalBlocker blocker(box);
    box->setChecked(get());
  });
  follow(source, box, [box, get = std::move(get)] {
    const QSignalBlocker blocker(box);
    box->setChecked(get());
  }, changes...);
  return box;
}

}  // namespace Orvanta
