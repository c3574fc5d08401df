-- The demo's view: a root view of the normal layer made from the package's template
-- "demo/main", with its named objects bound into Lua, a click function on its button and a
-- listener on its dropdown.
local views = {}

local main = {assetPath = "demo/main", uiName = "main", isRootUI = true, autoBindFields = {}}

function main._OnLoadedUI()
    local manager = UI.UIManager.Instance
    -- Placed under its layer first: a canvas at the scene root would be sized to the screen.
    UI.UIObjUtil.SetParent(main.gameObject, manager:GetUILayerParentNode(2))
    manager:InitRootUI(main.uiView, 2, 0)
    manager:AutoBindField(main.uiView)
    local bound = main.autoBindFields
    UI.ClickLuaListener.Get(bound.button).onClick = function(eventData)
        print("demo: view main clicked")
    end
    -- The input script taps the dropdown open, then its third option.
    UI.DropdownLuaListener.Get(bound.pick).onValueChanged = function(index)
        print("demo: dropdown chose " .. index)
    end
    require("game.rich").Show(bound.rich)
    UI.UIObjUtil.SetActive(main.gameObject, true)
    main.uiView:OnVisible()
    manager:AddUILateFrameEvent(main.uiView)
    print(string.format("demo: view main loaded on layer %d at order %d, bound %s, %s, %s, %s",
        main.uiView.uiLayer, main.uiView:GetSortingOder(), bound.go.name, bound.button.name, bound.title.text,
        bound.bag_slot.name))
    require("game.caches").ClearOnce()
end

function main._OnLateFrameEvent()
    print("demo: view main late frame")
end

function views.Open()
    UI.UIManager.Instance:OpenUI(UI.UIView.New(main))
end

return views
