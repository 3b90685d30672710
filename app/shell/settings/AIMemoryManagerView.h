#pragma once
// The memory manager: a window-modal sheet of the settings window over the
// chat session's facts, episodes and diagnostics. It keeps only the search
// text and the one fact being edited; every change goes through the
// session, whose reload redraws the lists. "Done" closes it.
//
// Owner: the settings window (deleted on close). Thread: main thread only.
// Shows no errors of its own: refused edits land in the session's error line.
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QUuid>

#include <optional>
#include <set>

#include "app/assistant/memory/AIMemoryRecords.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace Orvanta {

class AIChatSessionModel;

// Facts whose text or kind label holds the trimmed query (any case); all
// of them for an empty query. The key is never searched.
QList<AIMemoryItem> filteredMemoryItems(const QList<AIMemoryItem>& items, const QString& searchText);
// Episodes whose context text holds the search text as typed (any case).
QList<AIMemoryEpisode> filteredMemoryEpisodes(const QList<AIMemoryEpisode>& episodes, const QString& searchText);
// The footer's right-hand text.
QString lastMemoryRequestText(const AIMemoryDiagnostics& diagnostics);
// An edit may be saved once it holds 3 characters (user-perceived, as the
// store counts them) between its blanks.
bool canSaveMemoryDraft(const QString& draft);

class AIMemoryManagerView : public QDialog {
  Q_OBJECT
 public:
  AIMemoryManagerView(AIChatSessionModel& session, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return search_; }
  std::optional<QUuid> editingID() const { return editingID_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuildLists();
  // The rows the search text selects shown, the others hidden, in place.
  void applySearch();
  void refreshFooter();
  QWidget* factRow(const AIMemoryItem& item, QWidget* parent);
  QWidget* episodeGroup(const AIMemoryEpisode& episode, QWidget* parent);
  void beginEditing(const AIMemoryItem& item);
  void endEditing();

  QPointer<AIChatSessionModel> session_;
  std::optional<QUuid> editingID_;
  QString editDraft_;
  std::set<QUuid> openEpisodes_;
  QStackedWidget* body_ = nullptr;
  QLineEdit* search_ = nullptr;
  QWidget* listContent_ = nullptr;
  QVBoxLayout* listRows_ = nullptr;
  QList<std::pair<QUuid, QPointer<QWidget>>> factRows_;
  QList<std::pair<QUuid, QPointer<QWidget>>> episodeRows_;
  QLabel* activeCount_ = nullptr;
  QLabel* pinnedCount_ = nullptr;
  QLabel* databaseSize_ = nullptr;
  QLabel* lastRequest_ = nullptr;
};

}  // namespace Orvanta
