/*
 * Holds the printable lines the error report reads and turns a declaration's stored findings into
 * those lines and into a findings tree. One process-wide store is registered on creation and
 * unregistered by its own deleter. CarregaInconsistencias appends to whatever store it gets, so
 * the editor path empties it first.
 */
#include "validation/inconsistencias.h"

#include "storage/auxiliares.h"
#include "storage/dmkemst.h"

#include <new>

namespace kemst {

namespace {

// The registered store; nullptr until one is set and after its owner releases it.
TCtrlInconsistencias *g_store = nullptr;

// The heading of a declaration in the error report: two declarations of one taxpayer are
// told apart by their period.
QString linhaInscricao(const ChaveDeclaracao &c)
{
    // The registration is used untrimmed here, unlike CabecalhoDeclaracao; the month is padded to
    // two digits, so month 5 of 2016 reads "05/2016".
    return QStringLiteral("Inscrição Estadual: ") + c.gcgcte + QStringLiteral("  -  Período: ")
           + PreencherZeros(QString::number(c.gmes), QStringLiteral("E"), 2) + u'/' + QString::number(c.gano);
}

} // namespace

bool TCtrlInconsistencias::Adiciona(const QString &texto, int nivel)
{
    // Only an allocation failure is turned into false; any other exception reaches the caller.
    try {
        m_itens.push_back(std::make_unique<TInconsistencias>(texto, nivel));
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// at() throws std::out_of_range for a bad index; a negative one becomes a huge size_t and throws
// too.
QString TCtrlInconsistencias::Texto(int indice) const { return m_itens.at(std::size_t(indice))->texto(); }

int TCtrlInconsistencias::Nivel(int indice) const { return m_itens.at(std::size_t(indice))->nivel(); }

TCtrlInconsistencias *CtrlInconsistencias() { return g_store; }

void definirCtrlInconsistencias(TCtrlInconsistencias *store) { g_store = store; }

std::shared_ptr<TCtrlInconsistencias> criarCtrlInconsistencias()
{
    auto *store = new TCtrlInconsistencias;
    definirCtrlInconsistencias(store);
    // The deleter clears the registration only if this store is still the registered one, so a
    // store registered later is not unset.
    return std::shared_ptr<TCtrlInconsistencias>(store, [](TCtrlInconsistencias *s) {
        if (CtrlInconsistencias() == s)
            definirCtrlInconsistencias(nullptr);
        delete s;
    });
}

QString CabecalhoDeclaracao(const ChaveDeclaracao &c)
{
    return QStringLiteral("KEM-ST  -  UF: ") + SiglaDaUF(c.guf) + QStringLiteral("  -  IE: ") + c.gcgcte.trimmed()
           + QStringLiteral("  -  Período: ") + PreencherZeros(QString::number(c.gmes), QStringLiteral("E"), 2) + u'/'
           + QString::number(c.gano);
}

QVector<LinhaArvore> CarregaInconsistencias(TDMKEMST &dm, const ChaveDeclaracao &chave, TCtrlInconsistencias &store)
{
    const QVector<ErroGravado> achados = dm.erroJoinNaOrdemGravada(chave);
    QVector<LinhaArvore> arvore;
    store.Adiciona(linhaInscricao(chave), NivelCabecalho);
    arvore.push_back({LinhaArvore::Cabecalho, CabecalhoDeclaracao(chave)});
    // Starts as a null character, which no digit of QString::number equals, so the first finding
    // always opens a group.
    QChar grupo;
    for (const ErroGravado &e : achados) {
        const QChar digito = QString::number(e.codigo).front();
        // Groups follow the order the database returns: codes 301, 101, 302 give three group
        // titles, with group 3 twice.
        if (digito != grupo) {
            const QString titulo = dm.selectMsg(digito.digitValue()).value_or(QString());
            store.Adiciona(titulo, NivelGrupo);
            arvore.push_back({LinhaArvore::Grupo, titulo});
            grupo = digito;
        }
        QString linha = e.descricao;
        if (e.codigo == 404 || e.codigo == 504 || e.codigo == 601)
            linha += QStringLiteral(" IE no Anexo: ") + e.msgAdicional;
        store.Adiciona(linha, NivelItem);
        // The code and complement ride along so the tree can later resolve the finding's target in
        // the editor.
        arvore.push_back({LinhaArvore::Item, linha, e.codigo, e.msgAdicional});
    }
    return arvore;
}

QVector<LinhaArvore> InconsistenciasDoEditor(TDMKEMST &dm, const ChaveDeclaracao &chave, bool salva,
                                             TCtrlInconsistencias &store)
{
    // Cleared in both branches so the report never shows an earlier declaration's lines.
    store.Limpa();
    if (!salva) {
        store.Adiciona(linhaInscricao(chave), NivelCabecalho);
        return {{LinhaArvore::Cabecalho, CabecalhoDeclaracao(chave)},
                {LinhaArvore::Item, QStringLiteral("KEM-ST não validada. Clique em Salvar para validar.")}};
    }
    QVector<LinhaArvore> arvore = CarregaInconsistencias(dm, chave, store);
    // A tree holding only the heading means no finding was stored; the "válida" line goes to the
    // tree alone, not to the store.
    if (arvore.size() == 1)
        arvore.push_back({LinhaArvore::Item, QStringLiteral("KEM-ST válida.")});
    return arvore;
}

} // namespace kemst
