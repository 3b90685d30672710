#pragma once
// An application model whose 3D model viewer is the real one, made on
// first use as the application makes it.
#include <memory>

#include "app/imaging/model-viewer/ModelViewerModel.h"
#include "app/model/AppModel.h"
#include "app/support/ModelFixture.h"

namespace OrvantaTest {

class ViewerModelFixture : public ModelFixture {
 protected:
  std::unique_ptr<Orvanta::AppModel> makeModel() override {
    Orvanta::AppModelServices services;
    services.makeModelViewer = [] { return std::make_unique<Orvanta::ModelViewerModel>(); };
    return std::make_unique<Orvanta::AppModel>(store(), std::move(services));
  }
  Orvanta::ModelViewerModel& viewer() { return *dynamic_cast<Orvanta::ModelViewerModel*>(model().modelViewer()); }
};

}  // namespace OrvantaTest
