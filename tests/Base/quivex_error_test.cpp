/*
 * Checks how error records and caught exceptions become the text shown to users. getErrorMessage
 * is driven by a table of code and detail pairs, each compared to the exact expected string.
 * describeException and the throwing and catching of quivex_error itself are checked by direct
 * calls.
 */
#include "Base/quivex_error.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

// The table shows several patterns. Most codes append the detail on a new line, and only when it
// is non-empty. Codes 0, 6, 7, 8 and 17 ignore the detail. Codes 9 and 11 show the detail instead
// of their own text when there is one, and code 12 joins it after a colon. Any code without its
// own text, including negative ones, names its number.
TEST(GetErrorMessage, GivesTheTextOfEveryCode) {
  struct Case {
    quivex_error record;
    std::string expected;
  };
  const Case cases[] = {
      {{0, "zz"}, "Module returned successfuly."},
      {{1, "x"}, "Generic failure\nx"},
      {{1, ""}, "Generic failure."},
      {{2, "zz"}, "Memory allocation failed: there is not enough memory on your system.\nzz"},
      {{2, ""}, "Memory allocation failed: there is not enough memory on your system."},
      {{3, "f.sim"}, "Impossible to open the requested file.\nf.sim"},
      {{3, ""}, "Impossible to open the requested file."},
      {{4, "d"}, "Error when trying to read from a file.\nd"},
      {{5, "d"}, "Error when trying to write to a file.\nd"},
      {{6, "d"}, "Impossible to open file : no filename specified."},
      {{7, "d"}, "Error in the validity check; the simulation cannot continue."},
      {{8, "zz"}, "There were concerns with the validity check, \t\t\t\t   but the simulation can continue."},
      {{9, "d"}, "d"},
      {{9, ""}, "File version not supported for sample module."},
      {{10, "d"}, "The stream is invalid.\nd"},
      {{10, ""}, "The stream is invalid."},
      {{11, ""}, "The simulation file seemed valid, but a tag was not found!"},
      {{11, "Tag not found : *X"}, "Tag not found : *X"},
      {{12, ""}, "An index is outside the range of the data."},
      {{12, "index 3 of 2"}, "An index is outside the range of the data: index 3 of 2"},
      {{13, "d"}, "Quivex executable not found.\nd"},
      {{13, ""}, "Quivex executable not found."},
      {{14, ""}, "There is no error message handling this error type :14."},
      {{17, "d"}, "The temporary folder is not empty: another running program may be using it, or an earlier run left files there."},
      {{19, "d"}, "There is no error message handling this error type :19."},
      {{100, ""}, "There is no error message handling this error type :100."},
      {{-1, ""}, "There is no error message handling this error type :-1."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(getErrorMessage(c.record), c.expected) << "code " << c.record.code << " detail '" << c.record.detail << "'";
}

TEST(DescribeException, SaysAFailedAllocationInWords) {
  EXPECT_EQ(describeException(std::bad_alloc()), "there is not enough memory");
  // bad_array_new_length derives from bad_alloc, so it must get the same wording. Other exceptions
  // give their what() text.
  EXPECT_EQ(describeException(std::bad_array_new_length()), "there is not enough memory");
  EXPECT_EQ(describeException(std::runtime_error("disk on fire")), "disk on fire");
}

TEST(QuivexError, IsThrownAndCaughtByValue) {
  try {
    // ErrorFileOpen must carry code 3, the same code as the file-open row in the table above.
    throw quivex_error(ErrorFileOpen, "a.sim");
  } catch (quivex_error e) {
    EXPECT_EQ(e.code, 3);
    EXPECT_EQ(e.detail, "a.sim");
  }
}
