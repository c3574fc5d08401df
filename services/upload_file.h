#pragma once
// A helper of the scripts that posts one file as a multipart form (a picture by default) and
// fetches one image into a PNG file, each with a one-shot Lua callback:
//
//   local up = UploadFile.New()
//   up:SetParams("role", "7")
//   up:StartUploadFile(url, path, function(ok, err) ... end)
//   up:StartDownLoadFile(url, function(ok, err) ... end, "avatars/7.png")
//
// The callback gets (true) or (false, what went wrong) and is released after its call. The
// transfers are tasks on the main-loop component, outside the HttpRequest queue; they keep the
// helper alive until they end, so it is always held by a shared pointer. Main thread only.
#include <memory>
#include <string>

#include "engine/lua/reference.h"
#include "engine/task.h"
#include "engine/web/web_request.h"
#include "services/http_params.h"

class UploadFile : public std::enable_shared_from_this<UploadFile> {
public:
    HttpParams m_params_list;
    std::string FieldName = "myFile";
    std::string TargetFileName = "head.jpg";
    std::string MimeType = "image/jpg";
    engine::lua::LuaFunction UploadCallback;
    engine::lua::LuaFunction DownloadCallback;
    std::string DownloadPath;

    void SetParams(std::string key, std::string value);
    void SetUploadFileParam(std::string fieldName, std::string targetFileName, std::string mimeType);
    // Posts the file's bytes as the field FieldName (file name TargetFileName, type MimeType) with
    // the parameters as text fields. A missing file is logged and calls nothing.
    void StartUploadFile(const std::string& url, const std::string& fileName, engine::lua::LuaFunction callBack);
    // GETs url with the parameters; an image answer is stored as a PNG file at downLoadPath (in
    // the writable folder; an absolute path must lie inside it), replacing the file there.
    void StartDownLoadFile(const std::string& url, engine::lua::LuaFunction callback, const std::string& downLoadPath);
    // Calls the download callback, when one is set, with true, and releases it.
    void onDownLoadFileFinish();

private:
    static engine::Task Upload(std::shared_ptr<UploadFile> self, engine::WebRequest request);
    static engine::Task Download(std::shared_ptr<UploadFile> self, engine::WebRequest request, std::string target);
    // Takes the callback out of its slot and calls it; a Lua error is logged.
    static void CallOnce(engine::lua::LuaFunction& slot, bool ok, const std::string* error);
    std::shared_ptr<UploadFile> Self();
};
