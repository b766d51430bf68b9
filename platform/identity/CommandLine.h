#pragma once

#include <iosfwd>
#include <optional>
#include <string_view>

namespace identity {

// What a program says about itself on the command line.
struct ProgramText {
    const char *name; // the program's file name, as --version prints it
    const char *help; // the text of --help after its usage line, ending with a line break
};

// The command as the user started it, as the usage line and the error name
// it: the base name of argv[0] (the launcher "voltaneraiee" starts the
// program under its own name), the program's name when there is none.
std::string_view commandName(const char *argv0, const char *programName);

// The programs take no arguments but --help (-h) and --version, which they
// answer before any application object exists, so that they need no display.
// Returns nothing when there are no arguments (the program goes on), else the
// exit status of a program that has answered: 0 for --help and --version
// (--help wins when both are given; 1 when out cannot be written), 2 with a
// short message on err for anything else.
std::optional<int> handleCommandLine(int argc, const char *const *argv, const ProgramText &program,
                                     std::ostream &out, std::ostream &err);
// The same on the standard output and error.
std::optional<int> handleCommandLine(int argc, const char *const *argv, const ProgramText &program);

} // namespace identity
