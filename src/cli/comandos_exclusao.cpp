// kemst excluir: deletes the declarations of the filter (with their annex lines, due
// dates and findings) after the same question the declaration list asks; --sim answers it.
// Exit status: 0 deleted (or nothing matched); 8 not confirmed; 1 a deletion failed.
#include "cli/comandos.h"
#include "cli/comandos_filtro.h"
#include "cli/comandos_json.h"
#include "cli/terminal.h"

#include "storage/dmkemst.h"
#include "storage/interacao.h"
#include "declaration/selecao_declaracoes.h"

#include <memory>

namespace kemst::cli {

namespace {

// Counts the errors shown, so the exit status can tell that a deletion failed.
class InteracaoContada : public Interacao {
public:
    explicit InteracaoContada(Interacao &i) : i_(i) {}
    void mensagem(const QString &titulo, const QString &texto, Icone icone) override
    {
        if (icone == Icone::Erro)
            ++erros;
        i_.mensagem(titulo, texto, icone);
    }
    bool pergunta(const QString &titulo, const QString &texto, Icone icone) override { return i_.pergunta(titulo, texto, icone); }
    int erros = 0;

private:
    Interacao &i_;
};

void registrar(CLI::App &app, Contexto &ctx)
{
    auto *cmd = app.add_subcommand("excluir", "Exclui as KEM-ST do filtro, com anexos, vencimentos e inconsistências "
                                              "(pede confirmação; --sim confirma)");
    auto f = std::make_shared<OpcoesFiltro>(); // lives as long as the command
    f->registrar(cmd, true);
    cmd->callback([&ctx, f] {
        TDMKEMST &dm = ctx.dm(); // loads the table of states the filter reads
        FiltroGuias filtro;
        if (!f->montar(filtro))
            return ctx.codigoSaida = 1, void();
        QVector<ChaveDeclaracao> chaves;
        for (const EntradaGuia &e : listarGuias(dm, filtro)) {
            escrever(linhaDaLista(e));
            chaves << e.chave;
        }
        if (chaves.isEmpty()) {
            escrever(QStringLiteral("Nenhuma KEM-ST no filtro."));
            return ctx.codigoSaida = 0, void();
        }
        InteracaoContada i(ctx.interacao());
        if (!i.pergunta(QStringLiteral("Confirmação"),
                        QString::number(chaves.size()) + QStringLiteral(" KEM-ST(s) selecionada(s). Deseja excluir?    "),
                        Icone::Pergunta)) {
            escreverErro(QStringLiteral("Nada foi excluído."));
            return ctx.codigoSaida = SaidaNaoConfirmado, void();
        }
        const int n = excluirDeclaracoes(dm, chaves, i);
        escrever(QStringLiteral("%1 KEM-ST excluída(s).").arg(n));
        ctx.codigoSaida = i.erros ? 1 : 0;
    });
}

} // namespace

void registrarComandosExclusao(CLI::App &app, Contexto &ctx) { registrar(app, ctx); }

} // namespace kemst::cli
