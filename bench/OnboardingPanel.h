#pragma once

// The panel as a first start shows it, for the onboarding benchmarks: empty settings (not yet
// onboarded), a household with the given groups, keyboard focus, a shown presence, and the
// onboarding pages the panel asks for. `pagesMade` sees each page view as it is made.
#include "household/Household.h"
#include "household/HouseholdKeys.h"
#include "support/HouseholdProbe.h"
#include "ui/kit/KeyboardFocus.h"
#include "ui/kit/PanelPresence.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/panel/PanelView.h"

#include <functional>

namespace bench {

struct OnboardingPanel {
    explicit OnboardingPanel(const QList<SpeakerGroup>& groups = {})
        : household(*settings, QList<SpeakerGroup>{}, QMap<QString, QString>{}) {
        settings->setBool(HouseholdKeys::onboarded, false);
        if (!groups.isEmpty())
            HouseholdProbe{household}.setGroups(groups);
        presence.setShown(true);
        environment.household = &household;
        environment.focus = &focus;
        environment.presence = &presence;
        environment.store = &*settings;
        environment.onboarding = [this](QWidget* parent) {
            OnboardingEnvironment pages;
            pages.household = &household;
            pages.focus = &focus;
            pages.store = &*settings;
            pages.panelShown = [] { return true; };
            auto* view = new OnboardingView(pages, parent);
            if (pagesMade)
                pagesMade(view);
            return view;
        };
    }
    OnboardingPanel(const OnboardingPanel&) = delete;
    OnboardingPanel& operator=(const OnboardingPanel&) = delete;

    TempSettings settings;
    Household household;
    KeyboardFocus focus;
    PanelPresence presence;
    PanelEnvironment environment;
    std::function<void(OnboardingView*)> pagesMade;
};

} // namespace bench
