#pragma once

#include "network/Downloader.h"

#include <string>

namespace tessera {
namespace network {

class DownloaderCurlImpl;

// The downloader's back end over libcurl: transfers run on one worker thread (see
// DownloaderCurlSession); tasks, the start queue and every callback stay on the main thread.
// File tasks write beside their destination (storage path + tempFileNameSuffix) and are renamed
// into place when complete; an unfinished one keeps a resume record there when the downloader is
// destroyed or the transfer breaks, and a later task of the same URL and path goes on from it.
class DownloaderCurl : public IDownloaderImpl
{
public:
    explicit DownloaderCurl(const DownloaderHints& hints);
    ~DownloaderCurl() override;

    std::unique_ptr<IDownloadTask> createCoTask(std::shared_ptr<const DownloadTask>& task) override;

    // A PEM file of certificates trusted, besides the system's, by transfers started afterwards
    // (a private certificate authority); empty for none. Peer and host-name checks stay on.
    static void setCAFile(const std::string& path);
    static std::string getCAFile();

private:
    DownloaderCurlImpl* _impl;
};

} // namespace network
} // namespace tessera
