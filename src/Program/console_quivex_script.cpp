// The console program keeping scan points in memory.
#include "Program/ConsoleMain.h"

int main(int argc, char** argv) { return runConsoleProgram(argc, argv, ConsoleBuild::InMemory); }
