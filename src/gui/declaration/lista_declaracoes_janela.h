#pragma once
// TfrmKemKemI1: every declaration grouped by year and month, with the filter panel, the
// order per level and the operations on the selected declarations.
#include "lista_declaracoes.h"
#include "modelo_lista.h"
#include "navegador_lista.h"

#include <QSet>

class QCheckBox;
class QComboBox;
class QProgressBar;

namespace kemst {

class TfrmMain;

// The tree as lines of a table: year lines, month lines and declaration lines, each
// group line expanded or collapsed.
class ModeloDeclaracoes : public ModeloLista {
    Q_OBJECT
public:
    enum TipoLinha { Ano, Mes, Declaracao };
    using ModeloLista::ModeloLista;

    void definir(QVector<TDMKEMST::LinhaGrade> linhas);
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
    void reconstruir();

    QVector<TDMKEMST::LinhaGrade> decl_;
    QVector<Grupo> grupos_;
    QVector<Visivel> visiveis_;
};

class TfrmKemKemI1 : public TfrmBaseForm {
    Q_OBJECT
public:
    TfrmKemKemI1(TDMKEMST &dm, QWidget *pai = nullptr);

    ModeloDeclaracoes *modeloDeclaracoes() const { return modelo_; }
    // CarregarLista: reads the rows with the filter and order and rebuilds the tree,
    // keeping the focused declaration.
    void recarregar() override;
    void abrir() override;
    void excluir() override;
    void visualizar() override;
    void imprimir() override;
    bool primeiraSelecionadaEhGuia() const override;
    void validarGuia() override;

    // The declarations selected, in list order.
    QVector<ChaveDeclaracao> selecionadas() const;
    void focar(const ChaveDeclaracao &c);
    void selecionarTudo();
    void expandirTudo(bool expandir);
    void inverterSelecao();

    // Filter panel.
    FiltroDeclaracoes &filtro() { return filtro_; }
    const OrdemDeclaracoes &ordem() const { return ordem_; }
    QComboBox *filtroUF() const { return fUF_; }
    QComboBox *filtroIE() const { return fIE_; }
    QComboBox *filtroAno() const { return fAno_; }
    QComboBox *filtroMesDe() const { return fMesDe_; }
    QComboBox *filtroMesA() const { return fMesA_; }
    // "Retificadas", "Geradas", "Sem Movimento", "Inconsistente": 0..3; sim or não box.
    QCheckBox *filtroMarca(int k, bool sim) const { return marcas_[k][sim ? 0 : 1]; }
    QPushButton *botaoLimparFiltro() const;
    void aplicarFiltro() override;
    void filtroPadrao() override;
    void limparFiltro() override;
    QProgressBar *barraProgresso() const { return progresso_; }

protected:
    void ordenar(int coluna, Qt::SortOrder direcao) override;
    void extraItens(QMenu *m) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    void montarFiltro();
    void lerFiltroDaTela();
    bool focadaEhDeclaracao() const;

    TDMKEMST &dm_;
    ModeloDeclaracoes *modelo_;
    FiltroDeclaracoes filtro_;
    OrdemDeclaracoes ordem_;
    QComboBox *fUF_ = nullptr, *fIE_ = nullptr, *fAno_ = nullptr, *fMesDe_ = nullptr, *fMesA_ = nullptr;
    QCheckBox *marcas_[4][2] = {};
    QProgressBar *progresso_;
    int cliquesOrdem_[4] = {};
};

} // namespace kemst
