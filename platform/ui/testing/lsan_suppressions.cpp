// LeakSanitizer reads these before the tests start. On the xcb platform Qt
// opens the session bus, whose library keeps its connection data for the
// life of the process and never frees it. On the wayland platform Qt leaves
// the proxies of the compositor's globals to the end of the process. Nothing
// of ours is suppressed.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libwayland-client.so\n";
}
