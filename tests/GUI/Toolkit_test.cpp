#include <gtest/gtest.h>
#include <wx/frame.h>

// The toolkit starts under the test display and a top-level window can be made and
// destroyed: what every other test in this program relies on.
TEST(Toolkit, TopLevelWindowLivesAndDies)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "probe");
    frame->Show();
    EXPECT_TRUE(frame->IsShown());
    frame->Destroy();
}
