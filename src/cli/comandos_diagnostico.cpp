// The system diagnostics from the command line: the same examinations and the same
// report file as the wizard, with the conclusion's advice on the terminal.
#include "cli/comandos.h"
#include "cli/comandos_json.h"

#include "diagnostics/diagnostico.h"
#include "storage/dmkemst.h"
#include "cli/terminal.h"
#include "storage/mensagens_banco.h"

#include <QDir>

#include <memory>
#include <algorithm>
#include <string>

namespace kemst::cli {

namespace {

// Maps an examination's icon to the word stored in the JSON "resultado" field; any icon other than
// Ok, Alerta or Erro gives JSON null.
QJsonValue resultadoIcone(diag::IconeExame i)
{
    switch (i) {
    case diag::IconeExame::Ok: return QStringLiteral("ok");
    case diag::IconeExame::Alerta: return QStringLiteral("aviso");
    case diag::IconeExame::Erro: return QStringLiteral("erro");
    default: return QJsonValue();
    }
}

// Gives the bracketed tag put in front of each examination's line on the terminal; any other icon
// gives an empty tag, so the line starts with a bare space.
QString textoIcone(diag::IconeExame i)
{
    switch (i) {
    case diag::IconeExame::Ok: return QStringLiteral("[OK]");
    case diag::IconeExame::Alerta: return QStringLiteral("[Aviso]");
    case diag::IconeExame::Erro: return QStringLiteral("[Erro]");
    default: return {};
    }
}

// Registers "diagnostico", which has two modes. With --testar-conexao it only opens and closes the
// database. Otherwise it runs every examination, writes the report and prints the advice grouped
// by examination.
void registrarDiagnostico(CLI::App &app, Contexto &ctx)
{
    // per registration, not per process: one run's options never reach the next
    struct Opcoes {
        std::string saida;
        bool testarConexao = false;
    };
    // The options sit behind a shared pointer because CLI11 writes into them during parsing, after
    // this function has returned. The callback keeps its own copy of the pointer.
    auto o = std::make_shared<Opcoes>();
    auto *dg = app.add_subcommand("diagnostico",
                                  "Diagnóstico do Sistema: grava o relatório (DiagLOG.txt na pasta do programa, ou o "
                                  "arquivo de --saida) e mostra as sugestões. Saída 0 sem problemas, 7 com problemas "
                                  "encontrados, 6 quando só a verificação da integridade não pôde ser executada (banco de "
                                  "dados em uso), 1 quando o relatório não pôde ser gravado");
    dg->add_option("--saida", o->saida, "Arquivo onde o relatório é gravado");
    dg->add_flag("--testar-conexao", o->testarConexao,
                 "Só abre o banco de dados, sem atualizá-lo (saída 0 quando abre, 3 quando não abre)");
    opcaoJson(dg);
    dg->callback([&ctx, o] {
        const std::string &saida = o->saida;
        // Uses a local TDMKEMST built on the context's interaction rather than ctx.dm(). Only
        // ErroBanco is caught here, and it gives status 3; any other exception leaves the
        // callback.
        if (o->testarConexao) {
            TDMKEMST dm(&ctx.interacao());
            // The document is filled in before connecting so that "conectado" stays false when
            // conectar throws.
            resultadoJson() = QJsonObject{{QStringLiteral("banco"), CaminhoBanco}, {QStringLiteral("conectado"), false}};
            try {
                dm.conectar();
                dm.desconectar();
                escrever(QStringLiteral("Conectado."));
                resultadoJson().insert(QStringLiteral("conectado"), true);
            } catch (const banco::ErroBanco &e) {
                escreverErro(QStringLiteral("Erro no banco de dados: ") + textoErroBanco(e, CaminhoBanco));
                ctx.codigoSaida = 3;
            }
            return;
        }
        // the database may be the problem: the diagnosis goes on without it
        TDMKEMST *dm = nullptr;
        // If the context cannot give the data module, it is asked once more. Should that also
        // throw, dm stays null and Diagnostico runs its examinations without a database.
        try {
            dm = &ctx.dm();
        } catch (const std::exception &) {
            try {
                dm = &ctx.dm();
            } catch (...) {
            }
        }
        ProgressoTerminal progresso;
        diag::Diagnostico d(diag::sistemaPadrao(), dm);
        // --saida replaces the report path. It is read in the local 8-bit encoding and normalised,
        // so "a/./b.txt" becomes "a/b.txt".
        if (!saida.empty())
            d.arquivo = QDir::cleanPath(QString::fromLocal8Bit(saida.c_str()));
        d.pausaMs = 0;
        // Both callbacks capture progresso and exames by reference. These locals live until the
        // callback ends, which is after executar has returned.
        d.aoIniciarExame = [&](int exame) { progresso.passo(exame, diag::NumeroExames); };
        QJsonArray exames;
        d.aoTerminarExame = [&](int exame, diag::IconeExame icone) {
            progresso.linha(textoIcone(icone) + u' ' + diag::linhaExame(exame));
            exames.append(QJsonObject{{QStringLiteral("exame"), diag::linhaExame(exame)},
                                      {QStringLiteral("resultado"), resultadoIcone(icone)}});
        };
        d.executar();
        // Forces the bar to its end whatever step the last examination reported.
        progresso.passo(diag::NumeroExames, diag::NumeroExames);
        // "relatorio" stays null unless the report was written, because it is set only after the
        // write-error check below.
        resultadoJson() = QJsonObject{{QStringLiteral("relatorio"), QJsonValue()}, {QStringLiteral("exames"), exames}};
        // A report that could not be written ends with status 1. No advice is printed and
        // "conselhos" is left out of the document.
        if (!d.erroGravacao().isEmpty()) {
            escreverErro(d.erroGravacao());
            ctx.codigoSaida = 1;
            return;
        }
        const auto conselhos = d.conselhos();
        QJsonArray sugestoes;
        // In the JSON each advice text goes through paraTerminal, while the terminal lines below
        // print c.texto as it is.
        for (const auto &c : conselhos)
            sugestoes.append(QJsonObject{{QStringLiteral("grupo"), diag::tituloGrupo(c.grupo)},
                                         {QStringLiteral("titulo"), c.titulo},
                                         {QStringLiteral("texto"), paraTerminal(c.texto)},
                                         {QStringLiteral("naoExecutado"), c.naoExecutado}});
        resultadoJson().insert(QStringLiteral("relatorio"), QDir::toNativeSeparators(d.arquivo));
        resultadoJson().insert(QStringLiteral("conselhos"), sugestoes);
        if (conselhos.isEmpty()) {
            escrever(QStringLiteral("Não foram detectados erros no sistema."));
        } else {
            // Prints the advice group by group in index order, with each group's title once before
            // its first advice. For groups 2, 0, 2 it prints title 0 and its advice, then title 2
            // and both of its advices in their original order. Advice whose group lies outside
            // 0..NumeroExames-1 appears only in the JSON.
            int grupo = -1;
            for (int g = 0; g < diag::NumeroExames; ++g)
                for (const auto &c : conselhos) {
                    if (c.grupo != g)
                        continue;
                    if (grupo != g) {
                        escrever(diag::tituloGrupo(g));
                        grupo = g;
                    }
                    escrever(QStringLiteral("  - ") + c.titulo);
                    escrever(QStringLiteral("    ") + c.texto);
                }
        }
        escrever(QStringLiteral("Relatório: ") + QDir::toNativeSeparators(d.arquivo));
        // an examination that could not run is not a problem found
        const bool problema =
            std::any_of(conselhos.begin(), conselhos.end(), [](const diag::Conselho &c) { return !c.naoExecutado; });
        // For two advices, both marked naoExecutado, the status is 6. If one of them is a real
        // finding, it is 7. With no advice at all it is 0.
        ctx.codigoSaida = problema ? 7 : conselhos.isEmpty() ? 0 : 6;
    });
}

} // namespace

// The entry point the command table calls to add "diagnostico" to the application.
void registrarComandosDiagnostico(CLI::App &app, Contexto &ctx) { registrarDiagnostico(app, ctx); }

} // namespace kemst::cli
