/*
 * Builds a private scene graph for drawing the model and brings it up to date from a frame state.
 * copiedMaterials takes read-only copies of the content's materials, paired with the addresses of
 * the originals. The constructor sets up the camera, the lights and an empty content root once.
 * Each apply then rebuilds the content only when its version differs, and sets wireframe and
 * camera every time.
 */
#include "app/imaging/model-viewer/views/ModelViewerFrameScene.h"

#include <algorithm>
#include <functional>

#include "app/platform/scene/SceneGeometry.h"

namespace Orvanta {

namespace {

std::shared_ptr<SceneNode> frameLight(SceneLightType type, double intensity) {
  auto node = SceneNode::make();
  node->light = std::make_shared<SceneLight>();
  node->light->type = type;
  node->light->intensity = intensity;
  return node;
}

void forEachNode(const SceneNode& node, const std::function<void(const SceneNode&)>& visit) {
  visit(node);
  for (const auto& child : node.children()) forEachNode(*child, visit);
}

}  // namespace

// Walks the whole tree and keeps one pair per distinct material address, skipping null slots. A
// material shared by two geometries gives one entry, so the sharing survives the copy.
std::vector<std::pair<const SceneMaterial*, std::shared_ptr<const SceneMaterial>>> copiedMaterials(
    const SceneNode& content) {
  std::vector<std::pair<const SceneMaterial*, std::shared_ptr<const SceneMaterial>>> copies;
  forEachNode(content, [&](const SceneNode& node) {
    if (!node.geometry) return;
    for (const auto& material : node.geometry->materials) {
      if (!material || std::ranges::any_of(copies, [&](const auto& copy) { return copy.first == material.get(); })) {
        continue;
      }
      copies.emplace_back(material.get(), std::make_shared<const SceneMaterial>(*material));
    }
  });
  return copies;
}

ModelViewerFrameScene::ModelViewerFrameScene()
    : scene_(std::make_shared<Scene>()), contentRoot_(SceneNode::make()), cameraNode_(SceneNode::make()) {
  cameraNode_->camera = std::make_shared<SceneCamera>();
  cameraNode_->camera->usesOrthographicProjection = true;
  cameraNode_->camera->zNear = 0.01;
  cameraNode_->camera->zFar = 100;
  auto key = frameLight(SceneLightType::directional, 850);
  key->setEulerAngles({-0.6F, -0.6F, 0.0F});
  // Content hangs under its own root, so clearing that root leaves the camera and lights in place.
  scene_->rootNode->addChild(contentRoot_);
  scene_->rootNode->addChild(cameraNode_);
  scene_->rootNode->addChild(key);
  scene_->rootNode->addChild(frameLight(SceneLightType::ambient, 350));
}

void ModelViewerFrameScene::apply(const ModelViewerFrameState& state) {
  // An unchanged version skips all cloning. A new version with null content leaves the root empty.
  if (state.contentVersion != contentVersion_) {
    contentVersion_ = state.contentVersion;
    contentRoot_->removeAllChildren();
    materials_.clear();
    if (state.content) {
      std::vector<std::pair<const SceneMaterial*, std::shared_ptr<SceneMaterial>>> own;
      for (const auto& [original, copy] : state.materials) {
        // Copied again because the state's copies are const, while the fill mode below is written
        // into these.
        own.emplace_back(original, std::make_shared<SceneMaterial>(*copy));
        materials_.push_back(own.back().second);
      }
      auto clone = state.content->clone();
      // The uploads are the thread's too: each geometry is drawn from a copy.
      std::function<void(SceneNode&)> adopt = [&](SceneNode& node) {
        if (node.geometry) {
          auto geometry = node.geometry->copy();
          for (auto& material : geometry->materials) {
            if (!material) continue;
            // The original's address is the key here; its contents are never read.
            const auto found = std::ranges::find(own, material.get(), &decltype(own)::value_type::first);
            material = found != own.end() ? found->second : std::make_shared<SceneMaterial>();
          }
          node.geometry = std::move(geometry);
        }
        for (const auto& child : node.children()) adopt(*child);
      };
      adopt(*clone);
      contentRoot_->addChild(std::move(clone));
    }
  }
  // Outside the version check, so switching wireframe changes the existing materials without a
  // rebuild.
  for (const auto& material : materials_) material->fillMode = state.wireframe ? SceneFillMode::lines : SceneFillMode::fill;
  cameraNode_->position = state.eye;
  cameraNode_->look({0, 0, 0}, {0, 1, 0});
  cameraNode_->camera->orthographicScale = state.orthographicScale;
}

}  // namespace Orvanta
