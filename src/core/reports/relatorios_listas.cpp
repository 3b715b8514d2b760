/*
 * Builds the taxpayer and declarer list reports and the error report as report sections. The list
 * reports share one builder: an authority band as the first-page header, a band of column titles
 * as the page header, and one band per row whose height follows the column that wraps into the
 * most lines. The error report first turns the inconsistency store into prefixed lines flagged
 * bold or long, then lays each out in a band one or two rows high.
 */
#include "reports/relatorios_listas.h"

#include "storage/auxiliares.h"
#include "reports/cabecalho_relatorio.h"
#include "storage/dmkemst.h"
#include "validation/inconsistencias.h"

#include <algorithm>
#include <memory>

namespace kemst {

namespace {

const FonteItem Rotulo{8, true}, Valor{8, false};
constexpr double Linha = 11;
const double X0 = MargensRelatorio.left();

struct Coluna {
    QString titulo;
    double x, largura;
};

// Column titles sit 2 points down, the rule is at 15 and the band is 18 high.
Banda titulosColunas(const QVector<Coluna> &colunas)
{
    Banda b;
    for (const Coluna &c : colunas)
        b.texto(X0 + c.x, 2, c.largura, Linha, c.titulo, Rotulo);
    b.linha(X0, 15, X0 + LarguraUtil, 15);
    b.altura = 18;
    return b;
}

template <typename T>
QVector<SecaoRelatorio> lista(const QString &titulo, const QVector<Coluna> &colunas, const QVector<T> &linhas,
                              const QDateTime &impressao, std::function<QStringList(const T &)> valores)
{
    SecaoRelatorio s;
    s.cabecalhoPrimeiraPagina = bandaAutoridade(titulo, impressao);
    s.cabecalhoPagina = titulosColunas(colunas);
    s.quantidadeDetalhes = int(linhas.size());
    // Rows go into shared storage so that the detail callback keeps them after the argument is
    // gone.
    auto dados = std::make_shared<QVector<T>>(linhas);
    s.detalhe = [dados, colunas, valores](int i) {
        // a value wider than its column continues on the next lines of the row
        Banda b;
        const QStringList v = valores(dados->at(i));
        // Starts at one row, so a row whose values are all empty still takes one line.
        int altura = 1;
        for (int c = 0; c < colunas.size(); ++c)
            altura = std::max(altura, b.textoQuebrado(X0 + colunas[c].x, 0, colunas[c].largura, Linha, v.value(c), Valor));
        b.altura = Linha * altura;
        return b;
    };
    return {s};
}

} // namespace

QVector<Contribuinte> lerContribuintesRelatorio(TDMKEMST &dm) { return dm.contGrid(); }

QVector<Declarante> lerDeclarantesRelatorio(TDMKEMST &dm)
{
    // Each grid row is replaced by the full record read by its CPF; a row whose lookup fails keeps
    // its grid contents.
    QVector<Declarante> r = dm.declGrid();
    // the list of the register has no position column: read each row whole
    for (Declarante &d : r)
        if (auto x = dm.declSelect(d.cpf))
            d = *x;
    return r;
}

QVector<SecaoRelatorio> secoesContribuintes(const QVector<Contribuinte> &linhas, const QDateTime &impressao)
{
    return lista<Contribuinte>(QStringLiteral("KEM-ST - Relação de Contribuintes"),
                               {{QStringLiteral("UF Fav."), 0, 45},
                                {QStringLiteral("Inscr. Estadual"), 50, 95},
                                {QStringLiteral("CNPJ"), 150, 110},
                                {QStringLiteral("Nome"), 265, LarguraUtil - 265}},
                               linhas, impressao, [](const Contribuinte &c) {
                                   return QStringList{SiglaDaUF(c.uffav), c.cgcte,
                                                      FormatarCNPJ(LimparCNPJ(QString::number(c.cnpj))), c.nome};
                               });
}

QVector<SecaoRelatorio> secoesDeclarantes(const QVector<Declarante> &linhas, const QDateTime &impressao)
{
    return lista<Declarante>(QStringLiteral("KEM-ST - Relação de Declarantes"),
                             {{QStringLiteral("CPF"), 0, 85},
                              {QStringLiteral("Nome"), 90, 175},
                              {QStringLiteral("Cargo"), 270, 110},
                              {QStringLiteral("e-mail"), 385, LarguraUtil - 385}},
                             linhas, impressao, [](const Declarante &d) {
                                 return QStringList{FormatarCPF(QString::number(d.cpf)), d.nome, d.cargo, d.email};
                             });
}

QVector<LinhaErro> linhasRelatorioErros(const TCtrlInconsistencias &store)
{
    QVector<LinhaErro> r;
    // Entries keep their store order; the level chooses the prefix and the boldness, and levels
    // other than these three are left out.
    for (int i = 0; i < store.Quantidade(); ++i) {
        const QString t = store.Texto(i);
        switch (store.Nivel(i)) {
        case NivelCabecalho:
            // Headers are printed bold and never split.
            r.push_back({t, true, false});
            break;
        case NivelGrupo: {
            const QString l = QStringLiteral(" + ") + t;
            // The 130-character limit counts the prefix, e.g. a 127-character group text becomes
            // exactly 130 and stays on one row.
            r.push_back({l, true, l.size() > 130});
            break;
        }
        case NivelItem: {
            // Items are indented with seven spaces and a dash and are printed in the regular
            // weight.
            const QString l = QStringLiteral("       - ") + t;
            r.push_back({l, false, l.size() > 130});
            break;
        }
        default:
            break;
        }
    }
    return r;
}

QVector<SecaoRelatorio> secoesErros(const QVector<LinhaErro> &linhas, const QDateTime &impressao)
{
    SecaoRelatorio s;
    s.cabecalhoPagina = bandaAutoridade(TituloDeclaracao, impressao);
    s.quantidadeDetalhes = int(linhas.size());
    auto dados = std::make_shared<QVector<LinhaErro>>(linhas);
    s.detalhe = [dados](int i) {
        const LinhaErro &l = dados->at(i);
        Banda b;
        const FonteItem f{8, l.negrito};
        if (!l.duasLinhas) {
            // Bold lines get 2 extra points of height.
            b.altura = Linha + (l.negrito ? 2 : 0);
            b.texto(X0, 0, LarguraUtil, b.altura, l.texto, f);
            return b;
        }
        // a long line takes the height of two and breaks inside it
        b.altura = 2 * Linha;
        // Words are wrapped at the usable width with the line's own font, so a split follows the
        // printed width.
        const QStringList partes = quebrarLinhas(l.texto, LarguraUtil, f);
        // If the text still fits on one line, it is drawn on the first row and the band keeps its
        // double height.
        if (partes.size() <= 1) {
            b.texto(X0, 0, LarguraUtil, Linha, l.texto, f);
        } else {
            b.texto(X0, 0, LarguraUtil, Linha, partes.first(), f);
            // Everything after the first piece is joined with spaces onto the second row.
            b.texto(X0, Linha, LarguraUtil, Linha, QStringList(partes.mid(1)).join(u' '), f);
        }
        return b;
    };
    return {s};
}

} // namespace kemst
