#include "app/info/documents/views/DesktopDocumentsModule.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QVBoxLayout>

#include "app/info/documents/DocumentEngine.h"
#include "app/info/documents/DocumentsModel.h"
#include "app/platform/RawValueEnum.h"
#include "app/shell/model/AppModel.h"
#include "app/system/ModuleContentStyle.h"

namespace Orvanta {

namespace {

QLabel* wrappedLabel(const QString& text, QWidget* parent) {
  QLabel* label = plainLabel(parent, text);
  label->setWordWrap(true);
  return label;
}

QString inkStyle(const QColor& ink) {
  return QStringLiteral("color: rgba(%1, %2, %3, %4);").arg(ink.red()).arg(ink.green()).arg(ink.blue()).arg(ink.alpha());
}

QString rowDetail(const DocumentRecord& record) {
  return record.assessment ? record.assessment->nextAction : QStringLiteral("Ready for review · stored locally");
}

constexpr int draftPreviewLongestSide = 900;

QCoro::Task<void> prepareAnalysis(QPointer<DesktopDocumentsModule> view, AppModel* model,
                                  QPointer<DocumentsModel> documents, bool filling) {
  const auto record = documents->selectedRecord();
  if (!record) co_return;
  auto connecting = model->documentAIConnectionAsync(!record->hasAssessment());
  const auto connection = co_await connecting;
  if (!view || !documents) co_return;
  if (!connection) {
    documents->setError(message(connection.error()));
    co_return;
  }
  documents->prepareRequestReview(*connection, filling);
}

}  // namespace

DesktopDocumentsModule::DesktopDocumentsModule(AppModel& model, DocumentsModel* documents, bool expanded,
                                               QWidget* parent)
    : QWidget(parent), model_(model), documents_(documents), expanded_(expanded) {
  setAcceptDrops(true);
  auto* layout = new QVBoxLayout(this);
  // The card lays its title row over the top of the view; a button there
  // would take the title's click, which opens the workspace.
  if (!expanded_) layout->setContentsMargins(12, moduleCardTitleRowHeight, 12, 10);
  if (expanded_) {
    // The review, the facts and a draft's page outgrow the panel: they scroll.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    layout->addWidget(scroll);
    layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 8, 0);
  }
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
  summary_ = wrappedLabel({}, this);
  setLabelColor(summary_, inkColor(model_, 0.6));
  layout->addWidget(summary_);
  if (expanded_) {
    review_ = wrappedLabel({}, this);
    review_->setObjectName(QStringLiteral("documentReview"));
    review_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setLabelColor(review_, inkColor(model_, 0.9));
    layout->addWidget(review_);
    analyze_ = new QPushButton(tr("Analyze document…"), this);
    analyze_->setObjectName(QStringLiteral("analyzeDocument"));
    connect(analyze_, &QPushButton::clicked, this, &DesktopDocumentsModule::analyzeSelected);
    layout->addWidget(analyze_, 0, Qt::AlignLeft);

    filling_ = new QWidget(this);
    auto* filling = new QVBoxLayout(filling_);
    filling->setContentsMargins(0, 6, 0, 0);
    QLabel* heading = wrappedLabel(tr("Personal information — choose the facts to use in this form"), filling_);
    setLabelColor(heading, inkColor(model_, 0.9));
    filling->addWidget(heading);
    factRows_ = new QVBoxLayout();
    filling->addLayout(factRows_);
    auto* adding = new QHBoxLayout();
    factLabel_ = new QLineEdit(filling_);
    factLabel_->setPlaceholderText(tr("Field"));
    factValue_ = new QLineEdit(filling_);
    factValue_->setPlaceholderText(tr("Value"));
    factSource_ = new QLineEdit(filling_);
    factSource_->setPlaceholderText(tr("Source"));
    auto* save = new QPushButton(tr("Save fact"), filling_);
    save->setObjectName(QStringLiteral("saveDocumentFact"));
    connect(save, &QPushButton::clicked, this, [this] {
      if (documents_ == nullptr) return;
      documents_->saveFact(factLabel_->text(), factValue_->text(), factSource_->text(), DocumentFactOrigin::user);
      factLabel_->clear();
      factValue_->clear();
      factSource_->clear();
    });
    for (QWidget* widget : std::initializer_list<QWidget*>{factLabel_, factValue_, factSource_, save}) {
      adding->addWidget(widget);
    }
    filling->addLayout(adding);
    fill_ = new QPushButton(tr("Review selected facts and fill…"), filling_);
    fill_->setObjectName(QStringLiteral("fillDocument"));
    connect(fill_, &QPushButton::clicked, this, [this] { analyzeSelected(true); });
    filling->addWidget(fill_, 0, Qt::AlignLeft);
    proposals_ = wrappedLabel({}, filling_);
    proposals_->setObjectName(QStringLiteral("fillProposals"));
    setLabelColor(proposals_, inkColor(model_, 0.9));
    filling->addWidget(proposals_);
    createDraft_ = new QPushButton(tr("Create filled PDF draft and preview"), filling_);
    createDraft_->setObjectName(QStringLiteral("createFilledDraft"));
    connect(createDraft_, &QPushButton::clicked, this, [this] {
      if (documents_ != nullptr) documents_->createFilledDraft();
    });
    filling->addWidget(createDraft_, 0, Qt::AlignLeft);
    preview_ = new QLabel(filling_);
    preview_->setObjectName(QStringLiteral("draftPreview"));
    filling->addWidget(preview_);
    layout->addWidget(filling_);
  }
  activity_ = wrappedLabel({}, this);
  setLabelColor(activity_, inkColor(model_, 0.6));
  error_ = wrappedLabel({}, this);
  setLabelColor(error_, systemOrange());
  layout->addWidget(activity_);
  layout->addWidget(error_);
  layout->addStretch();
  setMinimumHeight(218);
  if (documents_ != nullptr) {
    for (auto signal : {&DocumentsModel::recordsChanged, &DocumentsModel::selectedIDChanged,
                        &DocumentsModel::busyChanged, &DocumentsModel::activityChanged, &DocumentsModel::errorChanged}) {
      connect(documents_, signal, this, &DesktopDocumentsModule::refresh);
    }
    if (expanded_) {
      // Queued: the operation that published the review ends first, so the
      // dialog's Send does not find it still running.
      connect(documents_, &DocumentsModel::requestReviewChanged, this, &DesktopDocumentsModule::showDisclosure,
              Qt::QueuedConnection);
      for (auto signal : {&DocumentsModel::factsChanged, &DocumentsModel::selectedFactIDsChanged,
                          &DocumentsModel::fillProposalsChanged, &DocumentsModel::fillEnabledChanged}) {
        connect(documents_, signal, this, &DesktopDocumentsModule::refresh);
      }
      connect(documents_, &DocumentsModel::draftPreviewChanged, this, &DesktopDocumentsModule::showDraftPreview);
    }
  }
  refresh();
}

void DesktopDocumentsModule::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (documents_ != nullptr && !documents_->loaded() && !documents_->isBusy()) documents_->reload();
  if (documents_ != nullptr && review_ != nullptr) refreshFilling();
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

void DesktopDocumentsModule::analyzeSelected(bool filling) {
  if (documents_ == nullptr || !documents_->selectedRecord()) return;
  auto started = prepareAnalysis(QPointer<DesktopDocumentsModule>(this), &model_, QPointer<DocumentsModel>(documents_),
                                 filling);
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
  layout->addWidget(wrappedLabel(tr("Recipient: %1").arg(documentRecipientName(review.connection)), &dialog));
  layout->addWidget(wrappedLabel(tr("Only the extracted text and form-field information of %1 leave this computer, "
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
    for (const QString& text : {tr("Drop documents here"), tr("Find out what needs action, and what to do next.")}) {
      QLabel* label = wrappedLabel(text, this);
      setLabelColor(label, inkColor(model_, 0.75));
      rows_->addWidget(label);
    }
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
      const QColor ink = inkColor(model_, 0.9);
      row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; %1 } QPushButton:checked { border: none; "
                                        "background-color: rgba(%2, %3, %4, 46); }")
                             .arg(inkStyle(ink))
                             .arg(ink.red())
                             .arg(ink.green())
                             .arg(ink.blue()));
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
    refreshFilling();
  }
  activity_->setVisible(documents_->isBusy());
  activity_->setText(documents_->activity());
  error_->setVisible(documents_->error().has_value());
  error_->setText(documents_->error().value_or(QString()));
}

void DesktopDocumentsModule::refreshFilling() {
  const bool enabled = documents_->fillEnabled();
  filling_->setVisible(enabled);
  if (!enabled) return;
  // The facts load once the inbox has, under the model's one operation, and
  // only from a shown view: a hidden one would take the operation from
  // under a pending review.
  if (!factsRequested_ && isVisible() && documents_->loaded() && !documents_->isBusy() &&
      !documents_->hasRequestReview()) {
    factsRequested_ = true;
    documents_->loadFacts();
  }
  while (QLayoutItem* item = factRows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const DocumentFact& fact : documents_->facts()) {
    auto* choice = new QCheckBox(fact.label + QStringLiteral(": ") + fact.value, filling_);
    choice->setChecked(documents_->selectedFactIDs().contains(fact.id));
    choice->setStyleSheet(inkStyle(inkColor(model_, 0.9)));
    const QUuid id = fact.id;
    connect(choice, &QCheckBox::toggled, this, [this, id](bool checked) {
      if (documents_ == nullptr) return;
      QSet<QUuid> chosen = documents_->selectedFactIDs();
      if (checked) {
        chosen.insert(id);
      } else {
        chosen.remove(id);
      }
      // After this handler: the change rebuilds the rows, this box among them.
      QMetaObject::invokeMethod(
          this, [this, chosen] { if (documents_ != nullptr) documents_->setSelectedFactIDs(chosen); },
          Qt::QueuedConnection);
    });
    factRows_->addWidget(choice);
  }
  const bool busy = documents_->isBusy();
  const auto selected = documents_->selectedRecord();
  fill_->setEnabled(selected.has_value() && !busy && !documents_->selectedFactIDs().isEmpty());
  QStringList lines;
  for (const DocumentFill& fill : documents_->fillProposals()) {
    const auto fact = std::find_if(documents_->facts().begin(), documents_->facts().end(),
                                   [&](const DocumentFact& candidate) { return candidate.id == fill.factID; });
    const QString value = fact != documents_->facts().end() ? fact->value : QString();
    lines.append(tr("%1 → %2 (page %3)").arg(fill.label, value).arg(fill.page));
  }
  proposals_->setText(lines.isEmpty() ? QString() : tr("Proposed answers:\n") + lines.join(u'\n'));
  proposals_->setVisible(!lines.isEmpty());
  createDraft_->setVisible(!lines.isEmpty());
  createDraft_->setEnabled(!busy);
}

void DesktopDocumentsModule::showDraftPreview() {
  if (documents_ == nullptr || preview_ == nullptr) return;
  const auto path = documents_->draftPreviewPath();
  if (!path) {
    preview_->clear();
    return;
  }
  QPointer<QLabel> preview(preview_);
  QThreadPool::globalInstance()->start([preview, path = *path] {
    auto page = renderPDFPage(path, 0, draftPreviewLongestSide);
    QMetaObject::invokeMethod(qApp, [preview, page = std::move(page)] {
      if (!preview) return;
      if (page) {
        const QPixmap shown =
            QPixmap::fromImage(page->scaledToWidth(std::min(page->width(), 420), Qt::SmoothTransformation));
        // Its whole height, so that the workspace scrolls to it.
        preview->setFixedSize(shown.size());
        preview->setPixmap(shown);
      } else {
        preview->setText(page.error().text);
      }
    });
  });
}

}  // namespace Orvanta
