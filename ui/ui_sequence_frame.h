#pragma once
// A timed sprite sequence on a UILib.Image: every `interval` seconds of scaled game time the
// image shows the next sprite of `sprites`, round and round (the first step shows the second
// sprite). At most one step a frame, the time over the interval dropped; the phase is kept
// across disable and enable. Without sprites nothing happens.
#include <memory>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/object.h"
#include "ui/ui_image.h"

class UISequenceFrame : public engine::Component {
public:
    std::vector<std::shared_ptr<engine::Sprite>> sprites;
    float interval = 0.5f;

    int index() const { return m_index; }

protected:
    void Awake() override;
    void Update() override;

private:
    engine::Ref<UILib::Image> m_imageCom;
    float m_frameTime = 0;
    int m_index = 0;
};
