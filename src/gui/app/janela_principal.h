#pragma once
// TfrmMain: the frame of the record lists, with menus, tool bars, the lists' pop-up
// and the status bar. Routes every command to a dialog or to the active list.
#include "gui/comum/janela_principal_base.h"
#include "gui/comum/navegador_lista.h"

#include <QPointer>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;

namespace kemst {

class TCtrlInconsistencias;
class TDMKEMST;

class TfrmMain : public JanelaPrincipalBase {
    Q_OBJECT
public:
    // Creation: report left-overs removed, schema upgrade, table of states, caption.
    explicit TfrmMain(TDMKEMST *dm, QWidget *parent = nullptr);
    ~TfrmMain() override;

    static QString tituloDescritivo();

    // The checks of the first showing (regional formats, updater, connection, lists).
    // Runs once, from the first show event or directly.
    void primeiraExibicao();

    // ---- services to the other windows
    void AtualizarListas(int bits);
    void HabilitarComandos(bool ativo);
    void HabilitarBotoes(bool ativo);
    void PosicionarLista(QMdiSubWindow *janela);
    void mensagemStatus(const QString &texto);

    // ---- lists
    TfrmBaseForm *listaAtiva() const;
    TfrmBaseForm *listaDeclaracoes() const { return declaracoes_; }
    TfrmBaseForm *listaContribuintes() const { return contribuintes_; }
    TfrmBaseForm *listaDeclarantes() const { return declarantes_; }
    // Shows the list of that kind, creating it when needed.
    TfrmBaseForm *mostrarLista(TfrmBaseForm::Tipo tipo);

    // ---- routed commands (top tool bar, pop-up, keys of the lists)
    void comandoNovo();
    void comandoAbrir();
    void comandoExcluir();
    void comandoVisualizar();
    void comandoImprimir();
    void comandoValidar();
    void comandoCalculadora();
    void comandoSobre();
    // Menu "Cadastros": open/delete of a register (the list is only opened the first time).
    void cadastroAbrirOuExcluir(TfrmBaseForm::Tipo tipo, bool excluir);
    // Menu "KEM-ST" → "Novo" (deMenu) and the side button "KEM-ST".
    bool preRequisitosDeclaracao(bool deMenu);
    void novaDeclaracaoDoMenu();
    void botaoKemst();

    // ---- state
    bool semCopiaAoSair() const { return semCopiaAoSair_; }
    void definirSemCopiaAoSair(bool s) override { semCopiaAoSair_ = s; }
    bool comandosReduzidos() const { return reduzidos_; }
    // The database-problem dialog ends with "Iniciar o Aplicativo": once it closes with the
    // database connected, the start goes on as if the first connection had worked.
    void pedirInicioCompleto() override { inicioCompleto_ = true; }
    // The inconsistency store, created once the start is complete and kept to the end.
    std::shared_ptr<TCtrlInconsistencias> inconsistencias() const { return inconsistencias_; }
    // Recomputes the enabling of the record buttons (runs on every timer tick too).
    void atualizarHabilitacao();

    // Named actions for the tests and for plugging in: "novo", "abrir", "excluir",
    // "validar", "visualizar", "imprimir", "calculadora", "gerar", "copiaSeguranca",
    // "restaurarCopia", "corrigirBanco", "declarantes", "contribuintes", "kemst",
    // "popupAbrir", "popupExcluir", "popupVisualizar", "popupImprimir".
    QAction *acao(const QString &nome) const;
    QMenu *menuArquivo() const { return mArquivo_; }
    QMenu *menuCadastros() const { return mCadastros_; }
    QMenu *menuRelatorios() const { return mRelatorios_; }
    QMenu *menuFerramentas() const { return mFerramentas_; }
    QMenu *menuAjuda() const { return mAjuda_; }
    QToolBar *barraSuperior() const { return barraSuperior_; }
    QToolBar *barraLateral() const { return barraLateral_; }
    QLabel *painel(int k) const;

protected:
    void showEvent(QShowEvent *ev) override;
    void closeEvent(QCloseEvent *ev) override;
    void resizeEvent(QResizeEvent *ev) override;
    void paintEvent(QPaintEvent *ev) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;
    // Starts the updater (IniciarAtualizador); a test counts the starts instead.
    virtual void iniciarAtualizador();

private:
    void criarAcoes();
    void criarMenus();
    void criarBarras();
    void criarStatus();
    void inicializar();
    void reduzirComandos();
    void restaurarComandos();
    // What the first showing does once the database is connected.
    void concluirInicio();
    void relatorioCadastro(TfrmBaseForm::Tipo tipo, bool previa);
    void abrirManual();
    // "Centro de Controle do Firebird": the tool when it is beside the program, otherwise
    // why there is none.
    static void abrirCentroDeControleFirebird();
    void verificarTeclas();
    TfrmBaseForm *criarLista(TfrmBaseForm::Tipo tipo);
    void ligarLista(TfrmBaseForm *lista);
    QAction *novaAcao(const QString &nome, const QString &texto, const QIcon &icone = {});
    // " Aguarde..." in the status bar while a command gets ready.
    static QString textoAguarde();
    // A program file beside this one, with the platform's suffix.
    static QString arquivoPrograma(const QString &base);

    TDMKEMST *dm_;
    QMdiArea *area_;
    QMenu *mArquivo_ = nullptr, *mCadastros_ = nullptr, *mRelatorios_ = nullptr, *mFerramentas_ = nullptr,
          *mAjuda_ = nullptr, *popup_ = nullptr;
    QToolBar *barraSuperior_ = nullptr, *barraLateral_ = nullptr;
    QLabel *paineis_[5] = {};
    QTimer *relogio_;
    QHash<QString, QAction *> acoes_;
    QPointer<TfrmBaseForm> declaracoes_, contribuintes_, declarantes_;
    std::shared_ptr<TCtrlInconsistencias> inconsistencias_;
    bool semCopiaAoSair_ = false;
    bool reduzidos_ = false;
    bool inicioCompleto_ = false;
    int listasPendentes_ = 0; // reloads asked for while a dialog was open
    bool exibida_ = false;
    bool estadosCarregados_ = false;
    bool insercao_ = false;
    bool sobreAberto_ = false;
};

} // namespace kemst
