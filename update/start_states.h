#pragma once
// The first two states of the update: the loading panel comes up, then the first start after an
// installation (or a reinstall over older data) is recognised from the packaged version files
// "version/version.txt" and "version/rtype.txt", and the flow waits for the privacy consent when
// the platform configuration asks for one ("privacy_control" in PlatformTable.common).
#include <cstdint>
#include <optional>
#include <string>

#include "update/update_state.h"

class ShowLoadingPanelState : public UpdateState {
public:
    ShowLoadingPanelState() : UpdateState("ShowLoadingPanel") {}

protected:
    // The bar moves again.
    void Enter() override;
    // On to FirstTimeGame once the panel's view is shown.
    void Tick(float elapseTime) override;
};

class FirstTimeGameState : public UpdateState {
public:
    struct PackagedVersion {
        std::int32_t version = 0;
        std::int32_t level = 0;
    };

    FirstTimeGameState() : UpdateState("FirstTimeGame") {}

    // The resource version and level the package was built with; nothing (with the reason) when
    // a file is missing or holds no 32-bit decimal number.
    static std::optional<PackagedVersion> ReadPackagedVersion(std::string& why);
    // Whether PlatformTable.common has an entry "privacy_control", whatever its value.
    static bool HasPrivacyControl();

protected:
    // First start: the packaged numbers become every stored version and level, the device beacon
    // goes out, first_game becomes 1. Later start: a package other than the one of the first
    // start resets the stored numbers to it and drops the downloaded remote list. Unusable
    // version files stop the update with LS_PLATFORM_ERROR.
    void Enter() override;
    // On to ExportFileState once the consent is there or not asked for.
    void Tick(float elapseTime) override;

private:
    bool mPrivacyControl = false;
};
