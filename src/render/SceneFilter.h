#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Which scenes a render run draws: all of them, or only those whose name is one of the pieces
// of a comma-separated list. Pieces are compared exactly (case and blanks count); empty pieces
// are left out, so a list of nothing but commas selects nothing.
class SceneFilter {
public:
    // No list: every scene.
    SceneFilter() = default;
    explicit SceneFilter(const std::optional<QString>& list);
    // From TAMBER_RENDER_ONLY: absent selects everything, set but empty selects nothing.
    static SceneFilter fromEnvironment();

    bool wants(const QString& name) const;

private:
    std::optional<QStringList> names_;
};
