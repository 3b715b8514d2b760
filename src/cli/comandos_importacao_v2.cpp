// kemst importar-v2: the take-over of version-2 data (dBase tables).
// Exit status: 0 done; 1 refused before starting, or a step failed; 2 done with
// declarations found inconsistent or records left out.
#include "cli/comandos.h"
#include "cli/terminal.h"

#include "storage/dmkemst.h"
#include "import/importacao_v2.h"
#include "platform/pedido_parada.h"
#include "validation/regras_validacao.h"

#include <memory>

namespace kemst::cli {

namespace {

// The boxes of the run, printed as lines that first clear the progress bar.
class InteracaoSobreBarra : public Interacao {
public:
    // Messages from the import go to the progress line and are not passed on; their icon is
    // ignored. Questions still go to the wrapped interaction.
    InteracaoSobreBarra(Interacao &i, Progresso &p) : i_(i), p_(p) {}
    void mensagem(const QString &titulo, const QString &texto, Icone) override
    {
        // An empty title prints the text alone, and otherwise the line reads "title: text".
        p_.linha(titulo.isEmpty() ? texto : titulo + QStringLiteral(": ") + texto);
    }
    bool pergunta(const QString &titulo, const QString &texto, Icone icone) override
    {
        return i_.pergunta(titulo, texto, icone);
    }

private:
    Interacao &i_;
    Progresso &p_;
};

// The raw option values, filled by CLI11 and held behind a shared pointer so they outlive
// registration.
struct OpcoesComando {
    std::string pasta;
    bool semSobrepor = false;
    std::vector<std::string> somente;
};

// "--somente declarantes,contribuintes,kemst": the steps to run (all when absent).
bool montarOpcoes(const OpcoesComando &c, importacao::v2::OpcoesV2 &o)
{
    // Overwriting is on unless --sem-sobrepor is given.
    o.sobrepor = !c.semSobrepor;
    // Without --somente, the step flags of o are left as OpcoesV2 sets them.
    if (c.somente.empty())
        return true;
    // With --somente, every step is switched off and only the named ones come back. "--somente
    // kemst,declarantes" runs two steps, and " KEM-ST " is accepted after trimming and
    // lower-casing. A repeated name does no harm. An unknown word stops with status 1.
    o.declarantes = o.contribuintes = o.kemst = false;
    for (const std::string &s : c.somente) {
        const QString p = QString::fromStdString(s).trimmed().toLower();
        if (p == u"declarantes")
            o.declarantes = true;
        else if (p == u"contribuintes")
            o.contribuintes = true;
        else if (p == u"kemst" || p == u"kem-st")
            o.kemst = true;
        else {
            escreverErro(QStringLiteral("Opção de --somente desconhecida: %1 (use declarantes, contribuintes ou kemst).").arg(p));
            return false;
        }
    }
    return true;
}

void registrar(CLI::App &app, Contexto &ctx)
{
    auto *cmd = app.add_subcommand("importar-v2", "Importa os cadastros e as KEM-ST da versão 2 (tabelas dBase)");
    auto c = std::make_shared<OpcoesComando>(); // lives as long as the command
    cmd->add_option("PASTA", c->pasta,
                    "Pasta das tabelas da versão 2 (sem ela, a pasta Dbfs indicada pelo KemSTv2.ini)");
    cmd->add_flag("--sem-sobrepor", c->semSobrepor, "Não sobrepõe os dados já existentes na KEM-ST 3");
    // The delimiter splits one argument such as "kemst,declarantes" into separate entries of
    // somente.
    cmd->add_option("--somente", c->somente, "Passos a executar: declarantes,contribuintes,kemst")->delimiter(',');
    cmd->callback([&ctx, c] {
        parada::assumir(); // a signal stops the import between two units of work
        importacao::v2::OpcoesV2 o;
        if (!montarOpcoes(*c, o))
            return ctx.codigoSaida = 1, void();
        // The database is opened before the folder is located, so a connection failure ends the
        // command before any folder is looked for.
        TDMKEMST &dm = ctx.dm();
        QString pasta = QString::fromLocal8Bit(c->pasta.c_str());
        if (pasta.isEmpty()) {
            // With no PASTA argument the folder comes from localizarDadosV2; an empty answer ends
            // with status 1.
            pasta = importacao::v2::localizarDadosV2(ctx.interacao());
            if (pasta.isEmpty())
                return ctx.codigoSaida = 1, void();
        }
        ProgressoTerminal p;
        // Declared after p because it holds a reference to it. Destruction in reverse order keeps
        // p alive for as long as i.
        InteracaoSobreBarra i(ctx.interacao(), p);
        RegrasDoSistema regras(dm);
        const auto r = importacao::v2::importarV2(pasta, o, dm, regras, i, p);
        // A run that never started ends with status 1 without printing totals.
        if (!r.executada)
            return ctx.codigoSaida = 1, void();
        // One line per record left out, with newlines in the reason replaced by spaces so each
        // record stays on a single line.
        for (const auto &x : r.ignorados)
            escreverErro(QStringLiteral("Registro %1 de %2 não importado: %3")
                             .arg(x.registro)
                             .arg(x.tabela, QString(x.motivo).replace(u'\n', u' ')));
        for (const QString &x : r.ilegiveis)
            escreverErro(x);
        // r.desfeito describes what was rolled back; the totals printed next are what stayed in
        // the database.
        if (r.interrompida)
            escreverErro(QStringLiteral("Interrompido: ") + r.desfeito
                         + QStringLiteral(" O que segue foi gravado e permanece no Banco de Dados."));
        // Totals are printed only for the steps that were selected.
        if (o.declarantes)
            escrever(QStringLiteral("Declarantes: %1 incluído(s), %2 atualizado(s).")
                         .arg(r.declarantesIncluidos)
                         .arg(r.declarantesAtualizados));
        if (o.contribuintes)
            escrever(QStringLiteral("Contribuintes: %1 incluído(s), %2 atualizado(s).")
                         .arg(r.contribuintesIncluidos)
                         .arg(r.contribuintesAtualizados));
        if (o.kemst) {
            escrever(QStringLiteral("KEM-ST: %1 incluída(s), %2 atualizada(s), %3 mantida(s); %4 cadastro(s) criado(s) a partir delas.")
                         .arg(r.guiasIncluidas)
                         .arg(r.guiasAtualizadas)
                         .arg(r.guiasMantidas)
                         .arg(r.cadastrosCriados));
            escrever(QStringLiteral("Vencimentos: %1; linhas de anexo: %2.").arg(r.vencimentos).arg(r.linhasAnexo));
            escrever(QStringLiteral("%1 KEM-ST validada(s), %2 inconsistente(s).").arg(r.guiasValidadas).arg(r.guiasInconsistentes));
        }
        // A failed step outranks findings. Three inconsistent declarations with one failing step
        // give 1; findings alone, whether inconsistencies, ignored records or unreadable tables,
        // give 2.
        if (!r.semFalhas())
            ctx.codigoSaida = 1;
        else if (r.guiasInconsistentes > 0 || !r.ignorados.isEmpty() || !r.ilegiveis.isEmpty())
            ctx.codigoSaida = 2;
        else
            ctx.codigoSaida = 0;
    });
}

} // namespace

// The entry point that adds importar-v2 to the application.
void registrarComandosImportacaoV2(CLI::App &app, Contexto &ctx) { registrar(app, ctx); }

} // namespace kemst::cli
