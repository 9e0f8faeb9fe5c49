// A library the stand-in module links and the tests then leave out of its folder.
__attribute__((visibility("default"))) int tesmoroGoneLibraryValue() {
    return 1;
}
