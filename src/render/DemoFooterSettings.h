#pragma once

#include "ui/rooms/RoomsEnvironment.h"

class SettingsStore;

// The footer's settings in render mode: the default hot key, nothing recording, the volume keys
// as stored in render mode's own store (on by default), keys granted, opening at login on (the
// footer draws that switch from the scripted amount). Changes go nowhere but that store.
class DemoFooterSettings : public FooterSettings {
public:
    explicit DemoFooterSettings(SettingsStore& store, QObject* parent = nullptr);

    QString hotKeyLabel() const override;
    bool recording() const override { return false; }
    void setRecording(bool /*recording*/) override {}
    bool volumeKeys() const override;
    void setVolumeKeys(bool on) override;
    bool globalKeysAvailable() const override { return true; }
    bool keysTrusted() const override { return true; }
    void askForKeys() override {}
    bool loginEnabled() const override { return true; }
    void setLoginEnabled(bool /*enabled*/) override {}
    void openHealthWindow() override {}

private:
    SettingsStore& store_;
};
