/*
 * Answers by asking the process-wide Firewall probe instance.
 */
#include "ui/onboarding/Onboarding.h"

#include "platform/FirewallProbe.h"

std::optional<bool> Onboarding::firewallOn() {
    return Firewall::instance().on();
}
