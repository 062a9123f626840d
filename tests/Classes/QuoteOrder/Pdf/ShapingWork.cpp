#include "ShapingWork.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<size_t> g_shaped { 0 };

}  // namespace

// Every layout shapes its text through this one entry of the shaping
// library; a program that links this file sees each call on its way there.
extern "C" void hb_shape(void* font, void* buffer, const void* features, unsigned int count)
{
    using Shape = void (*)(void*, void*, const void*, unsigned int);
    using Length = unsigned int (*)(void*);
    static const auto real = reinterpret_cast<Shape>(dlsym(RTLD_NEXT, "hb_shape"));
    static const auto length = reinterpret_cast<Length>(dlsym(RTLD_DEFAULT, "hb_buffer_get_length"));
    if (!real || !length)
        std::abort();
    g_shaped += length(buffer);
    real(font, buffer, features, count);
}

size_t ShapingWorkCharacters() { return g_shaped; }
