#pragma once
// The creator views' fold-out group: a title button with a disclosure arrow
// over a content column that shows only while expanded; it starts closed.
// Also the small parts every creator view shares: the plain-text label for
// recipe and fixed texts, the clear scroll area, emptying a rebuilt column,
// and the theme colour.
// Owner: its parent widget. Thread: main thread only.
#include <QFont>
#include <QLabel>
#include <QWidget>

class QLayout;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace Orvanta {

class AppModel;

// A scroll area without frame or background that scrolls only vertically.
QScrollArea* clearScrollArea(QWidget* parent, Qt::ScrollBarPolicy vertical);
// Sets `content` as such an area's widget, itself without background.
void setClearScrollContent(QScrollArea& scroll, QWidget* content);
// Takes every item out of `layout`; the widgets go once control is back in
// the event loop, so a button may rebuild the column that holds it.
void emptyLayout(QLayout* layout);
// The application's theme colour, opaque sRGB.
QColor appThemeColor(const AppModel& app);

// A label that never reads its text as markup, wrapped to full height. An
// invalid `colour` keeps the palette's text colour, which follows the appearance.
QLabel* plainTextLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent,
                       bool selectable = false);
// The kit's one line that ends in "…" where its row is too narrow, so the
// row never pushes its card wider; text() keeps the whole line. Declared
// here: the kit's header has a plainTextLabel of its own.
QLabel* elidedPlainTextLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent);

class ModuleCreatorDisclosure : public QWidget {
  Q_OBJECT
 public:
  ModuleCreatorDisclosure(const QString& title, const QFont& font, const QColor& ink, QWidget* parent = nullptr);
  bool isExpanded() const;
  void setExpanded(bool expanded);
  // The header's font and ink, for a new appearance or text size.
  void setHeaderStyle(const QFont& font, const QColor& ink);
  QToolButton* header() const { return header_; }
  QWidget* content() const { return content_; }
  QVBoxLayout* contentLayout() const { return contentLayout_; }

 private:
  QToolButton* header_;
  QWidget* content_;
  QVBoxLayout* contentLayout_;
};

}  // namespace Orvanta
