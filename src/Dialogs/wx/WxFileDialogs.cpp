/*
 * Wraps the toolkit's file choosers and message boxes so that a scripted run can answer them from
 * queues instead of showing windows. Each entry point first checks scriptedAnswers(): while it is
 * active, the next queued file or question answer is taken and logged to stderr, and an empty file
 * answer stands for cancel. Otherwise the real dialog is shown. The save chooser also moves the
 * picked type's extension onto an unchanged suggested name and completes the name through
 * completeSaveFileName. When that completion changes the path, it asks again about overwriting.
 */
#include "Dialogs/wx/WxFileDialogs.h"

#include <cstdio>
#include <filesystem>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
// After msgdlg.h, which it builds on.
#include <wx/generic/msgdlgg.h>

#include "Dialogs/FileDialogFilter.h"

namespace {

// Takes the front queued file answer; once the queue runs dry the answer is an empty string, which
// callers treat as cancel. It gives nullopt only when scripting is off, so an active script never
// falls through to a real dialog.
std::optional<std::string> nextScriptedFile() {
  ScriptedAnswers& answers = scriptedAnswers();
  if (!answers.active) return std::nullopt;
  std::string path;
  if (!answers.files.empty()) {
    path = answers.files.front();
    answers.files.pop_front();
  }
  std::fprintf(stderr, "file dialog: \"%s\"\n", path.c_str());
  return path;
}

wxString fromUtf8(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

}  // namespace

ScriptedAnswers& scriptedAnswers() {
  // A function-local static, so every caller shares one set of queues and flags, built on first
  // use.
  static ScriptedAnswers answers;
  return answers;
}

std::optional<std::string> askSaveFilePath(wxWindow* parent, const std::string& filter,
                                           const std::string& defaultPattern, const std::string& initialPath) {
  const std::filesystem::path initial(initialPath);
  // Logged before the answer is taken, so the log shows what the real dialog would have
  // preselected even when the queued answer is a cancel.
  if (scriptedAnswers().active) {
    // What the dialog would offer: the first type and the name filled in.
    const std::vector<FileFilterEntry> entries = parseFileFilter(filter);
    std::fprintf(stderr, "save dialog [%s] \"%s\"\n", entries.empty() ? "" : entries.front().description.c_str(),
                 initial.filename().string().c_str());
  }
  if (std::optional<std::string> scripted = nextScriptedFile()) {
    // An empty answer cancels; any other answer is completed as if the first filter type (index 0)
    // had been picked.
    if (scripted->empty()) return std::nullopt;
    return completeSaveFileName(*scripted, filter, 0, defaultPattern);
  }
  // Directory and name are split out of initialPath; an empty initialPath leaves both empty.
  wxFileDialog dialog(parent, wxFileSelectorPromptStr, fromUtf8(initial.parent_path().string()),
                      fromUtf8(initial.filename().string()), fromUtf8(toolkitWildcard(filter)),
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  std::string typed = dialog.GetPath().utf8_string();
  // The name filled in, left as it was under another type than the first: the type
  // picked says what to write, so the name takes its extension.
  const std::vector<FileFilterEntry> entries = parseFileFilter(filter);
  const int picked = dialog.GetFilterIndex();
  // Only for a type after the first, within range and with a single pattern, and only when the
  // name is still the suggested one. Example: suggested "run.abc", second type "*.txt", so the
  // extension is ".txt" and the path becomes "run.txt".
  if (picked > 0 && picked < static_cast<int>(entries.size()) && entries[picked].patterns.size() == 1 &&
      std::filesystem::path(typed).filename() == initial.filename()) {
    const std::string extension = std::filesystem::path(entries[picked].patterns.front()).extension().string();
    // The length test rejects an empty or lone "." extension, and the '*' test rejects wildcard
    // types such as "*.*", whose extension is ".*".
    if (extension.size() > 1 && extension.find('*') == std::string::npos)
      typed = std::filesystem::path(typed).replace_extension(extension).string();
  }
  const std::string path = completeSaveFileName(typed, filter, picked, defaultPattern);
  // The dialog's own prompt only saw the name as typed.
  std::error_code ignored;
  // An error from exists counts as "not there" and asks nothing; when completion left the path
  // unchanged, the toolkit prompt already covered it.
  if (path != typed && std::filesystem::exists(path, ignored)) {
    const std::string question =
        std::filesystem::path(path).filename().string() + " already exists.\nDo you want to replace it?";
    // Any answer but Yes abandons the save.
    if (wxMessageBox(fromUtf8(question), "Confirm Save As", wxYES_NO | wxICON_WARNING, parent) != wxYES)
      return std::nullopt;
  }
  return path;
}

std::vector<std::string> askOpenFilePaths(wxWindow* parent, const std::string& filter, bool multiple) {
  // A scripted answer is a single path even when multiple is true.
  if (std::optional<std::string> scripted = nextScriptedFile()) {
    if (scripted->empty()) return {};
    return {*scripted};
  }
  long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
  if (multiple) style |= wxFD_MULTIPLE;
  wxFileDialog dialog(parent, wxFileSelectorPromptStr, wxEmptyString, wxEmptyString, fromUtf8(toolkitWildcard(filter)),
                      style);
  if (dialog.ShowModal() != wxID_OK) return {};
  wxArrayString paths;
  // GetPaths is used only with wxFD_MULTIPLE; single mode wraps GetPath in the same array, so one
  // conversion loop serves both.
  if (multiple)
    dialog.GetPaths(paths);
  else
    paths.Add(dialog.GetPath());
  std::vector<std::string> result;
  for (const wxString& path : paths) result.push_back(path.utf8_string());
  return result;
}

namespace {

// A scripted run's box: the queued answer (logged), or, with showBoxes, the toolkit's
// generic box, which the script finds among the running dialogs and answers with its
// buttons. Empty when not scripted.
std::optional<int> scriptedBox(const std::string& kind, const std::string& text, const std::string& caption,
                               long style) {
  ScriptedAnswers& answers = scriptedAnswers();
  if (!answers.active) return std::nullopt;
  // With showBoxes the generic box's own return code is handed back unlogged, and no queued answer
  // is consumed.
  if (answers.showBoxes) {
    wxGenericMessageDialog box(nullptr, fromUtf8(text), fromUtf8(caption), style);
    return box.ShowModal();
  }
  // Boxes without Yes/No are only logged and answered OK; they never take a queued question
  // answer.
  if (!(style & wxYES_NO)) {
    std::fprintf(stderr, "%s [%s] %s\n", kind.c_str(), caption.c_str(), text.c_str());
    return wxID_OK;
  }
  // A dry queue answers "no", and any text other than "yes" or "cancel" also maps to No.
  std::string answer = "no";
  if (!answers.questions.empty()) {
    answer = answers.questions.front();
    answers.questions.pop_front();
  }
  std::fprintf(stderr, "%s [%s] %s: %s\n", kind.c_str(), caption.c_str(), text.c_str(), answer.c_str());
  return answer == "yes" ? wxID_YES : answer == "cancel" ? wxID_CANCEL : wxID_NO;
}

}  // namespace

bool askYesNoBox(const std::string& text, const std::string& caption) {
  const long style = wxYES_NO | wxICON_QUESTION;
  // Only wxID_YES counts as yes; a scripted "cancel" becomes false.
  if (const std::optional<int> scripted = scriptedBox("question", text, caption, style)) return *scripted == wxID_YES;
  // wxMessageBox returns wxYES rather than wxID_YES, hence the different comparison from the
  // scripted branch.
  return wxMessageBox(fromUtf8(text), fromUtf8(caption), style) == wxYES;
}

int askYesNoCancelBox(const std::string& text, const std::string& caption) {
  const long style = wxYES_NO | wxCANCEL | wxICON_QUESTION;
  // Any other scripted code, such as one from a generic box, is folded into wxID_NO.
  if (const std::optional<int> scripted = scriptedBox("question", text, caption, style))
    return *scripted == wxID_YES || *scripted == wxID_CANCEL ? *scripted : wxID_NO;
  // A wxMessageDialog is used here because its ShowModal returns the wxID_ codes that the scripted
  // branch also returns.
  wxMessageDialog box(nullptr, fromUtf8(text), fromUtf8(caption), style);
  return box.ShowModal();
}

void showMessageBox(const std::string& text, const std::string& caption) {
  // The test is whether a scripted result exists, not its value, so any active script suppresses
  // the real box.
  if (scriptedBox("message", text, caption, wxOK)) return;
  wxMessageBox(fromUtf8(text), fromUtf8(caption), wxOK);
}

void showErrorBox(const std::string& text, const std::string& caption) {
  if (scriptedBox("error", text, caption, wxOK | wxICON_ERROR)) return;
  wxMessageBox(fromUtf8(text), fromUtf8(caption), wxOK | wxICON_ERROR);
}
