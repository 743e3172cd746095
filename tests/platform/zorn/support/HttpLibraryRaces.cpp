// cpp-httplib is linked as a shared library built without ThreadSanitizer:
// the sanitizer does not see the guards of its function-local statics (the
// regular expressions and strings it builds on first use) and reports their
// first use on two request threads as a race. Memory accesses that the
// library itself makes through intercepted calls (memcmp, memcpy, new) are
// therefore not checked; its locks still count, and every access of our code,
// also on the library's request threads, is checked.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() { return "ignore_noninstrumented_modules=1"; }
#endif
