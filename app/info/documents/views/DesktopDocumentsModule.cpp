#include "app/info/documents/views/DesktopDocumentsModule.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/info/documents/DocumentsModel.h"
#include "app/platform/RawValueEnum.h"
#include "app/shell/model/AppModel.h"

namespace Orvanta {

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

QString rowDetail(const DocumentRecord& record) {
  return record.assessment ? record.assessment->nextAction : QStringLiteral("Ready for review · stored locally");
}

QCoro::Task<void> prepareAnalysis(QPointer<DesktopDocumentsModule> view, AppModel* model,
                                  QPointer<DocumentsModel> documents) {
  const auto record = documents->selectedRecord();
  if (!record) co_return;
  auto connecting = model->documentAIConnectionAsync(!record->hasAssessment());
  const auto connection = co_await connecting;
  if (!view || !documents) co_return;
  if (!connection) {
    documents->setError(message(connection.error()));
    co_return;
  }
  documents->prepareRequestReview(*connection, false);
}

}  // namespace

DesktopDocumentsModule::DesktopDocumentsModule(AppModel& model, DocumentsModel* documents, bool expanded,
                                               QWidget* parent)
    : QWidget(parent), model_(model), documents_(documents), expanded_(expanded) {
  setAcceptDrops(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  auto* buttons = new QHBoxLayout();
  auto* importButton = new QPushButton(tr("Import documents"), this);
  importButton->setObjectName(QStringLiteral("importDocuments"));
  connect(importButton, &QPushButton::clicked, this, &DesktopDocumentsModule::importDocuments);
  buttons->addWidget(importButton);
  if (!expanded_) {
    auto* open = new QPushButton(tr("Open Documents"), this);
    connect(open, &QPushButton::clicked, this, [this] { model_.expandModule(DesktopModule::documents, false); });
    buttons->addWidget(open);
  }
  buttons->addStretch();
  layout->addLayout(buttons);
  rows_ = new QVBoxLayout();
  rows_->setSpacing(4);
  layout->addLayout(rows_);
  summary_ = plainLabel({}, this);
  layout->addWidget(summary_);
  if (expanded_) {
    review_ = plainLabel({}, this);
    review_->setObjectName(QStringLiteral("documentReview"));
    review_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(review_);
    analyze_ = new QPushButton(tr("Analyze document…"), this);
    analyze_->setObjectName(QStringLiteral("analyzeDocument"));
    connect(analyze_, &QPushButton::clicked, this, &DesktopDocumentsModule::analyzeSelected);
    layout->addWidget(analyze_, 0, Qt::AlignLeft);
  }
  activity_ = plainLabel({}, this);
  error_ = plainLabel({}, this);
  error_->setStyleSheet(QStringLiteral("color: orange;"));
  layout->addWidget(activity_);
  layout->addWidget(error_);
  layout->addStretch();
  setMinimumHeight(218);
  if (documents_ != nullptr) {
    for (auto signal : {&DocumentsModel::recordsChanged, &DocumentsModel::selectedIDChanged,
                        &DocumentsModel::busyChanged, &DocumentsModel::activityChanged, &DocumentsModel::errorChanged}) {
      connect(documents_, signal, this, &DesktopDocumentsModule::refresh);
    }
    if (expanded_) connect(documents_, &DocumentsModel::requestReviewChanged, this, &DesktopDocumentsModule::showDisclosure);
  }
  refresh();
}

void DesktopDocumentsModule::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (documents_ != nullptr && !documents_->loaded() && !documents_->isBusy()) documents_->reload();
}

void DesktopDocumentsModule::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void DesktopDocumentsModule::dropEvent(QDropEvent* event) {
  if (performDrop(event->mimeData()->urls())) event->acceptProposedAction();
}

bool DesktopDocumentsModule::performDrop(const QList<QUrl>& urls) {
  if (documents_ == nullptr || urls.isEmpty()) return false;
  documents_->fileOriginals(urls, QStringLiteral("Filing originals and extracting text locally — nothing sent"));
  return true;
}

void DesktopDocumentsModule::importDocuments() {
  if (documents_ == nullptr) return;
  const QList<QUrl> urls = QFileDialog::getOpenFileUrls(this, tr("Import documents"));
  if (!urls.isEmpty()) performDrop(urls);
}

void DesktopDocumentsModule::analyzeSelected() {
  if (documents_ == nullptr || !documents_->selectedRecord()) return;
  auto started = prepareAnalysis(QPointer<DesktopDocumentsModule>(this), &model_, QPointer<DocumentsModel>(documents_));
  (void)started;
}

void DesktopDocumentsModule::showDisclosure() {
  if (documents_ == nullptr || !documents_->requestReview() || disclosureOpen_) return;
  const DocumentRequestReview review = *documents_->requestReview();
  disclosureOpen_ = true;
  QDialog dialog(this);
  dialog.setObjectName(QStringLiteral("documentDisclosure"));
  dialog.setWindowTitle(tr("Review before sending"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(plainLabel(tr("Recipient: %1").arg(documentRecipientName(review.connection)), &dialog));
  layout->addWidget(plainLabel(tr("Only the extracted text and form-field information of %1 leave this computer, "
                                  "exactly as shown. The original file is never sent.")
                                   .arg(review.record.filename),
                               &dialog));
  auto* text = new QPlainTextEdit(review.requestText(), &dialog);
  text->setReadOnly(true);
  text->setMinimumSize(520, 280);
  layout->addWidget(text);
  auto* box = new QDialogButtonBox(&dialog);
  QPushButton* send = box->addButton(tr("Send"), QDialogButtonBox::AcceptRole);
  send->setObjectName(QStringLiteral("sendDocumentRequest"));
  box->addButton(QDialogButtonBox::Cancel);
  connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(box);
  const int answer = dialog.exec();
  disclosureOpen_ = false;
  if (documents_ == nullptr) return;
  if (answer == QDialog::Accepted) {
    documents_->approveReview(review);
  } else {
    documents_->clearRequestReview();
  }
}

void DesktopDocumentsModule::refresh() {
  while (QLayoutItem* item = rows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (documents_ == nullptr) {
    summary_->setText(tr("Documents are not available."));
    return;
  }
  const auto& records = documents_->records();
  if (records.empty()) {
    rows_->addWidget(plainLabel(tr("Drop documents here"), this));
    rows_->addWidget(plainLabel(tr("Find out what needs action, and what to do next."), this));
    summary_->clear();
  } else {
    const std::size_t shown = expanded_ ? records.size() : std::min<std::size_t>(records.size(), 3);
    for (std::size_t index = 0; index < shown; ++index) {
      const DocumentRecord& record = records[index];
      QString title = record.filename;
      if (expanded_) title += QStringLiteral(" — ") + rawValueString(record.status);
      auto* row = new QPushButton(title + u'\n' + rowDetail(record), this);
      row->setFlat(true);
      row->setCheckable(expanded_);
      row->setChecked(expanded_ && documents_->selectedID() == record.id);
      row->setStyleSheet(QStringLiteral("text-align: left;"));
      const QUuid id = record.id;
      connect(row, &QPushButton::clicked, this, [this, id] {
        documents_->select(id);
        if (!expanded_) model_.expandModule(DesktopModule::documents, false);
      });
      rows_->addWidget(row);
    }
    const auto toReview = std::count_if(records.begin(), records.end(), [](const DocumentRecord& record) {
      return record.status != DocumentStatus::completed;
    });
    summary_->setText(tr("%1 documents · %2 to review").arg(records.size()).arg(toReview));
  }
  if (review_ != nullptr) {
    const auto selected = documents_->selectedRecord();
    QString text;
    if (selected) {
      text = selected->filename + QStringLiteral("\nStatus: ") + rawValueString(selected->status);
      if (selected->extractionNotice) text += QStringLiteral("\nCoverage: ") + *selected->extractionNotice;
      if (const auto& assessment = selected->assessment) {
        text += QStringLiteral("\n\nAction required: ") + rawValueString(assessment->actionRequired) +
                QStringLiteral("\n") + assessment->summary + QStringLiteral("\n\nWhat to do: ") + assessment->nextAction;
        for (qsizetype step = 0; step < assessment->steps.size(); ++step) {
          text += QStringLiteral("\n%1. ").arg(step + 1) + assessment->steps[step];
        }
        if (!assessment->deadlines.isEmpty()) text += QStringLiteral("\n\nDeadlines:\n") + assessment->deadlines.join(u'\n');
      }
    }
    review_->setText(text);
    analyze_->setEnabled(selected.has_value() && !documents_->isBusy());
  }
  activity_->setVisible(documents_->isBusy());
  activity_->setText(documents_->activity());
  error_->setVisible(documents_->error().has_value());
  error_->setText(documents_->error().value_or(QString()));
}

}  // namespace Orvanta
