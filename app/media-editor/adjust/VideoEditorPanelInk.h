#pragma once
// How the inspector panels draw their texts (the column's ink at an
// opacity, in a font of the given points), their disclosure groups, and the
// grounds small buttons lie on. Thread: main thread.
#include <QColor>
#include <QFont>

#include <optional>

class QVBoxLayout;
class QWidget;

namespace Orvanta {

class HoverButton;

QColor panelInk(QColor ink, double opacity);
// The font at `points` and `weight` (with `monospacedDigits`, digits of one
// width), the text (or a hover button's title) in `colour`.
void stylePanelText(QWidget* widget, double points, QFont::Weight weight, const QColor& colour,
                    bool monospacedDigits = false);
// A note under a control: the caption font in the secondary ink, of the
// widget's own text colour or of `ink`, at the text size's `fontScale`.
void styleCaptionText(QWidget* widget, std::optional<QColor> ink = std::nullopt, double fontScale = 1);

// A disclosure group: the toggle, added to `outer`, and below it the content
// with 8 points above and `spacing` between its rows. The caller connects
// the toggle's click.
struct VideoEditorPanelGroup {
  HoverButton* toggle = nullptr;
  QWidget* content = nullptr;
  QVBoxLayout* stack = nullptr;
};
VideoEditorPanelGroup makePanelGroup(const QString& title, const char* name, int spacing, QWidget* parent,
                                     QVBoxLayout* outer);
void showPanelGroup(const VideoEditorPanelGroup& group, bool open);
// The group's title at 10 points in `colour` and its chevron grown with it.
void stylePanelGroupToggle(HoverButton* toggle, const QColor& colour, double fontScale);

// Fills `widget`'s rectangle with rounded corners of `radius` points (a
// capsule when none) in `colour`, under what the widget draws next.
void fillButtonGround(QWidget& widget, const QColor& colour, std::optional<double> radius = std::nullopt);

}  // namespace Orvanta
