/*
 * Tests how a node's kind number picks a display class, together with the kind and whole-scan flag
 * the choice carries. `chooseDisplay` takes the kind, whether there are points and whether the
 * scan lies on one line. Kind 30 alone depends on the last two: it gives a graph on one line, an
 * intensity map otherwise, and a blank with no points. The tests also check which kinds copy
 * without OpenGL, which export dialog they use, and that only file kind 0 exports an image. They
 * cover the blank display's drawing, copying mouse settings into a camera and which pixels a view
 * rectangle contains.
 */
#include "Displays/DisplayKind.h"

#include <gtest/gtest.h>

#include "Displays/Display.h"
#include "Options/OptionsDisplay.h"
#include "support/RecordingCanvas.h"

TEST(DisplayKind, EachNodeKindBuildsItsDisplayClass) {
  struct Case {
    int kind;
    DisplayClass displayClass;
    int carriedKind;
    bool wholeScan;
  };
  // Kinds 17 and 20 both become an energy-density display carrying 20, and only 20 covers the
  // whole scan; every kind not listed falls back to a blank display carrying -1.
  const Case cases[] = {
      {-1, DisplayClass::Blank, -1, false},
      {0, DisplayClass::Trajectories, 0, false},
      {9, DisplayClass::GraphAll, 9, false},
      {10, DisplayClass::Graph, 10, false},
      {11, DisplayClass::Graph, 11, false},
      {12, DisplayClass::Graph, 12, false},
      {13, DisplayClass::Graph, 13, false},
      {14, DisplayClass::Graph, 14, false},
      {15, DisplayClass::Graph, 15, false},
      {16, DisplayClass::Graph, 16, false},
      {21, DisplayClass::Graph, 21, false},
      {22, DisplayClass::Graph, 22, false},
      {17, DisplayClass::EnergyDensity, 20, false},
      {20, DisplayClass::EnergyDensity, 20, true},
      {63, DisplayClass::Blank, -1, false},
      {64, DisplayClass::Blank, -1, false},
      {1, DisplayClass::Blank, -1, false},
      {18, DisplayClass::Blank, -1, false},
      {1000, DisplayClass::Blank, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // For every kind here the one-line flag changes nothing.
    for (bool onOneLine : {false, true}) {
      const DisplayChoice choice = chooseDisplay(c.kind, true, onOneLine);
      EXPECT_EQ(choice.displayClass, c.displayClass);
      EXPECT_EQ(choice.displayKind, c.carriedKind);
      EXPECT_EQ(choice.wholeScan, c.wholeScan);
    }
  }
}

TEST(DisplayKind, IntensityScansAreACurveOnOneLineAMapOtherwiseAndBlankWithoutPoints) {
  EXPECT_EQ(chooseDisplay(30, true, true).displayClass, DisplayClass::Graph);
  EXPECT_EQ(chooseDisplay(30, true, true).displayKind, 30);
  EXPECT_EQ(chooseDisplay(30, true, false).displayClass, DisplayClass::Intensity);
  EXPECT_EQ(chooseDisplay(30, true, false).displayKind, 30);
  for (bool onOneLine : {false, true}) {
    EXPECT_EQ(chooseDisplay(30, false, onOneLine).displayClass, DisplayClass::Blank);
    EXPECT_EQ(chooseDisplay(30, false, onOneLine).displayKind, -1);
  }
  EXPECT_EQ(displayClassName(DisplayClass::Intensity), "Display_Intensity");
  EXPECT_EQ(displayClassName(DisplayClass::EnergyDensity), "Display_Energy_Density");
}

TEST(DisplayKind, CopiesReadOpenGLOnlyForTrajectoriesEnergyAndMaps) {
  struct Case {
    int displayKind;
    bool onOneLine;
    bool gdiOnly;
    int exportDialog;
  };
  // Only kind 30 drawn as a map uses export dialog 5; the OpenGL read-back is used for kinds 0 and
  // 20 in both layouts and for kind 30 as a map.
  const Case cases[] = {
      {-1, false, true, 4}, {0, false, false, 4},  {0, true, false, 4},  {9, false, true, 4},
      {12, false, true, 4}, {20, false, false, 4}, {20, true, false, 4}, {30, true, true, 4},
      {30, false, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.displayKind) + (c.onOneLine ? " line" : " map"));
    EXPECT_EQ(isGdiOnly(c.displayKind, c.onOneLine), c.gdiOnly);
    EXPECT_EQ(exportFileDialogKind(c.displayKind, c.onOneLine), c.exportDialog);
  }
}

TEST(DisplayKind, OnlyTheTiffFileKindExportsAnImage) {
  EXPECT_EQ(exportCodeForFileKind(0), '*');
  for (int fileKind : {1, 2, 3, 4, 5, 6}) EXPECT_EQ(exportCodeForFileKind(fileKind), '\n');
}

TEST(DisplayBlank, DrawsAWhiteOutlinedAreaOfItsSizeAndNothingWithoutACanvas) {
  DisplayBlank blank(nullptr, 320, 200);
  EXPECT_EQ(blank.kind(), -1);
  RecordingCanvas canvas;
  DrawTarget target{&canvas, nullptr};
  blank.draw(target);
  // One rectangle the size given to the constructor, with a 1-pixel black pen and a white fill.
  EXPECT_EQ(canvas.describeAll(), std::vector<std::string>{"rect 0,0 320,200 pen 000000/1 brush ffffff"});

  // A default target has no canvas, so drawing must do nothing.
  DrawTarget glOnly;
  blank.draw(glOnly);  // must not crash
}

TEST(Display, MouseSettingsAreCopiedWithoutTheButtonModes) {
  OptionsDisplay options;
  options.invertX = 1;
  options.invertY = 1;
  options.sensitivityX = 2.5;
  options.sensitivityY = 0.5;
  options.wheelSensitivity = 3.0;
  ViewTransform camera;
  // These two are set beforehand to show that copying leaves the button action and the eye
  // distance untouched.
  camera.leftButtonAction = MouseZoom;
  camera.eyeTranslation[2] = 42.0;
  copyMouseSettings(options, camera);
  EXPECT_EQ(camera.invertX, 1);
  EXPECT_EQ(camera.invertY, 1);
  EXPECT_EQ(camera.sensitivityX, 2.5);
  EXPECT_EQ(camera.sensitivityY, 0.5);
  EXPECT_EQ(camera.wheelSensitivity, 3.0);
  EXPECT_EQ(camera.leftButtonAction, MouseZoom);
  EXPECT_EQ(camera.eyeTranslation[2], 42.0);
}

TEST(Display, ViewRectanglesExcludeTheirRightAndBottomEdges) {
  // Left 10, top 20, right 110, bottom 70: the left and top edges are inside, while x = 110 and y
  // = 70 are outside.
  const PixelRect view{10, 20, 110, 70};
  EXPECT_TRUE(view.contains({10, 20}));
  EXPECT_TRUE(view.contains({109, 69}));
  EXPECT_FALSE(view.contains({110, 50}));
  EXPECT_FALSE(view.contains({50, 70}));
  EXPECT_FALSE(view.contains({9, 50}));
}
