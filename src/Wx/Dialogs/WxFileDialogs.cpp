#include "Wx/Dialogs/WxFileDialogs.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
// After msgdlg.h, which it builds on.
#include <wx/generic/msgdlgg.h>

#include "Dialogs/FileDialogFilter.h"
#include "Dialogs/FileDialogFolder.h"

namespace {

// A scripted run tells the folder the dialog would open in before its answer.
std::optional<std::string> nextScriptedFile(const std::string& folder) {
  ScriptedAnswers& answers = scriptedAnswers();
  if (!answers.active) return std::nullopt;
  std::string path;
  if (!answers.files.empty()) {
    path = answers.files.front();
    answers.files.pop_front();
  }
  std::fprintf(stderr, "dialog folder \"%s\"\n", folder.c_str());
  std::fprintf(stderr, "file dialog: \"%s\"\n", path.c_str());
  return path;
}

// What the user chose, remembered for where the next dialog opens.
std::string chosen(const std::string& path) {
  fileDialogFolders().chosen(path);
  return path;
}

wxString fromUtf8(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

}  // namespace

ScriptedAnswers& scriptedAnswers() {
  static ScriptedAnswers answers;
  return answers;
}

std::optional<std::string> askSaveFilePath(wxWindow* parent, const std::string& filter,
                                           const std::string& defaultPattern, const std::string& initialPath) {
  namespace fs = std::filesystem;
  const std::string filledIn = fs::path(initialPath).filename().string();
  // A name with a folder opens there; a bare name in the usual start folder.
  std::string folder = fs::path(initialPath).has_parent_path() ? fs::path(initialPath).parent_path().string()
                                                               : fileDialogFolders().startFolder();
  std::string name = filledIn;
  int picked = 0;
  for (;;) {
    std::string typed;
    if (scriptedAnswers().active) {
      // What the dialog would offer: the first type and the name filled in.
      const std::vector<FileFilterEntry> entries = parseFileFilter(filter);
      std::fprintf(stderr, "save dialog [%s] \"%s\"\n", entries.empty() ? "" : entries.front().description.c_str(),
                   name.c_str());
      typed = nextScriptedFile(folder).value_or(std::string());
      picked = std::exchange(scriptedAnswers().nextSaveType, 0);
      if (typed.empty()) return std::nullopt;
    } else {
      // The toolkit does not ask about an existing file: it would ask about the name as
      // typed, not the one written.
      wxFileDialog dialog(parent, wxFileSelectorPromptStr, fromUtf8(folder), fromUtf8(name),
                          fromUtf8(toolkitWildcard(filter)), wxFD_SAVE);
      dialog.SetFilterIndex(picked);
      if (dialog.ShowModal() != wxID_OK) return std::nullopt;
      typed = dialog.GetPath().utf8_string();
      picked = dialog.GetFilterIndex();
    }
    const std::string path = savedFileName(typed, filledIn, filter, picked, defaultPattern);
    std::error_code ignored;
    if (!fs::exists(path, ignored)) return chosen(path);
    const fs::path file(path);
    const std::string question = "A file named " + file.filename().string() + " already exists in " +
                                 file.parent_path().string() + ".\nDo you want to replace it?";
    if (askYesNoBox(question, "Confirm Save As", parent, true)) return chosen(path);
    // No: back to the dialog, as the user left it.
    folder = fs::path(typed).parent_path().string();
    name = fs::path(typed).filename().string();
  }
}

std::vector<std::string> askOpenFilePaths(wxWindow* parent, const std::string& filter, bool multiple) {
  const std::string folder = fileDialogFolders().startFolder();
  if (std::optional<std::string> scripted = nextScriptedFile(folder)) {
    if (scripted->empty()) return {};
    return {chosen(*scripted)};
  }
  long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
  if (multiple) style |= wxFD_MULTIPLE;
  wxFileDialog dialog(parent, wxFileSelectorPromptStr, fromUtf8(folder), wxEmptyString,
                      fromUtf8(toolkitWildcard(filter)), style);
  if (dialog.ShowModal() != wxID_OK) return {};
  wxArrayString paths;
  if (multiple)
    dialog.GetPaths(paths);
  else
    paths.Add(dialog.GetPath());
  std::vector<std::string> result;
  for (const wxString& path : paths) result.push_back(path.utf8_string());
  if (!result.empty()) chosen(result.front());
  return result;
}

std::string askOpenFilePath(wxWindow* parent, const std::string& filter, const std::string& defaultPattern) {
  const std::vector<std::string> chosen = askOpenFilePaths(parent, filter, false);
  if (chosen.empty()) return {};
  std::error_code ignored;
  if (std::filesystem::exists(chosen.front(), ignored)) return chosen.front();
  const std::string pattern =
      !defaultPattern.empty() && defaultPattern[0] == '.' ? "*" + defaultPattern : defaultPattern;
  return completeSaveFileName(chosen.front(), "", -1, pattern);
}

namespace {

// The text broken at blanks into lines of at most about 80 characters: the generic box,
// unlike the platform's, does not wrap, and a long notice would run off the screen.
std::string wrapped(const std::string& text) {
  constexpr std::size_t kWidth = 80;
  std::string result = text;
  std::size_t lineStart = 0, lastBlank = std::string::npos;
  for (std::size_t i = 0; i < result.size(); ++i) {
    if (result[i] == '\n') {
      lineStart = i + 1;
      lastBlank = std::string::npos;
    } else if (result[i] == ' ') {
      if (i - lineStart > kWidth && lastBlank != std::string::npos) {
        result[lastBlank] = '\n';
        lineStart = lastBlank + 1;
      }
      lastBlank = i;
    }
  }
  if (result.size() - lineStart > kWidth && lastBlank != std::string::npos) result[lastBlank] = '\n';
  return result;
}

// A scripted run's box: the queued answer, or, with showBoxes, the toolkit's generic
// box, which the script finds among the running dialogs and answers with its buttons.
// Empty when not scripted.
std::optional<int> scriptedBox(const std::string& kind, const std::string& text, const std::string& caption,
                               long style, wxWindow* parent) {
  ScriptedAnswers& answers = scriptedAnswers();
  if (!answers.active) return std::nullopt;
  const bool question = (style & wxYES_NO) != 0;
  // A shown question is logged without its answer, which the script's click gives.
  if (!question || answers.showBoxes)
    std::fprintf(stderr, "%s [%s] %s\n", kind.c_str(), caption.c_str(), text.c_str());
  if (answers.showBoxes) {
    wxGenericMessageDialog box(parent, fromUtf8(wrapped(text)), fromUtf8(caption), style);
    return box.ShowModal();
  }
  if (!question) return wxID_OK;
  std::string answer = "no";
  if (!answers.questions.empty()) {
    answer = answers.questions.front();
    answers.questions.pop_front();
  }
  std::fprintf(stderr, "%s [%s] %s: %s\n", kind.c_str(), caption.c_str(), text.c_str(), answer.c_str());
  return answer == "yes" ? wxID_YES : answer == "cancel" ? wxID_CANCEL : wxID_NO;
}

// The box itself: the scripted one, else the toolkit's.
int runBox(const std::string& kind, const std::string& text, const std::string& caption, long style,
           wxWindow* parent) {
  if (const std::optional<int> scripted = scriptedBox(kind, text, caption, style, parent)) return *scripted;
  wxMessageDialog box(parent, fromUtf8(text), fromUtf8(caption), style);
  return box.ShowModal();
}

}  // namespace

bool askYesNoBox(const std::string& text, const std::string& caption, wxWindow* parent, bool defaultNo) {
  const long style = wxYES_NO | wxICON_QUESTION | (defaultNo ? wxNO_DEFAULT : 0);
  return runBox("question", text, caption, style, parent) == wxID_YES;
}

int askYesNoCancelBox(const std::string& text, const std::string& caption) {
  const int answer = runBox("question", text, caption, wxYES_NO | wxCANCEL | wxICON_QUESTION, nullptr);
  return answer == wxID_YES || answer == wxID_CANCEL ? answer : wxID_NO;
}

void showMessageBox(const std::string& text, const std::string& caption, BoxIcon icon, wxWindow* parent) {
  if (icon == BoxIcon::Stop)
    runBox("error", text, caption, wxOK | wxICON_ERROR, parent);
  else
    runBox("message", text, caption, wxOK | wxICON_INFORMATION, parent);
}

void showErrorBox(const std::string& text, const std::string& caption, wxWindow* parent) {
  showMessageBox(text, caption, BoxIcon::Stop, parent);
}
