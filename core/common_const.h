#pragma once
// Shared tuning constants and render layer ids of the client. Every member is public so that the
// client and, through the binding layer, the Lua logic can read and change them at run time.
#include <string>
#include <vector>

class CommonConst {
public:
    // Fills the layer ids from the project's layer names (-1 for a name the project lacks).
    static void Init();
    static void InitLayer();

    // Layer ids, 0 until Init.
    static inline int DefaultLayer = 0;
    static inline int UILowestLayer = 0;
    static inline int UIBottomLayer = 0;
    static inline int UINormalLayer = 0;
    static inline int UITopLayer = 0;
    static inline int UIFullScreenLayer = 0;
    static inline int UIHighestLayer = 0;
    static inline int UIPopupLayer = 0;
    static inline int UILoadingLayer = 0;
    static inline int UITipsLayer = 0;
    static inline int TerrainLayer = 0;
    static inline int UserLayer = 0;
    static inline int PlayerLayer = 0;
    static inline int MonsterLayer = 0;
    static inline int NpcLayer = 0;
    static inline int ItemLayer = 0;
    static inline int AvatarLayer = 0;
    static inline int EffectLayer = 0;
    static inline int AttachEffectLayer = 0;
    static inline int SceneEffectLayer = 0;
    static inline int SceneObjHuge = 0;
    static inline int UI3DLayer = 0;
    static inline int SceneObjSmall = 0;
    static inline int SceneObjLarge = 0;
    static inline int WaterLayer = 0;
    static inline int FightingHideEffectLayer = 0;

    // Cache and loader constants (times in seconds).
    static inline int MainCameraDepth = 0;
    static inline int PlaneShadowCameraDepth = 1;
    static inline float TemplateFactoryCacheTime = 60;
    static inline float FactorySubTimeAfterChangeScene = 10;
    static inline float ModelResSubTimeAfterChangeScene = 5;
    static inline float ModelResCacheTime = 60;
    static inline float MainRoleResExtraCacheTime = 120;
    static inline float PlayerResExtraCacheTime = 90;
    static inline float PetResExtraCacheTime = 40;
    static inline float MountResExtraCacheTime = 60;
    static inline float WingResExtraCacheTime = 60;
    static inline int TemplateFactoryWarningCount = 3;
    static inline float SceneTileResCacheTime = 30;
    static inline float SceneTileResCheckTime = 5;
    static inline float UI3DResCacheTime = 900;
    static inline int SceneTileResMaxCacheCnt = 50;
    static inline int SceneTileResMinCacheCnt = 25;
    static inline int SceneConfigMinCachecCnt = 8;
    static inline float SceneConfigCacheTime = 1200;
    static inline float SceneConfigCheckTime = 600;
    static inline int MaxSceneObjectReleaseOneFrame = 4;
    static inline int MaxUIAssetBundleCacheTime = 60;
    static inline int BatchCallBackCntEachFrame = 1;
    static inline int MaxConcurrentWWWCnt = 3;
    static inline bool UseWWWLoadAssetBundle = false;
    static inline int AutoHandleUnLoadUnusedAssetTime = 3000;
    static inline bool ForceEffectTextureShare = true;
    static inline int TextureDecodeInThreadSizeThreshold = 129;
    static inline bool Scene2dUseWebp = true;
    static inline bool EffectUseWebp = true;
    static inline bool UIUseWebp = true;
    static inline bool ModelUseWebp = true;
    static inline bool EnableStatDebugInfo = false;
    static inline bool OpenFPSPanel = false;
    static inline int BackGDownloadCntPerF = 10;
    static inline bool Use2DHeadLight = false;
    static inline bool CheckAvatarLeak = false;
    static inline bool OpenAsyncLoadAnimation = true;
    static inline std::vector<std::string> ModelBindBone = {"Bip_Spine1", "Bip_L_Hand", "Bip_R_Hand", "wing", "pf"};

    // Placement heights of flat 2D scene layers, lowest first.
    static inline int StartHeight = -200;
    static inline int BackGroundHeight_1 = -180;
    static inline int BackGroundHeight_2 = -160;
    static inline int WaterShowHeight = -140;
    static inline int TerrainHeight = -120;
    static inline int WaterHeight = -100;
    static inline int ShadowHeight = -80;
    static inline int TerrainEffectHeight_1 = -60;
    static inline int TerrainEffectHeight_2 = -40;
    static inline int deltaHeight = 20;

    // Shared text buffers of main-thread code: empty first, append, copy the text out before
    // anything else may use the buffer. Other threads build their texts in buffers of their own.
    static std::string StringBuffer;
    static std::string LogStringBuffer;
    static std::string TmpDownloadStringBuffer;
};
