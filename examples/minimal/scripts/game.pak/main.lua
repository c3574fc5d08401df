-- The game's entry script. The client runs it once after the start-up update, then calls start();
-- from then on update(dt) every frame and OnLateUpdate(dt) after it.

-- The view: the template "main" of the bundle "ugui/uiprefab/minimal/main" (assetPath below
-- "ugui/uiprefab"), a root view of the normal layer (2).
local view = {assetPath = "minimal/main", uiName = "main", isRootUI = true, autoBindFields = {}}
local quitIn = nil

-- Called once the template is loaded: the view's named objects are bound into autoBindFields.
function view._OnLoadedUI()
    local manager = UI.UIManager.Instance
    -- Placed under its layer first: a canvas at the scene root would be sized to the screen.
    UI.UIObjUtil.SetParent(view.gameObject, manager:GetUILayerParentNode(2))
    manager:InitRootUI(view.uiView, 2, 0)
    manager:AutoBindField(view.uiView)
    local bound = view.autoBindFields
    UI.ClickLuaListener.Get(bound.button).onClick = function()
        bound.label.text = "Bye"
        print("minimal: the button was tapped")
        quitIn = 3
    end
    UI.UIObjUtil.SetActive(view.gameObject, true)
    view.uiView:OnVisible()
    print("minimal: the view is open, its text says " .. bound.label.text)
end

function start()
    print("minimal: start")
    UI.UIManager.Instance:OpenUI(UI.UIView.New(view))
end

function update(dt)
    -- The button ends the game a few frames later, once its new text has been drawn.
    if quitIn then
        quitIn = quitIn - 1
        if quitIn == 0 then PlatformSDK.CallPlatformFunc("exit_game", "", "") end
    end
end

function OnLateUpdate(dt)
end
