#pragma once
// TfrmKemKemI3: the window in which one declaration is filled in, saved and validated.
// It works on the current declaration its opener loaded; everything written here (the
// declaration, annex lines, due dates, EC 87/15 lines) stays in the one transaction until
// "&Salvar" commits it, and leaving without saving rolls it back.
#include "validation/inconsistencias.h"

#include <QDialog>
#include <QMap>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QAction;

namespace kemst {

namespace banco {
class ErroBanco;
}

class CaixaData;
class CaixaValor;
class DeclaracaoAtual;
class Interacao;

class TfrmKemKemI3 : public QDialog {
    Q_OBJECT
public:
    enum Pagina { PagIdentificacao, PagValores, PagComplemento, PagEC87, PagInconsistencias };

    // daLista: opened from the declaration list (already saved) rather than just created.
    TfrmKemKemI3(DeclaracaoAtual &atual, bool daLista, QWidget *pai = nullptr);
    ~TfrmKemKemI3() override;

    // The editor open now, if any.
    static TfrmKemKemI3 *aberto();

    DeclaracaoAtual &atual() { return atual_; }
    bool salva() const { return salvo_; }
    QTabWidget *paginas() const { return paginas_; }
    QTreeWidget *arvore() const { return arvore_; }
    // Amount box of a field number (7..21, 39) or of the EC 87/15 page (-1 devido, -2
    // devoluções, -3 pagamentos antecipados, -4 total, -5 total FCP); 0 the FCP total.
    CaixaValor *valor(int campo) const { return valores_.value(campo); }
    CaixaData *caixaData() const { return data_; }
    QCheckBox *semMovimento() const { return semMovimento_; }
    QCheckBox *ec87() const { return ec87_; }
    QComboBox *campo37() const { return campo37_; }
    QComboBox *campo38() const { return campo38_; }
    QComboBox *cpf() const { return cpf_; }
    QPushButton *botao(const QString &nome) const;
    // Shows what a finding is about: its page and field, or the annex window on the line
    // it names (opened once the editor is on screen).
    void irParaAchado(int codigo, const QString &adicional);

    // "&Salvar"; returns whether the declaration was committed.
    bool btnSalvarClick();
    // "Sai&r".
    void btnSairClick();
    // Re-reads the screen from the current declaration.
    void mostrarDados();
    // The dates of the EC 87/15 page.
    void definirDatasEC87(const QString &icms, const QString &fcp);

    // Windows opened from here; a test may replace how they are shown.
    void abrirAnexo(int anexo);
    void abrirAnexoEC87();
    void abrirVencimentos();

protected:
    void closeEvent(QCloseEvent *ev) override;
    void done(int r) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    QWidget *criarIdentificacao();
    QWidget *criarValores();
    QWidget *criarComplemento();
    QWidget *criarEC87();
    QWidget *criarInconsistencias();
    CaixaValor *novaCaixa(int campo, bool leitura);

    void pgctrlKEMSTChange(int indice);
    void preencherArvore(const QVector<LinhaArvore> &linhas);
    void limparArvore();
    void mostrarEscolhasInconsistencias(bool mostrar);
    void sairDoValor(int campo);
    void mudouValorEC87(int campo);
    void clicarSemMovimento(bool marcado);
    void escolherCampo38(int indice);
    void escolherDeclarante(int indice);
    void mostrarDeclarante();
    void sairDaData();
    bool gravar();
    // Amounts that cannot be read and texts the database cannot hold: refused before
    // anything is written, with the cursor in the field.
    bool recusarEntrada();
    void avisarErroBanco(const QString &oque, const banco::ErroBanco &e);
    void validar(bool mostrarPagina);
    void recarregar();
    void encerrar();
    void imprimir(bool previa);
    void imprimirInconsistencias(bool previa);
    void limparAreaTransferencia();
    Interacao &interacao();

    DeclaracaoAtual &atual_;
    bool daLista_;
    bool salvo_;
    bool encerrado_ = false;
    bool carregando_ = false;
    TCtrlInconsistencias storeLocal_;

    QTabWidget *paginas_ = nullptr;
    QMap<int, CaixaValor *> valores_;
    QMap<QString, QLineEdit *> leitura_;
    QCheckBox *semMovimento_ = nullptr, *retificacao_ = nullptr, *ec87_ = nullptr;
    QComboBox *cpf_ = nullptr, *campo37_ = nullptr, *campo38_ = nullptr;
    QLineEdit *local_ = nullptr;
    CaixaData *data_ = nullptr;
    QString dataAvisada_; // the date of the last warning given on leaving "Data"
    QString inscricaoAnexo_; // the annex line the next annex window starts on
    QPlainTextEdit *observacao_ = nullptr;
    QLineEdit *dataVencIcms_ = nullptr, *dataVencFcp_ = nullptr;
    QLabel *totalFcpRotulo_ = nullptr;
    QTreeWidget *arvore_ = nullptr;
    QMap<QString, QPushButton *> botoes_;
    QAction *visualizarInc_ = nullptr, *imprimirInc_ = nullptr;
    QMenu *menuImprimir_ = nullptr;
    bool limpandoClipboard_ = false;
};

} // namespace kemst
