// The sample game's whole road, run as a user runs it: the tessera program over a copy of
// samples/demo against the patch server on 127.0.0.1. The first launch queries, downloads,
// verifies and installs patch 1 (its title script packed and encrypted with the application's
// key), restarts the script engine and shows the title scene of patch 1; the next launch finds the
// game up to date and sends the crash report it finds stored.

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>

#include "PatchServer.h"
#include "ShellTestSupport.h"
#include "app/ResourceKey.h"
#include "app/VersionPlistInfo.h"
#include "qwpack/QwPack.h"

using namespace shell_test;

namespace {

class RoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(reports.start());
        patchserver::PatchServer::Options options;
        options.root = serverRoot.path();
        server = std::make_unique<patchserver::PatchServer>(options);
        ASSERT_TRUE(server->start());

        const std::string samples = TESSERA_SAMPLES_DIR "/demo/";
        for (const char* part : {"framework", "res", "src", "updater"})
            copyTree(samples + part, bundle.path() + part);
        copyTree(samples + "Info.plist", bundle.path());
        copyTree(samples + "patches", serverRoot.path());
        pointAt(bundle.file("res/version.plist"));
        pointAt(serverRoot.file("1/res/version.plist"));

        qwpack::Key key;
        ASSERT_TRUE(qwpack::parseHexKey(tessera::makeResourceKey(), key));
        const qwpack::Key salt = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
        packedTitle = qwpack::packCompressedEncrypted(readFile(serverRoot.file("1/src/title.lua")), key, salt);
        serverRoot.write("1/src/title.lua", packedTitle);
        std::string error;
        ASSERT_EQ(patchserver::makeDiff(serverRoot.path(), 1, "1.0.0", "{base}/", &error), 3) << error;
    }

    // The version list names this test's servers.
    void pointAt(const std::string& path)
    {
        std::string text = readFile(path);
        text = std::regex_replace(text, std::regex("http://127\\.0\\.0\\.1:18041/version"), server->versionUrl());
        text = std::regex_replace(text, std::regex("http://127\\.0\\.0\\.1:18041/report"), reports.url("/report"));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    ProgramRun launch(const char* gameSeconds = "0.5")
    {
        return runProgram({TESSERA_APP_PATH, "--bundle", bundle.path(), "--writable", writable.path(), "--game-seconds",
                           gameSeconds, "--tap", "480,200"},
                          {"TESSERA_CACHES=" + caches.path(), "EGL_PLATFORM=surfaceless"}, 90000);
    }

    // The lines appear in this order (others may come between).
    static void expectInOrder(const std::string& output, const std::vector<std::string>& lines)
    {
        size_t at = 0;
        for (const std::string& line : lines)
        {
            const size_t found = output.find(line, at);
            ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << line << "\n" << output;
            at = found + line.size();
        }
    }

    tessera_test::TempDir bundle;
    tessera_test::TempDir writable;
    tessera_test::TempDir caches;
    tessera_test::TempDir serverRoot;
    std::unique_ptr<patchserver::PatchServer> server;
    ReportServer reports;
    std::string packedTitle;
};

} // namespace

TEST_F(RoadTest, FirstLaunchInstallsThePatchAndTheNextFindsItUpToDate)
{
    // Long enough for the tap's sound (0.1 s) to be decoded, played and reported under load.
    const ProgramRun first = launch("3");
    ASSERT_TRUE(first.exited && first.exitCode == 0) << first.output;
    expectInOrder(first.output,
                  {
                      "tessera-1.0\n",
                      "game_start_time =  ",
                      "AppController: makeKeyAndVisible",
                      "report url " + reports.url("/report") + "\n",
                      "ios x64 4 8 8\n",
                      "tessera: start-up: updater (flat path off)\n",
                      "update: asking the version server (patch 0 installed)\n",
                      "update: a newer patch is published\n",
                      "update: checked: 3 files need be download. (",
                      "update: installed patch 1\n",
                      "tessera: start-up: update finished, restarting the script engine for the game\n",
                      "tessera: start-up: game (app 1.0.0, patch 1)\n",
                      "game: title scene \"Tessera demo, patched\", app 1.0.0, patch 1, 6 sprites placed\n",
                      "game: scene title holds: title: Tessera demo, patched; version 1.0.0, patch 1 "
                      "(updated by patch 1); sprites; label; start\n",
                      "tessera: game's first frame drawn ",
                      " ticks, ",
                  });
    // The game's own actions and touches, after its first frame (in either order): the tap, given in view
    // points from the top left, arrives in the scene's coordinates.
    const size_t drawn = first.output.find("tessera: game's first frame drawn ");
    const size_t tapped = first.output.find("game: tap at 480, 440: the ring moves there\n", drawn);
    EXPECT_NE(tapped, std::string::npos) << first.output;
    // The tap lands on the Start button too, which lets it through to the scene.
    EXPECT_NE(first.output.find("game: Start pressed\n", drawn), std::string::npos) << first.output;
    // The tap's sound plays through the audio engine and its finish callback reaches the game.
    EXPECT_NE(first.output.find("game: sound finished\n", tapped), std::string::npos) << first.output;
    const size_t turns = first.output.find("game: the ring turns (", drawn);
    ASSERT_NE(turns, std::string::npos) << first.output;
    EXPECT_GT(std::atoi(first.output.c_str() + turns + std::strlen("game: the ring turns (")), 0) << first.output;
    for (const char* file : {"res/version.plist", "src/build.lua", "src/title.lua"})
    {
        EXPECT_NE(first.output.find(std::string("update: verified ") + file + "\n"), std::string::npos) << file;
        EXPECT_EQ(server->hits("/1/" + std::string(file)), 1) << file;
    }
    EXPECT_EQ(first.output.find("LUA ERROR"), std::string::npos) << first.output;
    // Every part of the title scene is built: none waits for a binding or fails.
    EXPECT_NE(first.output.find("game: 6 sprites from res/ball.png\n"), std::string::npos) << first.output;
    EXPECT_EQ(first.output.find("binding\n"), std::string::npos) << first.output;
    EXPECT_EQ(first.output.find("[string \"src/main.lua\"]"), std::string::npos) << first.output;
    ASSERT_EQ(server->queries().size(), 1u);
    EXPECT_EQ(server->queries()[0].param("patch"), "0");
    EXPECT_EQ(server->queries()[0].param("channel"), "demo");

    // Installed: the packed file as served, the saved patch number, the device log of the launch.
    EXPECT_EQ(readFile(writable.file("patch/1/src/title.lua")), packedTitle);
    EXPECT_NE(readFile(writable.file("UserDefault.plist")).find(tessera::keyWithHash(tessera::kPatchKeyName)),
              std::string::npos);
    EXPECT_NE(readFile(writable.file("qw_device.log")).find("\"svn_patch\": 0"), std::string::npos)
        << "the bundle's own list";

    // A crash report left by an earlier run goes out at the next launch.
    const std::string id = "F00D-1";
    caches.write("Breakpad/" + id + ".dmp", "tessera crash report\nsignal 11 (SIGSEGV)\n");
    const std::string records[][2] = {
        {"BreakpadURL", reports.url("/report/dump")}, {"MinidumpDir", caches.path() + "Breakpad"}, {"MinidumpID", id}};
    std::string config;
    for (const auto& r : records)
        config += r[0] + "\n" + std::to_string(r[1].size()) + "\n" + r[1];
    caches.write("Breakpad/Config-" + id, config);
    reports.answer("server-id-7\n");
    // Answered after the game's half second: the report still completes before the process ends.
    reports.setDelay(std::chrono::milliseconds(1500));

    server->resetCounters();
    const ProgramRun second = launch();
    ASSERT_TRUE(second.exited && second.exitCode == 0) << second.output;
    expectInOrder(second.output, {
                                     "update: asking the version server (patch 1 installed)\n",
                                     "update: already up to date (patch 1)\n",
                                     "tessera: start-up: game (app 1.0.0, patch 1)\n",
                                     "game: title scene \"Tessera demo, patched\", app 1.0.0, patch 1",
                                 });
    EXPECT_EQ(second.output.find("update: verified"), std::string::npos);
    EXPECT_EQ(server->totalHits(), 1) << "only the version query";
    ASSERT_TRUE(reports.waitForPosts(1, std::chrono::seconds(10)));
    const Post post = reports.posts()[0];
    EXPECT_EQ(post.path, "/report/dump");
    EXPECT_EQ(post.files.count("dump"), 1u);
    EXPECT_NE(post.files.count("qw_device") ? post.files.at("qw_device") : "", "");
    EXPECT_TRUE(fileExists(caches.file("Breakpad/server-id-7.dmp")));
}

TEST_F(RoadTest, WithoutTheVersionServerTheGameStartsAsInstalled)
{
    server->stop();
    const ProgramRun run = launch();
    ASSERT_TRUE(run.exited && run.exitCode == 0) << run.output;
    expectInOrder(run.output, {
                                  "update: asking the version server (patch 0 installed)\n",
                                  "update: the version server did not answer (",
                                  "tessera: start-up: game (app 1.0.0, patch 0)\n",
                                  "game: title scene \"Tessera demo\", app 1.0.0, patch 0, 6 sprites placed\n",
                              });
}
