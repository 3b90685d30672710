/*
 * Shows the player's picture in the workbench with titles, a fullscreen button and a crop menu
 * over it, and turns pointer gestures into crop changes on the editor. Native pinches and Ctrl
 * with the wheel both run through pinch and endPinch, left drags through pan and endPan: each step
 * is worked out from the values at the gesture's start, and the end commits the result. Editor
 * signals bring changes back into the surface's visibility and the menu's text. The overlays have
 * no layout, so whatever changes the menu's size has to end in placeOverlays.
 */
#include "app/media-editor/workbench/VideoEditorPreviewArea.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "app/media-editor/adjust/VideoEditorPanelInk.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/workbench/VideoEditorPreviewTitles.h"
#include "app/platform/settings/RawValueEnum.h"
#include "app/platform/media/MediaVideoSurface.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/desktop-panels/X11Atoms.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

namespace {

constexpr double cornerRadius = 14;
constexpr double minimumDragDistance = 2;
// One wheel notch (120 units) zooms by about 10 %.
constexpr double wheelZoomPerUnit = 0.1 / 120;

const QColor cornerBacking = QColor::fromRgbF(0, 0, 0, 0.5F);

}  // namespace

VideoEditorPreviewCornerButton::VideoEditorPreviewCornerButton(const QString& text, QWidget* parent)
    : HoverButton(text, parent) {
  // The backing is dark in either appearance, so the ink is fixed to light.
  setLightInk(true);
}

void VideoEditorPreviewCornerButton::paintEvent(QPaintEvent* event) {
  // The backing goes down first, so the base class draws its content over it.
  fillButtonGround(*this, cornerBacking, 7);
  HoverButton::paintEvent(event);
}

VideoEditorPreviewArea::VideoEditorPreviewArea(VideoEditorModel& editor, QWidget* parent)
    : QWidget(parent), editor_(editor), surface_(new MediaVideoSurface(this)) {
  setObjectName(QStringLiteral("videoEditorPreview"));
  setAccessibleName(tr("Video preview"));
  surface_->setObjectName(QStringLiteral("videoEditorPlayerSurface"));
  surface_->setGravity(MediaVideoSurface::Gravity::aspectFill);
  // Clicks and gestures reach the panel, not the picture; the panel's name
  // and crop zoom speak for the picture too.
  surface_->setAttribute(Qt::WA_TransparentForMouseEvents);
  hideFromAccessibility(*surface_);
  fullscreen_ = new VideoEditorPreviewCornerButton(QString(), this);
  fullscreen_->setObjectName(QStringLiteral("videoEditorFullscreenButton"));
  fullscreen_->setLeadingSymbol(QStringLiteral("arrow.up.left.and.arrow.down.right"));
  fullscreen_->setSymbolSize(14);
  fullscreen_->setCentersContent(true);
  fullscreen_->setToolTip(tr("Preview fullscreen"));
  fullscreen_->setAccessibleName(tr("Preview video fullscreen"));
  fullscreen_->setFixedSize(30, 28);
  fullscreen_->setHoverColor(systemBlue());
  connect(fullscreen_, &QAbstractButton::clicked, this, [this] {
    // presentFullscreen is a callback that may be empty, and without video there is no picture to
    // present.
    if (editor_.hasVideoClips() && presentFullscreen) presentFullscreen();
  });
  aspect_ = new QToolButton(this);
  aspect_->setObjectName(QStringLiteral("videoEditorCropAspectMenu"));
  aspect_->setAutoRaise(true);
  aspect_->setPopupMode(QToolButton::InstantPopup);
  auto* aspects = new QMenu(aspect_);
  connect(aspects, &QMenu::aboutToShow, this, [this, aspects] {
    // The entries are made anew at each opening, so the check follows the current shape. Clearing
    // deletes the menu's own actions, and their connections go with them.
    aspects->clear();
    for (auto aspect : declaredCases<VideoEditorCropAspect>()) {
      auto* item = aspects->addAction(rawValueString(aspect));
      item->setCheckable(true);
      item->setChecked(aspect == editor_.cropAspect());
      // The current shape keeps the check; the others show the frame's shape.
      if (!item->isChecked()) {
        item->setIcon(symbolIcon(QStringLiteral("rectangle.ratio.16.to.9"), aspects->palette().color(QPalette::Text)));
      }
      connect(item, &QAction::triggered, this, [this, aspect] { editor_.setCropAspect(aspect); });
    }
  });
  aspect_->setMenu(aspects);
  aspectChevron_ = new QLabel(aspect_);
  aspectChevron_->setObjectName(QStringLiteral("videoEditorCropAspectChevron"));
  // A click on the chevron goes to the button beneath it and opens the menu.
  aspectChevron_->setAttribute(Qt::WA_TransparentForMouseEvents);
  aspect_->installEventFilter(this);
  // This styles the menu and ends in placeOverlays, so the fullscreen button, the menu button and
  // the chevron have to exist by now.
  setFontScale(1);
  titles_ = new VideoEditorPreviewTitles(editor_, this, true);
  titles_->setStackedUnder(fullscreen_);
  titles_->onSelect = [this](const QUuid& id) { selectTitleFromClick(id); };
  titles_->onPosition = [this](VideoEditorPoint position, const QUuid& id) {
    editor_.applyTextPosition(id, position.x, position.y);
  };
  titles_->onDragging = [this](bool dragging) {
    // Each drag is its own undo step, however soon the next one follows.
    if (dragging != textIsDragging_) editor_.breakUndoCoalescing();
    textIsDragging_ = dragging;
  };
  connect(&editor_, &VideoEditorModel::clipsChanged, this, &VideoEditorPreviewArea::refreshSurface);
  connect(&editor_, &VideoEditorModel::previewScaleChanged, this, &VideoEditorPreviewArea::updateAccessibleValue);
  connect(&editor_, &VideoEditorModel::cropAspectChanged, this, &VideoEditorPreviewArea::updateAccessibleValue);
  // The signals report later changes; the state at the start is read here.
  refreshSurface();
  updateAccessibleValue();
}

void VideoEditorPreviewArea::setFontScale(double scale) {
  // The label at 7 points bold and its chevron at 5, both growing with the
  // text, on a capsule padded 8 across and 5 down. The chevron is drawn
  // beside the label, 4 after it in the room the right padding leaves; the
  // style's indicator would be a second. The font is the widget's own, so
  // the style sheet names none.
  const QFont font = fixedFont(7 * scale, QFont::Bold);
  aspectChevronSize_ = std::max(1, static_cast<int>(std::lround(5 * scale)));
  // The radius and the bottom padding go back to their plain values first, so the height measured
  // below carries no correction from an earlier scale.
  aspectRadius_ = 0;
  aspectBottomPadding_ = 5;
  styleAspectMenu();
  aspect_->setFont(font);
  // A capsule: the radius is half the height the padded text takes. Style
  // sheets round radii to whole pixels and draw square corners when two
  // exceed the height, so an odd height takes one more pixel below.
  const int height = aspect_->sizeHint().height();
  // A measured height of 21 gives a radius of 11 and a bottom padding of 6, which makes the height
  // 22, twice the radius. A height of 20 gives 10 and 5.
  aspectRadius_ = (height + 1) / 2;
  aspectBottomPadding_ = 5 + height % 2;
  styleAspectMenu();
  aspectChevron_->setFixedSize(aspectChevronSize_, aspectChevronSize_);
  placeOverlays();
}

void VideoEditorPreviewArea::setLightInk(bool lightInk) {
  if (lightInk == lightInk_) return;
  lightInk_ = lightInk;
  styleAspectMenu();
}

namespace {
// The crop menu's label and chevron: white at 0.78 over the dark preview.
QColor cropAspectBase() { return QColor::fromRgbF(1, 1, 1, 0.78F); }
}  // namespace

// The colour depends on the hover, the enabled state and the light ink at the moment of the call,
// so a change of any of them has to run styleAspectMenu again.
QColor VideoEditorPreviewArea::cropAspectInk() const {
  return hoverForegroundColor(cropAspectBase(), true, aspectHovered_, aspect_->isEnabled(), lightInk_);
}

void VideoEditorPreviewArea::styleAspectMenu() {
  // The label and its chevron are one hover unit, in one colour.
  const QColor ink = cropAspectInk();
  // The button is marked as keeping its ink when the colour it would have under the pointer equals
  // its base colour.
  markKeepsItsInkUnderThePointer(*aspect_,
                                 hoverForegroundColor(cropAspectBase(), true, true, true, lightInk_) == cropAspectBase());
  // The right padding holds the margin of 8, the gap of 4 and the chevron: 17 pixels for a chevron
  // of 5. HexArgb keeps the ink's alpha, which a plain RGB name would drop.
  aspect_->setStyleSheet(
      QStringLiteral("QToolButton { border: none; border-radius: %1px; background: rgba(0, 0, 0, 128);"
                     " padding: 5px %2px %3px 8px; color: %4; }"
                     "QToolButton::menu-indicator { image: none; width: 0; }")
          .arg(aspectRadius_)
          .arg(8 + 4 + aspectChevronSize_)
          .arg(aspectBottomPadding_)
          .arg(ink.name(QColor::HexArgb)));
  const int side = aspectChevronSize_;
  aspectChevron_->setPixmap(
      symbolIcon(QStringLiteral("chevron.down"), ink, side, QFont::Bold).pixmap(QSize(side, side), devicePixelRatioF()));
}

bool VideoEditorPreviewArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == aspect_) {
    const auto type = event->type();
    // Hiding counts as leaving, so a button hidden under the pointer does not come back in its
    // hover colour.
    if (type == QEvent::Enter || type == QEvent::Leave || type == QEvent::Hide) {
      const bool hovered = type == QEvent::Enter;
      // Setting a style sheet makes Qt work out the widget's style again, so it is done when the
      // hover state really changes.
      if (hovered != aspectHovered_) {
        aspectHovered_ = hovered;
        styleAspectMenu();
      }
    } else if (type == QEvent::EnabledChange) {
      styleAspectMenu();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void VideoEditorPreviewArea::selectTitleFromClick(const QUuid& textClipID) {
  // A click on the picture ends the editing of any text field of this window.
  if (QWidget* focused = QApplication::focusWidget();
      focused && focused->window() == window() &&
      (qobject_cast<QLineEdit*>(focused) || qobject_cast<QTextEdit*>(focused) || qobject_cast<QPlainTextEdit*>(focused))) {
    focused->clearFocus();
  }
  const Qt::KeyboardModifiers held = QGuiApplication::keyboardModifiers();
  // Ctrl is tested first, so with Ctrl and Shift both held the click toggles the title.
  if (held & Qt::ControlModifier) {
    editor_.toggleTextClipSelection(textClipID);
    return;
  }
  editor_.selectTextClip(textClipID,
                         held & Qt::ShiftModifier ? VideoEditorSelecting::extending : VideoEditorSelecting::alone);
}

void VideoEditorPreviewArea::resetGestureStart() {
  // pinch multiplies this base, so it has to be taken afresh when the zoom has changed other than
  // through a gesture here.
  gestureStartScale_ = editor_.previewScale();
  gestureStartOffset_.reset();
}

bool VideoEditorPreviewArea::cropTargetHolds() const {
  // A true answer also means that selectedClip holds a clip, which resetCrop relies on.
  if (editor_.selectionKind() != VideoEditorSelectionKind::media) return false;
  const auto clip = editor_.selectedClip();
  return clip && clip->kind == VideoEditorMediaKind::video;
}

void VideoEditorPreviewArea::pinch(double magnification) {
  if (!std::isfinite(magnification) || !cropTargetHolds()) return;
  // The magnification is the factor since the gesture began, not since the last step. From a start
  // scale of 1.5 a factor of 1.2 asks for 1.8, however many steps led there.
  editor_.updatePreviewCropScale(magnification * gestureStartScale_);
}

void VideoEditorPreviewArea::endPinch() {
  // The base for the next pinch is read back from the editor, so it is the scale the editor holds
  // and not the one last asked for.
  gestureStartScale_ = editor_.previewScale();
  editor_.commitCropGesture();
}

void VideoEditorPreviewArea::pan(QPointF translation) {
  // At a scale of 1 or less there is nothing to pan, and a title being dragged has the pointer to
  // itself. The sizes are checked because they divide below.
  if (!cropTargetHolds() || textIsDragging_ || !(editor_.previewScale() > 1) || width() <= 0 || height() <= 0) return;
  if (!gestureStartOffset_) gestureStartOffset_ = editor_.previewOffset();
  // Offsets are fractions of the preview: 40 pixels across a width of 400 add 0.1 to the starting
  // x. The translation is the whole way from the press, so it is added to the stored start and not
  // to the current offset.
  editor_.updatePreviewCropOffset(gestureStartOffset_->x + translation.x() / width(),
                                  gestureStartOffset_->y + translation.y() / height());
}

void VideoEditorPreviewArea::endPan() {
  editor_.commitCropGesture();
  // With the start cleared, the next pan takes the editor's offset of that time.
  gestureStartOffset_.reset();
}

void VideoEditorPreviewArea::resetCrop() {
  if (!cropTargetHolds()) return;
  const auto clip = editor_.selectedClip();
  if (editor_.isClipLocked(clip->id)) return;
  editor_.resetCrop();
  // The next pinch then multiplies from 1 and not from the zoom that was just reset.
  gestureStartScale_ = 1;
  gestureStartOffset_.reset();
}

bool VideoEditorPreviewArea::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    switch (gesture->gestureType()) {
      case Qt::BeginNativeGesture: wheelMagnification_ = 1; return true;
      case Qt::ZoomNativeGesture:
        // The platform reports each step's change; the pinch is their product.
        wheelMagnification_ *= 1 + gesture->value();
        // Two steps of 0.1 have made 1.1 × 1.1 = 1.21 by now, the factor since the start that
        // pinch expects.
        pinch(wheelMagnification_);
        return true;
      case Qt::EndNativeGesture: endPinch(); return true;
      default: break;
    }
  }
  return QWidget::event(event);
}

void VideoEditorPreviewArea::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) {
    // A plain wheel turn is left for a parent widget, which may scroll with it.
    event->ignore();
    return;
  }
  event->accept();
  // The first notch of a run starts the product at 1; those that follow before the rest multiply
  // onto it.
  if (!wheelPinching_) {
    wheelPinching_ = true;
    wheelMagnification_ = 1;
  }
  // A notch up is 120 units and gives a factor of 1.1, a notch down 0.9. One of each makes 0.99,
  // not quite the start again.
  wheelMagnification_ *= 1 + event->angleDelta().y() * wheelZoomPerUnit;
  pinch(wheelMagnification_);
  // The wheel's pinch ends once it rests.
  auto* rest = findChild<QTimer*>(QStringLiteral("wheelRest"));
  // The timer is made at the first zoom by wheel and found by its object name from then on.
  if (!rest) {
    rest = new QTimer(this);
    rest->setObjectName(QStringLiteral("wheelRest"));
    rest->setSingleShot(true);
    rest->setInterval(250);
    connect(rest, &QTimer::timeout, this, [this] {
      wheelPinching_ = false;
      endPinch();
    });
  }
  // Starting a running timer restarts it, so the 250 ms count from the last notch and a run of
  // notches is committed once.
  rest->start();
}

void VideoEditorPreviewArea::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // A set press point marks a left press under way; moves and releases without one are no drag.
  pressPoint_ = event->position();
  dragging_ = false;
}

void VideoEditorPreviewArea::mouseMoveEvent(QMouseEvent* event) {
  if (!pressPoint_) return;
  const QPointF translation = event->position() - *pressPoint_;
  // A press that strays by 1, 1 (about 1.41) is still a click, while 2, 0 starts a drag. Once
  // started, the drag goes on even when the pointer returns close to the press.
  if (!dragging_ && std::hypot(translation.x(), translation.y()) < minimumDragDistance) return;
  dragging_ = true;
  pan(translation);
}

void VideoEditorPreviewArea::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressPoint_) return QWidget::mouseReleaseEvent(event);
  pressPoint_.reset();
  // A click that never became a drag has changed nothing, so nothing is committed.
  if (std::exchange(dragging_, false)) endPan();
}

void VideoEditorPreviewArea::mouseDoubleClickEvent(QMouseEvent* event) {
  // No press point is set here, so the release that follows a double click does not count as the
  // end of a drag.
  if (event->button() == Qt::LeftButton) resetCrop();
}

void VideoEditorPreviewArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
  painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.9F));
}

void VideoEditorPreviewArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The picture paints its whole rectangle opaque: the preview's rounded
  // shape cuts it, and the titles over it, at the corners.
  setMask(roundedWindowShape(QRectF(rect()), cornerRadius));
  surface_->setGeometry(rect());
  titles_->setPictureRect(rect());
  placeOverlays();
}

void VideoEditorPreviewArea::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A refresh while hidden does not claim the player's pictures, so coming on screen does it.
  refreshSurface();
}

void VideoEditorPreviewArea::placeOverlays() {
  fullscreen_->move(width() - 10 - fullscreen_->width(), 10);
  // The button takes its new size before it is moved, since its place is counted back from its
  // right and bottom edges and the chevron's from its width.
  aspect_->adjustSize();
  aspect_->move(width() - 10 - aspect_->width(), height() - 10 - aspect_->height());
  aspectChevron_->move(aspect_->width() - 8 - aspectChevron_->width(), (aspect_->height() - aspectChevron_->height()) / 2);
}

// Claims the pictures again after another preview has had them; while this one is hidden or has no
// video, the claim is left out.
void VideoEditorPreviewArea::takePlayerPictures() { refreshSurface(); }

void VideoEditorPreviewArea::refreshSurface() {
  const bool shows = editor_.hasVideoClips();
  surface_->setVisible(shows);
  fullscreen_->setEnabled(shows);
  // The newest preview on screen takes the player's pictures.
  if (shows && isVisible()) editor_.setPreviewSurface(surface_);
}

void VideoEditorPreviewArea::updateAccessibleValue() {
  // The percentage is cut, not rounded: a scale of 1.259 reads 125.
  const int percent = static_cast<int>(std::trunc(editor_.previewScale() * 100));
  setAccessibleValue(*this, tr("%1 percent crop zoom").arg(QLocale().toString(percent)));
  aspect_->setText(QStringLiteral("%1% ").arg(percent) + tr("CROP") + QLatin1Char(' ') +
                   rawValueString(editor_.cropAspect()));
  // The new text can change the button's width, so it is placed again to keep its right edge 10
  // pixels from the border.
  placeOverlays();
}

}  // namespace Orvanta
