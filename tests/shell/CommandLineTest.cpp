// The tessera program's command line and exit status, run as a user runs it.

#include "ShellTestSupport.h"
#include "support/TempDir.h"

using namespace shell_test;

namespace {

// Runs the built tessera program with the given arguments after the program path, and returns the
// finished run for the tests to inspect.
ProgramRun runTessera(const std::vector<std::string>& arguments, const tessera_test::TempDir& caches)
{
    // The program path goes first so that it becomes argv[0], as it would when a user starts the
    // program from a shell.
    std::vector<std::string> argv = {TESSERA_APP_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // TESSERA_CACHES sends the program's caches into the test's temporary folder.
    // EGL_PLATFORM=surfaceless asks EGL for its surfaceless platform, so a run needs no display.
    return runProgram(argv, {"TESSERA_CACHES=" + caches.path(), "EGL_PLATFORM=surfaceless"}, 60000);
}

} // namespace

// A wrong command line starts nothing: one line says what is wrong, and the status is 2.
TEST(CommandLineTest, UnknownFlagsAndBadValuesAreRefusedWithOneLine)
{
    // Each case pairs a command line with the exact single line the program must print for it. The
    // cases cover an unknown flag, a stray word after a flag that takes no value, values that do
    // not parse, a missing value and an empty folder.
    const struct
    {
        std::vector<std::string> arguments;
        std::string line;
    } cases[] = {
        {{"--frobnicate"}, "tessera: unknown option \"--frobnicate\" (tessera --help lists the options)"},
        {{"--window", "extra"}, "tessera: unknown option \"extra\" (tessera --help lists the options)"},
        {{"--frames", "abc"}, "tessera: --frames takes a whole number of ticks, not \"abc\""},
        {{"--frames", "-3"}, "tessera: --frames takes a whole number of ticks, not \"-3\""},
        {{"--frames"}, "tessera: --frames needs a value"},
        {{"--seconds", "1s"}, "tessera: --seconds takes a number of seconds, not \"1s\""},
        {{"--game-seconds", "nan"}, "tessera: --game-seconds takes a number of seconds, not \"nan\""},
        {{"--tap", "10,x"}, "tessera: --tap takes X,Y in view points, not \"10,x\""},
        {{"--bundle", ""}, "tessera: --bundle needs a folder"},
    };
    // One caches folder serves every case, because a refused command line never starts anything
    // that would write there.
    tessera_test::TempDir caches;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        const ProgramRun run = runTessera(c.arguments, caches);
        ASSERT_TRUE(run.exited) << run.output;
        EXPECT_EQ(run.exitCode, 2);
        // The whole output is compared, not searched, so any extra output besides the one line
        // also fails the case.
        EXPECT_EQ(run.output, c.line + "\n");
    }
}

TEST(CommandLineTest, HelpPrintsTheUsageAndStartsNothing)
{
    tessera_test::TempDir caches;
    for (const char* flag : {"--help", "-h"})
    {
        SCOPED_TRACE(flag);
        // The valid "--frames 5" comes before the help flag, to show that help still wins when it
        // appears after other options.
        const ProgramRun run = runTessera({"--frames", "5", flag}, caches);
        ASSERT_TRUE(run.exited) << run.output;
        EXPECT_EQ(run.exitCode, 0);
        // rfind with start position 0 only matches at offset 0, so this checks that the output
        // begins with "tessera-".
        EXPECT_EQ(run.output.rfind("tessera-", 0), 0u) << "the version comes first\n" << run.output;
        for (const char* option : {"usage: tessera", "--bundle DIR", "--writable DIR", "--window", "--stats",
                                   "--frames N", "--seconds S", "--game-seconds G", "--tap X,Y", "--help"})
            EXPECT_NE(run.output.find(option), std::string::npos) << option << "\n" << run.output;
        // If the output names AppController, the engine started, and help must not start it.
        EXPECT_EQ(run.output.find("AppController"), std::string::npos) << "the engine started\n" << run.output;
    }
}

// A bundle without a game: the program runs out its time and says so with its status.
TEST(CommandLineTest, AGameThatDidNotStartEndsWithStatus1)
{
    tessera_test::TempDir bundle, writable, caches;
    // The bundle folder is empty, so no game can start. "--seconds 0.5" bounds the run, and the
    // test expects status 1 instead of a hang.
    const ProgramRun run =
        runTessera({"--bundle", bundle.path(), "--writable", writable.path(), "--seconds", "0.5"}, caches);
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("tessera: the game did not start"), std::string::npos) << run.output;
}
