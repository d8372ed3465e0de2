// Linked into executables that draw text: fontconfig and Pango keep caches they never
// free (and free no memory when a configuration is replaced); those are not our leaks.
extern "C" const char* __lsan_default_suppressions()
{
	return "leak:libfontconfig.so\nleak:libpangoft2-1.0.so\n";
}
