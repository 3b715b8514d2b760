/*
 * Supplies the column titles, the cell texts and the in-place orderings of the taxpayer and
 * declarer lists. Each ordering computes one key per row up front, stable-sorts a vector of row
 * indices by those keys, then moves the rows into that index order, so rows with equal keys keep
 * their previous order. Numeric keys compare directly, while names and e-mails go through
 * ordenarPorTexto, which uses Brazilian Portuguese collation without regard to case. A column
 * number outside the enumeration shows an empty text and leaves the rows as they are.
 */
#include "registers/listas_cadastros.h"

#include "storage/auxiliares.h"

#include <QCollator>
#include <algorithm>
#include <numeric>

namespace kemst {

namespace {

// Rebuilds the vector so that position k holds what was row indices[k]; indices must be a
// permutation of 0..size-1, because each source row is moved out exactly once.
template <typename T>
void aplicarOrdem(QVector<T> &linhas, const QVector<int> &indices)
{
    QVector<T> r;
    r.reserve(linhas.size());
    for (int k : indices)
        r.push_back(std::move(linhas[k]));
    linhas = std::move(r);
}

// Keys are computed once per row instead of inside every comparison; descending order swaps the
// arguments, so equal keys still compare as not-less and stable_sort keeps their order.
template <typename T, typename Chave>
void ordenarPorChave(QVector<T> &linhas, Chave chave, bool decrescente)
{
    using K = decltype(chave(linhas[0]));
    std::vector<K> chaves;
    chaves.reserve(size_t(linhas.size()));
    for (const T &l : linhas)
        chaves.push_back(chave(l));
    QVector<int> idx(linhas.size());
    std::iota(idx.begin(), idx.end(), 0);
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
        return decrescente ? chaves[size_t(b)] < chaves[size_t(a)] : chaves[size_t(a)] < chaves[size_t(b)];
    });
    aplicarOrdem(linhas, idx);
}

// Same index-sorting scheme as ordenarPorChave, but the texts are ordered by collation through
// ordenarPorTexto.
template <typename T, typename Texto>
void ordenarPorColacao(QVector<T> &linhas, Texto texto, bool decrescente)
{
    QStringList textos;
    textos.reserve(linhas.size());
    for (const T &l : linhas)
        textos << texto(l);
    QVector<int> idx(linhas.size());
    std::iota(idx.begin(), idx.end(), 0);
    ordenarPorTexto(idx, textos, decrescente);
    aplicarOrdem(linhas, idx);
}

// Surrounding spaces are ignored, and any text that does not parse (empty, letters, punctuation)
// counts as 0, so those rows sort together ahead of positive numbers in ascending order.
qint64 numeroDe(const QString &t)
{
    bool ok = false;
    const qint64 v = t.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

} // namespace

void ordenarPorTexto(QVector<int> &indices, const QStringList &textos, bool decrescente)
{
    // Sort keys are built once per text and then compared by position; every index in indices must
    // be a valid position in textos.
    QCollator col(QLocale(QLocale::Portuguese, QLocale::Brazil));
    col.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> chaves;
    chaves.reserve(size_t(textos.size()));
    for (const QString &t : textos)
        chaves.push_back(col.sortKey(t));
    std::stable_sort(indices.begin(), indices.end(), [&](int a, int b) {
        return decrescente ? chaves[size_t(b)].compare(chaves[size_t(a)]) < 0
                           : chaves[size_t(a)].compare(chaves[size_t(b)]) < 0;
    });
}

QStringList colunasContribuintes()
{
    return {QStringLiteral("UF Fav."), QStringLiteral("Inscrição Estadual"), QStringLiteral("Razão Social"),
            QStringLiteral("CNPJ")};
}

QString textoContribuinte(const Contribuinte &c, int coluna)
{
    switch (coluna) {
    // The list shows the state's code while the ordering uses the stored number.
    case ColUFFav: return SiglaDaUF(c.uffav);
    case ColCGCTE: return c.cgcte;
    case ColRazaoSocial: return c.nome;
    // CNPJ is stored as a number and only formatted for display; ordering uses the number.
    case ColCNPJ: return FormatarCNPJ(QString::number(c.cnpj));
    default: return {};
    }
}

void ordenarContribuintes(QVector<Contribuinte> &linhas, int coluna, bool decrescente)
{
    switch (coluna) {
    case ColUFFav: ordenarPorChave(linhas, [](const Contribuinte &c) { return c.uffav; }, decrescente); break;
    // Numeric order puts "900" before "1000", which plain text order would invert.
    case ColCGCTE: ordenarPorChave(linhas, [](const Contribuinte &c) { return numeroDe(c.cgcte); }, decrescente); break;
    case ColRazaoSocial: ordenarPorColacao(linhas, [](const Contribuinte &c) { return c.nome; }, decrescente); break;
    case ColCNPJ: ordenarPorChave(linhas, [](const Contribuinte &c) { return c.cnpj; }, decrescente); break;
    default: break;
    }
}

QStringList colunasDeclarantes() { return {QStringLiteral("CPF"), QStringLiteral("Nome"), QStringLiteral("e-mail")}; }

QString textoDeclarante(const Declarante &d, int coluna)
{
    switch (coluna) {
    // As with CNPJ, the CPF is formatted here but ordered by its stored number.
    case ColCPF: return FormatarCPF(QString::number(d.cpf));
    case ColNome: return d.nome;
    case ColEmail: return d.email;
    default: return {};
    }
}

void ordenarDeclarantes(QVector<Declarante> &linhas, int coluna, bool decrescente)
{
    switch (coluna) {
    case ColCPF: ordenarPorChave(linhas, [](const Declarante &d) { return d.cpf; }, decrescente); break;
    case ColNome: ordenarPorColacao(linhas, [](const Declarante &d) { return d.nome; }, decrescente); break;
    case ColEmail: ordenarPorColacao(linhas, [](const Declarante &d) { return d.email; }, decrescente); break;
    default: break;
    }
}

} // namespace kemst
