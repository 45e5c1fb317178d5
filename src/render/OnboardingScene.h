#pragma once

#include <QWidget>

struct PanelEnvironment;

// The picture of a first-run page for render mode: the widget drawn for a scene whose
// onboarding is not done, for the page that `environment.focus` names: the panel with the
// onboarding pages in its tile, cut off from everything that would reach out.
QWidget* makeOnboardingScene(const PanelEnvironment& environment);
