// Linked into the sanitizer build's programs only (TESSALINE_SANITIZE): no
// module is ever unloaded, so every library a program loaded at run time (a
// Qt plugin, a graphics driver, a helper libdbus or fontconfig opens) is
// still mapped when LeakSanitizer looks at exit. Its report then names the
// library each leaked allocation came from, which tests/lsan.supp judges; a
// module unloaded before the check leaves "<unknown module>" frames that no
// suppression can match. The executable's definition comes first in every
// module's symbol lookup, ahead of the C library's.
extern "C" int dlclose(void*)
{
    return 0;
}
