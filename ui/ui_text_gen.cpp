/*
 * Answers size requests for rich-text elements from a map keyed by text and settings, and goes to
 * the measurer only on a miss. Each request stamps its entry with the current game time, and the
 * periodic sweep started from OnUpdate goes by those stamps.
 */
#include "ui/ui_text_gen.h"

#include "engine/time.h"

UITextGen::UITextGen() : textGen_(std::make_unique<EngineMeasurer>()) {}

UITextGen::CacheKey UITextGen::GetCacheKey(const RenderElement& rendElem) {
    CacheKey key;
    key.text = rendElem.txt;
    engine::TextGenerationSettings& s = key.setting;
    s.font = rendElem.font;
    s.fontSize = rendElem.size;
    s.lineSpacing = 0;
    s.scaleFactor = 1;
    s.fontStyle = rendElem.i ? engine::FontStyle::Italic : engine::FontStyle::Normal;
    s.verticalOverflow = engine::VerticalWrapMode::Overflow;
    s.horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    return key;
}

void UITextGen::GetPreferredSize(RenderElement& rendElem) {
    CacheKey key = GetCacheKey(rendElem);
    auto it = cacheMap.find(key);
    if (it == cacheMap.end()) {
        it = cacheMap.emplace(std::move(key), CacheValue{}).first;
        CacheValue& v = it->second;
        // Measures through the key stored in the map, since the local one has been moved from. The
        // cast cuts the fraction off: 7.9 is kept as 7.
        v.width = static_cast<int>(textGen_->GetPreferredWidth(it->first.text, it->first.setting));
        v.height = static_cast<int>(textGen_->GetPreferredHeight(it->first.text, it->first.setting));
    }
    rendElem.width = it->second.width;
    rendElem.height = it->second.height;
    it->second.time = static_cast<float>(engine::Time::time());
}

void UITextGen::OnUpdate() {
    // The negated form also stops the sweep for a NaN interval, which `<= 0` would let through.
    if (!(clearCacheInterval > 0)) return;
    const float now = static_cast<float>(engine::Time::time());
    if (now >= lastClearCacheTime + clearCacheInterval) {
        lastClearCacheTime = now;
        ClearCache();
    }
}

void UITextGen::ClearCache() {
    // With an interval of 1800, an entry last used at 100 survives a sweep at 1800 (1900 is not
    // below 1800) and goes in the one at 3600.
    const float now = static_cast<float>(engine::Time::time());
    // Collected first: the map must not change while it is walked.
    for (const auto& [key, value] : cacheMap)
        if (value.time + clearCacheInterval < now) cacheDeleteList.push_back(key);
    for (const CacheKey& key : cacheDeleteList) cacheMap.erase(key);
    cacheDeleteList.clear();
}
