#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace test {

// PATH for the duration of a test, put back afterwards.
class ScopedPath {
public:
    explicit ScopedPath(const QByteArray& path) : saved_(qgetenv("PATH")) { qputenv("PATH", path); }
    ~ScopedPath() { qputenv("PATH", saved_); }
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

private:
    QByteArray saved_;
};

} // namespace test
