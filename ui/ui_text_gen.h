#pragma once
// The one cache of measured text sizes. Rich text measures every character it lays out; the same
// character in the same font, size and italic flag is measured by the font once and then read
// from here. An entry unused for clearCacheInterval seconds of game time is dropped by the sweep
// the main loop drives (so it lives between one and two intervals after its last use); an
// interval of 0 or less switches the sweep off. Main thread only.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/text_generator.h"
#include "foundation/singleton.h"
#include "ui/ui_rich_text_types.h"

class UITextGen : public Singleton<UITextGen> {
public:
    using RenderElement = UIRichTextTypes::RenderElement;

    // What turns a text and its settings into a preferred size: the engine's text generator in
    // the client.
    class Measurer {
    public:
        virtual ~Measurer() = default;
        virtual float GetPreferredWidth(std::string_view text, const engine::TextGenerationSettings& settings) = 0;
        virtual float GetPreferredHeight(std::string_view text, const engine::TextGenerationSettings& settings) = 0;
    };
    class EngineMeasurer : public Measurer {
    public:
        float GetPreferredWidth(std::string_view text, const engine::TextGenerationSettings& settings) override {
            return generator_.GetPreferredWidth(text, settings);
        }
        float GetPreferredHeight(std::string_view text, const engine::TextGenerationSettings& settings) override {
            return generator_.GetPreferredHeight(text, settings);
        }

    private:
        engine::TextGenerator generator_;
    };

    struct CacheKey {
        std::string text;
        engine::TextGenerationSettings setting;
        friend bool operator==(const CacheKey& a, const CacheKey& b) { return a.text == b.text && a.setting == b.setting; }
    };
    // By the text alone: the settings of one character rarely vary, and hashing them would cost
    // more than the few equal texts it tells apart.
    struct CacheKeyHash {
        std::size_t operator()(const CacheKey& k) const { return std::hash<std::string>{}(k.text); }
    };
    struct CacheValue {
        int height = 0;
        int width = 0;
        // Game time of the last use.
        float time = 0;
    };

    UITextGen();

    // Fills width and height of the element from its txt in its font, size and italic flag.
    void GetPreferredSize(RenderElement& rendElem);
    // The element's text and measuring settings: font, size, italic or normal, no wrapping or
    // truncation, everything else at its zero default. Bold is drawn by an effect, so bold and
    // regular share a key.
    static CacheKey GetCacheKey(const RenderElement& rendElem);

    // Per frame: a sweep once every clearCacheInterval seconds of game time.
    void OnUpdate();
    // Drops every entry unused for longer than clearCacheInterval.
    void ClearCache();

    // The measurer every measurement goes through (the engine's unless replaced).
    Measurer& textGen() { return *textGen_; }
    void SetMeasurer(std::unique_ptr<Measurer> measurer) { textGen_ = std::move(measurer); }

    std::unordered_map<CacheKey, CacheValue, CacheKeyHash> cacheMap;
    std::vector<CacheKey> cacheDeleteList;
    float clearCacheInterval = 1800;
    float lastClearCacheTime = 0;

private:
    std::unique_ptr<Measurer> textGen_;
};
