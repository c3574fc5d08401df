#pragma once
// A scene with one overlay canvas over a 1440 x 720 screen, an event system and the project's
// layers, as the UI tests need it; every singleton is gone afterwards.
#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/canvas.h"
#include "engine/event_system.h"
#include "engine/graphic_raycaster.h"
#include "engine/input_module.h"
#include "engine/layer_mask.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "foundation/singleton.h"
#include "tests/engine/engine_test_util.h"

class UIScene : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Screen::SetSize(1440, 720);
        const char* names[] = {"UILowest", "UIBottom", "UITop", "UIFullScreen", "UIHighest", "UIPopup", "UILoading",
                               "UITips", "UI_3D", "AttachEffect"};
        int layer = 8;
        for (const char* n : names) engine::LayerMask::SetLayerName(layer++, n);
        player = std::make_unique<engine::Player>();
        engine::SceneObject* c = engine::SceneObject::Create("Canvas");
        canvas = c->AddComponent<engine::Canvas>();
        c->AddComponent<engine::GraphicRaycaster>();
        engine::SceneObject* es = engine::SceneObject::Create("EventSystem");
        events = es->AddComponent<engine::EventSystem>();
        es->AddComponent<engine::StandaloneInputModule>();
    }
    void TearDown() override {
        player->Shutdown();
        player.reset();
        SingletonRegistry::DestroyAll();
        engine::LayerMask::ResetToBuiltIn();
        engine::Screen::SetSize(1280, 720);
    }
    // An object on the canvas with a component T, w x h, centred at (x, y) from the screen centre.
    template <class T>
    T* Widget(const char* name, float x, float y, float w, float h, engine::SceneObject* parent = nullptr) {
        engine::SceneObject* o = engine::SceneObject::Create(name, parent ? parent : canvas->sceneObject());
        T* t = o->AddComponent<T>();
        o->rectTransform()->SetAnchoredPosition({x, y});
        o->rectTransform()->SetSizeDelta({w, h});
        return t;
    }
    void Frame() { player->Tick(1.0 / 60.0); }

    engine_test::LogCapture capture;
    std::unique_ptr<engine::Player> player;
    engine::Canvas* canvas = nullptr;
    engine::EventSystem* events = nullptr;
};
