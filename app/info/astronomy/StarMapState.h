#pragma once
// The star map's observed state: the sky of the last completed request, the
// view settings, the selection and the search text, and the load protocol
// that keeps one current computation, joins a repeated request to it and
// drops results that have gone stale.
//
// Owner: the astronomy workspace model. Thread: main thread; only the sky
// computation runs on the thread pool. No call fails: a failed computation
// shows in errorMessage().
#include <QObject>
#include <QUuid>

#include <expected>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include "app/interfaces/info/AstronomyWorkspace.h"

namespace Orvanta {

class StarMapState final : public QObject, public StarMapStateControlling {
  Q_OBJECT
 public:
  // Computes one sky off the main thread; an error is any failure text.
  using Computation = std::function<std::expected<StarMapSnapshot, QString>(const StarMapRequest&)>;

  // Without a computation, skies come from the shipped catalogue.
  explicit StarMapState(Computation compute = {}, QObject* parent = nullptr);
  ~StarMapState() override;

  const StarMapSnapshot* snapshot() const override { return snapshot_.get(); }
  std::optional<StarMapRequest> loadedRequest() const override { return loadedRequest_; }
  std::optional<QString> errorMessage() const override { return errorMessage_; }
  bool showsLines() const override { return showsLines_; }
  void setShowsLines(bool shows) override;
  bool showsLabels() const override { return showsLabels_; }
  void setShowsLabels(bool shows) override;
  std::optional<int> selectedStar() const override { return selectedStar_; }
  void setSelectedStar(std::optional<int> id) override;
  std::optional<QString> selectedConstellation() const override { return selectedConstellation_; }
  void setSelectedConstellation(std::optional<QString> id) override;
  QString query() const override { return query_; }
  void setQuery(const QString& query) override;
  double zoom() const override { return zoom_; }
  void setZoom(double zoom) override;
  QPointF center() const override { return center_; }
  void setCenter(QPointF center) override;

  QCoro::Task<void> load(StarMapRequest request) override;
  // As load; a caller whose `stop` is requested stores nothing.
  QCoro::Task<void> load(StarMapRequest request, std::stop_token stop);
  void resetView() override;
  void select(const SkyStar& star) override;

  // Whether a computation is in flight (for tests and the view's spinner).
  bool isLoading() const { return running_ != nullptr; }

  static QString catalogFailureMessage();

 signals:
  void snapshotChanged();
  void loadedRequestChanged();
  void errorMessageChanged();
  void showsLinesChanged();
  void showsLabelsChanged();
  void selectedStarChanged();
  void selectedConstellationChanged();
  void queryChanged();
  void zoomChanged();
  void centerChanged();

 public:
  // One computation in flight, shared by the loads that await it.
  struct Run;

 private:

  void finishLoad(const QUuid& token);

  Computation compute_;
  std::shared_ptr<const StarMapSnapshot> snapshot_;
  std::optional<StarMapRequest> loadedRequest_;
  QUuid loadID_ = QUuid::createUuid();
  std::optional<StarMapRequest> pendingRequest_;
  std::shared_ptr<Run> running_;
  // Every computation still awaited, so the state's end can release its
  // callers; and whether the state still exists when they resume.
  std::vector<std::weak_ptr<Run>> awaited_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::optional<QString> errorMessage_;
  bool showsLines_ = true;
  bool showsLabels_ = true;
  std::optional<int> selectedStar_;
  std::optional<QString> selectedConstellation_;
  QString query_;
  double zoom_ = 1.0;
  QPointF center_{0, 0};
};

}  // namespace Orvanta
