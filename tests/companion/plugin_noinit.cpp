// A shared library that is not a plug-in: it has no KxLibraryInit.
extern "C" __attribute__((visibility("default"))) int not_a_plugin(void) { return 42; }
