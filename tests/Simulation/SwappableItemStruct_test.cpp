/*
 * Exercises one swappable item on its own, with no swap thread and no files: makeItem wraps a
 * TestPayload, and saved writes it to an in-memory string stream. The tests step through the
 * item's cycle of save, discardSaved and load. They check its memory estimate, when it may swap
 * out, and that failures leave it in a known state: a failed write keeps it in memory and a failed
 * read keeps it out. The last test checks that the item deletes the object it was given.
 */
#include "Simulation/SwappableItemStruct.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "Base/StreamUtils.h"
#include "SwapTestTypes.h"

using simtest::TestPayload;

namespace {

using Item = SwappableItemStruct<TestPayload>;

// Item id 4 and group id 2, as StartsInMemoryWithTheIdsItWasGiven checks; the item takes the raw
// payload pointer, and DeletesItsObjectWithItself shows it deletes it.
std::unique_ptr<Item> makeItem(const std::string& payload, int64_t claimed = 0,
                               std::shared_ptr<std::atomic<int>> deletions = nullptr) {
  return std::make_unique<Item>(new TestPayload(payload, claimed, std::move(deletions)), 4, 2);
}

// Expects the save to succeed, so a test that expects nothing to be written calls save itself.
std::string saved(Item& item) {
  std::ostringstream out;
  EXPECT_TRUE(item.save(out));
  return out.str();
}

}  // namespace

TEST(SwappableItemStruct, MemoryEstimateAddsTenPercentTruncatedAndCountsPast32Bits) {
  struct Case {
    std::string payload;
    int64_t claimed;
    int64_t size;
    int64_t estimate;
  };
  // Size is payload length plus claimed plus kFixedBytes (100), and the estimate is size times 1.1
  // truncated. For example, five characters give 105 and then 115. The last row runs past 32 bits:
  // 3000000100 * 1.1 = 3300000110.
  const Case cases[] = {
      {"", 0, 100, 110},
      {"12345", 0, 105, 115},  // 115.5 truncated, not rounded
      {"", 900, 1000, 1100},
      {"", 3000000000LL, 3000000100LL, 3300000110LL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    auto item = makeItem(c.payload, c.claimed);
    EXPECT_EQ(item->getMemorySize(), c.size);
    EXPECT_EQ(item->memoryEstimate(), c.estimate);
  }
}

TEST(SwappableItemStruct, StartsInMemoryWithTheIdsItWasGiven) {
  auto item = makeItem("abc");
  EXPECT_TRUE(item->isInMemory());
  EXPECT_EQ(item->getLockCount(), 0);
  EXPECT_EQ(item->getItemId(), 4);
  EXPECT_EQ(item->getGroupId(), 2);
}

TEST(SwappableItemStruct, SwapsOutOnlyWhenInMemoryUnlockedAndTheObjectAgrees) {
  struct Case {
    const char* name;
    bool locked, busy, emptyPayload, out;
    bool expected;
  };
  // Each row differs from "free" in one condition only, so a failing row points at that condition.
  const Case cases[] = {
      {"free", false, false, false, false, true},
      {"locked", true, false, false, false, false},
      {"object busy", false, true, false, false, false},
      {"nothing to write", false, false, true, false, false},
      {"already out", false, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto item = makeItem(c.emptyPayload ? "" : "contents");
    // Swaps the item out by hand, with save and then discardSaved, since no swap thread is
    // running.
    if (c.out) {
      saved(*item);
      item->discardSaved();
    }
    if (c.locked) item->addLock();
    item->get()->busy = c.busy;
    EXPECT_EQ(item->canSwapOut(), c.expected);
  }
}

// Writing keeps the contents until the caller knows the file is good; only discarding
// frees them, and loading gives back exactly what was written.
TEST(SwappableItemStruct, SaveKeepsTheContentsUntilDiscardedAndLoadGivesThemBack) {
  auto item = makeItem("the contents");
  const int64_t fullSize = item->getMemorySize();
  const std::string bytes = saved(*item);
  EXPECT_TRUE(item->isInMemory());
  EXPECT_EQ(item->get()->payload(), "the contents");
  EXPECT_EQ(item->getMemorySize(), fullSize);

  item->discardSaved();
  EXPECT_FALSE(item->isInMemory());
  EXPECT_TRUE(item->get()->payload().empty());
  // Only the fixed part is left: the payload was cleared and claimed is 0, so 0 + 0 + 100.
  EXPECT_EQ(item->getMemorySize(), TestPayload::kFixedBytes);

  std::istringstream in(bytes);
  item->load(in);
  EXPECT_TRUE(item->isInMemory());
  EXPECT_EQ(item->get()->payload(), "the contents");
  EXPECT_EQ(item->getMemorySize(), fullSize);
}

TEST(SwappableItemStruct, AnObjectWithNothingToWriteChangesNothingOtherErrorsPassOn) {
  auto busy = makeItem("contents");
  busy->get()->busy = true;
  std::ostringstream out;
  // A busy payload reports nothing to swap out, so save returns false, writes no bytes and leaves
  // the contents in place.
  EXPECT_FALSE(busy->save(out));
  EXPECT_TRUE(out.str().empty());
  EXPECT_TRUE(busy->isInMemory());
  EXPECT_EQ(busy->get()->payload(), "contents");

  auto failing = makeItem("contents");
  // Any code other than ErrorNone makes writeSwapData throw before it writes. Unlike the
  // nothing-to-write case, this error must reach the caller of save.
  failing->get()->failWith = ErrorFileWrite;
  try {
    failing->save(out);
    FAIL() << "a write failure must reach the caller";
  } catch (const quivex_error& error) {
    EXPECT_EQ(error.code, ErrorFileWrite);
  }
  EXPECT_TRUE(failing->isInMemory());
}

TEST(SwappableItemStruct, ShortStreamThrowsAndTheItemStaysOut) {
  auto item = makeItem("the contents");
  const std::string bytes = saved(*item);
  item->discardSaved();
  const int64_t outSize = item->getMemorySize();
  // Three damaged streams: no bytes, the four-byte length cut to three, and the text one byte
  // short. Each must throw and leave the swapped-out size unchanged.
  for (const std::string& damaged : {std::string(), bytes.substr(0, 3), bytes.substr(0, bytes.size() - 1)}) {
    SCOPED_TRACE(damaged.size());
    std::istringstream in(damaged);
    EXPECT_THROW(item->load(in), quivex_error);
    EXPECT_FALSE(item->isInMemory());
    EXPECT_EQ(item->getMemorySize(), outSize);
  }
}

namespace {

// An object whose reader does not check its stream.
struct CarelessReader {
  // Writes value as four bytes. swapInResults never checks the stream afterwards, so a short read
  // can be caught only by the item around it.
  int32_t value = 7;
  int64_t memorySize() const { return 8; }
  bool canSwapOutResults() { return true; }
  void writeSwapData(std::ostream& out) { writeInt32(out, value); }
  int64_t releaseSwapData() { return 4; }
  int64_t swapInResults(std::istream& in) {
    value = readInt32(in);
    return 8;
  }
};

}  // namespace

TEST(SwappableItemStruct, ReaderThatStopsShortSilentlyIsStillCaught) {
  SwappableItemStruct<CarelessReader> item(new CarelessReader, 0, 0);
  std::ostringstream out;
  ASSERT_TRUE(item.save(out));
  item.discardSaved();
  // Two of the four bytes: readInt32 comes back short, yet swapInResults returns normally.
  std::istringstream in(out.str().substr(0, 2));
  try {
    item.load(in);
    FAIL() << "a short stream must not pass for a whole one";
  } catch (const quivex_error& error) {
    // The reader throws nothing, so this error must come from the item itself.
    EXPECT_EQ(error.code, ErrorInvalidStream);
  }
  EXPECT_FALSE(item.isInMemory());
}

TEST(SwappableItemStruct, DeletesItsObjectWithItself) {
  auto deletions = std::make_shared<std::atomic<int>>(0);
  // The payload's destructor counts its deletions, so exactly one means the item deleted its
  // object once.
  makeItem("x", 0, deletions).reset();
  EXPECT_EQ(*deletions, 1);
}
