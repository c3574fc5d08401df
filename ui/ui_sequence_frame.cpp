/*
 * Adds up frame time and, once it reaches the interval, advances the index and gives that sprite
 * to the image found in Awake.
 */
#include "ui/ui_sequence_frame.h"

#include "engine/time.h"

void UISequenceFrame::Awake() { m_imageCom = GetComponent<UILib::Image>(); }

void UISequenceFrame::Update() {
    if (sprites.empty()) return;
    m_frameTime += static_cast<float>(engine::Time::deltaTime());
    if (m_frameTime < interval) return;
    m_frameTime = 0;
    // The modulo also brings an index back into range after the list was shortened: 5 with 3
    // sprites gives 0.
    m_index = static_cast<int>((static_cast<std::size_t>(m_index) + 1) % sprites.size());
    if (UILib::Image* image = m_imageCom.Get()) image->SetSprite(sprites[static_cast<std::size_t>(m_index)]);
}
