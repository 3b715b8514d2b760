// kemst: the command-line companion of the desktop program, on the same core and the
// same database. Messages in Portuguese; exit status 0 on success.
#include "cli/comandos.h"
#include "cli/comandos_json.h"
#include "cli/interrupcao.h"
#include "cli/comandos_textos.h"
#include "cli/terminal.h"

#include "storage/abertura_banco.h"
#include "storage/atualizar_banco.h"
#include "storage/auxiliares.h"
#include "storage/configuracoes.h"
#include "storage/dmkemst.h"
#include "storage/fim_processo.h"
#include "storage/firebird.h"
#include "platform/memoria_processo.h"
#include "platform/sinais.h"
#include "storage/transacao.h"
#include "storage/mensagens_banco.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>

#include <memory>
#include <string_view>

using namespace kemst;

static int executarKemst(int argc, char **argv)
{
    reterMemoriaLiberada(); // commands run over many files, one after the other
    // The reports measure and draw text, which needs the fonts of a GUI application;
    // with no screen at all it runs on the off-screen platform.
    bool relatorio = false;
    for (int i = 1; i < argc; ++i)
        relatorio = relatorio || std::string_view(argv[i]) == "relatorio";
    if (relatorio && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app = relatorio ? std::make_unique<QGuiApplication>(argc, argv)
                                                      : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kemst"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    CLI::App cli{"kemst - companheiro de linha de comando da KEM-ST"};
    cli::textosEmPortugues(cli);
    cli.require_subcommand(0, 1);
    bool versao = false;
    cli::Contexto ctx;
    // every answer comes from the options: nobody chooses on the user's behalf
    definirRespostasEmLote(true);
    cli.add_flag("--version", versao, "Mostra a versão");
    cli.add_flag("--sim", ctx.sim, "Responde Sim a todas as perguntas");

    std::unique_ptr<cli::InteracaoTerminal> interacao;
    std::unique_ptr<TDMKEMST> dm;
    ctx.interacao = [&]() -> Interacao & {
        if (!interacao) {
            interacao = std::make_unique<cli::InteracaoTerminal>(ctx.sim);
            definirInteracaoPadrao(interacao.get());
        }
        return *interacao;
    };
    ctx.dm = [&]() -> TDMKEMST & {
        if (!dm) {
            dm = std::make_unique<TDMKEMST>(&ctx.interacao());
            definirDMKEMST(dm.get());
            AtualizarBanco(*dm);
            carregarEstados(dm->estados());
        }
        return *dm;
    };

    cli::registrarComandos(cli, ctx);
    // after the commands: the table is the program's, not repeated on each command's page
    cli.footer(cli::tabelaCodigosSaida().toStdString());

    // Ctrl+C, kill, a closed terminal: the job is cancelled and rolled back
    cli::instalarInterrupcao();
    auto interrompido = [&]() {
        cli::comandoTerminou();
        if (!cli::sinalDeInterrupcao())
            return false;
        if (dm && dm->conectado()) {
            desfazerTransacao(*dm, &ctx.interacao());
            try {
                dm->desconectar();
            } catch (const banco::ErroBanco &e) {
                ctx.interacao().erro(QStringLiteral("Erro"), textoErroBanco(e, CaminhoBanco));
            }
        }
        return true;
    };

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        if (interrompido())
            return sinais::codigoSaida(cli::sinalDeInterrupcao());
        if (e.get_exit_code() == 0) { // --help: the help page is the output
            cli::limparJson();
            return cli.exit(e);
        }
        const int codigo = cli.exit(e);
        // a script that asked for the document gets one, even for a refused command line
        bool json = cli::emJson();
        for (int i = 1; i < argc && !json; ++i)
            json = std::string_view(argv[i]) == "--json";
        if (json) {
            QString comando;
            for (int i = 1; i < argc && comando.isEmpty(); ++i)
                for (const CLI::App *sub : cli.get_subcommands({}))
                    if (sub->get_name() == argv[i])
                        comando = QString::fromStdString(sub->get_name());
            cli::linhaRecusadaJson(comando, QString::fromStdString(cli::mensagemDeErro(e)), codigo);
        }
        return codigo;
    } catch (const banco::ErroBanco &e) {
        if (interrompido())
            return sinais::codigoSaida(cli::sinalDeInterrupcao());
        cli::escreverErro(QStringLiteral("Erro no banco de dados: ") + textoErroBanco(e, CaminhoBanco));
        return 3;
    } catch (const std::exception &e) {
        if (interrompido())
            return sinais::codigoSaida(cli::sinalDeInterrupcao());
        cli::escreverErro(QString::fromUtf8(e.what()));
        return 1;
    }
    if (interrompido())
        return sinais::codigoSaida(cli::sinalDeInterrupcao());
    if (versao) {
        cli::escrever(QStringLiteral("kemst ") + textoVersao(VersaoPrograma(), 4));
        return 0;
    }
    if (cli.get_subcommands().empty()) {
        std::fputs(cli.help().c_str(), stdout);
        return 0;
    }
    // what the command left open is committed; a commit that fails is a failed command
    try {
        if (dm && dm->conectado()) {
            dm->commit();
            dm->desconectar();
        }
    } catch (const banco::ErroBanco &e) {
        cli::escreverErro(QStringLiteral("Erro no banco de dados: ") + textoErroBanco(e, CaminhoBanco));
        return 3;
    } catch (const std::exception &e) {
        cli::escreverErro(QString::fromUtf8(e.what()));
        return 1;
    }
    return ctx.codigoSaida;
}

int main(int argc, char **argv)
{
    const int codigo = executarKemst(argc, argv);
    // --json: the document of the command, with the status the process ends with
    cli::concluirJson(codigo);
    kemst::terminarProcesso(codigo);
}
