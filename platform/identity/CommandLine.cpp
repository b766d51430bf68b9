#include "platform/identity/CommandLine.h"

#include "platform/identity/Version.h"

#include <iostream>
#include <string_view>

namespace identity {

std::optional<int> handleCommandLine(int argc, const char *const *argv, const ProgramText &program,
                                     std::ostream &out, std::ostream &err)
{
    if (argc <= 1)
        return std::nullopt;
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            help = true;
        } else if (argument != "--version") {
            err << program.name << ": argumento no reconocido: «" << argument << "»\n"
                << "Pruebe «" << program.name << " --help» para ver las opciones.\n";
            return 2;
        }
    }
    if (help)
        out << program.help;
    else
        out << program.name << ' ' << kVersion << '\n';
    out.flush();
    return out ? 0 : 1;
}

std::optional<int> handleCommandLine(int argc, const char *const *argv, const ProgramText &program)
{
    return handleCommandLine(argc, argv, program, std::cout, std::cerr);
}

} // namespace identity
