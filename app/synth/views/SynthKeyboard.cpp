/*
 * Draws a piano keyboard or, while a drum kit is selected, a set of drum pads, and turns mouse
 * presses and assistive actions into preview notes on the synthesizer service. A press goes to the
 * service as a preview note and a release goes through one shared helper that sends the note-off.
 * In the other direction, the service's signals reach the keyboard, which gathers the sounding
 * notes into a sorted list and repaints when it changes. Painting, hit testing and accessibility
 * share one layout function computed from the current size and note range, so what is seen, struck
 * and announced agrees.
 */
#include "app/synth/views/SynthKeyboard.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <map>

#include "app/synth/service/SynthesizerService.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/synth/views/SynthViewStyle.h"

namespace Orvanta {

namespace {

// Each painted key is an element of its own for assistive tools: a button
// named by its note, pressed while it sounds.
class SynthKeyAccessible final : public QAccessibleInterface {
 public:
  SynthKeyAccessible(SynthMiniKeyboard* keyboard, int note) : keyboard_(keyboard), note_(note) {}
  // An interface may be held by an assistive tool after its key is gone. It becomes invalid when
  // the keyboard is destroyed, when the note leaves the shown range, or while the drum pads
  // replace the keys.
  bool isValid() const override { return keyboard_ && frame().has_value(); }
  // A key is only painted, with no QObject behind it, so its place in the tree comes from parent()
  // and its window from the keyboard.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return keyboard_ ? keyboard_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(keyboard_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Name ? SynthMiniKeyboard::tr("MIDI note %1").arg(QLocale().toString(note_)) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    const auto key = frame();
    if (!key) return {};
    // The layout is in the keyboard's own coordinates, while accessibility rectangles are in
    // screen coordinates. Only the corner needs mapping, as the size stays the same.
    return QRectF(keyboard_->mapToGlobal(key->rect.topLeft()), key->rect.size()).toRect();
  }
  QAccessible::Role role() const override { return QAccessible::Button; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (keyboard_ && keyboard_->isLit(note_)) state.pressed = true;
    return state;
  }

 private:
  // Looks the key up afresh in the current layout, so a resize or a new note range is followed
  // without any stored geometry to update.
  std::optional<SynthKeyFrame> frame() const {
    if (!keyboard_ || keyboard_->showsDrumPads()) return std::nullopt;
    for (const auto& key : keyboard_->keys()) {
      if (key.note == note_) return key;
    }
    return std::nullopt;
  }

  // Reads as null once the keyboard is destroyed, which the methods above test before they use it.
  QPointer<SynthMiniKeyboard> keyboard_;
  int note_;
};

// Presents the painted keys as child elements, in the order of the layout: white keys first, then
// black ones. While the drum pads show, it falls back to the ordinary widget children, since the
// pads are real widgets with interfaces of their own.
class SynthKeyboardAccessible final : public QAccessibleWidget {
 public:
  explicit SynthKeyboardAccessible(SynthMiniKeyboard* keyboard) : QAccessibleWidget(keyboard, QAccessible::Grouping) {}
  ~SynthKeyboardAccessible() override {
    // The key interfaces are registered with QAccessible, which owns them from then on. They must
    // be removed through its registry by ID, not deleted directly.
    for (const auto& [note, key] : keys_) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(key));
  }
  int childCount() const override { return keyboard()->showsDrumPads() ? QAccessibleWidget::childCount() : shown(); }
  QAccessibleInterface* child(int index) const override {
    if (keyboard()->showsDrumPads()) return QAccessibleWidget::child(index);
    const auto frames = keyboard()->keys();
    if (index < 0 || index >= static_cast<int>(frames.size())) return nullptr;
    const int note = frames[static_cast<std::size_t>(index)].note;
    // Interfaces are made on first request and kept by note, not by index. The same note therefore
    // keeps its identity when the range moves and its index changes.
    auto& key = keys_[note];
    if (key == nullptr) {
      key = new SynthKeyAccessible(keyboard(), note);
      QAccessible::registerAccessibleInterface(key);
    }
    return key;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (keyboard()->showsDrumPads()) return QAccessibleWidget::indexOfChild(child);
    const auto frames = keyboard()->keys();
    for (std::size_t index = 0; index < frames.size(); ++index) {
      // Uses find rather than operator[], which would insert a null entry for a key that has not
      // been asked for. Such a key cannot be the child sought anyway.
      const auto found = keys_.find(frames[index].note);
      if (found != keys_.end() && found->second == child) return static_cast<int>(index);
    }
    return -1;
  }

 private:
  SynthMiniKeyboard* keyboard() const { return static_cast<SynthMiniKeyboard*>(widget()); }
  int shown() const { return static_cast<int>(keyboard()->keys().size()); }

  // Mutable because the const child() fills it lazily. Entries for notes that have left the range
  // stay until the destructor, ready if the range comes back.
  mutable std::map<int, QAccessibleInterface*> keys_;
};

// A pad is a button whose default action plays one tap; it leaves the
// pad's held look alone.
class SynthDrumPadAccessible final : public QAccessibleWidget {
 public:
  explicit SynthDrumPadAccessible(SynthDrumPad* pad) : QAccessibleWidget(pad, QAccessible::Button) {}
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction()) static_cast<SynthDrumPad*>(widget())->tap();
  }
};

// Factory that Qt calls with a class name and an object; null means the class is not handled here
// and lets Qt look further. The names must match the meta-object's, namespace included, because
// the casts rely on that match alone.
QAccessibleInterface* keyboardAccessible(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  if (className == QLatin1String("Orvanta::SynthDrumPad")) {
    return new SynthDrumPadAccessible(static_cast<SynthDrumPad*>(object));
  }
  if (className != QLatin1String("Orvanta::SynthMiniKeyboard")) return nullptr;
  return new SynthKeyboardAccessible(static_cast<SynthMiniKeyboard*>(object));
}

}  // namespace

bool synthNoteIsBlack(int note) {
  // The remainder of a negative number is negative in C++, so 12 is added before the second
  // remainder. For example, -2 gives -2, then 10, a black key.
  const int pitchClass = ((note % 12) + 12) % 12;
  return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
}

// Lays out the notes from lower up to, but not including, upper. White keys come first and black
// keys after them; painting relies on this order to put the black keys on top. An empty range
// gives an empty list.
std::vector<SynthKeyFrame> synthKeyboardLayout(int lower, int upper, double width, double height) {
  std::vector<int> whites;
  for (int note = lower; note < upper; ++note) {
    if (!synthNoteIsBlack(note)) whites.push_back(note);
  }
  // The floor of 1 avoids dividing by zero when the range holds no white key. With notes 60 to 71
  // over a width of 700 there are 7 white keys, so w is 100 and each is 99 wide with a gap of 1.
  const double w = width / static_cast<double>(std::max<std::size_t>(whites.size(), 1));
  const double whiteWidth = std::max(w - 1, 4.0);
  std::vector<SynthKeyFrame> keys;
  for (std::size_t index = 0; index < whites.size(); ++index) {
    keys.push_back({whites[index], false, QRectF(static_cast<double>(index) * (whiteWidth + 1), 0, whiteWidth, height)});
  }
  for (int note = lower; note < upper; ++note) {
    if (!synthNoteIsBlack(note)) continue;
    // Searches from the top down for the nearest white key below this black one. If there is none,
    // as for note 61 in a range that starts at 61, the black key gets no frame.
    const auto below = std::ranges::find_if(whites.rbegin(), whites.rend(), [note](int white) { return white < note; });
    if (below == whites.rend()) continue;
    // The distance to the reverse end is the white key's index plus one, which is the number of
    // white keys to the left of the boundary. For note 61 above 60, k is 1: with w at 100 the
    // black key starts at 71 and is 58 wide, centred on the boundary at 100.
    const auto k = static_cast<double>(whites.rend() - below);
    keys.push_back({note, true, QRectF(k * w - 0.29 * w, 0, std::max(0.58 * w, 3.0), 0.61 * height)});
  }
  return keys;
}

// The order here is the order on screen: left to right in the single row, and eight to a line in
// the grid. The layout code counts on exactly 24 entries, so a change of length must be made there
// too.
const std::array<SynthDrumPadEntry, 24> synthDrumPadEntries{{
    {36, QT_TRANSLATE_NOOP("SynthDrumPads", "Kick")},       {38, QT_TRANSLATE_NOOP("SynthDrumPads", "Snare")},
    {42, QT_TRANSLATE_NOOP("SynthDrumPads", "Closed hat")}, {46, QT_TRANSLATE_NOOP("SynthDrumPads", "Open hat")},
    {45, QT_TRANSLATE_NOOP("SynthDrumPads", "Low tom")},    {50, QT_TRANSLATE_NOOP("SynthDrumPads", "High tom")},
    {39, QT_TRANSLATE_NOOP("SynthDrumPads", "Clap")},       {37, QT_TRANSLATE_NOOP("SynthDrumPads", "Rim")},
    {49, QT_TRANSLATE_NOOP("SynthDrumPads", "Crash")},      {51, QT_TRANSLATE_NOOP("SynthDrumPads", "Ride")},
    {54, QT_TRANSLATE_NOOP("SynthDrumPads", "Shaker")},     {56, QT_TRANSLATE_NOOP("SynthDrumPads", "Cowbell")},
    {35, QT_TRANSLATE_NOOP("SynthDrumPads", "Sub kick")},   {40, QT_TRANSLATE_NOOP("SynthDrumPads", "Brush snare")},
    {41, QT_TRANSLATE_NOOP("SynthDrumPads", "Floor tom")},  {43, QT_TRANSLATE_NOOP("SynthDrumPads", "Mid tom")},
    {64, QT_TRANSLATE_NOOP("SynthDrumPads", "Low conga")},  {62, QT_TRANSLATE_NOOP("SynthDrumPads", "High conga")},
    {60, QT_TRANSLATE_NOOP("SynthDrumPads", "Bongo")},      {70, QT_TRANSLATE_NOOP("SynthDrumPads", "Maracas")},
    {75, QT_TRANSLATE_NOOP("SynthDrumPads", "Claves")},     {73, QT_TRANSLATE_NOOP("SynthDrumPads", "Guiro")},
    {76, QT_TRANSLATE_NOOP("SynthDrumPads", "Woodblock")},  {78, QT_TRANSLATE_NOOP("SynthDrumPads", "Electro zap")},
}};

namespace {

// The note-off every key and pad sends when let go, whether or not it
// sounded.
void releasePreview(SynthesizerService& synthesizer, int note) {
  synthesizer.removePressedPreviewNote(note);
  synthesizer.sendNoteOff(0, note, 0);
}

}  // namespace

SynthDrumPad::SynthDrumPad(SynthesizerService& synthesizer, int pitch, QString title, QWidget* parent)
    : QWidget(parent), synthesizer_(synthesizer), pitch_(pitch), title_(std::move(title)) {
  setAccessibleName(title_);
  setToolTip(title_);
}

void SynthDrumPad::setInk(const QColor& ink) {
  ink_ = ink;
  update();
}

void SynthDrumPad::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(ink_, held_ ? 0.23 : 0.08));
  painter.drawRoundedRect(QRectF(rect()), 5, 5);
  QFont font = fixedFont(9, this->font().weight());
  const double natural = QFontMetricsF(font).horizontalAdvance(title_);
  // Leaves 2 on either side of the name and never falls below 1. In a pad 54 wide the room is 50;
  // a name 70 wide at size 9 scales by about 0.71 to 6.4, which rounds down to size 6.
  const double room = std::max(width() - 4, 1);
  // A long name shrinks to fit its pad, to 0.65 of the size at the least.
  if (natural > room) font = fixedFont(std::max(1.0, std::floor(9 * std::max(room / natural, 0.65))), font.weight());
  painter.setFont(font);
  painter.setPen(ink_);
  // The lower limit on the font size can leave a name still too wide, so what does not fit is cut
  // with an ellipsis.
  const QString shown = QFontMetrics(font).elidedText(title_, Qt::ElideRight, static_cast<int>(room));
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shown);
}

void SynthDrumPad::mousePressEvent(QMouseEvent* event) {
  // The held flag pairs each press with one release: a second press while held sends nothing, and
  // a release without a press is ignored.
  if (event->button() != Qt::LeftButton || held_) return;
  held_ = true;
  update();
  synthesizer_.pressPreviewNote(pitch_, synthPreviewVelocity);
}

void SynthDrumPad::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && held_) release();
}

void SynthDrumPad::hideEvent(QHideEvent* event) {
  // A pad can be hidden while the mouse is down, for instance when the sound changes from a drum
  // kit. Letting go here keeps the note from staying pressed; the flag is then clear, so a later
  // mouse release sends no second note-off.
  if (held_) release();
  QWidget::hideEvent(event);
}

// Sends the press and the note-off back to back, without going through the held flag or a repaint.
void SynthDrumPad::tap() {
  synthesizer_.pressPreviewNote(pitch_, synthPreviewVelocity);
  releasePreview(synthesizer_, pitch_);
}

void SynthDrumPad::release() {
  held_ = false;
  update();
  releasePreview(synthesizer_, pitch_);
}

SynthDrumPads::SynthDrumPads(SynthesizerService& synthesizer, QWidget* parent) : QWidget(parent) {
  setAccessibleName(tr("Drum pads"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // layoutPads sizes the content itself, so that the single row can be wider than the viewport and
  // scroll.
  scroll_->setWidgetResizable(false);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setAttribute(Qt::WA_TranslucentBackground);
  layout->addWidget(scroll_);
  content_ = new QWidget;
  for (const auto& entry : synthDrumPadEntries) {
    pads_.push_back(new SynthDrumPad(synthesizer, entry.note, tr(entry.label), content_));
  }
  // The scroll area takes ownership of the content, and the pads go with it as the content's
  // children.
  scroll_->setWidget(content_);
  makeSeeThrough(*scroll_);
  // The row's scroll indicator lies over the pads, so that they keep the
  // whole height; it moves the area's own (hidden) bar and follows it.
  // Presses on it strike the pad beneath; the wheel turned over it still
  // scrolls the row (wheelEvent).
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  indicator_ = new QScrollBar(Qt::Horizontal, this);
  indicator_->setObjectName(QStringLiteral("drumPadsScrollIndicator"));
  indicator_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QScrollBar* hidden = scroll_->horizontalScrollBar();
  // The indicator's range mirrors the hidden bar's. Its visibility depends on that range, so it is
  // placed again at the same time.
  connect(hidden, &QScrollBar::rangeChanged, indicator_, [this](int least, int most) {
    indicator_->setRange(least, most);
    placeIndicator();
  });
  // The two bars drive each other. This does not loop, because a scroll bar emits valueChanged
  // only when its value really changes.
  connect(hidden, &QScrollBar::valueChanged, indicator_, &QScrollBar::setValue);
  connect(indicator_, &QScrollBar::valueChanged, hidden, &QScrollBar::setValue);
  // Gives the pads and the indicator a first colour; it must come after both exist, since setInk
  // touches them directly.
  setInk(Qt::white);
}

void SynthDrumPads::setInk(const QColor& ink) {
  for (auto* pad : pads_) pad->setInk(ink);
  makeThinScrollBar(*indicator_, withAlpha(ink, 0.25), indicatorThickness, 24);
}

void SynthDrumPads::placeIndicator() {
  QScrollBar* hidden = scroll_->horizontalScrollBar();
  // The area fills the pads' width: a page is that width.
  indicator_->setPageStep(width());
  indicator_->setGeometry(0, height() - indicatorThickness, width(), indicatorThickness);
  // Shown only for the single row, and only when there is something to scroll. At a width of 400
  // the row of 1557 leaves a range of 0 to 1157.
  indicator_->setVisible(!showsGrid_ && hidden->maximum() > hidden->minimum());
  indicator_->raise();
}

// The indicator lets mouse events through, so a wheel turn over it that the widgets beneath do not
// accept arrives here. Anywhere else the event is ignored and passes on to the parent.
void SynthDrumPads::wheelEvent(QWheelEvent* event) {
  const QPointF at = event->position() - indicator_->geometry().topLeft();
  if (!indicator_->isVisible() || !indicator_->rect().contains(at.toPoint())) {
    event->ignore();
    return;
  }
  // The copy carries the position in the indicator's coordinates and keeps the rest of the event
  // as it was.
  QWheelEvent turned(at, event->globalPosition(), event->pixelDelta(), event->angleDelta(), event->buttons(),
                     event->modifiers(), event->phase(), event->inverted(), event->source(), event->pointingDevice());
  QCoreApplication::sendEvent(indicator_, &turned);
  // Hands the bar's answer back, so a turn it does not use can go on to the parent.
  event->setAccepted(turned.isAccepted());
}

void SynthDrumPads::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutPads();
}

// Chooses between a grid of 8 by 3 and a single scrolling row by the height alone, then sets the
// geometry of the pads and the content.
void SynthDrumPads::layoutPads() {
  constexpr double spacing = 3;
  const double h = height();
  // Must be set before the content is resized: that can change the hidden bar's range, which calls
  // placeIndicator at once, and that reads this flag.
  showsGrid_ = h >= gridMinimumHeight;
  if (showsGrid_) {
    // Seven gaps separate eight pads: a width of 800 gives (800 - 21) / 8, about 97.4. The minimum
    // of 10 takes over below a width of 101, and the content is then wider than the widget.
    const double padWidth = std::max((width() - 7 * spacing) / 8, 10.0);
    // The 6 is the two gaps of 3 between three lines. At a height of 156 each pad is 50 high and
    // the lines start at 0, 53 and 106.
    const double padHeight = (h - 6) / 3;
    content_->resize(static_cast<int>(std::ceil(8 * padWidth + 7 * spacing)), static_cast<int>(h));
    for (std::size_t index = 0; index < pads_.size(); ++index) {
      const double column = static_cast<double>(index % 8);
      // Integer division is intended: pad 10 falls in column 2 of row 1.
      const double row = static_cast<double>(index / 8);
      pads_[index]->setGeometry(QRectF(column * (padWidth + spacing), row * (padHeight + spacing), padWidth, padHeight)
                                    .toRect());
    }
    placeIndicator();
    return;
  }
  constexpr double padWidth = 62;
  const double rowHeight = std::max(h, 1.0);
  // 24 pads of 62 and 23 gaps of 3 make 1557, whatever the widget's width.
  content_->resize(static_cast<int>(24 * padWidth + 23 * spacing), static_cast<int>(rowHeight));
  for (std::size_t index = 0; index < pads_.size(); ++index) {
    pads_[index]->setGeometry(
        QRectF(static_cast<double>(index) * (padWidth + spacing), 0, padWidth, rowHeight).toRect());
  }
  // Needed even when the scroll range is unchanged, because the indicator's place follows the
  // widget's height and width.
  placeIndicator();
}

SynthMiniKeyboard::SynthMiniKeyboard(SynthesizerService& synthesizer, int lower, int upper, QWidget* parent)
    : QWidget(parent), synthesizer_(synthesizer), lower_(lower), upper_(upper) {
  // A static initialiser runs once in the process, so further keyboards do not install the factory
  // again.
  static const bool installed = [] {
    QAccessible::installFactory(keyboardAccessible);
    return true;
  }();
  (void)installed;
  setAccessibleName(tr("On-screen keyboard"));
  connect(&synthesizer_, &SynthesizerService::soundChanged, this, &SynthMiniKeyboard::followSound);
  connect(&synthesizer_, &SynthesizerService::visualFrameChanged, this, &SynthMiniKeyboard::followFrame);
  connect(&synthesizer_, &SynthesizerService::pressedPreviewNotesChanged, this, &SynthMiniKeyboard::followFrame);
  // The signals report only later changes, so the present sound and notes are read once here.
  followSound();
  followFrame();
}

// Tests isHidden rather than isVisible, so the answer is right even before the window itself is on
// screen.
bool SynthMiniKeyboard::showsDrumPads() const { return pads_ != nullptr && !pads_->isHidden(); }

void SynthMiniKeyboard::followSound() {
  const bool drums = synthesizer_.isDrumKitSelected();
  // The pads are built the first time a drum kit is selected and are then kept, shown or hidden as
  // the sound changes. They take their colour from the palette, where setInk has stored it.
  if (drums && pads_ == nullptr) {
    pads_ = new SynthDrumPads(synthesizer_, this);
    pads_->setInk(palette().color(QPalette::WindowText));
    pads_->setGeometry(rect());
  }
  if (pads_ == nullptr) return;
  if (drums) {
    // A key still held is let go before the pads cover the keyboard. The other way round, hiding
    // the pads makes a held pad release itself.
    release();
    pads_->show();
  } else {
    pads_->hide();
  }
  update();
}

void SynthMiniKeyboard::followFrame() {
  std::vector<int> lit;
  // Held notes light at once, and also where no sound server lets the
  // renderer report them: the computer keyboard's, another keyboard's.
  for (int note : synthesizer_.pressedPreviewNotes()) {
    if (note >= lower_ && note < upper_) lit.push_back(note);
  }
  for (int note : synthesizer_.visualFrame().activeNotes) {
    if (note >= lower_ && note < upper_) lit.push_back(note);
  }
  // isLit searches this list by halves, so it must be sorted. Removing duplicates also keeps the
  // comparison below true to what is seen: 60 and 64 pressed with 60 also active gives just 60 and
  // 64.
  std::ranges::sort(lit);
  lit.erase(std::unique(lit.begin(), lit.end()), lit.end());
  // Only a change of what is lit here repaints.
  if (lit == lit_) return;
  lit_ = std::move(lit);
  update();
}

// The key under the mouse counts as lit straight away, without waiting for the service to report
// it. An empty pressed_ equals no note.
bool SynthMiniKeyboard::isLit(int note) const { return std::ranges::binary_search(lit_, note) || pressed_ == note; }

std::vector<SynthKeyFrame> SynthMiniKeyboard::keys() const { return synthKeyboardLayout(lower_, upper_, width(), height()); }

void SynthMiniKeyboard::setInk(const QColor& ink) {
  // The palette is the store for the ink, so a colour set before the pads exist reaches them when
  // followSound creates them.
  QPalette keys = palette();
  keys.setColor(QPalette::WindowText, ink);
  setPalette(keys);
  if (pads_) pads_->setInk(ink);
}

void SynthMiniKeyboard::setNoteRange(int lower, int upper) {
  if (lower == lower_ && upper == upper_) return;
  lower_ = lower;
  upper_ = upper;
  // The key would no longer be on screen to show as pressed, so its note is ended along with the
  // change of range.
  if (pressed_ && (*pressed_ < lower_ || *pressed_ >= upper_)) release();
  lit_.clear();
  followFrame();
  // followFrame returns early when no note is lit in the new range, yet the keys themselves have
  // changed, so the repaint is asked for here.
  update();
}

void SynthMiniKeyboard::paintEvent(QPaintEvent*) {
  if (showsDrumPads()) return;
  // The keys are drawn into a picture only when they change: a moving
  // backdrop under them repaints them every frame, and their antialiased
  // outlines cost far more to draw than the picture costs to blend.
  const QColor accent = palette().color(QPalette::Highlight);
  const qreal ratio = devicePixelRatioF();
  std::vector<std::pair<SynthKeyFrame, bool>> shown;
  for (const auto& key : keys()) shown.emplace_back(key, isLit(key.note));
  // The picture is sized in device pixels: 300 by 80 at a ratio of 2 is 600 by 160. Setting the
  // same ratio on the image lets the drawing below use widget coordinates.
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  const auto same = [](const auto& a, const auto& b) {
    return a.first.note == b.first.note && a.first.isBlack == b.first.isBlack && a.first.rect == b.first.rect &&
           a.second == b.second;
  };
  // The picture is reused only if its size, pixel ratio, accent and every key's place and lit
  // state are unchanged. Anything new that affects the drawing must be compared here too, or the
  // old picture stays.
  if (face_.size() != pixels || face_.devicePixelRatio() != ratio || faceAccent_ != accent.rgba() ||
      !std::equal(shown.begin(), shown.end(), faceKeys_.begin(), faceKeys_.end(), same)) {
    face_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    face_.setDevicePixelRatio(ratio);
    face_.fill(Qt::transparent);
    QPainter painter(&face_);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 5, 5);
    painter.setClipPath(clip);
    for (const auto& [key, on] : shown) {
      const double radius = key.isBlack ? 2 : 3;
      // The drop shadow, one point down.
      painter.setPen(Qt::NoPen);
      painter.setBrush(withAlpha(Qt::black, key.isBlack ? 0.12 : 0.18));
      painter.drawRoundedRect(key.rect.translated(0, 1), radius, radius);
      QColor fill = on ? withAlpha(accent, key.isBlack ? 0.9 : 0.78) : key.isBlack ? withAlpha(Qt::black, 0.78) : withAlpha(Qt::white, 0.68);
      painter.setBrush(fill);
      painter.setPen(QPen(key.isBlack ? withAlpha(Qt::white, 0.12) : withAlpha(Qt::black, 0.28), key.isBlack ? 0.7 : 1));
      // A black key replaces what lies under it: its translucent fill would
      // let the white keys' borders show through it.
      painter.setCompositionMode(key.isBlack ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver);
      painter.drawRoundedRect(key.rect, radius, radius);
      painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // Remembers what the picture was drawn from, for the comparison at the next paint.
    faceKeys_ = std::move(shown);
    faceAccent_ = accent.rgba();
  }
  QPainter(this).drawImage(QPointF(0, 0), face_);
}

void SynthMiniKeyboard::mousePressEvent(QMouseEvent* event) {
  // Only one key can be held by the mouse at a time, so a press while another is held is ignored.
  if (event->button() != Qt::LeftButton || pressed_ || showsDrumPads()) return;
  const auto frames = keys();
  const QPointF point = event->position();
  // Black keys lie on top.
  std::optional<int> hit;
  for (auto it = frames.rbegin(); it != frames.rend() && !hit; ++it) {
    if (it->isBlack && it->rect.contains(point)) hit = it->note;
  }
  for (const auto& key : frames) {
    // White keys are tried only when no black key was hit, because they run the full height
    // beneath the black ones. A point in the gap between two white keys hits nothing.
    if (!hit && !key.isBlack && key.rect.contains(point)) hit = key.note;
  }
  if (!hit) return;
  // Recorded before the note is sent, so the key lights at once and release() knows which note to
  // end.
  pressed_ = hit;
  update();
  synthesizer_.pressPreviewNote(*hit, synthPreviewVelocity);
}

void SynthMiniKeyboard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) release();
}

void SynthMiniKeyboard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (pads_ != nullptr) pads_->setGeometry(rect());
}

void SynthMiniKeyboard::hideEvent(QHideEvent* event) {
  release();
  QWidget::hideEvent(event);
}

void SynthMiniKeyboard::release() {
  // Makes release() harmless when no key is held, which the mouse, hide and sound handlers rely on
  // as they call it unconditionally.
  if (!pressed_) return;
  // The note is copied out first because the reset empties pressed_. Clearing it before the
  // service is told means the key no longer counts as held if a signal comes back during the call.
  const int note = *pressed_;
  pressed_.reset();
  update();
  releasePreview(synthesizer_, note);
}

}  // namespace Orvanta
