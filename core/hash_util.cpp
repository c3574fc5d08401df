#include "core/hash_util.h"

#include <functional>
#include <string>

#include "engine/object.h"

void HashUtil::HashCode(int& hash, std::string_view text) {
    HashCode(hash, static_cast<int>(static_cast<std::uint32_t>(std::hash<std::string_view>{}(text))));
}

void HashUtil::HashCode(int& hash, const engine::Object* object) {
    if (object == nullptr) return;
    // Destroyed objects stay readable until the end of their frame; the handle tells them apart.
    if (!engine::Ref<const engine::Object>(object)) return;
    HashCode(hash, object->GetInstanceID());
}
