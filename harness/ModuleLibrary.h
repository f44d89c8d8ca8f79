/*
 * Wraps the host-style loading of a plug-in module behind four free functions: load a module, look
 * up a symbol, unload it, and read the last load error. Windows uses the wide-character loader and
 * Linux uses dlopen. Read moduleError right after the failed call, because GetLastError and
 * dlerror both report only the latest failure.
 */
#pragma once

// Loads a plug-in module the way the platform's hosts do: dlopen on Linux,
// LoadLibrary on Windows.

#if defined (_WIN32)
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

#include <string>

namespace kelvane::testing
{
   #if defined (_WIN32)
    inline void* loadModule (const char* path)
    {
        // The path is UTF-8, as everywhere in the tests.
        const int length = MultiByteToWideChar (CP_UTF8, 0, path, -1, nullptr, 0);
        // Passing -1 makes the length count the terminating null. A failed conversion returns 0,
        // and the buffer still holds one null, so LoadLibraryW gets an empty path.
        std::wstring widePath ((size_t) (length > 0 ? length : 1), L'\0');
        MultiByteToWideChar (CP_UTF8, 0, path, -1, widePath.data(), length);
        return static_cast<void*> (LoadLibraryW (widePath.c_str()));
    }

    inline void* moduleSymbol (void* module, const char* name)
    {
        return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (module), name));
    }

    inline void unloadModule (void* module)     { FreeLibrary (static_cast<HMODULE> (module)); }

    inline std::string moduleError()
    {
        return "LoadLibrary failed with error " + std::to_string (GetLastError());
    }
   #else
    // RTLD_NOW makes an unresolved symbol fail the load itself, and RTLD_LOCAL keeps the module's
    // symbols out of later lookups by other modules.
    inline void* loadModule (const char* path)              { return dlopen (path, RTLD_NOW | RTLD_LOCAL); }
    inline void* moduleSymbol (void* module, const char* name) { return dlsym (module, name); }
    inline void unloadModule (void* module)                 { dlclose (module); }

    inline std::string moduleError()
    {
        const char* text = dlerror();
        // dlerror returns null when nothing failed since its last call, and that gives an empty
        // string.
        return text != nullptr ? text : "";
    }
   #endif
}
