#pragma once
// The toolkit's file dialogs and message boxes as the application uses them: filters
// in the program's own notation, a default extension added to typed names, an
// overwrite question for the final name. They open in the folder fileDialogFolders()
// gives and remember the folder of the file chosen. A scripted run (the GUI tests)
// answers them from a queue instead of showing them.

#include <deque>
#include <optional>
#include <string>
#include <vector>

class wxWindow;

// The answers of a scripted run, oldest first. While scripted, message boxes are
// written to the standard error and questions take the queued answer ("yes", "no" or
// "cancel"; default no). With showBoxes they are shown as real dialogs instead, for a
// test to look at and answer with the dialogs' buttons.
struct ScriptedAnswers {
  bool active = false;
  bool showBoxes = false;
  std::deque<std::string> files;  // one per file dialog; "" cancels
  // The type the next save dialog's answer picks, counted from 0; the first after it.
  int nextSaveType = 0;
  std::deque<std::string> questions;
};
ScriptedAnswers& scriptedAnswers();

// A save dialog; with defaultPattern "*.qvx" a typed "run" becomes "run.qvx" (see
// savedFileName). A file of the name it gives that exists is asked about ("Confirm Save
// As"), and No shows the dialog again. Nothing when cancelled. An initial path with a
// folder opens there.
std::optional<std::string> askSaveFilePath(wxWindow* parent, const std::string& filter,
                                           const std::string& defaultPattern, const std::string& initialPath);
// An open dialog, one path per chosen file in the dialog's order; empty when cancelled.
std::vector<std::string> askOpenFilePaths(wxWindow* parent, const std::string& filter, bool multiple);
// An open dialog for one file; empty when cancelled. A chosen name without an
// extension takes the default pattern's ("*.txt" or ".txt") unless a file of that very
// name exists.
std::string askOpenFilePath(wxWindow* parent, const std::string& filter, const std::string& defaultPattern);

// The icon of a message box: notices take the information icon, refusals the stop
// icon. A scripted run writes a stop box as "error [caption] text", a notice as
// "message [caption] text".
enum class BoxIcon { Information, Stop };

// A Yes/No question (true for Yes), a Yes/No/Cancel question (the answer as wxID_YES,
// wxID_NO or wxID_CANCEL), an OK message, an error (the stop icon). Without a parent
// the boxes are ownerless; defaultNo puts the keyboard's default on No.
bool askYesNoBox(const std::string& text, const std::string& caption, wxWindow* parent = nullptr,
                 bool defaultNo = false);
int askYesNoCancelBox(const std::string& text, const std::string& caption);
void showMessageBox(const std::string& text, const std::string& caption, BoxIcon icon = BoxIcon::Information,
                    wxWindow* parent = nullptr);
void showErrorBox(const std::string& text, const std::string& caption, wxWindow* parent = nullptr);
