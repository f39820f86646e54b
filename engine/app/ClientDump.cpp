/*
 * Keeps the crash-report URL and user fields in file-local statics and turns them into uploads.
 * InitClientDump stores the URL and starts the platform crash-report controller with "/dump"
 * appended to it. SetUserInfo changes either the URL or one user field. SendException posts a
 * multipart form to "/exception" with the text, the user fields and the device log, and does
 * nothing until a URL is set.
 */
#include "app/ClientDump.h"

#include <fstream>

#include "app/DeviceLog.h"
#include "platform/FileUtils.h"
#include "platform/linux/CrashReportController.h"
#include "platform/linux/HTTPMultipartUpload.h"

namespace tessera {

namespace {

std::string g_reportUrl;
std::map<std::string, std::string> g_mapUserInfo;

} // namespace

bool InitClientDump(std::string reportUrl)
{
    g_reportUrl = reportUrl;
    const std::string writablePath = FileUtils::getInstance()->getWritablePath();
    iosDump(reportUrl.c_str(), writablePath.c_str());
    return true;
}

void iosDump(const char* reportUrl, const char* /*writablePath*/)
{
    auto* controller = platform::CrashReportController::sharedInstance();
    controller->setUploadURL(std::string(reportUrl) + "/dump");
    controller->start(true);
    controller->setUploadingEnabled(true);
}

void SetUserInfo(std::string key, std::string value)
{
    if (key == "url")
    {
        if (!value.empty() && value.back() == '/')
            value.pop_back();
        g_reportUrl = value;
        return;
    }
    g_mapUserInfo[key] = value;
}

void SendException(std::string text)
{
    if (g_reportUrl.empty())
        return;
    // The user fields are copied first, so the upload works on a snapshot of the map.
    const std::map<std::string, std::string> userInfo = g_mapUserInfo;
    sendException(g_reportUrl, text, userInfo);
}

void sendException(const std::string& reportUrl, const std::string& text,
                   const std::map<std::string, std::string>& userInfo)
{
    platform::HTTPMultipartUpload upload(reportUrl + "/exception");
    std::map<std::string, std::string> fields;
    fields["exception"] = text;
    // User fields are written after the text, so a user key named "exception" replaces the
    // exception text.
    for (const auto& entry : userInfo)
        fields[entry.first] = entry.second;
    upload.setParameters(fields);

    // The device log is attached only when its file opens. A send error is collected but not acted
    // on.
    std::ifstream file(DeviceLog::documentsPath(DeviceLog::FILE_NAME), std::ios::binary);
    if (file)
    {
        const std::string deviceLog((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        upload.addFileContents(deviceLog, "qw_device");
    }
    std::string error;
    upload.send(&error);
}

const std::string& getReportUrl() { return g_reportUrl; }

const std::map<std::string, std::string>& getUserInfo() { return g_mapUserInfo; }

void resetClientDump()
{
    g_reportUrl.clear();
    g_mapUserInfo.clear();
}

} // namespace tessera
