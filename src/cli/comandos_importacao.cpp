// kemst verificar / importar / validar / listar: the own-system file and the declarations.
// Exit status: 0 done; 1 failed or nothing done (for validar: any validation failed);
// 2 done with findings (a refused file, or declarations found inconsistent).
#include "cli/comandos.h"
#include "cli/comandos_filtro.h"
#include "cli/terminal.h"

#include <memory>

#include "storage/auxiliares.h"
#include "storage/dmkemst.h"
#include "import/importacao_sistema_proprio.h"
#include "platform/pedido_parada.h"
#include "validation/regras.h"
#include "validation/regras_validacao.h"
#include "validation/validacao_selecao.h"

namespace kemst::cli {

namespace {

// The lists of the import dialog, printed.
class VisorTerminal : public importacao::VisorImportacao {
public:
    void mostrarMensagens(const QString &cabecalho, const QString &grupo, const QStringList &linhas) override
    {
        escrever(cabecalho);
        escrever(QStringLiteral("  ") + grupo);
        for (const QString &l : linhas)
            escrever(QStringLiteral("    ") + l);
    }
    void mostrarInconsistencias(const QVector<importacao::GuiaInconsistente> &guias) override
    {
        for (const auto &g : guias) {
            escrever(QStringLiteral("KEM-ST %1 %2 %3/%4")
                         .arg(g.sigla, g.chave.gcgcte, PreencherZeros(QString::number(g.chave.gmes), QStringLiteral("E"), 2))
                         .arg(g.chave.gano));
            for (const ErroGravado &e : g.erros)
                escrever(QStringLiteral("    %1 %2%3").arg(e.codigo).arg(e.descricao,
                                                                        e.msgAdicional.isEmpty() ? QString()
                                                                                                 : QStringLiteral(" - ") + e.msgAdicional));
        }
    }
};

int codigoDe(const importacao::ResultadoImportacao &r)
{
    using S = importacao::SituacaoImportacao;
    switch (r.situacao) {
    case S::Importado:
        return r.inconsistentes.isEmpty() ? 0 : 2;
    case S::LayoutInvalido:
    case S::ConteudoInvalido:
        return 2;
    default:
        return 1;
    }
}

void registrar(CLI::App &app, Contexto &ctx)
{
    {
        auto *cmd = app.add_subcommand("verificar", "Verifica o layout e o conteúdo de um arquivo do Sistema Próprio (não grava nada)");
        auto arquivo = std::make_shared<std::string>(); // lives as long as the command
        cmd->add_option("ARQUIVO", *arquivo, "Arquivo a verificar")->required();
        cmd->callback([&ctx, arquivo] {
            ProgressoTerminal p;
            VisorTerminal v;
            const QString caminho = QString::fromLocal8Bit(arquivo->c_str());
            // the state table is needed by the checks; the database is only read
            ctx.dm();
            const auto r = importacao::verificarArquivo(caminho, ctx.interacao(), &p);
            if (!r.mensagens.isEmpty())
                v.mostrarMensagens(r.situacao == importacao::SituacaoImportacao::LayoutInvalido
                                       ? QStringLiteral("Layout inválido")
                                       : QStringLiteral("Conteúdo do arquivo inválido"),
                                   QStringLiteral("Erros encontrados"), r.mensagens);
            if (r.importado())
                escrever(QStringLiteral("Arquivo sem erros de layout e de conteúdo."));
            ctx.codigoSaida = codigoDe(r);
        });
    }
    {
        auto *cmd = app.add_subcommand("importar", "Importa um arquivo do Sistema Próprio");
        auto arquivo = std::make_shared<std::string>(); // lives as long as the command
        cmd->add_option("ARQUIVO", *arquivo, "Arquivo a importar")->required();
        cmd->callback([&ctx, arquivo] {
            parada::assumir(); // a signal stops the import between two declarations
            ProgressoTerminal p;
            VisorTerminal v;
            TDMKEMST &dm = ctx.dm();
            RegrasDoSistema regras(dm);
            const auto r = importacao::importarArquivo(QString::fromLocal8Bit(arquivo->c_str()), dm, regras,
                                                       ctx.interacao(), p, &v);
            if (r.importado())
                escrever(QStringLiteral("%1 KEM-ST importada(s), %2 inconsistente(s).").arg(r.guias).arg(r.inconsistentes.size()));
            if (r.importado() && parada::pedida())
                escreverErro(QStringLiteral("A parada foi pedida com a importação já concluída: as KEM-ST acima foram "
                                            "gravadas."));
            else if (r.situacao == importacao::SituacaoImportacao::Interrompida)
                escreverErro(QStringLiteral("Interrompido: a importação foi desfeita; nenhuma KEM-ST do arquivo foi "
                                            "importada e o Banco de Dados ficou como antes."));
            ctx.codigoSaida = codigoDe(r);
        });
    }
    {
        auto *cmd = app.add_subcommand("validar", "Valida as KEM-ST (todas, ou por UF, inscrição e período)");
        auto f = std::make_shared<OpcoesFiltro>(); // lives as long as the command
        f->registrar(cmd, false);
        cmd->callback([&ctx, f] {
            TDMKEMST &dm = ctx.dm();
            ctx.dm(); // loads the table of states the filter reads
            FiltroGuias filtro;
            if (!f->montar(filtro))
                return ctx.codigoSaida = 1, void();
            const auto guias = listarGuias(dm, filtro);
            QVector<ChaveDeclaracao> chaves;
            for (const EntradaGuia &e : guias)
                chaves << e.chave;
            ProgressoTerminal p;
            const ResultadoValidacaoSelecao r = validarDeclaracoes(dm, chaves, ctx.interacao(), p);
            const int inconsistentes = int(r.inconsistentes.size());
            escrever(QStringLiteral("%1 KEM-ST validada(s), %2 inconsistente(s).").arg(r.validadas).arg(inconsistentes));
            if (r.naoValidadas() > 0) {
                QString t = QStringLiteral("%1 KEM-ST não validada(s) por falha").arg(r.naoValidadas());
                if (r.conexaoPerdida)
                    t += QStringLiteral(": a conexão com o Banco de Dados foi perdida e a validação foi interrompida");
                escreverErro(t + u'.');
            }
            ctx.codigoSaida = r.naoValidadas() > 0 ? 1 : inconsistentes ? 2 : 0;
        });
    }
    {
        auto *cmd = app.add_subcommand("listar", "Lista as KEM-ST com período, UF, inscrição, data de geração e marcas");
        auto f = std::make_shared<OpcoesFiltro>(); // lives as long as the command
        f->registrar(cmd, true);
        cmd->callback([&ctx, f] {
            ctx.dm(); // loads the table of states the filter reads
            FiltroGuias filtro;
            if (!f->montar(filtro))
                return ctx.codigoSaida = 1, void();
            const auto guias = listarGuias(ctx.dm(), filtro);
            escrever(QStringLiteral("Período  UF Inscrição Estadual Gerada     Retificada Sem Mov. Inconsistente Sistema Próprio"));
            for (const EntradaGuia &e : guias)
                escrever(linhaDaLista(e));
            escrever(QStringLiteral("%1 KEM-ST.").arg(guias.size()));
        });
    }
}

} // namespace

void registrarComandosImportacao(CLI::App &app, Contexto &ctx) { registrar(app, ctx); }

} // namespace kemst::cli
