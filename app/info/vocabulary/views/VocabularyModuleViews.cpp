/*
 * Registers the maker of the desktop's vocabulary card; the captured study pointer is used at each
 * build, so the model must outlive the registration.
 */
#include "app/info/vocabulary/views/VocabularyModuleViews.h"

#include "app/info/vocabulary/views/DesktopVocabularyStudyModule.h"
#include "app/kit/module-views/ModuleViewFactory.h"

namespace Orvanta {

void installVocabularyModuleViews(VocabularyStudyModel* study) {
  if (!study) return;
  registerModuleView(DesktopModule::vocabularyStudy, [study](AppModel& model, QWidget* parent) -> QWidget* {
    return new DesktopVocabularyStudyModule(model, *study, parent);
  });
}

}  // namespace Orvanta
