// Any bytes as a picture file: read_picture either refuses them or gives a
// picture within the side bound whose pixels have their top byte clear (the
// sanitizers watch every read and write of the decoder).
//
// The bytes go to one file whose time is set anew for each input, so that the
// cache never mistakes one input for the last.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit/kit.h"
#include "kit/picture.h"

namespace {

void quiet(const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = [] {
        kit_set_message_sink(quiet);
        return "fuzz_picture_" + std::to_string(getpid()) + ".vzk";
    }();
    static long long run = 0;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, data, size) != ssize_t(size))
        std::abort();
    timespec t[2] = {{++run, 0}, {run, 0}};
    futimens(fd, t);
    close(fd);
    kit::Picture p;
    if (kit::read_picture(path.c_str(), &p)) {
        if (p.w < 1 || p.h < 1 || p.w > kit::PICTURE_MAX_SIDE || p.h > kit::PICTURE_MAX_SIDE)
            std::abort();
        std::uint32_t any = 0;
        for (std::size_t i = 0; i < std::size_t(p.w) * std::size_t(p.h); ++i)
            any |= p.pixels[i];
        if (any >> 24)
            std::abort();  // the top byte is always clear
    }
    return 0;
}
