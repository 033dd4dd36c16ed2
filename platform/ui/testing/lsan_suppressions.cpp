// LeakSanitizer reads these before the tests start. The font and window
// system libraries keep caches and connections for the life of the process
// and never free them; nothing of ours is suppressed.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libfreetype.so\n"
           "leak:libxcb.so\n"
           "leak:libX11.so\n"
           "leak:libxkbcommon.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libdbus-1.so\n";
}
