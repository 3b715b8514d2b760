// Maintenance of the database from the command line: backup copy, restore, repair and
// the integrity check, with the same steps, texts and checks as the windows.
#include "cli/comandos.h"
#include "cli/comandos_json.h"

#include "maintenance/copia_seguranca.h"
#include "storage/dmkemst.h"
#include "platform/pedido_parada.h"
#include "cli/terminal.h"

#include <memory>
#include <string>

namespace kemst::cli {

namespace {

// Command-line arguments arrive in the local 8-bit encoding, so they are converted with
// fromLocal8Bit, not from UTF-8.
QString deLocal(const std::string &s) { return QString::fromLocal8Bit(s.c_str()); }

// recusadasAntes: questions answered "Não" before the work began. Stopped before anything
// was touched is "not confirmed" when a question was answered "Não" on the way, and a
// failure otherwise (a folder that does not exist, a remote database for a local job).
int codigoDe(ResultadoManutencao r, int recusadasAntes)
{
    // The numbers match CodigoSaida: 4 SaidaArquivoRecusado, 5 SaidaBancoDanificado, 6
    // SaidaBancoEmUso.
    switch (r) {
    case ResultadoManutencao::Concluido: return 0;
    // perguntasRecusadas() counts "Não" answers for the whole process, so it is compared with the
    // snapshot. With recusadasAntes 2, a count of 3 gives 8 (not confirmed); a count still at 2
    // gives 1 (failure).
    case ResultadoManutencao::Cancelado: return perguntasRecusadas() > recusadasAntes ? SaidaNaoConfirmado : SaidaFalha;
    case ResultadoManutencao::Recusado: return 4;
    case ResultadoManutencao::Corrompido: return 5;
    case ResultadoManutencao::Falhou: return 1;
    case ResultadoManutencao::EmUso: return 6;
    }
    return 1;
}

// Registers backup, restaurar, reparar and verificar-banco. Each callback captures ctx by
// reference, so ctx must outlive the parse that runs them.
void registrarManutencao(CLI::App &app, Contexto &ctx)
{
    // per registration, not per process: one run's options never reach the next
    struct Opcoes {
        std::string arquivoBackup, arquivoRestaurar, copiaDanificada;
        bool forcar = false;
    };
    // Every callback captures o by value, so the shared options live as long as any of the
    // callbacks.
    auto o = std::make_shared<Opcoes>();

    auto *bk = app.add_subcommand("backup", "Faz uma Cópia de Segurança do banco de dados no arquivo .zip indicado");
    bk->add_option("ARQUIVO", o->arquivoBackup, "Arquivo .zip de destino")->required();
    opcaoJson(bk);
    bk->callback([&ctx, o] {
        const std::string &arquivoBackup = o->arquivoBackup;
        ProgressoTerminal progresso;
        // The count is taken just before the work, so only "Não" answers given during this backup
        // can turn Cancelado into "not confirmed".
        const int recusadas = perguntasRecusadas();
        const auto r = executarGerar(deLocal(arquivoBackup), ctx.dm(), ctx.interacao(), progresso);
        ctx.codigoSaida = codigoDe(r, recusadas);
        // Replaces the whole result object; it reaches standard output only when --json was given,
        // through concluirJson.
        resultadoJson() = QJsonObject{{QStringLiteral("arquivo"), deLocal(arquivoBackup)},
                                      {QStringLiteral("situacao"), situacaoManutencaoJson(r)}};
        if (r == ResultadoManutencao::Cancelado)
            escreverErro(QStringLiteral("Cópia de Segurança não realizada."));
        else if (r == ResultadoManutencao::Corrompido)
            escreverErro(QStringLiteral("Banco de dados corrompido: use \"kemst reparar\" antes da cópia."));
    });

    auto *rs = app.add_subcommand("restaurar", "Restaura uma Cópia de Segurança (.zip), substituindo todo o banco de dados");
    rs->add_option("ARQUIVO", o->arquivoRestaurar, "Arquivo .zip de origem")->required();
    opcaoJson(rs);
    rs->callback([&ctx, o] {
        const std::string &arquivoRestaurar = o->arquivoRestaurar;
        parada::assumir(); // a signal stops the restore between its steps
        ProgressoTerminal progresso;
        const int recusadas = perguntasRecusadas();
        const auto r = executarRestaurar(deLocal(arquivoRestaurar), ctx.dm(), ctx.interacao(), progresso);
        ctx.codigoSaida = codigoDe(r, recusadas);
        resultadoJson() = QJsonObject{{QStringLiteral("arquivo"), deLocal(arquivoRestaurar)},
                                      {QStringLiteral("situacao"), situacaoManutencaoJson(r)}};
        // The stop-requested cases are tested first, so an interrupted restore reports the
        // interruption rather than the plain "Restauração não realizada.". EmUso under a stop
        // request is also reported as undone.
        if (parada::pedida() && r == ResultadoManutencao::Concluido)
            escreverAviso(QStringLiteral("A parada foi pedida com a restauração já concluída: o Banco de Dados em uso é o "
                                         "da Cópia de Segurança restaurada."));
        else if (parada::pedida() && (r == ResultadoManutencao::Cancelado || r == ResultadoManutencao::EmUso))
            escreverErro(QStringLiteral("Interrompido: a restauração foi desfeita antes de substituir o Banco de Dados; "
                                        "ele continua o de antes."));
        else if (r == ResultadoManutencao::Recusado)
            escreverErro(QStringLiteral("O arquivo não é uma Cópia de Segurança da KEM-ST 3; nada foi alterado."));
        else if (r == ResultadoManutencao::Cancelado)
            escreverErro(QStringLiteral("Restauração não realizada."));
    });

    auto *rp = app.add_subcommand("reparar", "Verifica o banco de dados e o corrige quando está danificado");
    rp->add_flag("--forcar", o->forcar, "Repara mesmo quando não há erros");
    rp->add_option("--copia", o->copiaDanificada,
                   "Põe no lugar do banco de dados o arquivo guardado na cópia de um banco danificado (.zip) e o repara");
    opcaoJson(rp);
    rp->callback([&ctx, o] {
        const std::string &copiaDanificada = o->copiaDanificada;
        ProgressoTerminal progresso;
        // reparar asks its questions through this InteracaoTerminal, built from --sim or --forcar,
        // and not through ctx.interacao().
        InteracaoTerminal perguntas(ctx.sim || o->forcar);
        TDMKEMST &dm = ctx.dm();
        ctx.interacao();
        const int recusadas = perguntasRecusadas();
        // With --copia the damaged copy is put in place and repaired, and the function returns
        // early; --forcar still shapes the questions.
        if (!copiaDanificada.empty()) {
            const auto r = executarCorrigirCopia(deLocal(copiaDanificada), dm, perguntas, progresso);
            ctx.codigoSaida = codigoDe(r, recusadas);
            resultadoJson() = QJsonObject{{QStringLiteral("copia"), deLocal(copiaDanificada)},
                                          {QStringLiteral("reparado"), r == ResultadoManutencao::Concluido},
                                          {QStringLiteral("situacao"), situacaoManutencaoJson(r)}};
            return;
        }
        const auto r = executarCorrigir(dm, perguntas, progresso);
        // no damage and no repair wanted is a successful check
        ctx.codigoSaida = r == ResultadoManutencao::Cancelado ? 0 : codigoDe(r, recusadas);
        // "copia" is null here so that both reparar paths publish the same fields.
        resultadoJson() = QJsonObject{{QStringLiteral("copia"), QJsonValue()},
                                      {QStringLiteral("reparado"), r == ResultadoManutencao::Concluido},
                                      {QStringLiteral("situacao"), situacaoManutencaoJson(r)}};
    });

    auto *vb = app.add_subcommand("verificar-banco", "Verifica a integridade do banco de dados");
    // verificar-banco has no --json option and fills no result object; it only sets the exit
    // status.
    vb->callback([&ctx] {
        const auto r = executarVerificar(ctx.dm(), ctx.interacao());
        if (r == ResultadoManutencao::Concluido)
            escrever(QStringLiteral("Nenhum erro encontrado no Banco de Dados."));
        else if (r == ResultadoManutencao::Corrompido)
            escreverErro(QStringLiteral("Foi detectado que o Banco de Dados está corrompido."));
        // With a baseline of 0, Cancelado becomes 8 if any question in the process was answered
        // "Não", and 1 otherwise.
        ctx.codigoSaida = codigoDe(r, 0);
    });
}

} // namespace

// The public entry point; all the registration happens in registrarManutencao.
void registrarComandosManutencao(CLI::App &app, Contexto &ctx) { registrarManutencao(app, ctx); }

} // namespace kemst::cli
