#include "render/OnboardingScene.h"

#include "ui/onboarding/OnboardingView.h"
#include "ui/panel/PanelView.h"

QWidget* makeOnboardingScene(const PanelEnvironment& environment) {
    PanelEnvironment scene = environment;
    // The pages as a first start shows them, with nothing that reaches out: render mode starts
    // no search, finds no firewall and holds no keys.
    scene.onboarding =
        [household = environment.household, focus = environment.focus, store = environment.store,
         label = environment.settings ? environment.settings->hotKeyLabel() : QString()](QWidget* parent) {
            OnboardingEnvironment pages;
            pages.household = household;
            pages.focus = focus;
            pages.store = store;
            pages.startNetwork = [] {};
            pages.panelShown = [] { return false; };
            pages.keysTrusted = [] { return false; };
            pages.askForKeys = [] {};
            auto* view = new OnboardingView(pages, parent);
            view->setFirewallOn(false);
            view->setShortcut(label, false);
            return view;
        };
    return new PanelView(scene);
}
