/*
 * Shows a filled draft as a column of page images in a dialog whose reveal button stays disabled
 * until the check box is ticked. Setting a path clears the column and starts a pool job, which
 * draws page after page and posts each image to the main thread. A counter shared by view and job
 * marks the load in force: a new path or the view's end raises it, and pages of an older load are
 * dropped. Presenting a hidden dialog swaps in a new view first, so the file is read again.
 */
#include "app/info/documents/views/DocumentDraftPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

#include "app/info/documents/DocumentEngine.h"
#include "app/info/documents/DocumentsModel.h"
#include "app/kit/controls/SeeThroughScrollArea.h"

namespace Orvanta {

namespace {

// Sharp at the preview's width on a 2x screen, and at most 24 pages of it.
constexpr int renderedLongestSide = 1'400;
constexpr int pageSpacing = 12;

}  // namespace

// The counter lives on the heap because a running job can outlast the view and still has to read
// it.
DocumentPDFView::DocumentPDFView(QWidget* parent)
    : QScrollArea(parent), generation_(std::make_shared<std::atomic<unsigned>>(0)) {
  setObjectName(QStringLiteral("documentPDFView"));
  setWidgetResizable(true);
  column_ = new QWidget(this);
  layout_ = new QVBoxLayout(column_);
  layout_->setSpacing(pageSpacing);
  // The trailing stretch holds the pages at the top and stays the last item; pages are inserted
  // before it.
  layout_->addStretch();
  setWidget(column_);
  makeSeeThrough(*this);
}

// Raising the counter makes a job still drawing stop before its next page.
DocumentPDFView::~DocumentPDFView() { ++*generation_; }

void DocumentPDFView::setPath(const std::filesystem::path& path) {
  if (path == path_) return;
  path_ = path;
  // Taken before the job starts: if the first load holds 1 and a second path raises the counter to
  // 2, the first job's loop test fails and its pages already posted are ignored.
  const unsigned generation = ++*generation_;
  for (QLabel* page : pages_) delete page;
  pages_.clear();
  images_.clear();
  while (layout_->count() > 1) delete layout_->takeAt(0)->widget();
  // Tells listeners of the emptied view, where pageCount() is 0 until the first page arrives.
  emit pagesChanged();
  QPointer<DocumentPDFView> view(this);
  auto current = generation_;
  QThreadPool::globalInstance()->start([view, current, generation, path] {
    const auto count = pdfPageCount(path);
    // A file that does not read as a PDF leaves the view empty.
    if (!count) return;
    // The count is tested before each page, so a superseded job finishes at most the page in hand.
    // A page that cannot be drawn ends the load and leaves the earlier ones standing.
    for (int index = 0; index < *count && *current == generation; ++index) {
      auto page = renderPDFPage(path, index, renderedLongestSide);
      if (!page) return;
      // Posted to the application object, which outlives the view, so widgets are touched on the
      // main thread only. View and counter are tested again there, since either can change while
      // the call waits in the queue.
      QMetaObject::invokeMethod(qApp, [view, current, generation, image = std::move(*page)]() mutable {
        if (view && *current == generation) view->addPage(std::move(image));
      });
    }
  });
}

void DocumentPDFView::addPage(QImage page) {
  auto* label = new QLabel(column_);
  label->setAlignment(Qt::AlignHCenter);
  layout_->insertWidget(layout_->count() - 1, label);
  // images_ and pages_ run in step: the same index gives a page's full drawing and its label.
  images_.push_back(std::move(page));
  pages_.push_back(label);
  fitPages();
  emit pagesChanged();
}

void DocumentPDFView::fitPages() {
  // Scales from the kept drawing, never from the shown pixmap, so repeated resizing does not blur.
  // With a viewport of 800 and a left margin of 9 the width is 782: a 1000 wide page shrinks to
  // 782, a 600 wide one stays as it is.
  const int width = std::max(120, viewport()->width() - 2 * layout_->contentsMargins().left());
  for (std::size_t index = 0; index < pages_.size(); ++index) {
    const QImage& image = images_[index];
    const QImage fitted = image.width() > width ? image.scaledToWidth(width, Qt::SmoothTransformation) : image;
    pages_[index]->setPixmap(QPixmap::fromImage(fitted));
  }
}

void DocumentPDFView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  fitPages();
}

DocumentDraftPreview::DocumentDraftPreview(DocumentsModel& documents, QWidget* parent)
    : QDialog(parent), documents_(documents) {
  setObjectName(QStringLiteral("documentDraftPreview"));
  setWindowTitle(tr("Filled draft"));
  setFixedSize(820, 720);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(10);
  auto* title = new QLabel(tr("Filled draft — review every page"), this);
  // The sheet's title style against the window's body text.
  QFont titleFont = title->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
  titleFont.setBold(true);
  title->setFont(titleFont);
  layout->addWidget(title);
  auto* reminder = new QLabel(tr("Check text fit, placement, missing fields, dates, and the original instructions. This "
                                 "has not been signed or submitted."),
                              this);
  reminder->setObjectName(QStringLiteral("draftReminder"));
  reminder->setWordWrap(true);
  // The caption font, as the workspace's other notes.
  QFont caption = reminder->font();
  caption.setPointSizeF(caption.pointSizeF() * 0.85);
  reminder->setFont(caption);
  layout->addWidget(reminder);
  pdf_ = new DocumentPDFView(this);
  layout->addWidget(pdf_, 1);
  reviewed_ = new QCheckBox(tr("I have checked the values, placement, and blank fields"), this);
  layout->addWidget(reviewed_);
  auto* buttons = new QHBoxLayout();
  auto* back = new QPushButton(tr("Back to field positions"), this);
  back->setObjectName(QStringLiteral("backToFieldPositions"));
  reveal_ = new QPushButton(tr("Show draft in Files"), this);
  reveal_->setObjectName(QStringLiteral("showDraftInFiles"));
  reveal_->setEnabled(false);
  buttons->addWidget(back);
  buttons->addStretch();
  buttons->addWidget(reveal_);
  layout->addLayout(buttons);
  // Clearing the box disables the button again, which present() relies on when it resets the
  // check.
  connect(reviewed_, &QCheckBox::toggled, reveal_, &QPushButton::setEnabled);
  connect(back, &QPushButton::clicked, this, &QDialog::reject);
  // Revealing leaves the preview open.
  connect(reveal_, &QPushButton::clicked, this, [this] { documents_.revealDraftPreview(); });
  // Any way of closing it only ends the preview.
  connect(this, &QDialog::finished, this, [this] { documents_.closeDraftPreview(); });
}

void DocumentDraftPreview::present(const std::filesystem::path& path) {
  // Open, the same file keeps its pages and place; each showing reads the
  // file afresh, since it may have been written again meanwhile.
  if (isVisible()) {
    pdf_->setPath(path);
    return;
  }
  // A new view is needed because setPath() returns early for a path it already holds. The layout
  // hands back the old item but leaves the old widget alive, so both are deleted here; a pointer
  // taken earlier from pdfView() is then invalid.
  auto* fresh = new DocumentPDFView(this);
  delete layout()->replaceWidget(pdf_, fresh);
  delete pdf_;
  pdf_ = fresh;
  pdf_->setPath(path);
  reviewed_->setChecked(false);
  open();
}

}  // namespace Orvanta
