// What scripts reach in the running client: the Lua host started with the client's own binder
// (installed by client::Install), walked over a table of the names each built part offers
// scripts, then one representative call per class, and wrong-type arguments.
#include <gtest/gtest.h>

#include "fx/fx_manager.h"

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/client_info.h"
#include "core/common_const.h"
#include "core/hard_ware_quality.h"
#include "core/lua_script_mgr.h"
#include "core/util.h"
#include "core/xclient_proxy.h"
#include "engine/assets/asset_types.h"
#include "engine/lua/lua.h"
#include "foundation/audit_manager.h"
#include "foundation/qlog.h"
#include "resources/script_loader.h"
#include "resources/shader_manager.h"
#include "tests/support/app_folders.h"
#include "tests/support/images.h"
#include "tests/support/temp_dir.h"

namespace {

// Names each built part offers scripts, by the Lua expression they are read from: a class table,
// an object a class hands out, or an enum table.
struct Surface {
    const char* where;
    const char* names;  // blank-separated
};

const Surface kSurface[] = {
    // logging facade and bridge
    {"QLog", "Log LogWarning LogError LogDebug EngineLog DebugLog PerformanceLog LuaLog m_out_to_console "
             "m_out_to_file m_out_to_log_server m_log_by_stream_write m_log_by_agent"},
    {"Debugger", "Log LogWarning LogError LuaLog"},
    // review state
    {"AuditManager", "Instance"},
    {"AuditManager.Instance", "AuditState extAuditDay SetAuditState SetPackTime PreCheckAppleAuduit PrintClintIp"},
    {"AuditState", "NotSure NoAudit AuditMethod1 AuditMethod2 AuditMethod3 AuditMethod4 AuditMethod5"},
    // start-up and main loop, memory policy
    {"xClientProxy", "mPaused m_upload_csharp_error IsReConnect mLoadMainLua mGCDelayTime "
                     "mNeedUnloadUnusedAssetsThreshold mNeedUnloadUnusedAssetsWeight mNeedUnloadUnusedAssets "
                     "mLastGcTime mOnMemoryWarningCounter mClearCacheHalfConsted Pause Resume OnQuitGame "
                     "OnCancleGameStart Restart IsSetForceCancelQuit UnloadUnusedAssets DoUnloadUnusedAssets "
                     "DoGCCollect DoLuaGCCollect SetGCDelayTime SetGCWeightThreshold ImmediateClearCache "
                     "SetOnMemoryWarningCallback GetMemoryStatus GetMemoryReserved LogMemoryStatus"},
    // Lua host
    {"LuaScriptMgr", "Instance m_data_path m_persistent_data_path m_streaming_assets_path m_temporary_cache_path "
                     "getLuaObjectCount ObjectIsExist"},
    {"LuaScriptMgr.Instance", "LoginMode DoFile DoString Require ReloadFile ReloadAllFile AddSearchPath IsFuncExists "
                              "ClearTable PushGlobalIndexToLua SetLuaUpdateFun SetLuaLateUpdateFun OpenLuaIdeDebuger "
                              "SendGMmsg PrintLua LuaGC LuaGCCount LuaMem"},
    // script packs
    {"LuaCollector", "GetInstance"},
    {"LuaCollector.GetInstance()", "RegisterCollector Collector"},
    {"Bit", "bnot band bor bxor lshift rshift"},
    // configuration
    {"ClientInfo", "resRoot resRootBak remoteResVersion forceUpdateUrl error_url is_open_testin upLoad_clientLog_url "
                   "upLoad_last_clientLog_flag bSceneResDownload bPlayResDownload bSkipUpdate bOpenUrlRewrite "
                   "LoginMode DitchName PlatName PlatUrl ConfigUrl ConfigUrl2 StaticUrl LocalSDKVersion "
                   "IsOpenDllUpdate threadStackSize open_debug_module effectLoadMode extAuditDay openCRC "
                   "requestExpectedSpeedInKB requestTimeOutInSecsMin requestTimeOutInSecsMax requestRetryTimes "
                   "resourceUpdateNoticeMode loadingBackgroundImages loadingBackgroundSwitchInterval "
                   "BResReadOutSide localResVersion ResLocalLevel ResRemoteLevel SetResLevel ReadConfigBool "
                   "ReadConfigNumber ReadConfigString ReadConfigDouble ReadLoadingModuleString GetOsType "
                   "GetOsTypeForAssetBundle TestReleaseBuild GetDownloadUrl"},
    // constants
    {"CommonConst", "Init InitLayer DefaultLayer UILowestLayer UIBottomLayer UINormalLayer UITopLayer "
                    "UIFullScreenLayer UIHighestLayer UIPopupLayer UILoadingLayer UITipsLayer TerrainLayer UserLayer "
                    "PlayerLayer MonsterLayer NpcLayer ItemLayer AvatarLayer EffectLayer AttachEffectLayer "
                    "SceneEffectLayer SceneObjHuge UI3DLayer SceneObjSmall SceneObjLarge WaterLayer "
                    "FightingHideEffectLayer MainCameraDepth PlaneShadowCameraDepth TemplateFactoryCacheTime "
                    "FactorySubTimeAfterChangeScene ModelResSubTimeAfterChangeScene ModelResCacheTime "
                    "MainRoleResExtraCacheTime PlayerResExtraCacheTime PetResExtraCacheTime MountResExtraCacheTime "
                    "WingResExtraCacheTime TemplateFactoryWarningCount SceneTileResCacheTime SceneTileResCheckTime "
                    "UI3DResCacheTime SceneTileResMaxCacheCnt SceneTileResMinCacheCnt SceneConfigMinCachecCnt "
                    "SceneConfigCacheTime SceneConfigCheckTime MaxSceneObjectReleaseOneFrame MaxUIAssetBundleCacheTime "
                    "BatchCallBackCntEachFrame MaxConcurrentWWWCnt UseWWWLoadAssetBundle "
                    "AutoHandleUnLoadUnusedAssetTime ForceEffectTextureShare TextureDecodeInThreadSizeThreshold "
                    "Scene2dUseWebp EffectUseWebp UIUseWebp ModelUseWebp EnableStatDebugInfo OpenFPSPanel "
                    "BackGDownloadCntPerF Use2DHeadLight CheckAvatarLeak OpenAsyncLoadAnimation ModelBindBone "
                    "StartHeight BackGroundHeight_1 BackGroundHeight_2 WaterShowHeight TerrainHeight WaterHeight "
                    "ShadowHeight TerrainEffectHeight_1 TerrainEffectHeight_2 deltaHeight StringBuffer "
                    "LogStringBuffer TmpDownloadStringBuffer"},
    // device quality
    {"HardWareQuality", "mPlayerQualityLevel mFirstQualityLevel mHighQuality mMediumQuality mLowQuality deviceModel "
                        "processorType processorCount cpuCores processorFreq systemMemorySize graphicsDeviceVersion "
                        "graphicsDeviceName graphicsMemorySize graphicsPixelFillrate supportImageEffects "
                        "supportRenderTexture supportStencilBuffer scriptUpdateDelta Init PrintDeviceInfo "
                        "GetDeviceHareWareInfo SetPlayerQualityLevel SetFirstQualityLevel GetPlayerQualityLevel "
                        "GetFirstQualityLevel GetQualityInfo SetHighQualityInfo SetMediumQualityInfo SetLowQualityInfo "
                        "GetGCWeightThreshold GetParticleBalanceCount GetTargetFrameRate GetParseSceneMatCntPerFrame "
                        "SetScriptFrame SetAnisotropicFiltering SetPixelLightCount SetCameraQuality "
                        "SupportImageEffects SupportStencilBuffer QualityInfo QualityLevelType"},
    {"HardWareQuality.mHighQuality",
     "mCameraClipFar mTerrainLayerCullDistance mObjectLayerClipDistance mMonsterLayerCullDistance "
     "mNPCLayerCullDistance mStaticEffectLayerCullDistance mSceneObjSmallLayerCullDistance "
     "mSceneObjLargeLayerCullDistance mSceneObjHugeLayerCullDistance mSceneFightingHideEffectCullDistance "
     "mSceneAttachEffectDistance mTargetFrameRate mParticleBalanceCount mFxUpdateFrequency mFxTemplateLiveTime "
     "mUpdateFrequency mWarmTime mSceneEffectAoiRadis mMemoryBaselineRatio mGCWeightThreshold"},
    {"HardWareQuality.QualityLevelType", "Low Medium High"},
    // frame smoothing, idle sleep, input, cookies, object events
    {"SmoothModule", "GetInstance getMicroseconds"},
    {"SmoothModule.GetInstance()", "SetSmoothFpsConfig GetSmoothLevel"},
    {"CSSleepManager", "GetInstance"},
    {"CSSleepManager.GetInstance()", "StartSleepManager StopSleepManager"},
    {"InputEventManager", "GetInstance"},
    {"InputEventManager.GetInstance()", "GetHitTerrianPos GetNearnestAvailablePos IsCanReach GetAcceleration"},
    {"CookieManager", "GetInstance sharedCookieManager"},
    {"CookieManager.GetInstance()", "CreateCookie WriteAllCookie WriteSingleCookie GetCookiePath"},
    {"ObjectEventRelay", "RigisterStartCall RigisterUpdateCall RigisterOnDestroy RigisterTriggerEnter "
                         "RigisterTriggerStay RigisterTriggerExit RigisterBecameVisibleCall RigisterBecameInVisibleCall"},
    {"ModelObjectManager", "GetInstance New"},
    {"ModelObjectManager.GetInstance()", "GetModelObject CreateModelObject RemoveModelData CreateDummy AddDelayCallBackModel "
                                         "UnLinkSceneObject2Model LinkSceneObject2Model GetSceneKeyByObject "
                                         "GetModelObjectByObject GetModelObjectCount GetHitEntitysByScreenPos "
                                         "SetModelDefaultResPath GetModelMap"},
    {"ModelObject", "New"},
    {"ModelObject.New()", "Destroy GetId GetSceneKey GetEntityType IsUsingDummy UseBackNormalRes CreateDummyObject "
                          "HaveChangedFashion GetInstanceObj GetTransform GetVisibilityReporter SetLayer "
                          "SetLayerNoContainEffect ChangeToPhysicWorld ChangeToNormalWorld"},
    {"ModelObject.New()", "SetNormalEffect MaterialHasProperty ChangeMaterialShader ChangeMaterialTexture "
                          "ChangeMaterialColor ChangeMaterialAlpha ChangeMaterialAlpha2 ChangeMaterialFloat "
                          "ChangeMaterialVector ChangeMaterialTextureArg GetPartElementMat GetAllElementMat "
                          "SetMaterialRenderQueue SetMaterialRenderQueueOffset OpenFlashEffect CloseFlashEffect "
                          "SetBlinkEffect StopBlinkEffect SetBlinkEffectUseCustomFrame SetBlinkEffectRimLight "
                          "StopBlinkEffectRimLight SetFadeOutEffect SetWaveFadeEffect SetDynamicDissloveEffect ShowModelBurn"},
    {"ModelObject.New()", "AttachFx RemovePlayOnceFx RemoveStaticFx RemoveAnimFx RemoveAllAttachedFX HideAllAttachedFx "
                          "OpenCircleShadow GetCircleShadow SetCircleShadowScale HideCircleShadowByScale OpenWeaponTrail "
                          "CloseWeaponTrail OpenHeadLight CloseHeadLight ConstantHighLightOn ConstantHighLightOff "
                          "FlashHighLightOn FlashHighLightOff OpenMotionGhost CloseMotionGhost OpenSkillGhost "
                          "OpenGenGuSystem LightenByLevel CloseGenGuSystem AddBloom AddComponent"},
    {"AttachFxBuildInfo", "New"},
    {"AttachFxBuildInfo.New()", "Reset PSName StickMode FxType PlayDelay PlayForwardTime BreakTime FxWeight "
                                "ForceCreate IgnoreCount HideFxStrategy RepeatTimes IsMainRole LayerType pri"},
    {"AttachedFX", "mStaticBuildInfo"},
    {"AttachedFX.TAttachedFxType", "AnimFx StaticFx DynamicFx PlayOnceFx None"},
    {"SceneFx", "mSceneBuildInfo"},
    {"SceneFx.SceneFxType", "PlayOnceDestroy PlayOnceHide PlayLoop None"},
    {"SceneFxBuildInfo.New()", "Reset fxName spawnPos fxType fxWeight forceCreate repeatTimes "
                               "hideFxStrategy isFitScale pri"},
    {"FxManager.GetInstance()", "PreInstanceMainRoleFx PreLoadFxTemplate ClearMainRoleObjectsPool SendEffectInitMessage"},
    {"CSceneFxManager.GetInstance()", "CreateSceneFx DestroySceneFx"},
    {"CSceneFxManager.GetInstance():CreateSceneFx()", "Create Play CalcTimeOut IsTimeOut IsOnceTimeOut Clear Destroy "
                                                      "SetPosition SetLocalPosition GetPosition SetRotate SetRotateZ "
                                                      "SetAbsoluteZ LookAtTarget SetHideObject GetFxObject GetEffectObject "
                                                      "SetScale SetLightningEffect SetMaskDistortionEffect SetLayer "
                                                      "EnableEmission Pause Resume IsFxHideByPerformance "
                                                      "GetHideAdvanceEffect SetPlaySpeed OpenUiSpecialEffect"},
    {"EntityType", "Invalid MainRole OtherRole NPC Monster AnimItem Item FX Weapon Mount Pet Wing Sprite Soldier Yujian "
                   "God Unknown AnimalSoul Body Face Hair"},
    {"VisibilityReporter", "RigisterBecameVisibleCall RigisterBecameInVisibleCall SetSceneKey ChangeState"},
    // paths, the facade and its pass-throughs
    {"Util", "m_data_path m_persistent_data_path m_streaming_assets_path m_temporary_cache_path m_lua_script_path "
             "NormalizePath StripFirstSplash GetWritablePath GetReadablePath GetReadOnlyPath GetDownStreamPath "
             "GetDownWritablePath GetDownReadOnlyPath ClearUrlCache GetCachePath GetPersistentDataPath GetAssetPath "
             "GetHTTPDownloadPath LuaPath IsLuaSource"},
    {"Util", "debugUILog labelShader fixComponent IsFunExist GetEngineVersion md5file MD5Buffer MD5Stream "
             "MD5BufferThreadSafe GetPlatformTexture LoadRawTexture GetPlatformBundleTexture GetPlatformABTexture "
             "Base64StringToTexture SetObjectAndChildrenLayer GetChild GetPositionXYZ GetLocalPositionXYZ "
             "GetRotationXYZ SetPositionXYZ SetLocalPositionXYZ DoPath PhysicsLinecast GetDeviceScreenSize "
             "GetRotFromSeg SetWantsToQuit Iflog StackTrace GetCommandLine EditorBreak GetMobileKeyboardSupport "
             "SetMobileKeyboardSupport HasMobileKeyboardSupportBug SetScreenResolution SetUICameraDebug "
             "getAvatarByWWW createDictionary"},
    {"Util", "DoLuaString ObjectIsExisted OpenLuaIdeDebuger GetLuaObjectCount GetLuaNullObjectCount "
             "OpenLuaObjectStatistic PrintLuaObject PrintNullObjectName DoLuaGCCollect DoGCCollect ClearLuaPak "
             "LogMemoryStatus SetOnMemoryWarningCallback GetMemoryStatus GetMemoryReserved SetGCDelayTime "
             "ImmediateClearCache DoUnloadUnusedAssets GetMemoryVail DownloadManagerPause DownloadManagerResume "
             "SetMaxUnHandleResNum SetMaxReqNumPerSecond SetSaveTmpDownloadPerReqNum SetDownloadNormaThreadNum "
             "SetDownloadBackThreadNum SetBackDownloadDiffNumPerFrame UpdateBackDownloadFlag GetDownloadProgress "
             "CheckNeedUpdate AsyncLoadCommTexture2D DestroyCommTexture2D PlayVideo PlayVideoMisc PreloadVideo "
             "ClearPreloadedVideo SetVideoStand SetWetSetting SetWetEffectIndex OpenWetEffect CloseWetEffect "
             "OpenRippleEffect CloseRippleEffect ForceSetWeatherState SetShadowMapFormat SetShadowMapTargetFPS "
             "SetBloomScale OpenPlaneReflection SetSceneWaterReflectionOffset SetSceneWaterReflectionLayers"},
    // level packs, shaders, material properties, immediate and asynchronous loads
    {"LevelZipManager", "GetInstance"},
    {"LevelZipManager.GetInstance()", "SaveAvailableJson SaveLocalPackInfo GetLocalPackInfo GetAvailableZip "
                                      "SetLocalLevel ExtractZip GetUnzipBytes StopZipFile DownloadLevelZip "
                                      "GetByteDownloaded"},
    {"ShaderManager", "GetInstance"},
    {"ShaderManager.GetInstance()", "EnsureAllShaderLoaded RegisterAllShadersLoadedCallback WarmupShader FindShader "
                                    "SetGlobalShaderLOD SetSingleShaderLOD SetGlobalModelMipmapBias "
                                    "SetGlobalNormalMipmapBias"},
    {"PropertyManager", "GetInstance"},
    {"SyncResLoader", "LoadBundle LoadSceneObjectFromBundle LoadTextureFromBundle LoadTexture LoadTexture2D "
                      "LoadMaterialFromBundle LoadAnimationControllerFromBundle LoadAnimationClipFromBundle"},
    {"AsyncResLoader", "AsyncLoadCommTexFromLua AsyncLoadTexture"},
    // platform bridge, game-server messages, native network bridge, heartbeat
    {"PlatformSDK", "GetInstance"},
    {"PlatformSDK.GetInstance()", "CallPlatformFunc RebootApplication"},
    {"Protocal", "WriteBegin WriteFmt WriteFMT WriteChar WriteUchar WriteShort WriteUshort WriteInt WriteUint "
                 "WriteLong WriteUlong WriteFloat WriteDouble WriteString WriteFileHelp Send ReadFmt ReadFMT ReadChar "
                 "ReadUchar ReadShort ReadUshort ReadInt ReadUint ReadLong ReadUlong ReadFloat ReadDouble ReadString "
                 "ReadFileHelp SetFileSavePath SetFileSaveFormate StartEncode StopEncode EncodeSupported pset_gs_id "
                 "pcur_msg_to_hex_string g_read_msg_type g_read_msg_length g_read_msg g_cur_read_length g_write_msg "
                 "g_write_msg_type g_cur_write_length g_write_msg_length m_reader_SByte m_reader_byte m_reader_Int16 "
                 "m_reader_UInt16 g_gs_id g_cur_savefile_path g_cur_savefile_format"},
    {"NetManager", "GetInstance"},
    {"NetManager.GetInstance()", "OnInit Start Update Stop OnDestroy Listen Connect ConnectAsyn Send Disconnect "
                                 "GetPeerName GetErrorString SetFrameDealCount SetPaused CleanError "
                                 "login_async_handle net_id"},
    {"ProtocalAnalyze", "RegisterRecvCallback"},
    {"HeartbeatThread", "GetInstance heartbeat_lifetime"},
    {"HeartbeatThread.GetInstance()", "Run Stop GetHBThreadState"},
    // area of interest and scene decorations
    {"Aoi", "GetInstance"},
    {"Aoi.GetInstance()", "SetEnable SetRadis AddEntity DelEntity EntityUpdate ChangeType ClearAll RegisterEnterCallBack "
                          "RegisterLeaveCallBack RegisterEnterCallBackDelegate RegisterLeaveCallBackDelegate OnUpdate"},
    {"AoiType", "MainRole NPC Door SceneEffect SceneTemplate JumpPointEffect JiGuanMen UVScrollGrass MarriageDrop "
                "MarriageDropZone SceneJiGuanEffect SupermanStatus HugeSceneEffect EffectAI ArmyWarZoneMonster Reserve3 "
                "Reserve4 Reserve5 Reserve6 Reserve7 Reserve8 Reserve9 AoiCount"},
    {"GrassManager", "GetInstance"},
    {"GrassManager.GetInstance()", "ChangeNewScene CreateGrass AddForce Update"},
};

std::vector<std::string> Words(const char* text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// A class of the test's own, to see the collector call the operation registered for it.
struct Probe {
    int destroyed = 0;
};

class ClientLuaSurface : public ::testing::Test {
protected:
    void SetUp() override {
        Util::Initpath();
        QLog::OpenLog(5);
        mgr = LuaScriptMgr::Instance();
        mgr->Start();
    }
    void TearDown() override {
        if (LuaScriptMgr::Current()) LuaScriptMgr::Current()->Destroy();
        QLog::QuitGame();
    }
    lua_State* L() { return mgr->lua->L(); }
    // The text of a Lua expression, run in the host.
    std::string Eval(const std::string& expr) {
        mgr->DoString("__r = tostring(" + expr + ")");
        lua_getglobal(L(), "__r");
        std::string s = lua_isstring(L(), -1) ? lua_tostring(L(), -1) : "";
        lua_pop(L(), 1);
        return s;
    }
    std::string ClientLog() const { return testing_support::ReadFile(folders.data() / "client.log"); }

    testing_support::AppFolders folders;
    LuaScriptMgr* mgr = nullptr;
};

TEST_F(ClientLuaSurface, EveryNameABuiltPartOffersScriptsIsThere) {
    for (const Surface& s : kSurface) {
        for (const std::string& name : Words(s.names)) {
            EXPECT_EQ(Eval("(" + std::string(s.where) + ")." + name + " ~= nil"), "true") << s.where << "." << name;
        }
    }
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ClientLuaSurface, ScriptsDriveEachClassAndSeeTheClientsOwnState) {
    // logging: the facade's formats and files, and its switches
    mgr->DoString("QLog.Log('surface {0} {1}', 7, true); Debugger.LogWarning('bridge {0}', 'x')");
    EXPECT_NE(ClientLog().find("surface 7 True"), std::string::npos);
    EXPECT_NE(ClientLog().find("bridge x"), std::string::npos);
    mgr->DoString("QLog.m_out_to_log_server = true");
    EXPECT_TRUE(QLog::m_out_to_log_server.load());
    QLog::m_out_to_log_server = false;
    EXPECT_EQ(Eval("QLog.m_out_to_log_server"), "false");

    // review state
    mgr->DoString("AuditManager.Instance:SetAuditState(AuditState.AuditMethod2)");
    EXPECT_EQ(AuditManager::Instance()->GetAuditState(), AuditState::AuditMethod2);
    EXPECT_EQ(Eval("AuditManager.Instance.AuditState"), "2");
    AuditManager::Instance()->SetAuditState(AuditState::NotSure);

    // configuration: fields written by scripts are the client's, readers hand back the value
    mgr->DoString("ClientInfo.resRoot = 'http://res/'; ClientInfo.openCRC = false");
    EXPECT_EQ(ClientInfo::resRoot, "http://res/");
    EXPECT_EQ(Eval("ClientInfo.GetDownloadUrl('ui/main', 4660, 0, false)"), "http://res/ui/main?v=4660");
    EXPECT_EQ(Eval("ClientInfo.ReadConfigNumber('thread_stack_size', 4096)"), "4096");  // no ConfigTable: kept
    EXPECT_EQ(Eval("ClientInfo.GetOsType()"), "android");
    ClientInfo::resRoot.clear();

    // constants
    const int www = CommonConst::MaxConcurrentWWWCnt;
    mgr->DoString("CommonConst.MaxConcurrentWWWCnt = 9");
    EXPECT_EQ(CommonConst::MaxConcurrentWWWCnt, 9);
    CommonConst::MaxConcurrentWWWCnt = www;
    EXPECT_EQ(Eval("CommonConst.ModelBindBone[1]"), "Bip_Spine1");

    // device quality: the records are edited in place or replaced by a script's own
    mgr->DoString(R"(
        HardWareQuality.mHighQuality.mCameraClipFar = 250
        local low = HardWareQuality.QualityInfo.New()
        low.mGCWeightThreshold = 77
        HardWareQuality.SetLowQualityInfo(low)
        HardWareQuality.SetPlayerQualityLevel(HardWareQuality.QualityLevelType.High)
        HardWareQuality.SetScriptFrame(20)
    )");
    EXPECT_FLOAT_EQ(HardWareQuality::mHighQuality.mCameraClipFar, 250.0f);
    EXPECT_EQ(HardWareQuality::mLowQuality.mGCWeightThreshold, 77);
    EXPECT_EQ(HardWareQuality::mPlayerQualityLevel, HardWareQuality::QualityLevelType::High);
    EXPECT_EQ(Eval("HardWareQuality.GetQualityInfo().mCameraClipFar"), "250");
    EXPECT_FLOAT_EQ(HardWareQuality::scriptUpdateDelta, 1.0f / 20.0f);
    HardWareQuality::mHighQuality = HardWareQuality::mLowQuality = HardWareQuality::QualityInfo{};
    HardWareQuality::mPlayerQualityLevel = HardWareQuality::QualityLevelType::Low;
    HardWareQuality::scriptUpdateDelta = 0.0f;

    // the host and the main loop's switches
    EXPECT_EQ(Eval("LuaScriptMgr.Instance:IsFuncExists('traceback')"), "true");
    mgr->DoString("LuaScriptMgr.Instance:DoString('surfaceValue = 40 + 2')");
    EXPECT_EQ(Eval("surfaceValue"), "42");
    mgr->DoString("xClientProxy.Pause()");
    EXPECT_TRUE(xClientProxy::mPaused);
    mgr->DoString("xClientProxy.Resume()");
    EXPECT_FALSE(xClientProxy::mPaused);

    // paths and digests
    EXPECT_EQ(Eval("Util.GetWritablePath('a/b')"), Util::GetWritablePath("a/b"));
    EXPECT_EQ(Eval("Util.m_persistent_data_path"), PathRoots::m_persistent_data_path);
    EXPECT_EQ(Eval("Util.GetAssetPath('/map/map')"), "/assetbundle/android/map/map");
    EXPECT_EQ(Eval("Util.MD5Stream('abc')"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Eval("Util.MD5BufferThreadSafe('', 'abc')"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Eval("select(2, pcall(Util.MD5Stream, nil))").rfind("MD5Stream() fail, error:", 0), 0u);

    // shaders are handed out, not just tested for
    auto shader = std::make_shared<engine::Shader>("Z9/Default");
    ShaderManager::Instance()->mShaderList["Z9/Default"] = shader;
    EXPECT_EQ(Eval("ShaderManager.GetInstance():FindShader('Z9/Default', false).name"), "Z9/Default");
    EXPECT_EQ(Eval("ShaderManager.GetInstance():FindShader('Z9/None', false)"), "nil");

    // immediate loads
    const testing_support::Bytes png = testing_support::EncodePng(4, 2);
    lua_pushlstring(L(), reinterpret_cast<const char*>(png.data()), png.size());
    lua_setglobal(L(), "pngBytes");
    EXPECT_EQ(Eval("SyncResLoader.LoadTexture2D('icon', pngBytes, true).width"), "4");
    EXPECT_EQ(Eval("SyncResLoader.LoadBundle('no/such/bundle')"), "nil");
    EXPECT_EQ(Eval("SyncResLoader.LoadAnimationControllerFromBundle('run', 'no/such/bundle', nil)"), "false");

    // level packs through the level-pack service
    mgr->DoString("LevelZipManager.GetInstance():SaveLocalPackInfo('{\"p\":1}')");
    EXPECT_EQ(Eval("LevelZipManager.GetInstance():GetLocalPackInfo()"), "{\"p\":1}");

    // the collector calls the operation registered for the object's class, in any letter case
    engine::lua::ClassBuilder<Probe>(L(), "Probe")
        .StaticFunction("New", [] { return std::make_shared<Probe>(); })
        .Method("Destroy", [](Probe& p) { ++p.destroyed; })
        .Property("destroyed", &Probe::destroyed);
    mgr->DoString(R"(
        probe = Probe.New()
        LuaCollector.GetInstance():RegisterCollector('Probe', 'destroy')
        LuaCollector.GetInstance():Collector(probe)
        LuaCollector.GetInstance():Collector(HardWareQuality.mHighQuality)  -- not registered: nothing
    )");
    EXPECT_EQ(Eval("probe.destroyed"), "1");

    // the platform bridge answers through the host
    EXPECT_EQ(Eval("type(PlatformSDK.GetInstance():CallPlatformFunc('SetLight', '10', ''))"), "string");
    EXPECT_EQ(Eval("Bit.band('6', '3')"), "2");

    // the services bound before this: one call each through the same state
    EXPECT_EQ(Eval("type(CookieManager.GetInstance():GetCookiePath())"), "string");
    EXPECT_EQ(Eval("type(SmoothModule.GetInstance():GetSmoothLevel())"), "number");
    EXPECT_EQ(Eval("type(InputEventManager.GetInstance():GetAcceleration())"), "table");
    mgr->DoString("CSSleepManager.GetInstance():StopSleepManager()");
    EXPECT_EQ(Eval("PropertyManager.GetInstance() ~= nil"), "true");
    mgr->DoString("Protocal.WriteBegin(77)");
    EXPECT_EQ(Eval("Protocal.g_write_msg_type"), "77");
    EXPECT_EQ(Eval("type(HeartbeatThread.GetInstance():GetHBThreadState())"), "boolean");
    EXPECT_EQ(Eval("NetManager.GetInstance() ~= nil"), "true");
}

TEST_F(ClientLuaSurface, AnEffectTestRunFromLuaReadsTheShippedListAndWithoutOneStartsNothing) {
    mgr->DoString("FxManager.GetInstance():SendEffectInitMessage('https://r/api/effect_report.php', '')");
    EXPECT_EQ(FxManager::m_EffectInfoReportUrl, "https://r/api/effect_report.php");
    EXPECT_EQ(FxManager::m_EffectInitCount, 0);
    EXPECT_NE(ClientLog().find("FxManager SendEffectInitMessage: no effect list /misc/"), std::string::npos);
    FxManager::m_EffectInfoReportUrl.clear();
    FxManager::DestroyInstance();
}

TEST_F(ClientLuaSurface, AWrongTypeArgumentIsALuaErrorNamingTheFunction) {
    const char* calls[][2] = {
        {"Util.GetWritablePath({})", "GetWritablePath"},
        {"Util.GetHTTPDownloadPath('a', 'seven', false)", "GetHTTPDownloadPath"},
        {"ClientInfo.GetDownloadUrl('a', {}, 0, false)", "GetDownloadUrl"},
        {"ClientInfo.ReadConfigNumber('k', 'x')", "ReadConfigNumber"},
        {"HardWareQuality.SetPlayerQualityLevel('high')", "SetPlayerQualityLevel"},
        {"HardWareQuality.SetLowQualityInfo(5)", "SetLowQualityInfo"},
        {"QLog.Log(nil)", "Log"},
        {"QLog.EngineLog('one', 'text')", "EngineLog"},
        {"Debugger.LuaLog('one', 'text')", "LuaLog"},
        {"LuaScriptMgr.Instance:DoString({})", "DoString"},
        {"AuditManager.Instance:SetPackTime('soon')", "SetPackTime"},
        {"SyncResLoader.LoadTexture({}, true, 'd')", "LoadTexture"},
        {"SyncResLoader.LoadAnimationControllerFromBundle('a', 'b', 3)", "LoadAnimationControllerFromBundle"},
        {"ShaderManager.GetInstance():FindShader({}, true)", "FindShader"},
        {"PlatformSDK.GetInstance():CallPlatformFunc(nil, '', '')", "CallPlatformFunc"},
        {"xClientProxy.SetGCDelayTime('long')", "SetGCDelayTime"},
        {"Util.IsFunExist({})", "IsFunExist"},
        {"FxManager.GetInstance():SendEffectInitMessage({}, '')", "SendEffectInitMessage"},
    };
    for (const auto& c : calls) {
        const std::string ok = Eval("(pcall(function() return " + std::string(c[0]) + " end))");
        EXPECT_EQ(ok, "false") << c[0];
        const std::string message = Eval("select(2, pcall(function() return " + std::string(c[0]) + " end))");
        EXPECT_NE(message.find(c[1]), std::string::npos) << c[0] << ": " << message;
    }
    EXPECT_EQ(lua_gettop(L()), 0);
}

}  // namespace
