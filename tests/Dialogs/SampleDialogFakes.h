/*
 * ScriptedHost answers the dialogs' host calls by recording what it is given and returning the
 * next scripted value, so a test fills the queues and callbacks first, calls a dialog handler,
 * then reads the recorded vectors. Each queue is consumed front first, one entry per call, and an
 * empty queue gives the cancelling or refusing answer. FakePreview stands in for the preview
 * window by storing each setting it receives and counting repaints, projections and framings. The
 * two share no state; a test builds each one it needs and hands it to the dialog.
 */
#pragma once
// A scripted stand-in for the windowing layer of the sample dialogs: it records
// every message and question, answers from queues, and runs the sub-dialogs through
// callbacks a test sets.
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Dialogs/CreateSampleDlg.h"
#include "Dialogs/Element_Composition_Dlg.h"
#include "Dialogs/MergeRadiusValues.h"
#include "Dialogs/SampleDialogHost.h"
#include "Dialogs/SampleObjectModifyDlg.h"
#include "Dialogs/SamplePreview.h"

struct ScriptedHost : SampleDialogHost {
  using Message = std::pair<std::string, std::string>;  // text, caption
  // Every showMessage call in order; tests compare entries with a Message built from the expected
  // text and caption.
  std::vector<Message> messages;
  // Every askYesNo prompt, recorded whether or not an answer was queued for it.
  std::vector<Message> questions;
  std::deque<bool> answers;               // default: no
  // One queue serves both the open and the save picker, so a test scripts a mixed sequence in the
  // order the pickers appear; an empty string is what the dialog gets for a cancelled picker.
  std::deque<std::string> files;          // default: cancelled
  // Appended on every picker call, cancelled ones included, so its size counts the pickers shown.
  std::vector<std::string> fileDefaults;  // the default extension of each picker
  // Consumed one per chooseColour call; once empty, the picker reports a cancel and rgb is left as
  // it was.
  std::deque<int> colours;
  int editorRuns = 0;
  // The dialogId of each editor run, in call order, alongside the count in editorRuns.
  std::vector<int> editorDialogs;
  // When unset, runObjectEditor presses OK on the editor with this host, so any message the editor
  // shows lands in messages.
  std::function<bool(SampleObjectEditor&)> editor;
  // Copied into the caller's offset even when translateOk is false, so a cancelled translate still
  // overwrites the caller's vector.
  Vector3 translation{0.0, 0.0, 0.0};
  bool translateOk = true;
  // Copied into the caller's values by runMergeOptions whether or not mergeOk is true.
  MergeRadiusValues mergeValues;
  bool mergeOk = true;
  // When unset, runCreateSample and runComposition report a cancel without touching the dialog.
  std::function<bool(CreateSampleDlg&)> createSample;
  std::function<bool(Element_Composition_Dlg&)> composition;

  void showMessage(const std::string& text, const std::string& caption) override {
    messages.emplace_back(text, caption);
  }
  // The third argument is ignored; with no queued answer the reply is no.
  bool askYesNo(const std::string& text, const std::string& caption, bool) override {
    questions.emplace_back(text, caption);
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool chooseColour(int& rgb) override {
    if (colours.empty()) return false;
    rgb = colours.front();
    colours.pop_front();
    return true;
  }
  std::string nextFile(const std::string& defaultExtension) {
    fileDefaults.push_back(defaultExtension);
    if (files.empty()) return std::string();
    std::string file = files.front();
    files.pop_front();
    return file;
  }
  std::string chooseOpenFile(const std::string& defaultExtension, const std::string&) override {
    return nextFile(defaultExtension);
  }
  std::string chooseSaveFile(const std::string& defaultExtension, const std::string&) override {
    return nextFile(defaultExtension);
  }
  bool runObjectEditor(SampleObjectEditor& e) override {
    ++editorRuns;
    editorDialogs.push_back(e.dialogId());
    // Default path: OK with no edits, which writes the shown fields back as they are.
    return editor ? editor(e) : e.onOK(*this);
  }
  bool runTranslate(Vector3& offset) override {
    offset = translation;
    return translateOk;
  }
  bool runMergeOptions(MergeRadiusValues& values) override {
    values = mergeValues;
    return mergeOk;
  }
  bool runCreateSample(CreateSampleDlg& dialog) override { return createSample ? createSample(dialog) : false; }
  bool runComposition(Element_Composition_Dlg& dialog) override { return composition ? composition(dialog) : false; }
};

struct FakePreview : SamplePreview {
  int wire = 0;
  // Starts at -2, a value no setHighlightedRegion call in these tests passes, so a test can tell
  // whether one happened.
  int highlighted = -2;
  int repaints = 0;
  int projections = 0;
  int framings = 0;
  Vector3 target{0.0, 0.0, 0.0};
  double extent = 0.0;
  // wire is stored and returned as given, so values other than 0 and 1 survive for the toolbox
  // tests.
  int wireFrame() const override { return wire; }
  void setWireFrame(int value) override { wire = value; }
  void setHighlightedRegion(int id) override { highlighted = id; }
  void setViewTarget(const Vector3& t, double e) override {
    target = t;
    extent = e;
  }
  void applyProjection() override { ++projections; }
  void repaint() override { ++repaints; }
  void frameSample() override { ++framings; }
};
