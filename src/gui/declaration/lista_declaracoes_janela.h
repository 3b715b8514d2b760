#pragma once
// TfrmKemKemI1: every declaration grouped by year and month, with the filter panel, the
// order per level and the operations on the selected declarations.
#include "declaration/lista_declaracoes.h"
#include "gui/declaration/modelo_declaracoes.h"
#include "gui/comum/navegador_lista.h"
#include "storage/leitura_segundo_plano.h"

#include <QSet>

class QCheckBox;
class QComboBox;
class QProgressBar;

namespace kemst {

class TfrmMain;

class TfrmKemKemI1 : public TfrmBaseForm {
    Q_OBJECT
public:
    TfrmKemKemI1(TDMKEMST &dm, QWidget *pai = nullptr);

    ModeloDeclaracoes *modeloDeclaracoes() const { return modelo_; }
    // CarregarLista: reads the rows with the filter and order and rebuilds the tree,
    // keeping the focused line, the selection and the scroll position; when the focused
    // line is gone, the first year and month are opened and the first declaration focused.
    // The rows are read beside the window: the first reading shows its lines as they
    // come, a later one replaces the lines when its last row is in.
    void recarregar() override;
    // A reading is under way.
    bool carregando() const { return leitor_.lendo(); }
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
    // Keeps the expanded months for the next session.
    void guardarAbertos();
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

signals:
    // The rows of a reading are all shown (or the reading failed and said so).
    void listaCarregada();

private:
    // Shows the rows of a reading: the whole reading, its first rows (maisPorVir) or,
    // with acrescimo, the next ones.
    void mostrarLinhas(QVector<TDMKEMST::LinhaGrade> linhas, bool acrescimo, bool maisPorVir);
    void montarFiltro();
    void lerFiltroDaTela();
    bool focadaEhDeclaracao() const;

    TDMKEMST &dm_;
    ModeloDeclaracoes *modelo_;
    bool estadoGuardado_ = false; // the expanded months of the last session were read
    FiltroDeclaracoes filtro_;
    OrdemDeclaracoes ordem_;
    QComboBox *fUF_ = nullptr, *fIE_ = nullptr, *fAno_ = nullptr, *fMesDe_ = nullptr, *fMesA_ = nullptr;
    QCheckBox *marcas_[4][2] = {};
    QProgressBar *progresso_;
    int cliquesOrdem_[4] = {};
    LeitorLista<TDMKEMST::LinhaGrade> leitor_;
    bool mostrarAoChegar_ = false; // the reading shows its rows as they come
    bool primeirasMostradas_ = false; // ... and its first rows are shown
    QVector<TDMKEMST::LinhaGrade> recebidas_; // rows of a reading that waits for its last row
};

} // namespace kemst
