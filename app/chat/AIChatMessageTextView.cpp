#include "app/chat/AIChatMessageTextView.h"
#include "app/kit/dialogs/SheetOpening.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPaintEvent>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace Orvanta {

namespace {
// A paragraph is broken in pieces of about this many characters, so that a
// reply of one long paragraph never builds one huge layout.
constexpr qsizetype layoutPieceLength = 16384;
// Line breaks kept for this many texts and widths at most.
constexpr qsizetype cachedLayoutLimit = 512;
std::atomic<int> completedLongLayouts{0};

bool stopRequested(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

// Lays out text[from, to) (one paragraph) and appends its lines. A piece
// ends where its last whole line starts, so the breaks are those of one
// layout of the paragraph.
void layOutParagraph(const QString& text, qsizetype from, qsizetype to, const QFont& font, int width,
                     AIChatTextLines& lines, const std::atomic<bool>* stop) {
  if (from == to) {
    lines.push_back({from, 0});
    return;
  }
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  qsizetype position = from;
  while (position < to && !stopRequested(stop)) {
    qsizetype pieceEnd = std::min(to, position + layoutPieceLength);
    if (pieceEnd < to && text.at(pieceEnd - 1).isHighSurrogate()) --pieceEnd;
    QTextLayout layout(text.mid(position, pieceEnd - position), font);
    layout.setTextOption(option);
    layout.beginLayout();
    AIChatTextLines piece;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      piece.push_back({position + line.textStart(), line.textLength()});
    }
    layout.endLayout();
    if (pieceEnd < to && piece.size() > 1) {
      position = piece.back().start;
      piece.pop_back();
    } else {
      position = pieceEnd;
    }
    lines.insert(lines.end(), piece.begin(), piece.end());
  }
}

AIChatTextLines layOutText(const QString& text, const QFont& font, int width, const std::atomic<bool>* stop) {
  AIChatTextLines lines;
  qsizetype from = 0;
  while (!stopRequested(stop)) {
    const qsizetype end = text.indexOf(QLatin1Char('\n'), from);
    layOutParagraph(text, from, end < 0 ? text.size() : end, font, std::max(width, 1), lines, stop);
    if (end < 0) break;
    from = end + 1;
  }
  return lines;
}
}  // namespace

AIChatTextLayoutCache::AIChatTextLayoutCache(QObject* parent) : QObject(parent) {
  // One worker: the newest width of a long text waits behind at most one
  // layout, and the main thread keeps its cores.
  workers_.setMaxThreadCount(1);
}

AIChatTextLayoutCache::~AIChatTextLayoutCache() {
  for (const auto& stop : std::as_const(pending_)) stop->store(true);
  workers_.clear();
  workers_.waitForDone();
}

QString AIChatTextLayoutCache::key(size_t textHash, qsizetype length, const QFont& font, int width) {
  return QStringLiteral("%1:%2:%3:%4").arg(QString::number(textHash), QString::number(length), font.key(),
                                           QString::number(width));
}

AIChatTextLines AIChatTextLayoutCache::layOut(const QString& text, const QFont& font, int width) {
  return layOutText(text, font, width, nullptr);
}

int AIChatTextLayoutCache::longLayoutPasses() { return completedLongLayouts.load(); }

std::shared_ptr<const AIChatTextLines> AIChatTextLayoutCache::lines(const QString& key, const QString& text,
                                                                    const QFont& font, int width) {
  if (const auto found = lines_.constFind(key); found != lines_.constEnd()) return *found;
  if (text.size() <= synchronousLimit) {
    auto laidOut = std::make_shared<const AIChatTextLines>(layOutText(text, font, width, nullptr));
    store(key, laidOut);
    return laidOut;
  }
  if (pending_.contains(key)) return nullptr;
  auto stop = std::make_shared<std::atomic<bool>>(false);
  pending_.insert(key, stop);
  workers_.start([this, stop, key, text, font, width] {
    if (stop->load()) return;
    auto laidOut = std::make_shared<const AIChatTextLines>(layOutText(text, font, width, stop.get()));
    if (stop->load()) return;
    completedLongLayouts.fetch_add(1);
    // The destructor waits for this worker, so the cache is still there.
    QMetaObject::invokeMethod(
        this,
        [this, key, laidOut] {
          pending_.remove(key);
          store(key, laidOut);
          Q_EMIT this->laidOut(key);
        },
        Qt::QueuedConnection);
  });
  return nullptr;
}

void AIChatTextLayoutCache::abandon(const QString& key) {
  if (const auto stop = pending_.take(key)) stop->store(true);
}

void AIChatTextLayoutCache::store(const QString& key, std::shared_ptr<const AIChatTextLines> lines) {
  // Views keep the lines they show; the cache only saves laying them out again.
  if (lines_.size() >= cachedLayoutLimit) lines_.clear();
  lines_.insert(key, std::move(lines));
}

AIChatMessageTextView::AIChatMessageTextView(AIChatTextLayoutCache& cache, QString text, const QFont& font,
                                             const QColor& colour, QWidget* parent)
    : QWidget(parent), cache_(cache), text_(std::move(text)), colour_(colour) {
  setObjectName(QStringLiteral("aiChatMessageText"));
  setFont(font);
  setFocusPolicy(Qt::ClickFocus);
  setCursor(Qt::IBeamCursor);
  // Read out whole: assistive technology gets the message as written.
  setAccessibleName(text_);
  textHash_ = qHash(text_);
  const QFontMetricsF metrics(font);
  lineSpacing_ = metrics.lineSpacing();
  ascent_ = metrics.ascent();
  // A short text's bubble hugs its longest paragraph; a long one takes the
  // bubble's whole width.
  if (text_.size() <= AIChatTextLayoutCache::synchronousLimit) {
    for (const auto paragraph : QStringTokenizer(text_, QLatin1Char('\n'))) {
      naturalWidth_ = std::max(naturalWidth_, metrics.horizontalAdvance(paragraph.toString()));
    }
  } else {
    naturalWidth_ = QWIDGETSIZE_MAX;
  }
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  connect(&cache_, &AIChatTextLayoutCache::laidOut, this, [this](const QString& key) {
    if (key != pendingKey_) return;
    pendingKey_.clear();
    updateGeometry();
    update();
  });
}

std::shared_ptr<const AIChatTextLines> AIChatMessageTextView::linesFor(int width) const {
  if (width == shownWidth_ && shown_) return shown_;
  // Not placed yet: nothing to lay out for.
  if (width <= 0) return nullptr;
  const QString key = AIChatTextLayoutCache::key(textHash_, text_.size(), font(), width);
  auto lines = cache_.lines(key, text_, font(), width);
  if (!lines) {
    // A width the view has left is not worth the worker's time.
    if (!pendingKey_.isEmpty() && pendingKey_ != key) cache_.abandon(pendingKey_);
    pendingKey_ = key;
    return nullptr;
  }
  shown_ = lines;
  shownWidth_ = width;
  return lines;
}

bool AIChatMessageTextView::isLaidOut() const { return linesFor(width()) != nullptr; }

int AIChatMessageTextView::heightForWidth(int width) const {
  if (const auto lines = linesFor(width)) {
    return static_cast<int>(std::ceil(static_cast<double>(std::max<size_t>(lines->size(), 1)) * lineSpacing_));
  }
  // Until the worker answers: about as many lines as the text fills.
  const double characters = QFontMetricsF(font()).averageCharWidth() * static_cast<double>(text_.size());
  return static_cast<int>(std::ceil(std::ceil(characters / std::max(width, 1)) * lineSpacing_));
}

QSize AIChatMessageTextView::sizeHint() const {
  const int width = static_cast<int>(std::min<double>(std::ceil(naturalWidth_) + 1, QWIDGETSIZE_MAX));
  // A long text's height comes from heightForWidth at the bubble's width.
  const int height = text_.size() <= AIChatTextLayoutCache::synchronousLimit
                         ? heightForWidth(width)
                         : static_cast<int>(std::ceil(lineSpacing_));
  return {width, height};
}

QSize AIChatMessageTextView::minimumSizeHint() const {
  // Any width: lines break anywhere, so the bubble never pushes past the list.
  return {static_cast<int>(std::ceil(QFontMetricsF(font()).averageCharWidth() * 4)),
          static_cast<int>(std::ceil(lineSpacing_))};
}

void AIChatMessageTextView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  update();
}

void AIChatMessageTextView::paintEvent(QPaintEvent* event) {
  const auto lines = linesFor(width());
  if (!lines || lines->empty()) return;
  QPainter painter(this);
  const QRect area = event->rect();
  // Only the lines in the exposed area are shaped and drawn.
  const auto first = static_cast<size_t>(std::max(0.0, std::floor(area.top() / lineSpacing_)));
  const auto last = std::min(lines->size(), static_cast<size_t>(std::ceil((area.bottom() + 1) / lineSpacing_)) + 1);
  const qsizetype selectionStart = std::min(anchor_, cursor_);
  const qsizetype selectionEnd = std::max(anchor_, cursor_);
  QColor highlight = palette().color(QPalette::Highlight);
  highlight.setAlphaF(0.45F);
  painter.setPen(colour_);
  for (size_t index = first; index < last; ++index) {
    const AIChatTextLine& line = (*lines)[index];
    const double top = static_cast<double>(index) * lineSpacing_;
    const qsizetype from = std::max(selectionStart, line.start);
    const qsizetype to = std::min(selectionEnd, line.start + line.length);
    if (from < to) {
      const double left = xOf(line, from);
      painter.fillRect(QRectF(left, top, xOf(line, to) - left, lineSpacing_), highlight);
    }
    painter.drawText(QPointF(0, top + ascent_), text_.mid(line.start, line.length));
  }
}

double AIChatMessageTextView::xOf(const AIChatTextLine& line, qsizetype position) const {
  return QFontMetricsF(font()).horizontalAdvance(text_.mid(line.start, position - line.start));
}

qsizetype AIChatMessageTextView::positionAt(const QPoint& point) const {
  const auto lines = linesFor(width());
  if (!lines || lines->empty()) return 0;
  if (point.y() < 0) return 0;
  const auto index = static_cast<size_t>(point.y() / lineSpacing_);
  if (index >= lines->size()) return text_.size();
  const AIChatTextLine& line = (*lines)[index];
  QTextLayout layout(text_.mid(line.start, line.length), font());
  layout.beginLayout();
  QTextLine shaped = layout.createLine();
  shaped.setLineWidth(QWIDGETSIZE_MAX);
  layout.endLayout();
  return line.start + shaped.xToCursor(point.x());
}

QString AIChatMessageTextView::selectedText() const {
  const qsizetype from = std::min(anchor_, cursor_);
  return text_.mid(from, std::max(anchor_, cursor_) - from);
}

void AIChatMessageTextView::copySelection() const {
  if (const QString selected = selectedText(); !selected.isEmpty()) QApplication::clipboard()->setText(selected);
}

void AIChatMessageTextView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  anchor_ = cursor_ = positionAt(event->position().toPoint());
  update();
}

void AIChatMessageTextView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
  cursor_ = positionAt(event->position().toPoint());
  update();
}

void AIChatMessageTextView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    copySelection();
  } else if (event->matches(QKeySequence::SelectAll)) {
    anchor_ = 0;
    cursor_ = text_.size();
    update();
  } else {
    QWidget::keyPressEvent(event);
  }
}

void AIChatMessageTextView::contextMenuEvent(QContextMenuEvent* event) {
  // Without a loop of its own: a reply can rebuild the transcript, and this
  // view with it, while the menu is open.
  auto* menu = new QMenu(this);
  QAction* copy = menu->addAction(tr("Copy"), this, &AIChatMessageTextView::copySelection);
  copy->setEnabled(anchor_ != cursor_);
  menu->addAction(tr("Select All"), this, [this] {
    anchor_ = 0;
    cursor_ = text_.size();
    update();
  });
  popUpMenu(menu, event->globalPos());
}

}  // namespace Orvanta
