#include "import/importacao_sistema_proprio.h"

#include "storage/auxiliares.h"
#include "import/conversao_registros.h"
#include "storage/dmkemst.h"
#include "storage/espera_travas.h"
#include "storage/interacao.h"
#include "platform/pedido_parada.h"
#include "validation/regras_validacao.h"
#include "layouts/registro_fixo.h"
#include "storage/transacao.h"
#include "import/verificacao_arquivo.h"

#include <QFile>
#include <limits>
#include <optional>

namespace kemst::importacao {

namespace {

// A write of the import was refused; its box has been shown.
struct FalhaEscrita {
    QString texto;
};

// The write of one kind of row: the texts of its failure box and status.
struct Escrita {
    const char16_t *box;      // "... Erro: "
    const char16_t *status;   // nullptr: the status text stays as it was
    const char16_t *duplicada; // box of a duplicate annex line, nullptr for other rows
};

constexpr Escrita EscritaDeclarante{u"Erro ao importar Cadastro de Declarantes. Erro: ", u"Erro ao importar Cadastro de Declarantes",
                                    nullptr};
constexpr Escrita EscritaContribuinte{u"Erro ao importar Cadastro de Contribuintes. Erro: ",
                                      u"Erro ao importar Cadastro de Contribuintes", nullptr};
constexpr Escrita EscritaGuia{u"Erro ao importar KEM. Erro: ", u"Erro ao importar KEM", nullptr};
constexpr Escrita EscritaVencimentos{u"Erro ao importar os vencimentos. Erro: ", u"Erro ao importar os vencimentos", nullptr};
constexpr Escrita EscritaAnexo1{
    u"Erro ao importar o ANEXO I. Erro: ", u"Erro ao importar o ANEXO I",
    u"Erro ao importar o ANEXO I, linha duplicada.\r\rA combinação dos campos Número da Notal Fiscal, Inscrição Estadual "
    u"e Data de Emissão não pode se repetir neste anexo. \r\rConsulte o Formato dos Arquivos para Sistema Próprio - "
    u"Registro Anexo I."};
constexpr Escrita EscritaAnexo2{
    u"Erro ao importar o ANEXO II. Erro: ", nullptr,
    u"Erro ao importar o ANEXO II, linha duplicada.\r\rA combinação dos campos Número da Notal Fiscal, Inscrição Estadual "
    u"e Data de Emissão não pode se repetir neste anexo. \r\rConsulte o Formato dos Arquivos para Sistema Próprio - "
    u"Registro Anexo II."};
constexpr Escrita EscritaAnexo3{
    u"Erro ao importar o ANEXO III. Erro: ", u"Erro ao importar o ANEXO III",
    u"Erro ao importar o ANEXO III, linha duplicada.\r\rO campo Inscrição Estadual não pode se repetir neste anexo. "
    u"\r\rConsulte o Formato dos Arquivos para Sistema Próprio - Registro Anexo III."};
constexpr Escrita EscritaAnexoEC87{
    u"Erro ao importar o ANEXO EC 87/15. Erro: ", u"Erro ao importar o ANEXO EC 87/15",
    u"Erro ao importar o ANEXO EC 87/15, linha duplicada.\r\rA Data de Vencimento do ICMS Devido não pode se repetir "
    u"neste Anexo. \r\rConsulte o Formato dos Arquivos para Sistema Próprio - Registro Anexo EC 87/15."};

class Gravacao {
public:
    Gravacao(TDMKEMST &dm, RegrasValidacao &regras, Interacao &i, Progresso &p, int totalLinhas)
        : dm_(dm), regras_(regras), i_(i), p_(p), total_(totalLinhas)
    {
    }

    // One declaration: its "A0" line followed by its own "A1" to "A4" lines.
    void gravar(const QStringList &linhas)
    {
        GuiaImportada g;
        bool temAnexo3 = false;
        for (const QString &l : linhas)
            temAnexo3 = temAnexo3 || QStringView(l).left(2) == u"A3";
        int posicao = 0;
        for (const QString &l : linhas) {
            const QStringView t = QStringView(l).left(2);
            if (t == u"A0") {
                executar(EscritaGuia, [&] { g = lerA0(l); });
                // a declaration with Annex III lines made transfers, whatever the file says
                if (temAnexo3)
                    g.guia.transferencia = QStringLiteral("S");
                gravarA0(g, l);
            } else if (t == u"A1") {
                executar(EscritaAnexo1, [&] { dm_.anxInsert(1, lerAnexo12(l, g.guia.chave)); });
            } else if (t == u"A2") {
                executar(EscritaAnexo2, [&] { dm_.anxInsert(2, lerAnexo12(l, g.guia.chave)); });
            } else if (t == u"A3") {
                executar(EscritaAnexo3, [&] { dm_.anx3Insert(lerAnexo3(l, g.guia.chave)); });
            } else if (t == u"A4") {
                executar(EscritaAnexoEC87, [&] { dm_.anxEC87Insert(lerAnexoEC87(l, g.guia.chave)); });
            }
            p_.passo(++posicao, total_);
            p_.eventos();
        }
        validar(g);
    }

    QVector<GuiaInconsistente> inconsistentes;

private:
    // quem: the row another user may be working on ("o declarante de CPF ..."), said
    // when the write is refused because of that user rather than because of the file.
    // chaveAlheia: a duplicate key can only be another user's row (the write replaced
    // this key's row first), never the file's.
    template <typename F>
    void executar(const Escrita &e, F &&f, const QString &quem = {}, bool chaveAlheia = false)
    {
        try {
            f();
        } catch (const banco::ErroBanco &x) {
            if (!quem.isEmpty() && (banco::conflitoDeTravas(x.codigo()) || (chaveAlheia && chaveDuplicada(x))))
                conflito(quem, x.texto());
            falhar(e, x.texto());
        } catch (const registro::ErroCampo &x) {
            falhar(e, x.mensagem());
        }
    }

    static bool chaveDuplicada(const banco::ErroBanco &x)
    {
        return x.texto().toUpper().contains(QStringLiteral("PRIMARY OR UNIQUE KEY"));
    }

    [[noreturn]] void conflito(const QString &quem, const QString &texto)
    {
        const QString m = QStringLiteral("Outro usuário está trabalhando com ") + quem
                          + QStringLiteral(" neste momento. Nenhuma KEM-ST do arquivo foi importada: tente novamente.");
        i_.mensagem(QStringLiteral("Atenção"), m + QStringLiteral("\r\rDetalhe: ") + texto, Icone::Aviso);
        throw FalhaEscrita{m};
    }

    // A register row is written only when the file changes it: an import that only
    // repeats it takes no lock another user's import would wait for. A row another user
    // inserts meanwhile is read again and compared as any other. (An insert that waits
    // for another user's insert of the same key can be chosen to give way to it, and
    // then finds no row yet: it is tried again, a few times.)
    void gravarDeclarante(const Declarante &n)
    {
        for (int tentativa = 1;; ++tentativa) {
            const std::optional<Declarante> atual = dm_.declSelect(n.cpf);
            if (!atual) {
                try {
                    dm_.declInsert(n);
                    return;
                } catch (const banco::ErroBanco &x) {
                    if (!chaveDuplicada(x) || tentativa == TentativasDeInclusao)
                        throw;
                    continue;
                }
            }
            const Declarante &a = *atual;
            if (a.nome != n.nome || a.cargo != n.cargo || a.dddFone != n.dddFone || a.nroFone != n.nroFone || a.dddFax != n.dddFax
                || a.nroFax != n.nroFax || a.email != n.email)
                dm_.declUpdate(n);
            return;
        }
    }

    void gravarContribuinte(const Declaracao &d)
    {
        for (int tentativa = 1;; ++tentativa) {
            std::optional<Contribuinte> c = dm_.contSelect(d.chave.guf, d.chave.gcgcte);
            if (!c) {
                // The file carries only the registration and the CNPJ; the address state,
                // which the register requires, starts as the favoured state.
                Contribuinte n;
                n.uffav = d.chave.guf;
                n.cgcte = d.chave.gcgcte;
                n.cnpj = d.cnpjContribuinte;
                n.uf = d.chave.guf;
                try {
                    dm_.contInsert(n);
                    return;
                } catch (const banco::ErroBanco &x) {
                    if (!chaveDuplicada(x) || tentativa == TentativasDeInclusao)
                        throw;
                    continue;
                }
            }
            if (c->cnpj != d.cnpjContribuinte) {
                c->cnpj = d.cnpjContribuinte; // name and address stay as registered
                dm_.contUpdate(*c);
            }
            return;
        }
    }

    static constexpr int TentativasDeInclusao = 4;

    [[noreturn]] void falhar(const Escrita &e, const QString &texto)
    {
        if (e.duplicada && texto.toUpper().contains(QStringLiteral("PRIMARY OR UNIQUE KEY"))) {
            i_.mensagem(QStringLiteral("Atenção"), QString::fromUtf16(e.duplicada), Icone::Erro);
            if (e.status)
                p_.linha(QString::fromUtf16(e.status));
            throw FalhaEscrita{QStringLiteral("Operation aborted")};
        }
        i_.mensagem(QStringLiteral("Atenção"), QString::fromUtf16(e.box) + texto, Icone::Erro);
        if (e.status)
            p_.linha(QString::fromUtf16(e.status));
        throw FalhaEscrita{texto};
    }

    void gravarA0(const GuiaImportada &g, const QString &linha)
    {
        const Declaracao &d = g.guia;
        const QString guia = QStringLiteral("a KEM-ST da inscrição ") + d.chave.gcgcte + QStringLiteral(" do período ")
                             + QStringLiteral("%1/%2").arg(d.chave.gmes, 2, 10, QLatin1Char('0')).arg(d.chave.gano);
        executar(
            EscritaDeclarante, [&] { gravarDeclarante(g.declarante); },
            QStringLiteral("o declarante de CPF ") + QString::number(g.declarante.cpf));
        executar(
            EscritaContribuinte, [&] { gravarContribuinte(d); }, QStringLiteral("o contribuinte de inscrição ") + d.chave.gcgcte);
        executar(
            EscritaGuia,
            [&] {
                // the old declaration's annex lines, due dates and findings go with it
                dm_.kemstDelete(d.chave);
                dm_.kemstInsert(d);
            },
            guia, true);
        executar(
            EscritaVencimentos,
            [&] {
                for (const Vencimento &v : lerVencimentos(linha, d.chave))
                    dm_.vencInsert(v);
            },
            guia);
    }

    void validar(const GuiaImportada &g)
    {
        const ChaveDeclaracao &c = g.guia.chave;
        try {
            // The row was inserted by this run, so it carries no findings yet.
            TArrayOfCodErros erros = regras_.consisteContribuinte(QString::number(c.guf), c.gcgcte);
            erros += regras_.consisteDeclarante(QString::number(g.guia.cpfDeclarante));
            erros += regras_.consisteGuia(c);
            InserirErros(dm_, c, erros);
            if (erros.isEmpty()) {
                dm_.inconsistenteUpdate(c, QStringLiteral("N"));
            } else {
                inconsistentes.push_back({c, g.sigla, dm_.erroJoin(c)});
            }
        } catch (const banco::ErroBanco &x) {
            throw FalhaEscrita{x.texto()};
        } catch (const std::exception &x) {
            throw FalhaEscrita{QString::fromUtf8(x.what())};
        }
    }

    TDMKEMST &dm_;
    RegrasValidacao &regras_;
    Interacao &i_;
    Progresso &p_;
    int total_;
};

// The declarations of the file: each "A0" line with the "A1" to "A4" lines after it.
QVector<QStringList> agrupar(const RegistrosArquivo &registros)
{
    QVector<QStringList> r;
    registros.paraCada([&](const RegistrosArquivo::Registro &reg) {
        const QString l = reg.texto();
        if (reg.tipo() == '0')
            r.push_back({l});
        else if (!r.isEmpty())
            r.back().push_back(l);
    });
    return r;
}

ResultadoImportacao checar(const QString &caminho, RegistrosArquivo &linhas, Interacao &i, Progresso *p, VisorImportacao *visor)
{
    ResultadoImportacao r;
    if (!QFile::exists(caminho)) {
        i.erro(QStringLiteral("Erro"), QStringLiteral("O arquivo de importação não foi encontrado no local indicado, verifique e "
                                                      "tente novamente. "));
        r.situacao = SituacaoImportacao::ArquivoAusente;
        return r;
    }
    QString erro;
    if (!lerRegistros(caminho, linhas, &erro)) {
        i.erro(QStringLiteral("Erro"), QStringLiteral("Não foi possível ler o arquivo de importação.\r\rErro: ") + erro);
        r.situacao = SituacaoImportacao::ArquivoIlegivel;
        return r;
    }
    const ResultadoLayout layout = verificarLayout(linhas);
    if (layout.falhaConversao) {
        i.erro(QStringLiteral("Erro"), *layout.falhaConversao);
        r.situacao = SituacaoImportacao::FalhaConversao;
        r.mensagens << *layout.falhaConversao;
        return r;
    }
    if (!layout.mensagens.isEmpty()) {
        if (visor)
            visor->mostrarMensagens(QStringLiteral("Layout inválido"), QStringLiteral("Erros encontrados"), layout.mensagens);
        i.erro(QStringLiteral("Erro"), QStringLiteral("Erro no Layout do arquivo, nenhuma KEM-ST foi importada."));
        r.situacao = SituacaoImportacao::LayoutInvalido;
        r.mensagens = layout.mensagens;
        return r;
    }
    const ResultadoConteudo conteudo = verificarConteudo(linhas, &i, p);
    if (!conteudo.mensagens.isEmpty() || conteudo.interrompida) {
        if (visor && !conteudo.mensagens.isEmpty())
            visor->mostrarMensagens(QStringLiteral("Conteúdo do arquivo inválido"), QStringLiteral("Erros encontrados"),
                                    conteudo.mensagens);
        i.erro(QStringLiteral("Erro"), QStringLiteral("Erro no arquivo, nenhuma KEM-ST foi importada."));
        r.situacao = SituacaoImportacao::ConteudoInvalido;
        r.mensagens = conteudo.mensagens;
        return r;
    }
    r.situacao = SituacaoImportacao::Importado;
    return r;
}

} // namespace

ResultadoImportacao verificarArquivo(const QString &caminho, Interacao &i, Progresso *p)
{
    RegistrosArquivo linhas;
    return checar(caminho, linhas, i, p, nullptr);
}

ResultadoImportacao importarArquivo(const QString &caminho, TDMKEMST &dm, RegrasValidacao &regras, Interacao &i,
                                    Progresso &p, VisorImportacao *visor)
{
    p.linha(QStringLiteral("Importando arquivo, aguarde..."));
    RegistrosArquivo linhas;
    ResultadoImportacao r = checar(caminho, linhas, i, &p, visor);
    if (r.importado() && parada::pedida()) {
        // asked to stop during the checks: nothing was written
        p.linha(QStringLiteral("Arquivo não importado."));
        r.situacao = SituacaoImportacao::Interrompida;
        return r;
    }
    if (!r.importado()) {
        dm.avisarListas(ListaDeclarantes | ListaContribuintes);
        return r;
    }

    // Write phase: one transaction for the whole file. Work left open before the run
    // is committed first, so that a rollback takes back exactly this file.
    const QVector<QStringList> guias = agrupar(linhas);
    const int total = int(qMin<qint64>(linhas.totalLinhas(), std::numeric_limits<int>::max()));
    linhas = {}; // the records now live in guias
    p.passo(0, total);
    Gravacao g(dm, regras, i, p, total);
    std::optional<QString> falha;
    try {
        Transacao t(dm, &i); // a failure below is rolled back before it is said
        dm.commit();
        // a row another user's import holds is waited for, up to the configured time
        const banco::EsperaTravas espera(banco::esperaTravasConfigurada());
        for (const QStringList &guia : guias) {
            // a stop between two declarations takes the whole file back, as any failure
            parada::verificar();
            g.gravar(guia);
            ++r.guias;
        }
        parada::verificar();
        t.commit();
    } catch (const banco::ErroBanco &x) {
        falha = x.texto();
    } catch (const FalhaEscrita &f) {
        falha = f.texto;
    } catch (const parada::ParadaPedida &) {
        p.passo(0, total);
        p.linha(QStringLiteral("Arquivo não importado."));
        r.situacao = SituacaoImportacao::Interrompida;
        r.guias = 0;
        dm.avisarListas(ListaDeclarantes | ListaContribuintes | ListaDeclaracoes);
        return r;
    }
    if (falha) {
        p.passo(0, total);
        p.linha(QStringLiteral("Arquivo não importado."));
        i.mensagem(QStringLiteral("Aviso"),
                   QStringLiteral("Foram encontrados erros na importação, nenhuma KEM-ST foi importada.Erro: ") + *falha,
                   Icone::Informacao);
        r.situacao = SituacaoImportacao::FalhaGravacao;
        r.falha = *falha;
        r.guias = 0;
        dm.avisarListas(ListaDeclarantes | ListaContribuintes | ListaDeclaracoes);
        return r;
    }
    p.passo(total, total);
    r.inconsistentes = g.inconsistentes;
    if (!g.inconsistentes.isEmpty()) {
        if (visor)
            visor->mostrarInconsistencias(g.inconsistentes);
    } else {
        i.informacao(QStringLiteral("Aviso"), QStringLiteral("Importação concluída com sucesso.      "));
    }
    p.linha(QStringLiteral("Arquivo importado."));
    dm.avisarListas(ListaDeclarantes | ListaContribuintes | ListaDeclaracoes);
    return r;
}

} // namespace kemst::importacao
