// Stand-in for Windows' "tasklist": /FI "IMAGENAME eq <name>" with /FO CSV or
// TABLE and /NH, matching the executable's file name.
#include <cstdio>
#include <string>
#include <vector>

#include "wintools/process_table.h"

namespace {

std::string with_thousands(long value)
{
    std::string digits = std::to_string(value);
    // Works from the right, so an inserted comma does not shift the places still to come: 1234567
    // becomes 1234,567 at i = 4 and 1,234,567 at i = 1. With three digits i starts at 0 and
    // nothing is inserted.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return digits;
}

} // namespace

// Parses the options, looks the processes up once and prints a row for each. Exit status 1 is kept
// for arguments it cannot use.
int main(int argc, char** argv)
{
    std::string image;
    std::string format = "TABLE";
    bool header = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "/FI" || arg == "/fi") && i + 1 < argc) {
            const std::string filter = argv[++i];
            const std::string prefix = "IMAGENAME eq ";
            // The "<=" also refuses a filter that ends after the prefix, so an accepted filter
            // always yields a name.
            if (filter.size() <= prefix.size() || filter.compare(0, prefix.size(), prefix) != 0) {
                std::fprintf(stderr, "ERROR: The search filter cannot be recognized.\n");
                return 1;
            }
            image = filter.substr(prefix.size());
        } else if ((arg == "/FO" || arg == "/fo") && i + 1 < argc) {
            format = argv[++i];
        } else if (arg == "/NH" || arg == "/nh") {
            header = false;
        } else {
            std::fprintf(stderr, "ERROR: Invalid argument/option - '%s'.\n", arg.c_str());
            return 1;
        }
    }
    const auto found = tovra::platform::find_processes(image);
    if (found.empty()) {
        // Finding nothing still exits with 0, so a caller has to tell it from the text.
        std::printf("INFO: No tasks are running which match the specified criteria.\n");
        return 0;
    }
    // Any other format value falls back to the table.
    const bool csv = format == "CSV" || format == "csv";
    if (header)
        std::printf(csv ? "\"Image Name\",\"PID\",\"Session Name\",\"Session#\",\"Mem Usage\"\n"
                        : "\nImage Name                     PID Session Name        Session#    Mem Usage\n"
                          "========================= ======== ================ =========== ============\n");
    for (const auto& p : found) {
        // The grouping commas are why the CSV rows quote this field. The table widths 25, 8, 16,
        // 11 and 12 match the rulers in the header; a longer image name is not cut and pushes its
        // row to the right.
        const std::string mem = with_thousands(p.rss_kib) + " K";
        if (csv)
            std::printf("\"%s\",\"%d\",\"Console\",\"1\",\"%s\"\n", p.image_name.c_str(), static_cast<int>(p.pid),
                        mem.c_str());
        else
            std::printf("%-25s %8d %-16s %11d %12s\n", p.image_name.c_str(), static_cast<int>(p.pid), "Console", 1,
                        mem.c_str());
    }
    return 0;
}
