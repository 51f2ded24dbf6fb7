// A window module as anyone could put one where a program might go looking for its own: loaded,
// it leaves a marker file at once (RECEPCION_PLANTED_MARKER), before any of its code is called,
// so that a test can tell that it ran.
#include <cstdio>
#include <cstdlib>

namespace {

struct Marker
{
    Marker()
    {
        if (const char *path = std::getenv("RECEPCION_PLANTED_MARKER")) {
            if (std::FILE *file = std::fopen(path, "w")) {
                std::fputs("the planted module was loaded\n", file);
                std::fclose(file);
            }
        }
    }
};
const Marker marker;

} // namespace

extern "C" __attribute__((visibility("default"))) int recepcion_window_main(int, char **)
{
    std::fputs("planted window module\n", stderr);
    return 0;
}
