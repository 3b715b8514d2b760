#pragma once
// Each family of kemst commands registers its subcommands here.
#include <CLI/CLI.hpp>

#include <functional>
#include <memory>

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

void registrarBanco(CLI::App &app, Contexto &ctx);

} // namespace kemst::cli
