/*
 * Holds the scan-point help text as a fixed list of lines in display order.
 */
#include "Dialogs/Help_Scan_Points_dlg.h"

const std::vector<const char*>& Help_Scan_Points_dlg::lines() {
  // Built once, on the first call. Every caller gets a reference to the same vector, and the
  // pointers it holds are string literals that last for the whole run.
  static const std::vector<const char*> text{
      "Scan Point File Info :",
      "With this option, you can manually enter all your scan points in a standard ASCII file.",
      "The file format must follow these rules :",
      "- The file must be ASCII, this mean plain text (notepad).",
      "- The numbers are defined by the characters 0 to 9, dot ( . ), minus (-) and plus (+).",
      "- The plus (+) is optionnal.",
      "- The numbers can have decimals.",
      "- The limit is 30 characters (including the dot, plus or minus).",
      "- Any other characters (or strings) can be used to delimit the numbers :",
      "- Examples : ",
      "1 , 0.4            --> (1,0.4)",
      "3.45 56          --> (3.45,56)",
      "1.0ABCD4.56 --> (1.0,4.56)",
      "- If an uneven number of values are entered, an error message will be displayed, ",
      "and the last number will be unused.",
      "- The numbers are read from left to right and can be on multiple lines",
  };
  return text;
}
