#pragma once
// The inconsistency store: the printable lines of the findings last shown (declaration
// heading, group title, finding), which the error report prints; and the assembly of a
// declaration's stored findings into those lines and into the lines of a findings tree.
// The viewer window and the editor's findings page are built on these.
#include "storage/registros.h"

#include <QString>
#include <QVector>
#include <memory>

namespace kemst {

class TDMKEMST;

// One printable line of the store.
class TInconsistencias {
public:
    TInconsistencias(QString texto, int nivel) : m_texto(std::move(texto)), m_nivel(nivel) {}
    const QString &texto() const { return m_texto; }
    int nivel() const { return m_nivel; }

private:
    QString m_texto;
    int m_nivel;
};

// Levels of the store's lines; other values are kept but never printed.
enum NivelInconsistencia { NivelGrupo = 0, NivelItem = 1, NivelCabecalho = 2 };

class TCtrlInconsistencias {
public:
    int Quantidade() const { return int(m_itens.size()); }
    // Appends a line; false when it cannot be created.
    bool Adiciona(const QString &texto, int nivel);
    QString Texto(int indice) const;
    int Nivel(int indice) const;
    void Limpa() { m_itens.clear(); }

private:
    std::vector<std::unique_ptr<TInconsistencias>> m_itens;
};

// The process's store: created at the end of start-up and destroyed when the main window
// closes (nullptr outside that time).
TCtrlInconsistencias *CtrlInconsistencias();
void definirCtrlInconsistencias(TCtrlInconsistencias *store);
// A new store made the process's one; when the last holder lets it go, it stops being
// the process's store and is destroyed.
std::shared_ptr<TCtrlInconsistencias> criarCtrlInconsistencias();

// One node of a findings tree, in the order it is added: a heading (top level), a group
// (under the last heading) or a finding (under the last group; under the heading when no
// group came before, as "KEM-ST válida.").
struct LinhaArvore {
    enum Tipo { Cabecalho, Grupo, Item };
    Tipo tipo;
    QString texto;
    int codigo = 0; // a finding's code (0 for the other lines)
    QString adicional{}; // a finding's stored complement
    // what the tree shows
    bool operator==(const LinhaArvore &o) const { return tipo == o.tipo && texto == o.texto; }
};

// "KEM-ST  -  UF: SP  -  IE: 110042490114  -  Período: 05/2016"
QString CabecalhoDeclaracao(const ChaveDeclaracao &chave);

// Adds the stored findings of one declaration to the store ("Inscrição Estadual: " +
// registration + "  -  Período: " + MM/YYYY at level 2, then each group title at level 0 whenever the first digit of
// the code changes, each finding at level 1) and returns the matching tree: heading,
// groups and findings. Codes 404, 504 and 601 are followed by " IE no Anexo: " and their
// complement. Findings whose code is not in the catalogue are left out; a group without
// catalogue row gets an empty title.
QVector<LinhaArvore> CarregaInconsistencias(TDMKEMST &dm, const ChaveDeclaracao &chave, TCtrlInconsistencias &store);

// The editor's findings page. Not yet saved: the store is emptied, receives the
// registration line, and the tree says "KEM-ST não validada. Clique em Salvar para
// validar.". Saved: as CarregaInconsistencias after emptying the store, with "KEM-ST
// válida." under the heading when there is no finding.
QVector<LinhaArvore> InconsistenciasDoEditor(TDMKEMST &dm, const ChaveDeclaracao &chave, bool salva,
                                             TCtrlInconsistencias &store);

} // namespace kemst
