#pragma once
// The windows "Gerar Arquivo" and "Exportar Guias": the declarations with their check
// marks, the filter, the destination folder and the progress of the run. The work
// itself is the core's generation and export.
#include "transmission/lista_guias.h"

#include <QAbstractTableModel>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace kemst {

class TDMKEMST;

// The entries with their check marks. A click on the "Período" cell (or the space key)
// checks or unchecks the line.
class ModeloGuias : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Ordem { OrdemBanco, PeriodoDesc, PeriodoAsc, Inscricao };
    using QAbstractTableModel::QAbstractTableModel;

    void definir(QVector<EntradaGuia> entradas);
    const QVector<EntradaGuia> &entradas() const { return linhas_; }
    // The checked entries in list order.
    QVector<EntradaGuia> marcadas() const;
    int quantidadeMarcadas() const;
    void alternar(int linha);
    void marcarTodas(bool marcar);
    void inverter();
    void ordenar(Ordem ordem);
    Ordem ordem() const { return ordem_; }

    int rowCount(const QModelIndex &pai = {}) const override { return pai.isValid() ? 0 : int(linhas_.size()); }
    int columnCount(const QModelIndex &pai = {}) const override { return pai.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex &indice, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override;

private:
    QVector<EntradaGuia> linhas_;
    QVector<EntradaGuia> original_;
    Ordem ordem_ = OrdemBanco;
};

class TfrmListaGuias : public QDialog {
    Q_OBJECT
public:
    enum class Modo { Geracao, Exportacao };
    TfrmListaGuias(Modo modo, TDMKEMST &dm, QWidget *pai = nullptr);
    ~TfrmListaGuias() override;

    Modo modo() const { return modo_; }
    ModeloGuias *modelo() const { return modelo_; }
    QTableView *grade() const { return grade_; }
    QComboBox *filtroUF() const { return uf_; }
    QComboBox *filtroAno() const { return ano_; }
    QComboBox *filtroMesDe() const { return mesDe_; }
    QComboBox *filtroMesAte() const { return mesAte_; }
    QComboBox *filtroIE() const { return ie_; }
    QComboBox *filtroCNPJ() const { return cnpj_; }
    // "Retificadas:", "Geradas:", "Sem Movimento:" (0..2); the "Sim" or "Não" box.
    QCheckBox *marca(int k, bool sim) const { return marcas_[k][sim ? 0 : 1]; }
    QFrame *painelFiltro() const { return painel_; }
    QLineEdit *pasta() const { return pasta_; }
    QPushButton *botaoPasta() const { return botaoPasta_; }
    QPushButton *botaoExecutar() const { return executar_; }
    QPushButton *botao(const QString &nome) const;
    QLabel *textoProgresso() const { return textoProgresso_; }
    QProgressBar *barra() const { return barra_; }
    bool trabalhando() const { return trabalhando_; }

    // Reads the rows of the filter shown (Limpar Filtro: of no filter).
    void aplicarFiltro();
    void limparFiltro();
    void filtroPadrao();

protected:
    void reject() override;
    void closeEvent(QCloseEvent *ev) override;
    void showEvent(QShowEvent *ev) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    void montar();
    void preencherEscolhas();
    void listar(const FiltroGuias &f);
    FiltroGuias filtroDaTela() const;
    void mesAlterado(bool de);
    void escolherPasta();
    void executar();
    void gerar();
    void exportar();
    void ocultarPainel();

    Modo modo_;
    TDMKEMST &dm_;
    ModeloGuias *modelo_;
    QTableView *grade_ = nullptr;
    QComboBox *uf_ = nullptr, *ano_ = nullptr, *mesDe_ = nullptr, *mesAte_ = nullptr, *ie_ = nullptr, *cnpj_ = nullptr;
    QCheckBox *marcas_[3][2] = {};
    QFrame *painel_ = nullptr;
    QLineEdit *pasta_ = nullptr;
    QPushButton *botaoPasta_ = nullptr, *executar_ = nullptr;
    QLabel *textoProgresso_ = nullptr;
    QProgressBar *barra_ = nullptr;
    bool trabalhando_ = false;
    bool preenchendo_ = false;
};

// Opens the window modally (one of each at a time).
void abrirGeracao(TDMKEMST &dm, QWidget *pai);
void abrirExportacao(TDMKEMST &dm, QWidget *pai);

} // namespace kemst
