#pragma once
// A model over a fresh settings suite whose created-module library is a
// list the test edits (in library order).
#include <QList>
#include <QUuid>

#include "app/model/settings-store/settings/SettingsFixture.h"
#include "app/model/ModuleMenu.h"

namespace OrvantaTest {

class MenuFixture : public SettingsFixture {
 protected:
  Orvanta::AppModel& makeMenuModel() {
    auto& model = makeModel();
    model.moduleMenuSources.installedCreatedModules = [this] { return created; };
    return model;
  }

  Orvanta::CreatedModuleMenuEntry& install(const char* uuid, QString name, bool visible = true,
                                          bool opensInApps = false, QString summary = {}) {
    created.append({QUuid::fromString(QLatin1String(uuid)), std::move(name), std::move(summary), visible,
                    opensInApps});
    return created.last();
  }

  QList<Orvanta::CreatedModuleMenuEntry> created;
};

}  // namespace OrvantaTest
