#pragma once
// The console program's entry, shared by its builds: logs the call, runs the
// script named by the first argument and returns the exit status; without an
// argument it writes its usage to the error stream and returns 2.

enum class ConsoleBuild {
  InMemory,  // scan points stay in memory; the working-set limit is asked for
  Swapping,  // scan points are swapped to a numbered temporary folder
};

int runConsoleProgram(int argc, char** argv, ConsoleBuild build);
