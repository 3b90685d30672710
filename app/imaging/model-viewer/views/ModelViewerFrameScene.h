#pragma once
// What the surface's frame thread draws: the viewer's lit scene (a key light
// and an ambient one) with the content and an orthographic camera, brought
// up to date from a state the GUI thread hands over as plain values. The
// content is the thread's own clone: its geometries are copies holding
// copies of the materials, so the viewer's fill mode, set on the GUI thread,
// reaches a frame only as the state's wireframe flag.
//
// Owner: the surface's frame work. Thread: the frame thread only (tests
// use it anywhere, as data).
#include <QVector3D>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/platform/scene/Scene.h"
#include "app/platform/scene/SceneMaterial.h"
#include "app/platform/scene/SceneNode.h"

namespace Orvanta {

struct ModelViewerFrameState {
  // The viewer's content, read and never changed by the thread; none shows
  // an empty scene.
  std::shared_ptr<const SceneNode> content;
  // Each material of the content beside a copy made on the GUI thread, so
  // the thread never reads one the viewer may restyle.
  std::vector<std::pair<const SceneMaterial*, std::shared_ptr<const SceneMaterial>>> materials;
  // Counts the content handed over: the thread clones it once per count.
  std::uint64_t contentVersion = 0;
  QVector3D eye;
  double orthographicScale = 1;
  bool wireframe = false;
};

// The copies of every material `content` draws with, made where its owner
// may change them.
std::vector<std::pair<const SceneMaterial*, std::shared_ptr<const SceneMaterial>>> copiedMaterials(
    const SceneNode& content);

class ModelViewerFrameScene {
 public:
  ModelViewerFrameScene();

  void apply(const ModelViewerFrameState& state);

  const Scene& scene() const { return *scene_; }
  const std::shared_ptr<SceneNode>& contentRoot() const { return contentRoot_; }
  const std::shared_ptr<SceneNode>& cameraNode() const { return cameraNode_; }

 private:
  std::shared_ptr<Scene> scene_;
  std::shared_ptr<SceneNode> contentRoot_;
  std::shared_ptr<SceneNode> cameraNode_;
  // The clone's materials, restyled by the wireframe flag.
  std::vector<std::shared_ptr<SceneMaterial>> materials_;
  std::uint64_t contentVersion_ = 0;
};

}  // namespace Orvanta
