/*
 * Answers --help and --version and turns down any other argument. The whole list is scanned before
 * an answer is printed, so a wrong argument wins over a valid one wherever it stands. The overload
 * without streams passes the standard ones to the other, which does the work.
 */
#include "platform/identity/CommandLine.h"

#include "platform/identity/Version.h"

#include <iostream>
#include <string_view>

namespace identity {

std::string_view commandName(const char *argv0, const char *programName)
{
    // "/usr/bin/foo" gives "foo"; a null or empty argv0, or one that ends in a slash, gives
    // programName. The view points into the caller's string and must not outlive it.
    std::string_view command = argv0 ? argv0 : "";
    if (const auto slash = command.rfind('/'); slash != std::string_view::npos)
        command.remove_prefix(slash + 1);
    return command.empty() ? std::string_view(programName) : command;
}

std::optional<int> handleCommandLine(int argc, const char *const *argv, const ProgramText &program,
                                     std::ostream &out, std::ostream &err)
{
    // Also covers an argc of 0, so argv[0] can be read below.
    if (argc <= 1)
        return std::nullopt;
    const std::string_view command = commandName(argv[0], program.name);
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            help = true;
        } else if (argument != "--version") {
            err << command << ": argumento no reconocido: «" << argument << "»\n"
                << "Pruebe «" << command << " --help» para ver las opciones.\n";
            return 2;
        }
    }
    if (help)
        out << "Uso: " << command << " [--help | --version]\n" << program.help;
    else
        out << program.name << ' ' << kVersion << '\n';
    // Flushing first lets a write error, such as a full disk, show in the stream's state before
    // the status is chosen.
    out.flush();
    return out ? 0 : 1;
}

std::optional<int> handleCommandLine(int argc, const char *const *argv, const ProgramText &program)
{
    return handleCommandLine(argc, argv, program, std::cout, std::cerr);
}

} // namespace identity
