// Stand-ins for a broken audio module: one that needs a library the system lacks (as
// the module does when FFmpeg's libraries are not installed), and one that does not
// export the entry point.
#ifdef TESMORO_STAND_IN_NEEDS_LIBRARY
int tesmoroGoneLibraryValue();
extern "C" __attribute__((visibility("default"))) int tesmoroStandInValue() {
    return tesmoroGoneLibraryValue();
}
#else
extern "C" __attribute__((visibility("default"))) int tesmoroStandInValue() {
    return 0;
}
#endif
