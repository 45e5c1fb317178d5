#pragma once

#include <optional>

// What the onboarding asks of the machine.
namespace Onboarding {

// Whether a firewall that may block the speaker search is on: probed once per process, off
// the main thread, on the first call; none until the probe answered (Firewall::known then).
std::optional<bool> firewallOn();

} // namespace Onboarding
