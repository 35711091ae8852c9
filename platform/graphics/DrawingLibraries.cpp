/*
 * Loads the drawing libraries at run time and hands out tables of their functions. An accessor's
 * first call opens its library, looks up each listed name and stores the addresses in a table that
 * later calls reuse. A failure there ends the program, while missingDrawingFunctions runs the same
 * lookup and returns the failures as text, so it can be called first to learn of them.
 */
#include "platform/graphics/DrawingLibraries.h"

#include <cstdlib>
#include <dlfcn.h>
#include <utility>

namespace platform::drawing {

// On success the functions stand in the order of the names, which the table filling depends on. On
// failure the list is empty and the error is set.
OpenedLibrary openLibrary(const char* soname, const std::vector<const char*>& names)
{
    // Every symbol of the library is bound now, so a broken installation stops here rather than
    // in the middle of a drawing. The handle stays open for the life of the process.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror may answer null, which must not be appended to a string.
        const char* reason = dlerror();
        return { {}, "the drawing library " + std::string(soname) + " could not be loaded: " + (reason ? reason : "") };
    }
    OpenedLibrary opened;
    opened.functions.reserve(names.size());
    for (const char* name : names) {
        // Clears any earlier error; the null check on the address below decides whether the lookup
        // failed.
        dlerror();
        void* function = dlsym(handle, name);
        if (!function) {
            opened.error = "the drawing library " + std::string(soname) + " has no function " + name;
            // Drops the addresses found so far, so that no caller sees a partial list.
            opened.functions.clear();
            return opened;
        }
        opened.functions.push_back(function);
    }
    return opened;
}

namespace {

    // The functions' addresses; a library or function that cannot be found stops the program.
    std::vector<void*> functionsOrStop(const char* soname, const std::vector<const char*>& names)
    {
        // An accessor returns a reference and has no way to report failure, hence the stop here.
        auto opened = openLibrary(soname, names);
        if (opened.error) {
            std::fprintf(
                stderr, "%s; nothing can be drawn without it (tools/setup installs it)\n", opened.error->c_str());
            std::fflush(stderr);
            std::abort();
        }
        return opened.functions;
    }

} // namespace

// The same function list is expanded twice, once into names and once into assignments, so the
// address at each index belongs to the member assigned from it. The cast takes its type from that
// member.
#define NRV_DRAWING_FUNCTION_NAME(name) #name,
#define NRV_DRAWING_TABLE_ENTRY(name) table->name = reinterpret_cast<decltype(table->name)>(functions.at(index++));

// One table's accessor: the library is opened and the table filled on the first call.
#define NRV_DRAWING_LIBRARY(Table, accessor, soname, FUNCTIONS)                                                        \
    const Table& accessor()                                                                                            \
    {                                                                                                                  \
        static const Table* loaded = [] {                                                                              \
            auto functions = functionsOrStop(soname, { FUNCTIONS(NRV_DRAWING_FUNCTION_NAME) });                        \
            auto* table = new Table;                                                                                   \
            size_t index = 0;                                                                                          \
            FUNCTIONS(NRV_DRAWING_TABLE_ENTRY)                                                                         \
            return table;                                                                                              \
        }();                                                                                                           \
        return *loaded;                                                                                                \
    }

// An empty name would open the program itself.
static_assert(sizeof(NRV_CAIRO_SONAME) > 1 && sizeof(NRV_PANGOCAIRO_SONAME) > 1 && sizeof(NRV_PNG_SONAME) > 1
    && sizeof(NRV_JPEG_SONAME) > 1 && sizeof(NRV_DEFLATE_SONAME) > 1);

// Gives one message for each library that fails, not for each function: the lookup ends at the
// first missing name, so a library lacking three functions reports one.
std::vector<std::string> missingDrawingFunctions()
{
    const std::pair<const char*, std::vector<const char*>> libraries[] = {
        { NRV_CAIRO_SONAME, { NRV_CAIRO_FUNCTIONS(NRV_DRAWING_FUNCTION_NAME) } },
        { NRV_PANGOCAIRO_SONAME, { NRV_PANGO_FUNCTIONS(NRV_DRAWING_FUNCTION_NAME) } },
        { NRV_PNG_SONAME, { NRV_PNG_FUNCTIONS(NRV_DRAWING_FUNCTION_NAME) } },
        { NRV_JPEG_SONAME, { NRV_JPEG_FUNCTIONS(NRV_DRAWING_FUNCTION_NAME) } },
    };
    std::vector<std::string> missing;
    for (auto& [soname, names] : libraries) {
        if (auto opened = openLibrary(soname, names); opened.error)
            missing.push_back(*opened.error);
    }
    return missing;
}

// Each line defines one accessor. Its static local is initialised once even when threads race to
// the first call, and the table is never deleted, so the returned reference stays valid until the
// process ends.
NRV_DRAWING_LIBRARY(Cairo, cairoLibrary, NRV_CAIRO_SONAME, NRV_CAIRO_FUNCTIONS)
NRV_DRAWING_LIBRARY(Pango, pangoLibrary, NRV_PANGOCAIRO_SONAME, NRV_PANGO_FUNCTIONS)
NRV_DRAWING_LIBRARY(PNG, pngLibrary, NRV_PNG_SONAME, NRV_PNG_FUNCTIONS)
NRV_DRAWING_LIBRARY(JPEG, jpegLibrary, NRV_JPEG_SONAME, NRV_JPEG_FUNCTIONS)
NRV_DRAWING_LIBRARY(Deflate, deflateLibrary, NRV_DEFLATE_SONAME, NRV_DEFLATE_FUNCTIONS)

} // namespace platform::drawing
