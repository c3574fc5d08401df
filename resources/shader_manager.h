#pragma once
// The shader registry. The client's shaders arrive in four bundles; each bundle's shaders are
// registered by name a few per frame (loading a shader asset is costly), and every subsystem finds
// its shaders here by name, with "Z9/Default" standing in for a missing one when asked. Main
// thread only.
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "engine/lua/reference.h"
#include "foundation/singleton.h"

class WWWLoaderBatchHandle;

class ShaderManager : public Singleton<ShaderManager> {
public:
    using ShaderPtr = std::shared_ptr<engine::Shader>;
    using BundlePtr = std::shared_ptr<engine::AssetBundle>;

    static inline const std::string kDefaultShaderName = "Z9/Default";
    // Shaders registered per frame.
    static constexpr int kShadersPerFrame = 5;

    // Shared property ids, read by the rest of the client.
    static inline const int ColorId = engine::Shader::PropertyToID("_Color");
    static inline const int MainTexId = engine::Shader::PropertyToID("_MainTex");
    static inline const int AlphaTexId = engine::Shader::PropertyToID("_AlphaTex");
    static inline const int AlphaTex2Id = engine::Shader::PropertyToID("_AlphaTex2");
    static inline const int MaskTexId = engine::Shader::PropertyToID("_MaskTex");
    static inline const int FlowTexId = engine::Shader::PropertyToID("_FlowTex");
    static inline const int IntensityId = engine::Shader::PropertyToID("_intensity");
    static inline const int GrayPercentId = engine::Shader::PropertyToID("_GrayPercent");
    static inline const int CutOffId = engine::Shader::PropertyToID("_Cutoff");
    static inline const int RimColorId = engine::Shader::PropertyToID("_RimColor");
    static inline const int RimPower = engine::Shader::PropertyToID("_RimPower");
    static inline const int NormalMapId = engine::Shader::PropertyToID("_Normal");
    static inline const int UVStrengthId = engine::Shader::PropertyToID("_UVStrength");
    static inline const int ColorIntensityId = engine::Shader::PropertyToID("_ColorIntensity");
    static inline const int DissloveId = engine::Shader::PropertyToID("_Disslove");
    static inline const int ZeroPosId = engine::Shader::PropertyToID("_ZeroPos");
    static inline const int DissolveThreshold = engine::Shader::PropertyToID("_DissolveThreshold");

    // The four bundles by resource name, with the ending that tells them apart on arrival.
    static constexpr const char* kShaderExRes = "shader/shaderex";
    static constexpr const char* kShaderModelRes = "model_and_effect/model/model_shader";
    static constexpr const char* kShaderEffectRes = "model_and_effect/effect/effect_shader";
    static constexpr const char* kShaderSceneRes = "map/sceneshader";

    // Installs FindShader as the shared shader hook; builds the transparent-twin table.
    void Init();
    void InitCommUseShader();
    // (Re)loads the four bundles; the registry keeps its entries until new ones replace them.
    void ReadAllShader();
    void OnUpdate() { LoadShaders(kShadersPerFrame); }
    // Registers up to num shaders (all pending when num <= 0).
    void LoadShaders(int num);
    void EnsureAllShaderLoaded() { LoadShaders(-1); }
    // All four bundles are loaded (registration may still be running).
    bool CheckDependencyLoadComplete() const {
        return mShaderExAB && mShaderModelAB && mShaderEffectAB && mShaderSceneAB;
    }
    // The resource names of the bundles not loaded yet, comma-separated.
    std::string MissingBundles() const;
    bool IsAllShadersLoaded() const { return mLoadingShaders.empty() && CheckDependencyLoadComplete(); }
    void RegisterAllShadersLoadedCallback(engine::lua::LuaFunction callback);
    void TryCallAllShadersLoadCompleteCallback();

    // A registered live shader; otherwise null, or with useDefault the default shader (logged).
    ShaderPtr FindShader(const std::string& shaderName, bool useDefault);
    ShaderPtr GetDefaultShader() const { return mDefaultShader; }
    ShaderPtr GetTransparentVersion(const ShaderPtr& rawShader);
    bool WarmupShader(const std::string& shaderName, int passType, const std::vector<std::string>& keywords);
    void SetGlobalShaderLOD(int level);
    // An unknown name is logged and changes nothing (not even the default shader).
    void SetSingleShaderLOD(const std::string& name, int level);
    void SetGlobalModelMipmapBias(int bias) { SetGlobalInt("_gModelMipmapBias", bias); }
    void SetGlobalNormalMipmapBias(int bias) { SetGlobalInt("_gNormalMipmapBias", bias); }
    void OnDestroy();

    void LoadShaderAB(const BundlePtr& bundle);
    void UnloadShaderAB(const std::string& path, const BundlePtr& ab);
    void LoadShaderNecessaryComplete(const WWWLoaderBatchHandle& batch);

    // Global shader integers. The engine keeps no global shader integers yet, so they live here.
    static void SetGlobalInt(const std::string& name, int value) { sGlobalInts[name] = value; }
    static int GetGlobalInt(const std::string& name) {
        auto it = sGlobalInts.find(name);
        return it == sGlobalInts.end() ? 0 : it->second;
    }

    // ---- state, for statistics and tests ----
    int registeredCount() const { return static_cast<int>(mShaderList.size()); }
    // Names still queued, over every bundle.
    int pendingCount() const;
    int loadingBundleCount() const { return static_cast<int>(mLoadingShaders.size()); }

    // Bundles whose assets are still to be registered, in the order they arrived.
    std::vector<std::pair<BundlePtr, std::deque<std::string>>> mLoadingShaders;
    std::unordered_map<std::string, ShaderPtr> mShaderList;
    std::unordered_map<std::string, std::string> mTransparentDic;
    BundlePtr mShaderExAB, mShaderModelAB, mShaderEffectAB, mShaderSceneAB;
    ShaderPtr mDefaultShader;
    engine::lua::LuaFunction AllShaderdsLoadedCallBack;
    bool mInit = false;

private:
    // Registry entries whose shader was destroyed with its bundle.
    void DropDestroyedShaders();

    static inline std::unordered_map<std::string, int> sGlobalInts;
};
