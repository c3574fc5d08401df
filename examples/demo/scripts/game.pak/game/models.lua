-- Entity models: the hero, a wolf with two parts that report as one group, and a character whose
-- bundle the package lacks, which stands on the dummy while it waits for its look. The hero fades
-- to 0.3 once it stands, the wolf dissolves away.
local models = {}

local mgr = ModelObjectManager.GetInstance()
local layerNames = { [CommonConst.UserLayer] = "User", [CommonConst.PlayerLayer] = "Player",
    [CommonConst.MonsterLayer] = "Monster" }
local nobody
local hero
local turnReported = false
local frames = 0
local preview
local wideFrames = 0
local ghostCountIn
local projector, shadowFrame, planeOpened

function models.Start()
    mgr:CreateModelObject(7, EntityType.MainRole, "characters/hero", function(model)
        local layer = model:GetInstanceObj().layer
        print("demo: model " .. model:GetSceneKey() .. " ready on layer " .. tostring(layerNames[layer] or layer))
        model:SetFadeOutEffect(1, 0.3, 0.5, function() print("demo: model fade done") end)
        hero = model
        require("game.post").Shadow(model)
        -- Turn toward 100 degrees, a step a frame, and run once to the end.
        model:SmoothDir(100)
        model:RegisterAnimCallback("run", function()
            print("demo: model anim run end")
        end, ModelObject.AnimCBMode.AnimCBOnce, ModelObject.AnimCBTime.AnimEnd)
        model:SetAnimation("run", 1, EAnimCrossFadeType.False, 0)
        -- A row of three after-images of the run ahead of the hero, counted a second later.
        model:OpenSkillGhost(0.75, 3, 2, 1, 0.2, 5)
        ghostCountIn = 1
        models.ShowAvatar(model)
        models.Attach(model)
        models.Shadows(model)
    end)
    local wolf
    wolf = mgr:CreateModelObject(8, EntityType.Monster, "monster/wolf", function()
        print("demo: model group ready")
        wolf:SetDynamicDissloveEffect(0.05, 0, 1, 0, 0, 0, 0, "model_and_effect/model/material/dissolve", function()
            print("demo: model dissolve done")
        end)
    end, false, "", { 81, 82 }, { EntityType.Weapon, EntityType.Wing }, { "monster/wolf_claw", "monster/wolf_tail" })
    nobody = mgr:CreateModelObject(9, EntityType.Monster, "characters/nobody", function(model)
        print("demo: model " .. model:GetSceneKey() .. " got its look")
    end)
end

-- The hero filmed below the world into a picture of the view.
function models.ShowAvatar(model)
    local avatar = AvatarManager.GetInstance():CreateAvatar(model, 300, 300, 60, false, true,
        AvatarManager.AvatarRenderSizeMode.ParamHeightPOT)
    if avatar == nil then return end
    avatar:SetUiSprite(SceneObject.Create("AvatarPicture"):AddComponent("UILib.RawImage"), true)
    local cam = avatar:GetCamera()
    local target = cam.targetTexture
    print(string.format("demo: avatar camera at y %d, target %dx%d", math.floor(cam.sceneObject.position.y + 0.5),
        target.width, target.height))
end

-- The hero's ground shadow, a one-shot hit on its right hand and a hit left in the world.
function models.Attach(model)
    if model:OpenCircleShadow(true) then
        print("demo: circle shadow " .. model:GetCircleShadow().name)
    end
    local info = AttachFxBuildInfo.New()
    info:Reset()
    info.PSName = "fx_demo_hit"
    info.StickMode:Set(FxStickMode.TStickMode.UserBone, "Bip_R_Hand", { x = 0, y = 0, z = 0 })
    info.FxType = AttachedFX.TAttachedFxType.PlayOnceFx
    info.SucCallBack = function() print("demo: attached fx ready") end
    model:AttachFx(info)
    local world = SceneFx.mSceneBuildInfo
    world:Reset()
    world.fxName = "fx_demo_spark"
    world.fxType = SceneFx.SceneFxType.PlayOnceDestroy
    world.destroyCallBack = function() print("demo: scene fx destroyed") end
    local fx = CSceneFxManager.GetInstance():CreateSceneFx()
    fx:Create(world)
    fx:SetPosition(2, 0, 3)
end

-- The hero's projector shadow on the ground and its plane shadow, read back a frame later once
-- the projector exists.
function models.Shadows(model)
    projector = CharacterShadow.CreateProjectShadow()
    projector:OpenShadow(model, 10, 512, -0.01, 0.005, 0)
    projector.ProjectIgnoreLayer = 256
    local plane = CharacterPlaneShadow.CreatePlaneShadow()
    planeOpened = plane:OpenPlaneShadow(true, { r = 0, g = 0, b = 0, a = 0.5 }, { x = -0.3, y = -1, z = 0.2, w = 0 }, 256, model)
    shadowFrame = frames + 1
end

function models.Step(dt)
    frames = frames + 1
    if ghostCountIn then
        ghostCountIn = ghostCountIn - dt
        if ghostCountIn <= 0 then
            ghostCountIn = nil
            local root = SceneObject.Find("TempSceneObjectRoot")
            print("demo: skill ghost copies " .. (root and root.childCount or 0))
        end
    end
    if hero and not turnReported and math.abs(hero:GetRotateAngle()) <= 0.001 then
        turnReported = true
        local yaw = hero:GetWantedEulerAngle().y
        print("demo: model turned to " .. math.floor(yaw + 0.5))
    end
    if shadowFrame and frames == shadowFrame then
        print("demo: projector ignore " .. projector.ProjectIgnoreLayer)
        print("demo: plane shadow " .. tostring(planeOpened))
    end
    if nobody and frames == 30 then
        print("demo: model 9 on dummy " .. tostring(nobody:IsUsingDummy()))
    end
    models.StepPreview()
end

-- A preview stage in the UI once the screen has been wide for a while: a second hero in a
-- 720 x 720 design rectangle at the centre.
function models.StepPreview()
    if not preview and frames >= 10 then
        preview = SceneObject.Create("PreviewStage"):AddComponent("ModelPreview")
    end
    if not preview or wideFrames < 0 then return end
    if preview.uiCamera.pixelWidth == 2400 then wideFrames = wideFrames + 1 end
    if wideFrames < 50 then return end
    wideFrames = -1
    preview:SetCameraArguments(false, 0.01, 110, 90, {x = 0, y = 1, z = -4}, {x = 0, y = 0, z = 0}, 60, 2,
        {x = 0, y = 0, z = 0}, {x = 720, y = 720, z = 0})
    mgr:CreateModelObject(10, EntityType.NPC, "characters/hero", function(model)
        preview:AddModel(model, false, 0)
        local r = preview.modelCamera.rect
        print(string.format("demo: preview viewport %.3f %.3f %.3f %.3f", r.x, r.y, r.width, r.height))
    end)
end

return models
