#pragma once
// The filled draft's preview: every page of the PDF one under another,
// fitted to the width, the reminder of what to check,
// and "Show draft in Files" once the user confirmed the check. Pages are
// drawn through the document engine off the main thread, each as it is done.
// Owner: its parent. Thread: main thread only.
#include <QDialog>
#include <QImage>
#include <QScrollArea>

#include <atomic>
#include <filesystem>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace Orvanta {

class DocumentsModel;

class DocumentPDFView : public QScrollArea {
  Q_OBJECT
 public:
  explicit DocumentPDFView(QWidget* parent = nullptr);
  ~DocumentPDFView() override;

  // Loads another file; the same file keeps the pages and the reader's place.
  void setPath(const std::filesystem::path& path);
  const std::filesystem::path& path() const { return path_; }
  // Pages drawn so far.
  int pageCount() const { return static_cast<int>(pages_.size()); }

 signals:
  void pagesChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void addPage(QImage page);
  void fitPages();

  std::filesystem::path path_;
  QWidget* column_ = nullptr;
  QVBoxLayout* layout_ = nullptr;
  std::vector<QImage> images_;
  std::vector<QLabel*> pages_;
  // Drawing for an earlier file stops once this no longer names it.
  std::shared_ptr<std::atomic<unsigned>> generation_;
};

class DocumentDraftPreview : public QDialog {
  Q_OBJECT
 public:
  DocumentDraftPreview(DocumentsModel& documents, QWidget* parent = nullptr);

  // Shows the draft at `path` (the same one keeps its place).
  void present(const std::filesystem::path& path);
  DocumentPDFView* pdfView() const { return pdf_; }

 private:
  DocumentsModel& documents_;
  DocumentPDFView* pdf_ = nullptr;
  QCheckBox* reviewed_ = nullptr;
  QPushButton* reveal_ = nullptr;
};

}  // namespace Orvanta
