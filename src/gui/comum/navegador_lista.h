#pragma once
// TfrmBaseForm: the common record list shown inside the main window. It carries the
// grid, navigation, column search, sorting by header, the filter panel and the routing
// of keys and pop-up commands; each derived list supplies its model and operations.
#include <QWidget>

class QTableView;
class QLineEdit;
class QToolButton;
class QMenu;
class QActionGroup;
class QFrame;
class QHBoxLayout;
class QPushButton;

namespace kemst {

class ModeloLista;

class TfrmBaseForm : public QWidget {
    Q_OBJECT
public:
    enum class Tipo { Declaracoes, Contribuintes, Declarantes, Outra };

    TfrmBaseForm(Tipo tipo, const QString &titulo, QWidget *pai = nullptr);
    ~TfrmBaseForm() override;

    Tipo tipo() const { return tipo_; }
    // The header's indicator for an order: its arrow points up for an ascending order.
    static Qt::SortOrder indicadorDaOrdem(Qt::SortOrder direcao);
    QTableView *grade() const { return grade_; }
    ModeloLista *modelo() const { return modelo_; }

    // Lines selected, in list order (model rows).
    QList<int> linhasSelecionadas() const;
    int linhaAtual() const;
    void selecionarLinha(int linha);

    // ---- operations of the derived lists (routed by the main window)
    virtual void recarregar() {}
    virtual void abrir() {}
    virtual void excluir() {}
    virtual void visualizar() {}
    virtual void imprimir() {}
    // The declaration list: its first selected line is a declaration (not a group line),
    // and the validation of the selected declarations.
    virtual bool primeiraSelecionadaEhGuia() const { return false; }
    virtual void validarGuia() {}

    // ---- navigation
    void primeiro();
    void anterior();
    void proximo();
    void ultimo();

    // ---- column search
    int colunaBusca() const { return colunaBusca_; }
    void definirColunaBusca(int coluna);
    QLineEdit *caixaBusca() const { return busca_; }
    QToolButton *botaoColunas() const { return seletor_; }
    // Focuses the first line whose shown text in the chosen column begins with texto.
    bool buscar(const QString &texto);

    // ---- sorting by header (same column reverses; another starts ascending)
    void clicarCabecalho(int coluna);
    int colunaOrdem() const { return colunaOrdem_; }
    Qt::SortOrder direcaoOrdem() const { return direcao_; }

    // ---- filter panel (the declaration list puts its fields in areaFiltro())
    void usarFiltro(bool usar);
    QWidget *areaFiltro() const { return areaFiltro_; }
    QFrame *painelFiltro() const { return painelFiltro_; }
    void mostrarFiltro(bool mostrar);

    // The pop-up of the grid: the main window's menu when given, plus extraItens().
    void definirMenuContexto(QMenu *menu) { menuExterno_ = menu; }

    // Closes the list (its frame inside the main window, when there is one).
    void fecharJanela();

signals:
    void pedirNovo();
    void pedirAbrir();
    void pedirExcluir();
    void pedirVisualizar();
    void pedirImprimir();

protected:
    void definirModelo(ModeloLista *m);
    // Reapplies the chosen order after the rows were read again.
    void reaplicarOrdem();
    virtual void ordenar(int coluna, Qt::SortOrder direcao);
    virtual void aplicarFiltro() {}
    virtual void filtroPadrao() {}
    virtual void limparFiltro() {}
    virtual void extraItens(QMenu *) {}

    bool eventFilter(QObject *obj, QEvent *ev) override;
    void keyPressEvent(QKeyEvent *ev) override;

private:
    void mostrarMenu(const QPoint &pos);
    void atualizarColunas();
    void selecionarSomente(int linha);

    Tipo tipo_;
    QString ultimaBusca_;
    QTableView *grade_;
    ModeloLista *modelo_ = nullptr;
    QToolButton *seletor_;
    QMenu *menuColunas_;
    QActionGroup *grupoColunas_;
    QLineEdit *busca_;
    QPushButton *filtrar_;
    QPushButton *limparFiltro_;
    QFrame *painelFiltro_;
    QWidget *areaFiltro_;
    QPushButton *aplicar_;
    QMenu *menuProprio_;
    QMenu *menuExterno_ = nullptr;
    int colunaBusca_ = 0;
    int colunaOrdem_ = -1;
    Qt::SortOrder direcao_ = Qt::AscendingOrder;
};

} // namespace kemst
