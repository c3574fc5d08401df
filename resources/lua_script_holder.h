#pragma once
// The data asset that carries one Lua script's bytes inside a script-pack bundle.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/assets/asset.h"

class LuaScriptHolder : public engine::Asset {
public:
    static constexpr engine::AssetType kType = engine::AssetType::Text;

    LuaScriptHolder() : engine::Asset(kType, "LuaScriptHolder") {}

    // A new holder in memory.
    static std::shared_ptr<LuaScriptHolder> CreateLuaBytesHolder(std::vector<std::uint8_t> bytes, bool isBytes) {
        auto holder = std::make_shared<LuaScriptHolder>();
        holder->bytes = std::move(bytes);
        holder->isBytes = isBytes;
        return holder;
    }

    std::vector<std::uint8_t> bytes;  // the script's content
    bool isBytes = false;             // stored with the content; nothing reads it

protected:
    void ReleaseContent() override { std::vector<std::uint8_t>().swap(bytes); }
};
