#include "render/OnboardingScene.h"

#include "ui/panel/PanelView.h"

QWidget* makeOnboardingScene(const PanelEnvironment& environment) {
    return new PanelView(environment);
}
