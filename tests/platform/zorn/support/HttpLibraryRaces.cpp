// cpp-httplib is linked as a shared library built without ThreadSanitizer:
// the sanitizer does not see the guards of its function-local statics (the
// regular expressions and strings it builds on first use) and reports their
// first use on two request threads as a race. Races whose stacks run through
// that library are therefore not reported; the library is a black box here.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }
#endif
