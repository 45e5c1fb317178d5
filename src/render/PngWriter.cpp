#include "render/PngWriter.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QMutexLocker>
#include <QSaveFile>
#include <QThread>

#include <cstdio>

namespace {

// Pictures waiting or in work per thread: enough to keep every thread busy while the caller
// draws, few enough that a run keeps only a handful of full-size pictures in memory.
constexpr int queuedPerThread = 2;
// Qt's PNG compression runs from 0 to 100 and maps onto zlib's levels 0 to 9; 20 is zlib's
// fastest level that still compresses, which roughly halves the time of the default level for
// slightly larger files. Encoding is most of a run's work.
constexpr int compressionLevel = 20;

int threadsFor(int asked) {
    return asked > 0 ? asked : std::max(1, QThread::idealThreadCount());
}

} // namespace

PngWriter::PngWriter(int threads, Report report)
    : slots_(threadsFor(threads) * queuedPerThread), report_(std::move(report)) {
    pool_.setMaxThreadCount(threadsFor(threads));
    if (!report_)
        report_ = [](const QString& line) {
            const QByteArray bytes = line.toUtf8();
            std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
            std::fflush(stderr);
        };
}

PngWriter::~PngWriter() {
    wait();
}

std::optional<QByteArray> PngWriter::encode(const QImage& image) {
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QByteArrayLiteral("png"));
    writer.setCompression(compressionLevel);
    if (!writer.write(image))
        return std::nullopt;
    return bytes;
}

void PngWriter::write(const QImage& image, const QString& path) {
    slots_.acquire();
    pool_.start([this, image, path] {
        const std::optional<QByteArray> bytes = encode(image);
        bool written = false;
        if (bytes) {
            QSaveFile file(path);
            written = file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size() && file.commit();
        }
        if (!written)
            fail(path);
        slots_.release();
    });
}

void PngWriter::wait() {
    pool_.waitForDone();
}

int PngWriter::failures() const {
    const QMutexLocker lock(&mutex_);
    return failures_;
}

void PngWriter::fail(const QString& path) {
    const QMutexLocker lock(&mutex_);
    ++failures_;
    report_(QStringLiteral("render failed: ") + QFileInfo(path).fileName() + u'\n');
}
