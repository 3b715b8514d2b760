// kemst verificar / importar / validar / listar: the own-system file and the declarations.
// Exit status: 0 done; 1 failed or nothing done (for validar: any validation failed);
// 2 done with findings (a refused file, or declarations found inconsistent).
// ARQUIVO "-" reads the file from standard input.
#include "cli/comandos.h"
#include "cli/comandos_filtro.h"
#include "cli/comandos_json.h"
#include "cli/terminal.h"

#include <memory>

#include "storage/auxiliares.h"
#include "storage/dmkemst.h"
#include "import/importacao_sistema_proprio.h"
#include "import/lugar_mensagem.h"
#include "platform/pedido_parada.h"
#include "validation/regras.h"
#include "validation/regras_validacao.h"
#include "validation/validacao_selecao.h"

namespace kemst::cli {

namespace {

// Period text for a declaration: the month padded to two characters by PreencherZeros, a slash,
// then the year as it is.
QString periodoTexto(int mes, int ano)
{
    return PreencherZeros(QString::number(mes), QStringLiteral("E"), 2) + u'/' + QString::number(ano);
}

// Where a message of the file checks points, as the text output adds it after the
// message: " (registro A0, KEM-ST SP 110042490114 12/2015)".
QString textoDoLugar(const importacao::LugarMensagem &l)
{
    // Each part is added only when known, and the period only when both month and year are set.
    // With no register and no key the result is empty, and the message prints bare.
    QStringList partes;
    if (!l.registro.isEmpty())
        partes << QStringLiteral("registro ") + l.registro;
    if (l.chave) {
        QString k = QStringLiteral("KEM-ST ") + l.chave->uf + u' ' + l.chave->inscricao;
        if (l.chave->mes && l.chave->ano)
            k += u' ' + periodoTexto(*l.chave->mes, *l.chave->ano);
        partes << k;
    }
    return partes.isEmpty() ? QString() : QStringLiteral(" (") + partes.join(QStringLiteral(", ")) + u')';
}

// Missing line, register, field or key become JSON null, so every object carries the same members.
QJsonObject lugarJson(const QString &mensagem, const importacao::LugarMensagem &l)
{
    QJsonObject o{{QStringLiteral("texto"), paraTerminal(mensagem)},
                  {QStringLiteral("linha"), l.linha ? QJsonValue(*l.linha) : QJsonValue()},
                  {QStringLiteral("registro"), textoOuNulo(l.registro)},
                  {QStringLiteral("campo"), textoOuNulo(l.campo)}};
    if (l.chave)
        o.insert(QStringLiteral("chave"),
                 QJsonObject{{QStringLiteral("uf"), l.chave->uf},
                             {QStringLiteral("inscricao"), l.chave->inscricao},
                             {QStringLiteral("mes"), l.chave->mes ? QJsonValue(*l.chave->mes) : QJsonValue()},
                             {QStringLiteral("ano"), l.chave->ano ? QJsonValue(*l.chave->ano) : QJsonValue()},
                             {QStringLiteral("linha"), l.chave->linha}});
    else
        o.insert(QStringLiteral("chave"), QJsonValue());
    return o;
}

// The lists of the import dialog, printed; each message of the file checks followed by
// the record and the declaration its line belongs to.
class VisorTerminal : public importacao::VisorImportacao {
public:
    // Without a path, as in validar, no file is read again and localizar places messages against
    // an empty set of records.
    explicit VisorTerminal(QString caminho = {}) : caminho_(std::move(caminho)) {}

    // Reads the file again to place each message (once per run: only a refused file has messages).
    void localizar(const QStringList &linhas)
    {
        importacao::RegistrosArquivo arquivo;
        if (!caminho_.isEmpty())
            importacao::lerRegistros(caminho_, arquivo);
        // lugares_ and mensagens_ are read together by index in mostrarMensagens and achadosJson.
        // Each call replaces what an earlier call stored.
        lugares_ = importacao::localizarMensagens(arquivo, linhas);
        mensagens_ = linhas;
    }
    // True once a message list has been placed. importar checks it so it can place the messages
    // itself when the import never showed them.
    bool localizado() const { return !mensagens_.isEmpty(); }

    // Called by the import or by verificar with a refused file's messages. It places them first,
    // then prints the heading, the group and each message followed by its place.
    void mostrarMensagens(const QString &cabecalho, const QString &grupo, const QStringList &linhas) override
    {
        localizar(linhas);
        escrever(cabecalho);
        escrever(QStringLiteral("  ") + grupo);
        for (qsizetype k = 0; k < linhas.size(); ++k)
            escrever(QStringLiteral("    ") + linhas[k] + textoDoLugar(lugares_[k]));
    }
    // One heading per inconsistent declaration, then one line per finding: rule code, description,
    // and " - " plus the complement only when there is one.
    void mostrarInconsistencias(const QVector<importacao::GuiaInconsistente> &guias) override
    {
        for (const auto &g : guias) {
            escrever(QStringLiteral("KEM-ST %1 %2 %3").arg(g.sigla, g.chave.gcgcte, periodoTexto(g.chave.gmes, g.chave.gano)));
            for (const ErroGravado &e : g.erros)
                escrever(QStringLiteral("    %1 %2%3").arg(e.codigo).arg(e.descricao,
                                                                        e.msgAdicional.isEmpty() ? QString()
                                                                                                 : QStringLiteral(" - ") + e.msgAdicional));
        }
    }
    // The messages of a refused file with their places, for the document.
    QJsonArray achadosJson() const
    {
        // Empty when no messages were placed, so a file without messages yields an empty
        // "achados".
        QJsonArray a;
        for (qsizetype k = 0; k < mensagens_.size(); ++k)
            a.append(lugarJson(mensagens_[k], lugares_[k]));
        return a;
    }

private:
    QString caminho_;
    QStringList mensagens_;
    QVector<importacao::LugarMensagem> lugares_;
};

// The JSON form of the inconsistent declarations: each key with its findings converted by
// achadosJson.
QJsonArray inconsistentesJson(const QVector<importacao::GuiaInconsistente> &guias)
{
    QJsonArray a;
    for (const auto &g : guias)
        a.append(QJsonObject{{QStringLiteral("chave"), chaveJson(g.chave)}, {QStringLiteral("achados"), achadosJson(g.erros)}});
    return a;
}

QString situacaoJson(importacao::SituacaoImportacao s)
{
    using S = importacao::SituacaoImportacao;
    // Importado is reported as "aprovado". A value outside the enumeration falls through to
    // "falhaGravacao" after the switch.
    switch (s) {
    case S::Importado: return QStringLiteral("aprovado");
    case S::ArquivoAusente: return QStringLiteral("arquivoAusente");
    case S::ArquivoIlegivel: return QStringLiteral("arquivoIlegivel");
    case S::LayoutInvalido: return QStringLiteral("layoutInvalido");
    case S::FalhaConversao: return QStringLiteral("falhaConversao");
    case S::ConteudoInvalido: return QStringLiteral("conteudoInvalido");
    case S::FalhaGravacao: return QStringLiteral("falhaGravacao");
    case S::Interrompida: return QStringLiteral("interrompida");
    }
    return QStringLiteral("falhaGravacao");
}

// Importado with three inconsistent declarations gives 2, and with none gives 0. A layout,
// conversion or content refusal gives 2. ArquivoAusente, Interrompida or FalhaGravacao give 1.
int codigoDe(const importacao::ResultadoImportacao &r)
{
    using S = importacao::SituacaoImportacao;
    switch (r.situacao) {
    case S::Importado:
        return r.inconsistentes.isEmpty() ? 0 : 2;
    case S::LayoutInvalido:
    case S::FalhaConversao: // refused by the layout check as well: a figure is no number
    case S::ConteudoInvalido:
        return 2;
    default:
        return 1;
    }
}

// Registers the four subcommands, each in its own block, so the shared-pointer and command names
// can repeat.
void registrar(CLI::App &app, Contexto &ctx)
{
    {
        auto *cmd = app.add_subcommand("verificar", "Verifica o layout e o conteúdo de um arquivo do Sistema Próprio (não grava nada)");
        auto arquivo = std::make_shared<std::string>(); // lives as long as the command
        cmd->add_option("ARQUIVO", *arquivo, "Arquivo a verificar (- lê da entrada padrão)")->required();
        opcaoJson(cmd);
        cmd->callback([&ctx, arquivo] {
            // ArquivoEntrada turns "-" into a readable path. When it is not ready, the command
            // ends with SaidaFalha and writes no document.
            const ArquivoEntrada entrada(*arquivo);
            if (!entrada.pronto())
                return ctx.codigoSaida = SaidaFalha, void();
            ProgressoTerminal p;
            const QString caminho = entrada.caminho();
            // The visor is not handed to verificarArquivo. It is used only afterwards, to print
            // and place the returned messages.
            VisorTerminal v(caminho);
            // the state table is needed by the checks; the database is only read
            ctx.dm();
            const auto r = importacao::verificarArquivo(caminho, ctx.interacao(), &p);
            // LayoutInvalido gets the layout heading; any other situation that returned messages
            // is reported as invalid content.
            if (!r.mensagens.isEmpty())
                v.mostrarMensagens(r.situacao == importacao::SituacaoImportacao::LayoutInvalido
                                       ? QStringLiteral("Layout inválido")
                                       : QStringLiteral("Conteúdo do arquivo inválido"),
                                   QStringLiteral("Erros encontrados"), r.mensagens);
            if (r.importado())
                escrever(QStringLiteral("Arquivo sem erros de layout e de conteúdo."));
            ctx.codigoSaida = codigoDe(r);
            // The document is written whatever the outcome, with an empty "achados" when there
            // were no messages.
            resultadoJson() = QJsonObject{{QStringLiteral("arquivo"), entrada.nome()},
                                          {QStringLiteral("situacao"), situacaoJson(r.situacao)},
                                          {QStringLiteral("achados"), v.achadosJson()}};
        });
    }
    {
        auto *cmd = app.add_subcommand("importar", "Importa um arquivo do Sistema Próprio");
        auto arquivo = std::make_shared<std::string>(); // lives as long as the command
        cmd->add_option("ARQUIVO", *arquivo, "Arquivo a importar (- lê da entrada padrão)")->required();
        opcaoJson(cmd);
        cmd->callback([&ctx, arquivo] {
            parada::assumir(); // a signal stops the import between two declarations
            const ArquivoEntrada entrada(*arquivo);
            if (!entrada.pronto())
                return ctx.codigoSaida = SaidaFalha, void();
            ProgressoTerminal p;
            // The visor receives the file's path so the import's calls to mostrarMensagens can
            // place each message in the file.
            VisorTerminal v(entrada.caminho());
            TDMKEMST &dm = ctx.dm();
            // The rules read the same data module that the import writes to.
            RegrasDoSistema regras(dm);
            const auto r = importacao::importarArquivo(entrada.caminho(), dm, regras, ctx.interacao(), p, &v);
            if (r.importado())
                escrever(QStringLiteral("%1 KEM-ST importada(s), %2 inconsistente(s).").arg(r.guias).arg(r.inconsistentes.size()));
            // A stop asked after the import finished does not undo it, so the message says the
            // declarations stay. Interrompida alone means the import was rolled back.
            if (r.importado() && parada::pedida())
                escreverErro(QStringLiteral("A parada foi pedida com a importação já concluída: as KEM-ST acima foram "
                                            "gravadas."));
            else if (r.situacao == importacao::SituacaoImportacao::Interrompida)
                escreverErro(QStringLiteral("Interrompido: a importação foi desfeita; nenhuma KEM-ST do arquivo foi "
                                            "importada e o Banco de Dados ficou como antes."));
            ctx.codigoSaida = codigoDe(r);
            // a figure that is no number stops the checks with a box, not with the list
            if (!r.importado() && !r.mensagens.isEmpty() && !v.localizado())
                v.localizar(r.mensagens);
            resultadoJson() = QJsonObject{{QStringLiteral("arquivo"), entrada.nome()},
                                          {QStringLiteral("situacao"), situacaoJson(r.situacao)},
                                          {QStringLiteral("achados"), v.achadosJson()},
                                          {QStringLiteral("importadas"), r.importado() ? r.guias : 0},
                                          {QStringLiteral("inconsistentes"), inconsistentesJson(r.inconsistentes)},
                                          {QStringLiteral("falha"), textoOuNulo(paraTerminal(r.falha))}};
        });
    }
    {
        auto *cmd = app.add_subcommand("validar", "Valida as KEM-ST (todas, ou por UF, inscrição e período)");
        auto f = std::make_shared<OpcoesFiltro>(); // lives as long as the command
        f->registrar(cmd, false);
        opcaoJson(cmd);
        cmd->callback([&ctx, f] {
            TDMKEMST &dm = ctx.dm();
            ctx.dm(); // loads the table of states the filter reads
            FiltroGuias filtro;
            if (!f->montar(filtro))
                return ctx.codigoSaida = 1, void();
            // validar registers the filter without the situation options, so retificadas, geradas
            // and semMovimento stay "todas" and set both boxes.
            const auto guias = listarGuias(dm, filtro);
            QVector<ChaveDeclaracao> chaves;
            for (const EntradaGuia &e : guias)
                chaves << e.chave;
            ProgressoTerminal p;
            const ResultadoValidacaoSelecao r = validarDeclaracoes(dm, chaves, ctx.interacao(), p);
            const int inconsistentes = int(r.inconsistentes.size());
            // each inconsistent declaration with its findings: rule code, description, complement
            // (after a lost connection they cannot be read: the keys alone)
            QVector<importacao::GuiaInconsistente> achados;
            // After a lost connection, each inconsistent key gets an empty list of findings
            // instead of a read through erroJoin.
            for (const ChaveDeclaracao &c : r.inconsistentes)
                achados.push_back({c, SiglaDaUF(c.guf), r.conexaoPerdida ? QVector<ErroGravado>() : dm.erroJoin(c)});
            // A temporary visor without a path, used only to print the inconsistent declarations
            // the same way importar does.
            VisorTerminal().mostrarInconsistencias(achados);
            escrever(QStringLiteral("%1 KEM-ST validada(s), %2 inconsistente(s).").arg(r.validadas).arg(inconsistentes));
            if (r.naoValidadas() > 0) {
                QString t = QStringLiteral("%1 KEM-ST não validada(s) por falha").arg(r.naoValidadas());
                if (r.conexaoPerdida)
                    t += QStringLiteral(": a conexão com o Banco de Dados foi perdida e a validação foi interrompida");
                escreverErro(t + u'.');
            }
            // A declaration that was not validated outranks inconsistency. With 10 selected, 8
            // validated, 2 not validated and 1 inconsistent, the status is 1, not 2.
            ctx.codigoSaida = r.naoValidadas() > 0 ? 1 : inconsistentes ? 2 : 0;
            resultadoJson() = QJsonObject{{QStringLiteral("selecionadas"), int(chaves.size())},
                                          {QStringLiteral("validadas"), r.validadas},
                                          {QStringLiteral("naoValidadas"), r.naoValidadas()},
                                          {QStringLiteral("conexaoPerdida"), r.conexaoPerdida},
                                          {QStringLiteral("inconsistentes"), inconsistentesJson(achados)}};
        });
    }
    {
        auto *cmd = app.add_subcommand("listar", "Lista as KEM-ST com período, UF, inscrição, data de geração e marcas");
        auto f = std::make_shared<OpcoesFiltro>(); // lives as long as the command
        f->registrar(cmd, true);
        opcaoJson(cmd);
        cmd->callback([&ctx, f] {
            ctx.dm(); // loads the table of states the filter reads
            FiltroGuias filtro;
            if (!f->montar(filtro))
                return ctx.codigoSaida = 1, void();
            // The list drives both the JSON, built first, and the printed rows.
            const auto guias = listarGuias(ctx.dm(), filtro);
            QJsonArray lista;
            for (const EntradaGuia &e : guias)
                lista.append(entradaJson(e));
            resultadoJson() = QJsonObject{{QStringLiteral("kemst"), lista}, {QStringLiteral("total"), int(guias.size())}};
            // The column widths of this header match the padding in linhaDaLista.
            escrever(QStringLiteral("Período  UF Inscrição Estadual Gerada     Retificada Sem Mov. Inconsistente Sistema Próprio"));
            for (const EntradaGuia &e : guias)
                escrever(linhaDaLista(e));
            escrever(QStringLiteral("%1 KEM-ST.").arg(guias.size()));
        });
    }
}

} // namespace

// The entry point that adds verificar, importar, validar and listar to the application.
void registrarComandosImportacao(CLI::App &app, Contexto &ctx) { registrar(app, ctx); }

} // namespace kemst::cli
