#include "Dialogs/wx/WxFileDialogs.h"

#include <cstdio>
#include <filesystem>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "Dialogs/FileDialogFilter.h"

namespace {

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
  static ScriptedAnswers answers;
  return answers;
}

std::optional<std::string> askSaveFilePath(wxWindow* parent, const std::string& filter,
                                           const std::string& defaultPattern, const std::string& initialPath) {
  if (std::optional<std::string> scripted = nextScriptedFile()) {
    if (scripted->empty()) return std::nullopt;
    return completeSaveFileName(*scripted, filter, 0, defaultPattern);
  }
  const std::filesystem::path initial(initialPath);
  wxFileDialog dialog(parent, wxFileSelectorPromptStr, fromUtf8(initial.parent_path().string()),
                      fromUtf8(initial.filename().string()), fromUtf8(toolkitWildcard(filter)),
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  const std::string typed = dialog.GetPath().utf8_string();
  const std::string path = completeSaveFileName(typed, filter, dialog.GetFilterIndex(), defaultPattern);
  // The dialog's own prompt only saw the name as typed.
  std::error_code ignored;
  if (path != typed && std::filesystem::exists(path, ignored)) {
    const std::string question =
        std::filesystem::path(path).filename().string() + " already exists.\nDo you want to replace it?";
    if (wxMessageBox(fromUtf8(question), "Confirm Save As", wxYES_NO | wxICON_WARNING, parent) != wxYES)
      return std::nullopt;
  }
  return path;
}

std::vector<std::string> askOpenFilePaths(wxWindow* parent, const std::string& filter, bool multiple) {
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
  if (multiple)
    dialog.GetPaths(paths);
  else
    paths.Add(dialog.GetPath());
  std::vector<std::string> result;
  for (const wxString& path : paths) result.push_back(path.utf8_string());
  return result;
}

bool askYesNoBox(const std::string& text, const std::string& caption) {
  ScriptedAnswers& answers = scriptedAnswers();
  if (answers.active) {
    bool yes = false;
    if (!answers.questions.empty()) {
      yes = answers.questions.front();
      answers.questions.pop_front();
    }
    std::fprintf(stderr, "question [%s] %s: %s\n", caption.c_str(), text.c_str(), yes ? "yes" : "no");
    return yes;
  }
  return wxMessageBox(fromUtf8(text), fromUtf8(caption), wxYES_NO | wxICON_QUESTION) == wxYES;
}

void showMessageBox(const std::string& text, const std::string& caption) {
  if (scriptedAnswers().active) {
    std::fprintf(stderr, "message [%s] %s\n", caption.c_str(), text.c_str());
    return;
  }
  wxMessageBox(fromUtf8(text), fromUtf8(caption), wxOK);
}

void showErrorBox(const std::string& text, const std::string& caption) {
  if (scriptedAnswers().active) {
    std::fprintf(stderr, "error [%s] %s\n", caption.c_str(), text.c_str());
    return;
  }
  wxMessageBox(fromUtf8(text), fromUtf8(caption), wxOK | wxICON_ERROR);
}
