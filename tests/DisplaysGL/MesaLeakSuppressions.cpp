// The leak checker of the address-sanitizer build: Mesa's off-screen library keeps
// allocations of destroyed contexts (compiled lists, driver state) until the process
// ends. They are the library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }
