-- The demo's virtual list: a root view "demo/list" whose list shows 1,000 entries of Lua data,
-- two to a line, keeping only the items of the lines in sight alive. The input script flings it.
local list = {}

local kCount = 1000
local data = {}
for i = 0, kCount - 1 do
    data[i] = {label = "entry " .. i, shade = (i % 10) / 10}
end

local view = {assetPath = "demo/list", uiName = "list", isRootUI = true}
local shown = {}
local dressed = {}
local live = 0
local reported = -1

local function Report(index)
    print(string.format("demo: list live %d of %d, reached entry %d", live, kCount, index))
end

local function OnInitializeItem(go, index)
    if shown[go] == nil then
        live = live + 1
    end
    shown[go] = index
    local entry = data[index]
    local rtf = go.rectTransform
    local image = go:GetComponent("UILib.Image")
    if not dressed[go] then
        dressed[go] = true
        view.uiView:SetSprite(image, "demo", "white", nil)
    end
    UI.UIComUtil.SetImageColor(image, 0.2 + entry.shade * 0.6, 0.5, 0.9 - entry.shade * 0.6)
    UI.UIComUtil.SetText(UI.UIComUtil.FindObject(rtf, "Label"):GetComponent("UILib.Text"), entry.label)
    -- One line each time the window reaches a new block of twenty entries.
    local block = math.floor(index / 20)
    if block ~= reported and index % 20 < 2 then
        reported = block
        Report(index)
    end
end

local function OnDisposeItem(go, index)
    if shown[go] ~= nil then
        live = live - 1
        shown[go] = nil
    end
end

function view._OnLoadedUI()
    local manager = UI.UIManager.Instance
    UI.UIObjUtil.SetParent(view.gameObject, manager:GetUILayerParentNode(2))
    manager:InitRootUI(view.uiView, 2, 1)
    UI.UIObjUtil.SetActive(view.gameObject, true)
    view.uiView:OnVisible()
    local vl = SceneObject.Find("Viewport"):GetComponent("UIVirtualList")
    vl.uiView = view.uiView
    vl.onInitializeItem = OnInitializeItem
    vl.onDisposeItem = OnDisposeItem
    vl.onInited = function()
        Report(0)
    end
    vl:Init(kCount)
end

function list.Open()
    UI.UIManager.Instance:OpenUI(UI.UIView.New(view))
end

return list
