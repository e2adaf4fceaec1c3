/*
 * Checks that ClonePtr gives each holder its own copy of the pointee, made through CloneManager,
 * which clones on a nonzero operation and deletes on zero. A global count of live shapes, raised
 * by every constructor and lowered by the virtual destructor, shows whether each clone is later
 * deleted and whether a move avoids cloning. The cases cover copies, self-assignment, moves, empty
 * holders, maps of holders, and a type without its own manager.
 */
#include "Base/ClonePtr.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// Constructions minus destructions; back to 0 after a scope only if every clone was deleted.
int liveShapes = 0;

struct Shape {
  Shape() { ++liveShapes; }
  Shape(const Shape& other) : size(other.size) { ++liveShapes; }
  // Virtual, so the manager's delete through a Shape pointer runs the derived destructor and the
  // count drops.
  virtual ~Shape() { --liveShapes; }
  virtual Shape* clone() const = 0;
  virtual int type() const = 0;
  int size = 1;
};
struct Box : Shape {
  Shape* clone() const override { return new Box(*this); }
  int type() const override { return 2; }
};
struct Sphere : Shape {
  Shape* clone() const override { return new Sphere(*this); }
  int type() const override { return 3; }
};

}  // namespace

// Polymorphic types clone through their virtual clone.
template <>
struct CloneManager<Shape> {
  // A nonzero operation clones, keeping null as null; zero deletes, which does nothing for null.
  static Shape* manage(const Shape* s, int operation) {
    if (operation) return s ? s->clone() : nullptr;
    delete s;
    return nullptr;
  }
};

TEST(ClonePtr, CopiesAreDeepAndOwned) {
  {
    ClonePtr<Shape> a(new Box);
    ClonePtr<Shape> b = a;
    b->size = 7;
    EXPECT_EQ(a->size, 1);
    EXPECT_EQ(liveShapes, 2);

    // Had the old object been deleted before cloning the source, this would clone freed memory.
    a = a;  // self-assignment keeps the object
    ASSERT_TRUE(a);
    EXPECT_EQ(a->size, 1);

    a = b;
    EXPECT_EQ(a->size, 7);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(liveShapes, 2);

    // A move hands over the pointer without cloning, so the count stays at 2 and b is left empty.
    ClonePtr<Shape> moved = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(liveShapes, 2);
  }
  EXPECT_EQ(liveShapes, 0);
}

TEST(ClonePtr, EmptyHoldersStayEmpty) {
  ClonePtr<Shape> fresh;
  EXPECT_FALSE(fresh);
  ClonePtr<Shape> copy = fresh;
  EXPECT_FALSE(copy);
  ClonePtr<Shape> full(new Sphere);
  full = fresh;
  EXPECT_FALSE(full);
  EXPECT_EQ(liveShapes, 0);
}

TEST(ClonePtr, MapsCopyEachDerivedType) {
  {
    std::map<int, ClonePtr<Shape>> shapes;
    shapes[1].reset(new Box);
    shapes[2].reset(new Sphere);
    // Copying the map clones both values, 2 live becoming 4, each clone keeping its derived type,
    // seen through type().
    const auto copy = shapes;
    EXPECT_EQ(copy.at(1)->type(), 2);
    EXPECT_EQ(copy.at(2)->type(), 3);
    EXPECT_EQ(liveShapes, 4);
    shapes.erase(1);
    EXPECT_EQ(liveShapes, 3);
    // Only the copy's two clones remain after the originals are erased and cleared.
    shapes.clear();
    EXPECT_EQ(liveShapes, 2);
  }
  EXPECT_EQ(liveShapes, 0);
}

TEST(ClonePtr, DefaultManagerUsesTheCopyConstructor) {
  // std::vector has no manager of its own here, yet the copy is still independent: b grows to 3
  // while a keeps 2.
  ClonePtr<std::vector<int>> a(new std::vector<int>{1, 2});
  ClonePtr<std::vector<int>> b = a;
  b->push_back(3);
  EXPECT_EQ(a->size(), 2u);
  EXPECT_EQ(b->size(), 3u);
}
