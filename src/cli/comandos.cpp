/*
 * Registers each family of kemst subcommands on one parser, in the order the help lists them, then
 * groups them. Every family gets the same Contexto, so all commands share its data module, its
 * prompts and its exit status.
 */
#include "cli/comandos.h"

#include "cli/comandos_textos.h"

namespace kemst::cli {

void registrarComandos(CLI::App &app, Contexto &ctx)
{
    registrarComandosBanco(app, ctx);
    registrarComandosCopiaSaida(app, ctx);
    registrarComandosDiagnostico(app, ctx);
    registrarComandosExclusao(app, ctx);
    registrarComandosImportacao(app, ctx);
    registrarComandosImportacaoV2(app, ctx);
    registrarComandosManutencao(app, ctx);
    registrarComandosRelatorio(app, ctx);
    registrarComandosSenha(app, ctx);
    registrarComandosTransmissao(app, ctx);
    agruparComandos(app);
}

} // namespace kemst::cli
