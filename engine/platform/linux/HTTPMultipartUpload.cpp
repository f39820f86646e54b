/*
 * Sends the collected parameters and in-memory files as a multipart/form-data POST through libcurl
 * and returns the response body. send() builds a fresh easy handle and MIME form on each call, so
 * the same object can be sent again. The optional error string stays empty only for a completed
 * transfer with status 200; the body is returned even when an error is set.
 */
#include "platform/linux/HTTPMultipartUpload.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace tessera {
namespace platform {

namespace {

// The full count is returned even when the body is cut, so curl does not abort the transfer. With
// 1048000 bytes already held, a 1000-byte chunk adds only 576.
size_t collect(char* data, size_t size, size_t count, void* user)
{
    auto* body = static_cast<std::string*>(user);
    // Report-server answers are an id or a short message: a runaway body is cut.
    constexpr size_t kMaxAnswer = 1 << 20;
    const size_t bytes = size * count;
    if (body->size() < kMaxAnswer)
        body->append(data, std::min(bytes, kMaxAnswer - body->size()));
    return bytes;
}

} // namespace

HTTPMultipartUpload::HTTPMultipartUpload(std::string url) : _url(std::move(url)) {}

void HTTPMultipartUpload::addFileContents(const std::string& data, const std::string& name)
{
    _files.emplace_back(name, data);
}

std::string HTTPMultipartUpload::send(std::string* error)
{
    static std::once_flag once;
    // curl_global_init is not thread-safe, so call_once runs it a single time for all senders.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    std::string body;
    if (error)
        error->clear();
    CURL* curl = curl_easy_init();
    if (!curl)
    {
        if (error)
            *error = "cannot create a transfer";
        return body;
    }
    curl_mime* form = curl_mime_init(curl);
    for (const auto& field : _parameters)
    {
        curl_mimepart* part = curl_mime_addpart(form);
        curl_mime_name(part, field.first.c_str());
        curl_mime_data(part, field.second.data(), field.second.size());
    }
    for (const auto& file : _files)
    {
        curl_mimepart* part = curl_mime_addpart(form);
        curl_mime_name(part, file.first.c_str());
        curl_mime_filename(part, file.first.c_str());
        curl_mime_type(part, "application/octet-stream");
        curl_mime_data(part, file.second.data(), file.second.size());
    }

    char curlError[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, _url.c_str());
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, _timeoutSeconds);
    // Stops libcurl from using signals for its timeouts, which matters when sending off the main
    // thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Only http and https URLs are accepted.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);

    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    // Stays 0 when no response arrived, which the status check reports as HTTP status 0 if the
    // transfer itself succeeded.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (error)
    {
        if (result != CURLE_OK)
            *error = curlError[0] ? curlError : curl_easy_strerror(result);
        else if (status != 200)
            *error = "HTTP status " + std::to_string(status);
    }
    curl_mime_free(form);
    curl_easy_cleanup(curl);
    return body;
}

} // namespace platform
} // namespace tessera
