// LeakSanitizer reads these before the tests start. On the xcb platform Qt
// opens the session bus, whose library keeps its connection data for the
// life of the process and never frees it; nothing of ours is suppressed.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
