#!/usr/bin/env python3
"""The summary table of `make bench`: every side-by-side figure from one run's medians.

Reads the JSON files scripts/run-bench wrote (one per benchmark binary) and prints one row per
figure: ours / baseline as a ratio, the goal and whether it is met. A figure whose binary did
not run (or skipped with an error) is reported as missing, which counts as not met.
"""
import json
import os
import sys

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

# (figure, binary, ours, baseline, goal or None, what is compared)
PAIRS = [
    ("ui_grid_layout_2000", "bench_ui_grid_layout", "GridLayout", "GridLayoutHandWritten", None,
     "2,000-child grid rebuilt after a width change vs a hand-written placement loop"),
    ("protocal_typed_roundtrip", "bench_protocal", "BM_RoundTrip_Typed", "BM_RoundTrip_Memcpy", None,
     "300-byte message composed and read through a typed layout vs memcpy packing"),
    ("protocal_readfmt_alloc_roundtrip", "bench_protocal", "BM_RoundTrip_WriteFmtReadFmt", "BM_RoundTrip_Memcpy", None,
     "WriteFmt + allocating ReadFmt vs memcpy packing"),
    ("protocal_cpp_roundtrip", "bench_protocal", "BM_RoundTrip_WriteFmtReadFmtInto", "BM_RoundTrip_Memcpy",
     3.0, "C++ WriteFmt + ReadFmt into a kept vector vs memcpy packing"),
    ("protocal_lua_roundtrip", "bench_protocal", "BM_Lua_WriteFMTReadFMT", "BM_Lua_HandWrittenCFunctions", 2.0,
     "Lua Protocal.WriteFMT + ReadFMT from and into a table vs hand-written lua_CFunctions packing it with memcpy"),
    ("downloads_2000x64KiB", "bench_downloads", "BM_ThreadedProvider", "BM_CurlParallel", 1.25,
     "the configured provider (0, 3 workers) with MD5 and durable batched commit vs curl --parallel, 3 connections"),
    ("unzip_1000_entries", "bench_unzip", "BM_ZipLoader", "BM_Libzip", 1.25,
     "zip worker with MD5 and durable batch vs libzip + EVP MD5 + fdatasync"),
    ("lua_cpp_to_lua_call", "bench_lua_calls", "CppToLua_CallLuaFunction", "CppToLua_RawPcall", 1.3,
     "CallLuaFunction vs lua_getglobal + lua_pcall with the same traceback handler"),
    ("lua_cpp_to_lua_call_arg_result", "bench_lua_calls", "CppToLua_CallLuaFunctionArgResult",
     "CppToLua_RawPcallArgResult", 1.3,
     "one argument and one result, into a kept result buffer, vs the raw calls pushing the number and reading it"),
    ("lua_lua_to_cpp_call", "bench_lua_calls", "LuaToCpp_BoundStatic", "LuaToCpp_RawCFunction", 1.3,
     "bound static vs raw lua_CFunction, both through a local"),
    ("deflate_16MiB", "bench_codecs", "BM_DataDeflateLevel1", "BM_Compress2Level1Baseline", 1.05,
     "DataDeflate level 1 vs compress2 level 1"),
    ("md5_256MiB_file", "bench_md5", "BM_Md5FileHelper", "BM_Md5EvpDirect", 1.05, "MD5 helper vs EVP directly"),
    ("cookie_colliding_keys_at_caps", "bench_cookie_load", "BM_CollidingKeysAtTheCaps", "BM_OrdinaryKeysAtTheCaps", None,
     "cookie text at the entry caps whose keys and values share one Lua string-hash chain vs ordinary keys"),
    ("version_rows_50000", "bench_version_db", "BM_UpdateResDB", "BM_Sqlite3PreparedBaseline", 1.05,
     "UpdateResDB in one transaction vs raw sqlite3 prepared inserts"),
    ("cipher_64MiB", "bench_codecs", "BM_EncryptDataAsWow", "BM_MemcpyBaseline", None, "block cipher vs memcpy"),
    ("player_frame_100_components", "bench_player", "BM_PlayerFrameAllPhases", "BM_BaselineVirtualCalls", None,
     "player frame vs bare virtual calls"),
    ("qlog_line", "bench_qlog", "BM_QLogLine", "BM_FwriteFflushBaseline", None, "one log line vs fwrite+fflush"),
    ("bundle_1000_assets", "bench_bundle_load", "BM_LoadFromFileAtOffsetAndReadAll",
     "BM_ReadFileThenLoadFromMemoryAndReadAll", None, "bundle at an offset vs whole file read first"),
    ("loader_batch_100_cached", "bench_loader_batch", "BM_BatchOf100CachedBundles",
     "BM_Baseline100CacheLookupsWithHolds", None, "loader batch vs bare cache lookups"),
    ("http_queue_1000_gets", "bench_http_queue", "HttpRequestQueue", "WebRequestDirect", 1.2,
     "1,000 GETs through the request queue vs engine::WebRequest, five in flight"),
    ("ui_views_200_widgets", "bench_ui_views", "BM_OpenAndCloseCachedView", "BM_InstantiateAndDestroyTemplate", None,
     "cached 200-widget view opened and closed vs instantiating and destroying its template"),
    ("download_queue_100000", "bench_download_queue", "BM_ServiceQueueAndDispatch", "BM_BareQueuePairKey", None,
     "service queue and dispatch vs bare ordered queue"),
    ("res_status_cold_50000", "bench_res_status", "BM_StatusColdCache", "BM_BareHashLookup", None,
     "status lookup, empty cache, vs bare hash lookup"),
    ("res_status_warm_50000", "bench_res_status", "BM_StatusWarmCache", "BM_BareHashLookup", None,
     "status lookup, cached, vs bare hash lookup"),
    ("script_packs_2000", "bench_script_packs", "BM_LoadEightScriptPacks", "BM_LooseScriptFiles", None,
     "eight script packs vs loose files"),
    ("text_measure_10000", "bench_text_measure", "BM_MeasurerPreferredWidth", "BM_FreeTypeAdvancesDirect", None,
     "10,000 distinct strings through the text measurer vs summing FreeType advances directly"),
    ("text_measure_vs_table_10000", "bench_text_measure", "BM_MeasurerPreferredWidth", "BM_CachedAdvanceTable", 1.5,
     "the same through the text measurer vs a table of advances filled beforehand"),
    ("ui_request_sprite_hit_100000", "bench_ui_assets", "BM_RequestSpriteCacheHit", "BM_DirectCacheLookup", 4.0,
     "cache-hit RequestSprite vs the same keys looked up in the cache by hand"),
    ("ui_raster_2000_images", "bench_ui_raster", "RebuildAndRasterise", "HandWrittenFill", 3.0,
     "2,000 mixed images rebuilt and rasterised at 1440x720 vs a hand-written fill of their rectangles"),
    ("ui_raster_2000_images_unchanged", "bench_ui_raster", "RasteriseUnchanged", "HandWrittenFill", None,
     "the same picture of an unchanged canvas vs the hand-written fill"),
    ("export_files_5000", "bench_export_files", "BM_FirstOpenExport", "BM_PlainDescrambleAndWriteLoop", 1.3,
     "first-open export of 5,000 packaged files through the export state, recorded, vs a plain descramble-and-write loop"),
    ("mobile_table_100KB", "bench_mobile_table", "BM_SandboxEvaluate", "BM_PlainDoString", 1.5,
     "100 KB MobileTable chunk in the sandbox and copied into a game state vs luaL_dostring in an open state"),
    ("resource_check_50000", "bench_resource_check", "BM_ResourceCheck", "BM_PlainMapLookups", 2.0,
     "resource check and download decision of a 50,000-entry list vs plain hash-map lookups of the same MD5s"),
    ("text_effects_rebuild_200", "bench_text_effects", "BM_RebuildSpacedGradientOutlinedText", "BM_CopyTriangleStream", 3.0,
     "200-character text rebuilt with spacing, gradient and outline vs copying its triangle stream"),
    ("text_effects_rebuild_vs_outlined_copy_200", "bench_text_effects", "BM_RebuildSpacedGradientOutlinedText",
     "BM_CopyOutlinedTriangleStream", None, "the same rebuild vs copying the finished, outlined triangle stream"),
    ("virtual_list_scroll_10000", "bench_virtual_list", "VirtualListScroll600", "StaticLiveCountScroll600", 2.0,
     "10,000-item virtual list scrolled for 600 frames vs the same scroll of as many static items as it keeps live"),
    ("virtual_list_scroll_vs_all_static_10000", "bench_virtual_list", "VirtualListScroll600", "StaticContentScroll600", None,
     "the same vs moving a content of all 10,000 items as static objects"),
    ("scroll_rect_nested_coast_100", "bench_scroll_rect", "Nested", "EngineInertia", 1.5,
     "late update of 100 pagers coasting through nested scrolling vs the same pagers on the engine's own inertia"),
    ("text_outline_rebuild_200", "bench_text_outline", "BM_RebuildOutlinedText", "BM_RebuildPlainText", None,
     "200-character text rebuilt with the one-pass outline vs the same text without it"),
    ("rich_text_layout_2000", "bench_rich_text", "BM_LayoutMixedParagraph", "BM_MeasureThroughWarmCache", 3.0,
     "2,000-character mixed rich text paragraph laid out vs measuring its characters through the warm cache"),
    ("rich_text_long_word", "bench_rich_text", "BM_LongWord200000", "BM_LongWord20000", 12.0,
     "one 200,000-letter word laid out in a 600-unit box vs one of 20,000 letters"),
    ("rich_text_rerender_2000", "bench_rich_text", "BM_RerenderIdenticalFeed", "BM_LayoutMixedParagraph", 0.05,
     "the same paragraph fed and rendered again unchanged vs laying it out"),
    ("hud_texts_500", "bench_hud_texts", "BM_StepRunningHudTexts", "BM_EvaluateCurvesPlainLoop", 2.0,
     "500 running HUD texts stepped in one pass vs evaluating their curves in a plain loop"),
    ("update_2000_files_128MiB", "bench_update_end_to_end", "BM_Client_Uncapped", "BM_CurlUnzip", 1.5,
     "whole client process updating 2,000 files (4 zip packages + 4 loose) over loopback, uncapped frames, vs curl --parallel + unzip"),
    ("update_2000_files_128MiB_60fps", "bench_update_end_to_end", "BM_Client_60fps", "BM_CurlUnzip", None,
     "the same update at 60 frames per second vs curl --parallel + unzip"),
    ("walk_astar_300x260", "bench_walk_astar", "WalkAStar_300x260", "TextbookAStar_300x260", 1.0,
     "1,000 grid searches with turn points (open, maze, sealed rooms) vs a textbook A* with std::priority_queue"),
    ("walk_astar_1024x1024", "bench_walk_astar", "WalkAStar_1024x1024", "TextbookAStar_1024x1024", 1.0,
     "the same on 1024 x 1024 grids vs the textbook A*"),
    ("navmesh_path_200m", "bench_nav_mesh", "NavMeshPath_FindPath", "NavMeshPath_RawDetour", 1.1,
     "NavMeshInstance FindPath (obstacle rule, corners copied) vs raw findNearestPoly + findPath + findStraightPath"),
    ("navmesh_obstacle_add_remove", "bench_nav_mesh", "NavMeshObstacle_AddRemove", "NavMeshObstacle_RawTileCache", 1.1,
     "one carved obstacle made and removed through NavMeshInstance with the frame step vs raw addBoxObstacle/removeObstacle/update"),
    ("keyed_pool_100_keys", "bench_keyed_pool", "BM_KeyedObjectPool", "BM_MapOfDeques", 2.0,
     "100 keys: 10,000 take/give-back round trips and one shrink pass over 50 idle keys vs a hand-written map of deques"),
    ("aoi_5000_markers", "bench_aoi", "AoiPass_5000", "BruteForce_5000", 1.0,
     "area-of-interest frame over 8 walking watchers and 5,000 markers (10 % walking) vs testing every pair each frame"),
    ("model_cache_tick_1000", "bench_model_caches", "BM_ModelCachesTick", "BM_PlainVectorExpiryLoop", 1.5,
     "one frame of both model caches, 1,000 idle factories and 2,000 held entries, vs a plain loop of the same expiry checks"),
    ("post_chain_bloom_fog", "bench_post_chain", "BM_PostChainBloomFogMixer", "BM_HandIssuedBlits", 1.3,
     "main camera frame at 1280x720 through the post-render chain with bloom, fog and mixer vs the same blits and temporaries by hand"),
    ("post_chain_all_passes", "bench_post_chain_all", "BM_PostChainAllPasses", "BM_HandIssuedAllPasses", 1.3,
     "main camera frame at 1280x720 with all nine post passes open vs the same blits, mesh draw and temporaries by hand"),
    ("photo_save_1280x720", "bench_photo_save", "BM_PhotoSave", "BM_EncodeAndWriteByHand", 1.1,
     "one 1280x720 photo saved by Photography vs ImageEncoder::EncodePng and the atomic write by hand on the same pixels"),
    ("model_create_release_1000", "bench_models", "ModelCreateRelease_1000", "InstantiateDestroy_1000", 1.0,
     "1,000 models of 20 warm looks created, handed their objects and released with caching vs Instantiate and Destroy of the same 1,000 template objects"),
    ("model_blink_flash_1000", "bench_model_materials", "ModelBlinkFlash_1000", "PlainWrites_1000", 1.5,
     "500 models blinking and 500 flashing, one frame (the engine's tick and the registry's update) vs a plain loop writing the same values into the same 1,000 materials"),
    ("model_motion_1000", "bench_model_motion", "ModelMotion_1000", "PlainMotion_1000", 2.0,
     "1,000 models a frame: SetPosition with the ground tilt, the turning step and a callback walk of two entries vs the same transform writes and time comparisons by hand"),
    ("model_look_load", "bench_model_spawn", "SpawnerLookToReady", "LoadFromFileBaseline", 1.5,
     "one cold model look (a root, three dependencies, an animation set; bundle files) through the spawner to READY and its copy vs LoadFromFile + LoadAsset + Instantiate of the same bundles"),
    ("particle_systems_1000", "bench_particles", "ParticleSystems_1000", "PlainArray_1000", 1.5,
     "1,000 playing particle systems, the engine's frame and every live count, vs a plain array loop"),
    ("attached_fx_1000", "bench_attached_fx", "AttachedFx_1000", "PlainFollow_1000", 2.0,
     "1,000 attached effects on 10 models (half on a bone, half following without rotation) updated a frame vs a plain loop writing the same positions"),
    ("fx_create_release_1000", "bench_fx_manager", "FxCreateRelease_1000", "InstantiateDestroy_1000", 0.25,
     "1,000 creations and releases of one warm 20-node effect through the effect manager vs Instantiate and Destroy of its template"),
    ("bloom_sec_frame", "bench_bloom_sec", "BM_BloomEffectSec", "BM_HandIssuedBloom", 1.2,
     "main camera frame at 1280x720 with the second bloom (six levels) vs the same blits and temporaries by hand"),
    ("camera_effects_frame", "bench_camera_effects", "BM_CameraEffectsFrame", "BM_PlainCameraFrame", None,
     "main camera frame at 1280x720 with distortions 1-4, the screen wave and a motion blur vs the bare camera frame"),
    ("effect_material_1000", "bench_effect_materials", "EffectMaterials_1000", "PlainWrites_1000", 1.5,
     "1,000 effect materials a frame (500 sprite sheets, 500 flows) stepped by the engine vs a plain loop writing the same \"_UVTile\" and \"_FlowUVParam\""),
    ("sh_trilight_frame", "bench_sh_trilight", "BM_PbrControllerTrilightFrame", "BM_PlainTrilightLoop", 1.5,
     "one frame of the lighting globals in Trilight mode (24-sample projection, blend, seven vectors) vs the same as a plain loop over fixed arrays"),
    ("motion_ghost_steady", "bench_after_images", "MotionGhostSteady", "PlainAlphaLoop", 1.5,
     "after-images of a 4-renderer model in steady state (3 live copies) a frame vs a plain loop lowering the same alphas"),
    ("perf_mark_pair", "bench_perf_marks", "BM_MarkPairOn", "BM_TwoClockReadsAndLookup", 2.0,
     "StartMarkTime + EndMarkTime of a known mark with the frame statistics on vs two engine clock reads and one map look-up"),
    ("perf_mark_pair_off", "bench_perf_marks", "BM_MarkPairOff", "BM_TwoClockReadsAndLookup", None,
     "the same pair with the frame statistics off vs the same floor"),
]

# (figure, binary, benchmark, counter, goal): a counter that must stay at or below its goal.
COUNTERS = [
    ("idle_client_frame_allocs", "bench_main_loop", "BM_DemoClientFrame", "allocs_per_frame", 0.0),
    # Network library updated once a frame vs a raw blocking socket, timed in the same run.
    ("net_roundtrip_100000", "bench_net_roundtrip", "BM_RoundTrip_NetworkLibrary", "over_raw", 1.2),
    ("lua_cpp_to_lua_call_arg_result_allocs", "bench_lua_calls", "CppToLua_CallLuaFunctionArgResult", "allocs_per_call", 0.0),
    ("protocal_cpp_roundtrip_allocs", "bench_protocal", "BM_RoundTrip_WriteFmtReadFmtInto", "allocs_per_message", 0.0),
    ("bundle_1000_assets_peak_heap", "bench_bundle_load", "BM_LoadFromFileAtOffsetAndReadAll", "peak_over_file", 1.5),
    ("ui_raster_unchanged_allocs", "bench_ui_raster", "RasteriseUnchanged", "allocs/frame", 0.0),
    ("text_effects_rebuild_allocs", "bench_text_effects", "BM_RebuildSpacedGradientOutlinedText", "allocs_per_rebuild", 0.0),
    ("virtual_list_scroll_allocs", "bench_virtual_list", "VirtualListScroll600", "allocs/frame", 0.0),
    ("scroll_rect_nested_coast_allocs", "bench_scroll_rect", "Nested", "allocs/frame", 0.0),
    ("text_outline_rebuild_allocs", "bench_text_outline", "BM_RebuildOutlinedText", "allocs_per_rebuild", 0.0),
    ("mobile_table_shared_refusal_ms", "bench_mobile_table", "BM_SharedTableRefused", "worst_ms", 100.0),
    ("walk_astar_300x260_allocs", "bench_walk_astar", "WalkAStar_300x260", "allocs_per_search", 0.0),
    ("walk_astar_1024x1024_allocs", "bench_walk_astar", "WalkAStar_1024x1024", "allocs_per_search", 0.0),
    ("aoi_5000_markers_allocs", "bench_aoi", "AoiPass_5000", "allocs_per_pass", 0.0),
    ("post_chain_bloom_fog_allocs", "bench_post_chain", "BM_PostChainBloomFogMixer", "allocs/frame", 0.0),
    ("planar_reflection_allocs", "bench_planar_reflection", "BM_PlanarReflections", "allocs/frame", 0.0),
    ("post_chain_bloom_fog_outstanding", "bench_post_chain", "BM_PostChainBloomFogMixer", "outstanding/frame", 0.0),
    ("post_chain_all_passes_allocs", "bench_post_chain_all", "BM_PostChainAllPasses", "allocs/frame", 0.0),
    ("post_chain_rt_outstanding", "bench_post_chain_all", "BM_PostChainAllPasses", "outstanding/frame", 0.0),
    ("particle_systems_allocs", "bench_particles", "ParticleSystems_1000", "allocs_per_frame", 0.0),
    ("fx_create_release_allocs", "bench_fx_manager", "FxCreateRelease_1000", "allocs_per_frame", 0.0),
    ("bloom_sec_allocs", "bench_bloom_sec", "BM_BloomEffectSec", "allocs/frame", 0.0),
    ("camera_effects_allocs", "bench_camera_effects", "BM_CameraEffectsFrame", "allocs/frame", 0.0),
    ("camera_effects_rt_outstanding", "bench_camera_effects", "BM_CameraEffectsFrame", "outstanding/frame", 0.0),
    ("sh_trilight_allocs", "bench_sh_trilight", "BM_PbrControllerTrilightFrame", "allocs/frame", 0.0),
    ("motion_ghost_allocs", "bench_after_images", "MotionGhostSteady", "allocs/frame", 0.0),
    ("effect_material_allocs", "bench_effect_materials", "EffectMaterials_1000", "allocs_per_frame", 0.0),
]


def load(folder):
    runs = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json"):
            continue
        with open(os.path.join(folder, name)) as f:
            try:
                data = json.load(f)
            except json.JSONDecodeError:
                continue
        medians = {}
        for b in data.get("benchmarks", []):
            if b.get("error_occurred"):
                continue
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                continue
            base = b.get("run_name", b["name"]).split("/")[0]
            if b.get("run_type") == "aggregate" or base not in medians:
                medians[base] = b
        runs[name[:-5]] = medians
    return runs


def ns(entry):
    return entry["real_time"] * UNIT_NS.get(entry.get("time_unit", "ns"), 1.0)


def show(value):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if value >= scale:
            return "%.3g %s" % (value / scale, unit)
    return "%.3g ns" % value


def main():
    runs = load(sys.argv[1] if len(sys.argv) > 1 else ".")
    print("== summary: medians of this run's repetitions; ratio = ours / baseline")
    missing = 0
    for figure, binary, ours, base, goal, what in PAIRS:
        got = runs.get(binary, {})
        if ours not in got or base not in got:
            missing += 1
            print("ratio %s - goal %s not-met  (missing: %s or %s did not run)" % (figure, goal if goal else "-", ours, base))
            continue
        a, b = ns(got[ours]), ns(got[base])
        ratio = a / b if b > 0 else float("inf")
        detail = "(ours %s, baseline %s: %s)" % (show(a), show(b), what)
        if goal is None:
            print("figure %s %.2f goal - info  %s" % (figure, ratio, detail))
        else:
            print("ratio %s %.2f goal %g %s  %s" % (figure, ratio, goal, "met" if ratio <= goal else "not-met", detail))
    for figure, binary, bench, counter, goal in COUNTERS:
        entry = runs.get(binary, {}).get(bench)
        if entry is None or counter not in entry:
            print("ratio %s - goal %g not-met  (missing: %s)" % (figure, goal, bench))
            continue
        value = entry[counter]
        print("ratio %s %g goal %g %s  (%s, after warm-up)" % (figure, value, goal,
                                                                        "met" if value <= goal else "not-met", counter))
    return 0


if __name__ == "__main__":
    sys.exit(main())
