#pragma once
// The command line of velmora-batch after the command word, and the file
// extensions it tells formats by, shared by its Qt-free front
// (velmora_batch_launch.cpp) and the forms program (velmora_batch.cpp), so
// that both read them alike.

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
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

// The file name's extension in lower case (after the last dot of the name,
// "" without one): both programs tell the formats apart by it.
inline std::string lowerExtension(std::string_view path)
{
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    std::string ext(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
    for (char &c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return ext;
}

} // namespace tools
