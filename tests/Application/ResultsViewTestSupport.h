#pragma once
// The main view and the results tree over a recording tree control and view window,
// in an application whose opener is otherwise the recording one: what the tests of
// the views and of the view commands drive.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ApplicationTestSupport.h"
#include "Application/ResultsTree.h"
#include "Application/ResultsView.h"

namespace apptest {

// Nodes as a tree control keeps them.
class RecordingTreeControl : public SectionTreeControl {
 public:
  struct TreeNode {
    std::string text;
    int image = 0;
    SectionItem* item = nullptr;
    std::vector<TreeNode*> children;
  };

  explicit RecordingTreeControl(ResultsTree& tree) : tree_(tree) { tree_.attachControl(this); }
  ~RecordingTreeControl() override { tree_.attachControl(nullptr); }

  Node appendRoot(const std::string& text, int image, SectionItem* item) override {
    return add(&root_, root_.children.size(), text, image, item);
  }
  Node insertChild(Node parent, std::size_t index, const std::string& text, int image, SectionItem* item) override {
    return add(static_cast<TreeNode*>(parent), index, text, image, item);
  }
  void setText(Node node, const std::string& text) override { static_cast<TreeNode*>(node)->text = text; }
  void expand(Node) override {}
  void deleteAllNodes() override {
    // A control may report the selection moving while its nodes go.
    if (!root_.children.empty()) tree_.onSelectionChanged(root_.children.front()->item);
    root_.children.clear();
    storage_.clear();
  }
  void selectNode(Node node) override { tree_.onSelectionChanged(static_cast<TreeNode*>(node)->item); }

  // Depth first, indented by level.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    flatten(root_, -1, out);
    return out;
  }
  // The first node reading text.
  TreeNode* find(const std::string& text) { return find(&root_, text); }

 private:
  Node add(TreeNode* parent, std::size_t index, const std::string& text, int image, SectionItem* item) {
    storage_.push_back(std::make_unique<TreeNode>(TreeNode{text, image, item, {}}));
    parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(index), storage_.back().get());
    return storage_.back().get();
  }
  static void flatten(const TreeNode& node, int level, std::vector<std::string>& out) {
    if (level >= 0) out.push_back(std::string(2 * level, ' ') + node.text);
    for (const TreeNode* child : node.children) flatten(*child, level + 1, out);
  }
  static TreeNode* find(TreeNode* node, const std::string& text) {
    for (TreeNode* child : node->children) {
      if (child->text == text) return child;
      if (TreeNode* found = find(child, text)) return found;
    }
    return nullptr;
  }

  ResultsTree& tree_;
  TreeNode root_;
  std::vector<std::unique_ptr<TreeNode>> storage_;
};

class RecordingViewWindow : public ResultsViewWindow {
 public:
  void invalidate() override { ++invalidations; }
  void showGLSurface(bool gl) override { glShown = gl; }
  GLSurface* glSurface() override { return nullptr; }
  std::optional<RgbImage> capture2D(int width, int height, const std::function<void(Canvas2D&)>&) override {
    return RgbImage(width, height);
  }
  bool putTextOnClipboard(const std::string& text) override {
    clipboard = text;
    return true;
  }
  bool putImageOnClipboard(const RgbImage&) override { return true; }
  void showError(const std::string& text, const std::string& caption) override {
    errors.push_back(text);
    captions.push_back(caption);
  }
  std::optional<std::string> askBitmapPath() override { return bitmapPath; }

  int invalidations = 0;
  bool glShown = false;
  std::string clipboard;
  std::vector<std::string> errors;
  std::vector<std::string> captions;
  // The picture dialog's answer; nothing: cancelled.
  std::optional<std::string> bitmapPath;
};

class RealViewsOpener : public FakeOpener {
 public:
  QuivexView* createMainView(QuivexMainFrame* frame) override { return resultsView = new ResultsView(frame); }
  QuivexSectionView* createSectionView(QuivexMainFrame* frame) override {
    return resultsTree = new ResultsTree(frame, resultsView);
  }
  ResultsView* resultsView = nullptr;
  ResultsTree* resultsTree = nullptr;
};

class RealViewsApp : public FakeApp {
 public:
  QuivexMainFrame* createMainFrame() override {
    opener = real = new RealViewsOpener;
    frameAction = new FakeFrameAction;
    return new QuivexMainFrame(opener, this, frameAction);
  }
  RealViewsOpener* real = nullptr;
};

// An application with the real main view and results tree over the recording control
// and view window; the graphs a test asks for are its own to build (setDisplayBuilder),
// and set back when it ends.
class RealResultsViews : public Application {
 protected:
  void SetUp() override {
    Application::SetUp();
    app = std::make_unique<RealViewsApp>();
    real = static_cast<RealViewsApp*>(app.get());
    ASSERT_TRUE(app->createFrameAndSimulator());
    control = std::make_unique<RecordingTreeControl>(tree());
    view().attachWindow(&window);
  }
  void TearDown() override {
    setDisplayBuilder(DisplayClass::Graph, nullptr);
    app->shutdown();
    view().attachWindow(nullptr);
    control.reset();
    Application::TearDown();
  }

  ResultsTree& tree() { return *real->real->resultsTree; }
  ResultsView& view() { return *real->real->resultsView; }

  RealViewsApp* real = nullptr;
  std::unique_ptr<RecordingTreeControl> control;
  RecordingViewWindow window;
};

}  // namespace apptest
