#pragma once

#include <QImage>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThreadPool>

#include <functional>

// Encodes pictures as PNG and writes them on worker threads, so that the caller can draw the
// next picture meanwhile. At most a few pictures per thread wait at any time (the caller blocks
// until one is done), which bounds the memory a fast caller can take. A picture that cannot
// be encoded or written is reported as "render failed: <file name>" and counted; the others go
// on. The bytes of a file depend only on its picture, never on the number of threads.
class PngWriter {
public:
    using Report = std::function<void(const QString& line)>;

    // `threads` 0: one per core. `report` receives each failure line (with its line feed);
    // by default it goes to standard error.
    explicit PngWriter(int threads = 0, Report report = {});
    ~PngWriter();
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    // Queues `image` for `path` (an existing file is replaced). A null image fails like one
    // that cannot be encoded.
    void write(const QImage& image, const QString& path);
    // Returns once every queued picture is written or has failed.
    void wait();
    // Pictures that failed so far.
    int failures() const;

    // Encodes `image` as PNG; nothing when it cannot be encoded.
    static std::optional<QByteArray> encode(const QImage& image);

private:
    void fail(const QString& path);

    QThreadPool pool_;
    QSemaphore slots_;
    Report report_;
    mutable QMutex mutex_;
    int failures_ = 0;
};
