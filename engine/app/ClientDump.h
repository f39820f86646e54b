#pragma once

#include <map>
#include <string>

namespace tessera {

// The crash-report glue: starts crash reporting, keeps the report URL and the user information,
// and sends exception reports. Main thread only (the statics have no lock).

// Stores the URL and starts the kit with the URL plus "/dump" (iosDump); true.
bool InitClientDump(std::string reportUrl);
// Key "url": the report URL (one trailing '/' removed). Any other key: user information.
void SetUserInfo(std::string key, std::string value);
// Sends the text with the user information and the device log to the report URL plus
// "/exception", waiting for the answer (at most the upload's 10-second timeout). Nothing without
// a report URL.
void SendException(std::string text);

// The kit's start: upload URL, capture, uploading on. The writable path is not used.
void iosDump(const char* reportUrl, const char* writablePath);
// The exception upload itself.
void sendException(const std::string& reportUrl, const std::string& text,
                   const std::map<std::string, std::string>& userInfo);

// What the glue holds (tests).
const std::string& getReportUrl();
const std::map<std::string, std::string>& getUserInfo();
void resetClientDump();

} // namespace tessera
