#pragma once
// Everything the command-line parser writes to the user, in Portuguese: the help page
// (headings, labels, the help option) and the messages of a wrong command line.
#include <CLI/CLI.hpp>

#include <string>

namespace kemst::cli {

// Before any option or subcommand is added (subcommands inherit what is set here).
void textosEmPortugues(CLI::App &app);
// After every subcommand is registered: they are listed under "Comandos", their help
// option under "Opções".
void agruparComandos(CLI::App &app);
// The message shown for a command line that cannot be parsed.
std::string mensagemDeErro(const CLI::Error &e);

} // namespace kemst::cli
