/*
 * Serves fixed footer answers for render mode, except the volume keys, which are read from and
 * written to the given store.
 */
#include "render/DemoFooterSettings.h"

#include "platform/SettingsStore.h"

namespace {
const QString volumeKeysKey = QStringLiteral("volumeKeys");
}

DemoFooterSettings::DemoFooterSettings(SettingsStore& store, QObject* parent)
    : FooterSettings(parent), store_(store) {}

QString DemoFooterSettings::hotKeyLabel() const {
    return QStringLiteral("Ctrl+Alt+S");
}

// An unset key reads as on.
bool DemoFooterSettings::volumeKeys() const {
    return store_.boolValue(volumeKeysKey).value_or(true);
}

void DemoFooterSettings::setVolumeKeys(bool on) {
    store_.setBool(volumeKeysKey, on);
    // Emitted after the write, so listeners reading volumeKeys() get the new value.
    emit changed();
}
