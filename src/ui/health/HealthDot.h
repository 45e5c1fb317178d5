#pragma once

#include "health/HealthReport.h"
#include "ui/kit/StatusDot.h"

// The kit's dot level of a health level.
inline StatusLevel dotLevel(HealthLevel level) {
    switch (level) {
    case HealthLevel::ok:
        return StatusLevel::Ok;
    case HealthLevel::warning:
        return StatusLevel::Warning;
    case HealthLevel::problem:
        return StatusLevel::Problem;
    }
    return StatusLevel::Ok;
}
