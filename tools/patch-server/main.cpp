// patch-server: the local version and patch server of the hot update.
//
//   patch-server --root DIR [--host 127.0.0.1] [--port N] [--port-file FILE]
//                [--version-path /version] [--key KEY16]
//   patch-server --root DIR --make-diff --patch N --app-version V [--patch-url URL]
//
// The first form serves DIR until SIGINT or SIGTERM; the second writes DIR/version.diff for
// patch N from the numbered folders of DIR and exits.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include "PatchServer.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

int usage()
{
    std::fprintf(stderr, "usage: patch-server --root DIR [--host H] [--port N] [--port-file FILE] "
                         "[--version-path P] [--key KEY16]\n"
                         "       patch-server --root DIR --make-diff --patch N --app-version V [--patch-url URL]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    patchserver::PatchServer::Options options;
    std::string portFile;
    bool makeDiff = false;
    int patch = -1;
    std::string appVersion;
    std::string patchUrl = "{base}/";

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--make-diff")
            makeDiff = true;
        else if (!hasValue)
            return usage();
        else if (arg == "--root")
            options.root = argv[++i];
        else if (arg == "--host")
            options.host = argv[++i];
        else if (arg == "--port")
            options.port = std::atoi(argv[++i]);
        else if (arg == "--port-file")
            portFile = argv[++i];
        else if (arg == "--version-path")
            options.versionPath = argv[++i];
        else if (arg == "--key")
            options.reviewKey = argv[++i];
        else if (arg == "--patch")
            patch = std::atoi(argv[++i]);
        else if (arg == "--app-version")
            appVersion = argv[++i];
        else if (arg == "--patch-url")
            patchUrl = argv[++i];
        else
            return usage();
    }
    if (options.root.empty())
        return usage();

    if (makeDiff)
    {
        if (patch <= 0 || appVersion.empty())
            return usage();
        std::string error;
        const int count = patchserver::makeDiff(options.root, patch, appVersion, patchUrl, &error);
        if (count < 0)
        {
            std::fprintf(stderr, "patch-server: %s\n", error.c_str());
            return 1;
        }
        std::printf("patch-server: %s/version.diff lists %d files for patch %d\n", options.root.c_str(), count, patch);
        return 0;
    }

    if (!options.reviewKey.empty() && options.reviewKey.size() != 16)
    {
        std::fprintf(stderr, "patch-server: the key must have 16 characters\n");
        return 2;
    }

    patchserver::PatchServer server(options);
    if (!server.start())
    {
        std::fprintf(stderr, "patch-server: cannot listen on %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    std::printf("patch-server: serving %s at %s (version query %s)\n", server.root().c_str(), server.baseUrl().c_str(),
                server.versionUrl().c_str());
    std::fflush(stdout);
    if (!portFile.empty())
    {
        // Written whole under another name first, so a reader never sees half a number.
        const std::string temporary = portFile + ".tmp";
        std::ofstream(temporary) << server.port() << "\n";
        std::rename(temporary.c_str(), portFile.c_str());
    }

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop)
        ::usleep(100 * 1000);
    server.stop();
    return 0;
}
