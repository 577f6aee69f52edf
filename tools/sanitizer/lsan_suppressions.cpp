// Leaks LeakSanitizer is told to ignore in the sanitizer build: Qt's own, kept until the process ends.

// Qt is built without frame pointers, so allocations are traced with the slow unwinder to see
// through Qt's frames to where they were made.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

// The platform plugin's screen objects and fontconfig's configuration live until the process
// ends; neither library releases them.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QGuiApplicationPrivate::createPlatformIntegration\n"
           "leak:libfontconfig.so\n";
}
