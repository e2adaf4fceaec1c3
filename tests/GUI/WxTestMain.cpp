// Starts the toolkit once for the whole test program: windows need a live wxApp and an
// X display (Xvfb in CI), and wx can be initialised only once per process.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

// Why the toolkit found no display to start on.
std::string displayFailure()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "no display: DISPLAY is not set (run the GUI tests under an X server, for example xvfb-run)";
    const std::string name = std::string("display ") + display;
    Display* probe = XOpenDisplay(display);
    if (!probe)
        return name + " cannot be opened";
    XCloseDisplay(probe);
    // The X server drops whoever connects while it resets, which it does each time its
    // last client leaves: a test starting as another ends meets that.
    return "GTK could not open " + name + ", which takes a connection now: an X server that resets when its "
           "last client leaves drops the clients that connect meanwhile (start it with -noreset)";
}

// Every test of a program whose toolkit did not start would fail without a word: say
// why once and end with 2.
int cannotStart(const char* program, const std::string& why)
{
    std::cerr << std::filesystem::path(program).filename().string() << ": the toolkit did not start: " << why
              << std::endl;
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest's discovery at build time) needs no display.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    wxApp::SetInstance(new wxApp);
    // wx says why its start failed through its log, whose target for an application
    // holds messages for a window that a failed start never shows: stderr until started.
    wxLog* const log = wxLog::SetActiveTarget(new wxLogStderr);
    if (!wxEntryStart(argc, argv))
        return cannotStart(argv[0], "wxEntryStart failed: " + displayFailure());
    if (!wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        return cannotStart(argv[0], "the application's OnInit failed");
    }
    delete wxLog::SetActiveTarget(log);
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
