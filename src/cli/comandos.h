#pragma once
// The kemst commands: a library that the program links and the tests run in-process.
#include <CLI/CLI.hpp>

#include <functional>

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

// Registers every kemst subcommand on the parser, in the order the help lists them, and
// groups them under "Comandos". The commands run in the parser's callbacks and leave their
// exit status in ctx.codigoSaida.
void registrarComandos(CLI::App &app, Contexto &ctx);

// Each family of commands, in its own file.
void registrarComandosBanco(CLI::App &app, Contexto &ctx);
void registrarComandosCopiaSaida(CLI::App &app, Contexto &ctx);
void registrarComandosDiagnostico(CLI::App &app, Contexto &ctx);
void registrarComandosExclusao(CLI::App &app, Contexto &ctx);
void registrarComandosImportacao(CLI::App &app, Contexto &ctx);
void registrarComandosImportacaoV2(CLI::App &app, Contexto &ctx);
void registrarComandosManutencao(CLI::App &app, Contexto &ctx);
void registrarComandosRelatorio(CLI::App &app, Contexto &ctx);
void registrarComandosSenha(CLI::App &app, Contexto &ctx);
void registrarComandosTransmissao(CLI::App &app, Contexto &ctx);

} // namespace kemst::cli
