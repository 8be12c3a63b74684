#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace tovra::platform {

struct ProcessEntry {
    pid_t pid = 0;
    std::string image_name; // the executable's file name, not the 15-character process name
    long rss_kib = 0;
};

// Running processes whose executable's file name equals `image_name`,
// compared without regard to ASCII case, as Windows compares image names.
std::vector<ProcessEntry> find_processes(std::string_view image_name);

} // namespace tovra::platform
