#pragma once
// The declarations of the list window as lines of a table: year lines, month lines and
// declaration lines, each group line expanded or collapsed.
#include "storage/dmkemst.h"
#include "gui/comum/modelo_lista.h"

#include <QHashFunctions>
#include <QSet>
#include <QVector>
#include <functional>

namespace kemst {

// Expanding, collapsing and reading the rows again (another filter or order) never reset
// the model: lines that disappear are removed, lines that stay are moved (persistent
// indexes follow them, so the selection, the focus and the scroll position of a view
// survive) and new lines are inserted.
class ModeloDeclaracoes : public ModeloLista {
    Q_OBJECT
public:
    enum TipoLinha { Ano, Mes, Declaracao };
    using ModeloLista::ModeloLista;

    // Replaces the rows; groups expanded before stay expanded (also those a filter hid for
    // a while), and after the first reading the groups of declarations not seen before
    // (just created or imported) are expanded. maisPorVir: the first rows of a reading
    // whose rest follows through acrescentar().
    void definir(QVector<TDMKEMST::LinhaGrade> linhas, bool maisPorVir = false);
    // The next rows of the reading begun by definir(..., true), in the same order: lines
    // are only added after those shown. maisPorVir false ends the reading.
    void acrescentar(QVector<TDMKEMST::LinhaGrade> linhas, bool maisPorVir);
    // A whole reading was shown (the first one, at least).
    bool carregado() const { return carregado_; }
    // The expanded groups (year × 100 + month; month 0 for a year), to keep them between
    // sessions; definirAbertos before the first reading.
    QSet<qint64> abertos() const { return abertos_; }
    void definirAbertos(const QSet<qint64> &abertos) { abertos_ = abertos; }
    // Told whenever the set of expanded groups changes.
    std::function<void()> aoMudarAbertos;
    const QVector<TDMKEMST::LinhaGrade> &declaracoes() const { return decl_; }

    int rowCount(const QModelIndex &pai = {}) const override { return pai.isValid() ? 0 : int(visiveis_.size()); }
    QString texto(int linha, int coluna) const override;
    QStringList titulos() const override;
    QVariant data(const QModelIndex &indice, int papel) const override;

    TipoLinha tipo(int linha) const;
    // The declaration of a line (-1 for group lines).
    int declaracao(int linha) const;
    // The line showing a declaration (expanding its groups); -1 when absent.
    int linhaDe(const ChaveDeclaracao &c);
    bool expandida(int linha) const;
    void alternar(int linha);
    void expandirTudo(bool expandir);
    void expandirPrimeiro();

private:
    struct Grupo {
        int ano, mes;      // mes 0 for a year
        int primeira, fim; // declarations [primeira, fim)
        int pai;           // year group of a month; -1 for a year
        bool expandido = false;
    };
    struct Visivel {
        TipoLinha tipo;
        int indice; // group or declaration
    };
    static QVector<Visivel> visiveisDe(const QVector<Grupo> &grupos);
    // What a line shows, the same across readings: its period (year × 100 + month; month 0
    // for a year line) and, for a declaration, its state and registration.
    struct Identidade {
        int periodo = 0;
        int uf = -1; // -1 for a group line
        QString ie;
        bool operator==(const Identidade &) const = default;
        friend size_t qHash(const Identidade &i, size_t semente = 0) { return qHashMulti(semente, i.periodo, i.uf, i.ie); }
    };
    static Identidade identidade(const Visivel &v, const QVector<TDMKEMST::LinhaGrade> &decl, const QVector<Grupo> &grupos);
    // Groups the rows from linhas[inicio] on, continuing the last groups of `grupos`.
    void agrupar(const QVector<TDMKEMST::LinhaGrade> &linhas, int inicio, QVector<Grupo> &grupos) const;
    // Moves the model from what it shows to the given rows and groups through removals,
    // one layout change and insertions.
    void transitar(QVector<TDMKEMST::LinhaGrade> decl, QVector<Grupo> grupos);

    QVector<TDMKEMST::LinhaGrade> decl_;
    QVector<Grupo> grupos_;
    QSet<qint64> abertos_;
    QSet<Identidade> conhecidas_; // declarations read since the list opened
    bool carregado_ = false;
    QVector<Visivel> visiveis_;
};

} // namespace kemst
