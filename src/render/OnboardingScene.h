#pragma once

#include <QWidget>

struct PanelEnvironment;

// The picture of a first-run page for render mode: the widget drawn for a scene whose
// onboarding is not done, for the page that `environment.focus` names. The panel places its
// own onboarding content for that page, so this is the panel itself.
QWidget* makeOnboardingScene(const PanelEnvironment& environment);
