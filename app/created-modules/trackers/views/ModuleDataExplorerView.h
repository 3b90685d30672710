#pragma once
// One data explorer of a created module: where its records come from, a
// search over their labels, a picker, the chosen record's readings and
// source time, the graphic of one reading, a comparison of the matches on
// that reading and, with a runtime, the stale-data notice and the tracker
// controls that refresh the records. Everything shown is worked out again
// from the definition, the runtime's cache and the view's search and pick.
//
// Owner: its parent widget; the runtime belongs to the creator and outlives
// it. Thread: main thread.
#include <QColor>
#include <QList>
#include <QLocale>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/created-modules/trackers/ModuleDataExplorer.h"

class QLineEdit;
class QVBoxLayout;

namespace Orvanta {

class ModuleConnectionTokens;
class ModuleTrackerLive;
class ModuleTrackerView;

struct ModuleDataExplorerViewOptions {
  std::shared_ptr<ModuleConnectionTokens> tokens;
  // The records come from the runtime's last result, not the sample records.
  bool live = false;
  // No search, no comparison, and a graphic half as high.
  bool compact = false;
  QColor ink = Qt::black;
  double fontScale = 1.0;
};

class ModuleDataExplorerView final : public QWidget {
  Q_OBJECT

 public:
  static constexpr qsizetype queryLimit = 80;  // user-perceived characters
  static constexpr qsizetype compareLimit = 32;

  ModuleDataExplorerView(ModuleDataExplorer definition, std::shared_ptr<ModuleTrackerLive> runtime,
                         ModuleDataExplorerViewOptions options, QWidget* parent = nullptr);

  // The first `queryLimit` user-perceived characters of `text`.
  static QString limitedQuery(const QString& text);
  // In source order, the records whose label holds the trimmed query,
  // ignoring case in `locale`; all of them for an empty query.
  static QList<ModuleDataRecord> matchingRecords(const QList<ModuleDataRecord>& records, const QString& query,
                                                 const QLocale& locale);
  // The match with the wanted id, else the first match; none without matches.
  static std::optional<qsizetype> selectedIndex(const QList<ModuleDataRecord>& matching, const QString& wantedID);
  // The field named by `visualField`, else the first.
  static qsizetype visualFieldIndex(const ModuleDataExplorer& definition);
  // The value's place in the field's range, clamped to 0...1.
  static double fraction(double value, const ModuleDataExplorer::Field& field);
  // A record's reading by field position; none past the end of its values.
  static std::optional<double> reading(const ModuleDataRecord& record, qsizetype field);
  // Locale numbers with grouping: 0 to `digits` fraction digits.
  static QString number(double value, int digits, const QLocale& locale);

  QList<ModuleDataRecord> sourceRecords() const;
  // A new appearance or text size, in place: the search, the pick and the
  // tracker below stay.
  void setAppearance(const QColor& ink, double fontScale);
  QString query() const { return query_; }

 protected:
  bool event(QEvent* event) override;

 private:
  void rebuild();
  void pick(const QString& id);
  void addRecord(const ModuleDataRecord& record, const QList<ModuleDataRecord>& matching);
  void addComparison(const QList<ModuleDataRecord>& matching);
  QFont font(double points) const;

  const ModuleDataExplorer definition_;
  const std::shared_ptr<ModuleTrackerLive> runtime_;
  void styleFixedRows();

  ModuleDataExplorerViewOptions options_;
  QLabel* state_ = nullptr;
  QLineEdit* search_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* bodyLayout_ = nullptr;
  ModuleTrackerView* tracker_ = nullptr;
  QString query_;
  QString localSelection_;
  bool comparing_ = false;
};

}  // namespace Orvanta
