#pragma once
// The command line of velmora-batch after the command word, shared by its
// Qt-free front (velmora_batch_launch.cpp) and the forms program
// (velmora_batch.cpp), so that both read it alike.

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tools {

// Wrong parameters: the message and the usage go to standard error.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Args {
    std::vector<std::string> positional;
    std::vector<std::string> data;
    std::optional<std::string> output;
    std::optional<int> sheet;
};

inline Args parseArgs(int argc, char **argv, int first)
{
    Args a;
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                throw UsageError("Не задано значение параметра " + arg);
            return argv[++i];
        };
        if (arg == "--data") {
            a.data.push_back(next());
        } else if (arg == "-o" || arg == "--output") {
            a.output = next();
        } else if (arg == "--sheet") {
            const std::string v = next();
            char *end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || n < 0 || n > 32767)
                throw UsageError("Неверный номер листа: " + v);
            a.sheet = int(n);
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw UsageError("Неизвестный параметр: " + arg);
        } else {
            a.positional.push_back(arg);
        }
    }
    return a;
}

} // namespace tools
