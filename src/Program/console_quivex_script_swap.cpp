// The console program swapping scan points out to temporary files.
#include "Program/ConsoleMain.h"

int main(int argc, char** argv) { return runConsoleProgram(argc, argv, ConsoleBuild::Swapping); }
