-- The loading panel once the game runs: it is the same panel the start-up showed; the game fills
-- its bar and takes it down once the bar has finished.
local M = {}

local panel

function M.Start()
    panel = UILoadPanel.Instance
    print("demo: loading panel shown " .. tostring(panel.IsShowComplete) .. ", same panel "
        .. tostring(panel == UILoadPanel.Instance) .. ", total text " .. panel:ReadLoadingModuleString("loading_CURRENT_LOAING_PROCCESS", "?"))
    panel:SetProcessValue(1)
end

function M.Step()
    if panel ~= nil and panel.IsProcessEnd then
        panel:Destroy()
        panel = nil
        print("demo: loading panel closed")
    end
end

return M
