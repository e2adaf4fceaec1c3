#include <gtest/gtest.h>
#include <sys/wait.h>
#include <wx/frame.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TempDir.h"

// The toolkit starts under the test display and a top-level window can be made and
// destroyed: what every other test in this program relies on.
TEST(Toolkit, TopLevelWindowLivesAndDies)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "probe");
    frame->Show();
    EXPECT_TRUE(frame->IsShown());
    frame->Destroy();
}

namespace {

// A display number no X server serves here: neither a lock nor a socket of it exists.
std::string absentDisplay()
{
    namespace fs = std::filesystem;
    for (int number = 4000;; ++number) {
        const std::string n = std::to_string(number);
        if (!fs::exists("/tmp/.X" + n + "-lock") && !fs::exists("/tmp/.X11-unix/X" + n))
            return ":" + n;
    }
}

}  // namespace

// This test program, started where the toolkit cannot start, says why on stderr and ends
// with a failure instead of leaving every test to fail without a word.
TEST(Toolkit, ProgramSaysWhyTheToolkitDidNotStart)
{
    struct Case {
        std::string environment;  // given to env(1)
        std::string cause;        // what the message must name
    };
    const std::string absent = absentDisplay();
    const Case cases[] = {
        {"-u DISPLAY -u WAYLAND_DISPLAY", "no display: DISPLAY is not set"},
        {"-u WAYLAND_DISPLAY DISPLAY=" + absent, "display " + absent + " cannot be opened"},
    };
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    TempDir dir;
    for (const Case& c : cases) {
        const std::string command = "env " + c.environment + " '" + self +
                                    "' --gtest_filter=Toolkit.TopLevelWindowLivesAndDies >/dev/null 2>'" +
                                    dir.file("stderr.txt") + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.environment;
        EXPECT_EQ(WEXITSTATUS(status), 2) << c.environment;
        const std::string message = readWholeFile(dir.file("stderr.txt"));
        const std::string said = std::filesystem::path(self).filename().string() +
                                 ": the toolkit did not start: wxEntryStart failed: " + c.cause;
        EXPECT_NE(message.find(said), std::string::npos)
            << c.environment << "\n" << message;
    }
}
