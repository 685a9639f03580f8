/* Defaults of the sanitizer build, linked into its programs (tests and the
 * launcher): they hold in every process, also in children that a test
 * starts.  Memory that the X Toolkit and Xlib keep for the life of the
 * process (their caches, converters and per-display records) is not ours to
 * free. */
const char *__asan_default_options(void) { return "allocator_may_return_null=1"; }
const char *__ubsan_default_options(void) { return "print_stacktrace=1"; }
const char *__lsan_default_suppressions(void) { return "leak:libXt.so\nleak:libX11.so\n"; }
