#pragma once
// Each family of kemst commands registers its subcommands here.
#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace kemst {
class TDMKEMST;
class Interacao;
}

namespace kemst::cli {

struct Contexto {
    bool sim = false;          // --sim: answer yes to every question
    int codigoSaida = 0;
    // Opens the data module on the configured database (first use only).
    std::function<TDMKEMST &()> dm;
    std::function<Interacao &()> interacao;
};

using Registrador = std::function<void(CLI::App &, Contexto &)>;
std::vector<Registrador> &registradores();
// A file of commands registers them with one static object:
//   static RegistroComandos r([](CLI::App &app, Contexto &ctx) { ... });
struct RegistroComandos {
    explicit RegistroComandos(Registrador r) { registradores().push_back(std::move(r)); }
};

} // namespace kemst::cli
