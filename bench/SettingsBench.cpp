// The settings store's start and writes, where the settings file lies in the folder as written,
// behind a symbolic link to a file, behind a folder that is a symbolic link, and behind a folder
// link that leads nowhere yet (the start then only finds out why it cannot read).
//
//   start/<place>: a store made over a settings file of a typical size (presets, room order,
//     favourites: about 3 KB), read and parsed.
//   write/<place>: one changed value written through to the disk: the temporary file, its sync,
//     the rename and the folder's sync. Dominated by the disk's syncs.
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

enum class Place { plain, fileLink, folderLink, folderLinkToNothing };

QByteArray typicalSettings() {
    QJsonObject values{{QStringLiteral("onboarded"), true},
                       {QStringLiteral("volumeKeys"), true},
                       {QStringLiteral("hotkeyKey"), QStringLiteral("L")}};
    QJsonObject presets;
    for (int preset = 0; preset < 8; ++preset) {
        QJsonObject rooms;
        for (int room = 0; room < 6; ++room)
            rooms.insert(
                QStringLiteral("RINCON_48A6B8%1E01400").arg(preset * 6 + room, 5, 10, QLatin1Char('0')),
                QStringLiteral("%1").arg(20 + room));
        presets.insert(QStringLiteral("Preset %1").arg(preset), rooms);
    }
    values.insert(QStringLiteral("presets"), presets);
    return QJsonDocument(values).toJson();
}

// The settings path of `place` inside `root`, with the settings file in place unless the
// folder leads nowhere.
QString prepare(const QTemporaryDir& root, Place place) {
    const QString real = root.filePath(QStringLiteral("real"));
    QDir().mkpath(real);
    QFile file(real + QStringLiteral("/settings.json"));
    if (file.open(QIODevice::WriteOnly))
        file.write(typicalSettings());
    file.close();
    const QString config = root.filePath(QStringLiteral("config"));
    switch (place) {
    case Place::plain:
        return real + QStringLiteral("/settings.json");
    case Place::fileLink:
        QDir().mkpath(config);
        (void)::symlink("../real/settings.json",
                        QFile::encodeName(config + QStringLiteral("/settings.json")));
        return config + QStringLiteral("/settings.json");
    case Place::folderLink:
        (void)::symlink("real", QFile::encodeName(config));
        return config + QStringLiteral("/settings.json");
    case Place::folderLinkToNothing:
        (void)::symlink("drive/tamber", QFile::encodeName(config));
        return config + QStringLiteral("/settings.json");
    }
    return {};
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void start(benchmark::State& state) {
    qInstallMessageHandler(quiet); // the link to nothing says so on every start
    QTemporaryDir root;
    const QString path = prepare(root, Place(state.range(0)));
    for (auto _ : state) {
        SettingsStore store(path);
        benchmark::DoNotOptimize(store.contains(QStringLiteral("presets")));
    }
    qInstallMessageHandler(nullptr);
}

void write(benchmark::State& state) {
    QTemporaryDir root;
    SettingsStore store(prepare(root, Place(state.range(0))));
    int value = 0;
    // Without an event loop every change is written at once.
    for (auto _ : state)
        store.setNumber(QStringLiteral("volume"), ++value);
}

void places(benchmark::internal::Benchmark* bench, bool withNowhere) {
    bench->ArgName("place")->Arg(int(Place::plain))->Arg(int(Place::fileLink))->Arg(int(Place::folderLink));
    if (withNowhere)
        bench->Arg(int(Place::folderLinkToNothing));
}

void everyPlace(benchmark::internal::Benchmark* bench) {
    places(bench, true);
}

void placesWithAFile(benchmark::internal::Benchmark* bench) {
    places(bench, false);
}

} // namespace

BENCHMARK(start)->Apply(everyPlace)->Unit(benchmark::kMicrosecond);
BENCHMARK(write)->Apply(placesWithAFile)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
