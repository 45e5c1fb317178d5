/*
 * Turns an optional comma-separated list into the scene names a run draws; without a list, wants()
 * accepts every name.
 */
#include "render/SceneFilter.h"

SceneFilter::SceneFilter(const std::optional<QString>& list) {
    if (list)
        names_ = list->split(u',', Qt::SkipEmptyParts);
}

SceneFilter SceneFilter::fromEnvironment() {
    if (!qEnvironmentVariableIsSet("TAMBER_RENDER_ONLY"))
        return SceneFilter();
    return SceneFilter(qEnvironmentVariable("TAMBER_RENDER_ONLY"));
}

bool SceneFilter::wants(const QString& name) const {
    return !names_ || names_->contains(name, Qt::CaseSensitive);
}
