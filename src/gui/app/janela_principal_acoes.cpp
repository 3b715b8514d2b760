// The main window's commands: its named actions, the menus and the two tool bars, and
// what each item runs (a routed command, a list, or another window's entry point).
#include "gui/app/janela_principal.h"

#include "gui/registers/lista_contribuintes.h"
#include "gui/registers/lista_declarantes.h"
#include "gui/diagnostics/diagnostico_janela.h"
#include "gui/import/importacao_propria_janela.h"
#include "gui/import/importacao_v2_janela.h"
#include "gui/maintenance/copia_seguranca_janela.h"
#include "gui/maintenance/corrigir_janela.h"
#include "gui/options/opcoes_janela.h"
#include "gui/transmission/janela_guias.h"
#include "storage/dmkemst.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QUrl>

namespace kemst {

// Creates the action as a child of the window, gives it the name as its object name and files it
// in acoes_ under that name; a second action with the same name replaces the first in acoes_, so
// acao no longer finds the earlier one, though it stays alive as a child.
QAction *TfrmMain::novaAcao(const QString &nome, const QString &texto, const QIcon &icone)
{
    auto *a = new QAction(icone, texto, this);
    a->setObjectName(nome);
    acoes_.insert(nome, a);
    return a;
}

// Returns nullptr for a name that was never passed to novaAcao. criarMenus and criarBarras call
// methods on the result directly, so criarAcoes has to run before either of them.
QAction *TfrmMain::acao(const QString &nome) const { return acoes_.value(nome); }

namespace {

// An action that runs one of the commands the main window routes to the active list.
struct AcaoComando {
    // Object name of the action and the key it is looked up by through acao.
    const char *nome;
    const char *texto; // UTF-8
    // criarAcoes casts it to QStyle::StandardPixmap; any negative value gives an empty icon, as in
    // every pop-up entry.
    int icone;         // QStyle::StandardPixmap; -1 for none
    // Connected to QAction::triggered. The signal's checked flag is dropped because the command
    // takes no arguments.
    void (TfrmMain::*comando)();
    // Initial enabled state. In the top bar only "calculadora" starts enabled; every pop-up entry
    // starts enabled.
    bool habilitada; // before a list is active
};

// The top tool bar: the record commands wait for a list.
const AcaoComando acoesBarraSuperior[] = {
    {"novo", "Novo", QStyle::SP_FileIcon, &TfrmMain::comandoNovo, false},
    {"abrir", "Abrir", QStyle::SP_DialogOpenButton, &TfrmMain::comandoAbrir, false},
    {"excluir", "Excluir", QStyle::SP_TrashIcon, &TfrmMain::comandoExcluir, false},
    {"validar", "Validar", QStyle::SP_DialogApplyButton, &TfrmMain::comandoValidar, false},
    {"visualizar", "Visualizar", QStyle::SP_FileDialogContentsView, &TfrmMain::comandoVisualizar, false},
    {"imprimir", "Imprimir", QStyle::SP_DriveFDIcon, &TfrmMain::comandoImprimir, false},
    {"calculadora", "Calculadora", QStyle::SP_ComputerIcon, &TfrmMain::comandoCalculadora, true},
};

// The pop-up of the lists; both print items open the preview.
const AcaoComando acoesPopup[] = {
    {"popupNovo", "&Novo", -1, &TfrmMain::comandoNovo, true},
    {"popupAbrir", "&Abrir", -1, &TfrmMain::comandoAbrir, true},
    {"popupExcluir", "&Excluir", -1, &TfrmMain::comandoExcluir, true},
    {"popupVisualizar", "&Visualizar Impressão", -1, &TfrmMain::comandoVisualizar, true},
    {"popupImprimir", "&Imprimir", -1, &TfrmMain::comandoVisualizar, true},
};

// Menu items that lead to dialogs of their own on the database: each calls its window's
// entry point.
const struct {
    const char *nome;
    const char *texto; // UTF-8
    // Called with the data layer and the main window as parent, and only when dm_ is non-null.
    void (*abrir)(TDMKEMST &dm, QWidget *principal);
} acoesDialogos[] = {
    {"importarProprio", "Importar de Sistema &Próprio", abrirImportacaoPropria},
    {"importarV2", "Importar &Dados da KEM-ST v2", abrirImportacaoV2},
    {"exportarGuias", "&Exportar Guias", abrirExportacao},
    {"copiaSeguranca", "&Fazer Cópia de Segurança", abrirCopiaSeguranca},
    {"restaurarCopia", "&Restaurar Cópia de Segurança", abrirRestauracao},
    {"corrigirBanco", "Corrigir &Banco de Dados Corrompido", abrirCorrecao},
};

} // namespace

// Builds every named action that the menus, the pop-up and both tool bars share. Because the same
// QAction object is placed in several of them, enabling or disabling it changes every place it
// appears.
void TfrmMain::criarAcoes()
{
    QStyle *s = style();
    // Generic lambda so one loop serves both tables, whose array sizes differ (7 and 5 entries).
    auto comandos = [this, s](const auto &tabela) {
        for (const AcaoComando &c : tabela) {
            const QIcon icone = c.icone < 0 ? QIcon() : s->standardIcon(QStyle::StandardPixmap(c.icone));
            QAction *a = novaAcao(QString::fromLatin1(c.nome), QString::fromUtf8(c.texto), icone);
            connect(a, &QAction::triggered, this, c.comando);
            a->setEnabled(c.habilitada);
        }
    };
    // top tool bar
    comandos(acoesBarraSuperior);

    // side tool bar
    connect(novaAcao(QStringLiteral("declarantes"), QStringLiteral("Declarantes"),
                     s->standardIcon(QStyle::SP_FileDialogDetailedView)),
            &QAction::triggered, this, [this] {
                // The list is shown or created first, and Validar is switched off afterwards, so
                // whatever enabling happened while the list came up, Validar ends up off with the
                // Declarantes list in front.
                mostrarLista(TfrmBaseForm::Tipo::Declarantes);
                acao(QStringLiteral("validar"))->setEnabled(false);
            });
    connect(novaAcao(QStringLiteral("contribuintes"), QStringLiteral("Contribuintes"),
                     s->standardIcon(QStyle::SP_DirHomeIcon)),
            &QAction::triggered, this, [this] {
                mostrarLista(TfrmBaseForm::Tipo::Contribuintes);
                acao(QStringLiteral("validar"))->setEnabled(false);
            });
    connect(novaAcao(QStringLiteral("kemst"), QStringLiteral("KEM-ST"), s->standardIcon(QStyle::SP_FileDialogListView)),
            &QAction::triggered, this, &TfrmMain::botaoKemst);
    connect(novaAcao(QStringLiteral("gerar"), QStringLiteral("&Gerar Arquivo para Transmissão"),
                     s->standardIcon(QStyle::SP_DialogSaveButton)),
            &QAction::triggered, this, [this] {
                // With no data layer the click does nothing.
                if (dm_)
                    abrirGeracao(*dm_, this);
            });
    // The fifth side button is created disabled and gets no triggered connection, so it never runs
    // anything.
    novaAcao(QStringLiteral("quinto"), QStringLiteral("Reservado"), s->standardIcon(QStyle::SP_MessageBoxQuestion))
        ->setEnabled(false);

    // pop-up of the lists
    comandos(acoesPopup);

    // menu items that lead to dialogs of their own
    for (const auto &d : acoesDialogos) {
        connect(novaAcao(QString::fromLatin1(d.nome), QString::fromUtf8(d.texto)), &QAction::triggered, this,
                [this, abrir = d.abrir] {
                    if (dm_)
                        abrir(*dm_, this);
                });
    }
    // the diagnostics work without a data layer too
    connect(novaAcao(QStringLiteral("diagnostico"), QStringLiteral("&Diagnóstico do Sistema")), &QAction::triggered, this,
            [this] { abrirDiagnostico(dm_, this); });
    // Unlike the database dialogs, Opções is opened even when dm_ is null. The status text is set
    // and then cleared before abrirOpcoes is called.
    connect(novaAcao(QStringLiteral("opcoes"), QStringLiteral("&Opções")), &QAction::triggered, this, [this] {
        mensagemStatus(textoAguarde());
        mensagemStatus(QString());
        abrirOpcoes(dm_, this);
    });
}

// Uses only actions already registered by criarAcoes, except for the items added here with their
// own text and slot. Those are not in acoes_ and cannot be found through acao.
void TfrmMain::criarMenus()
{
    QMenuBar *mb = menuBar();
    mArquivo_ = mb->addMenu(QStringLiteral("&Arquivo"));
    mArquivo_->addAction(acao(QStringLiteral("importarProprio")));
    mArquivo_->addAction(acao(QStringLiteral("importarV2")));
    mArquivo_->addSeparator();
    mArquivo_->addAction(acao(QStringLiteral("gerar")));
    mArquivo_->addAction(acao(QStringLiteral("exportarGuias")));
    mArquivo_->addSeparator();
    // Goes through QWidget::close, so closeEvent decides whether the window actually closes.
    mArquivo_->addAction(QStringLiteral("&Sair"), this, &QWidget::close);

    mCadastros_ = mb->addMenu(QStringLiteral("&Cadastros"));
    QMenu *md = mCadastros_->addMenu(QStringLiteral("&Declarantes"));
    md->addAction(QStringLiteral("&Novo"), this, [this] { TfrmKemDeclI1::novoDeclarante(*dm_, this); });
    md->addAction(QStringLiteral("&Abrir"), this,
                  [this] { cadastroAbrirOuExcluir(TfrmBaseForm::Tipo::Declarantes, false); });
    md->addAction(QStringLiteral("&Excluir"), this,
                  [this] { cadastroAbrirOuExcluir(TfrmBaseForm::Tipo::Declarantes, true); });
    QMenu *mc = mCadastros_->addMenu(QStringLiteral("&Contribuintes"));
    mc->addAction(QStringLiteral("&Novo"), this, [this] { TfrmKemConI1::novoContribuinte(*dm_, this); });
    mc->addAction(QStringLiteral("&Abrir"), this,
                  [this] { cadastroAbrirOuExcluir(TfrmBaseForm::Tipo::Contribuintes, false); });
    mc->addAction(QStringLiteral("&Excluir"), this,
                  [this] { cadastroAbrirOuExcluir(TfrmBaseForm::Tipo::Contribuintes, true); });
    QMenu *mk = mCadastros_->addMenu(QStringLiteral("&KEM-ST"));
    // Unlike Abrir and Excluir, Novo here goes through novaDeclaracaoDoMenu rather than
    // cadastroAbrirOuExcluir.
    mk->addAction(QStringLiteral("&Novo"), this, &TfrmMain::novaDeclaracaoDoMenu);
    mk->addAction(QStringLiteral("&Abrir"), this,
                  [this] { cadastroAbrirOuExcluir(TfrmBaseForm::Tipo::Declaracoes, false); });
    mk->addAction(QStringLiteral("&Excluir"), this,
                  [this] { cadastroAbrirOuExcluir(TfrmBaseForm::Tipo::Declaracoes, true); });

    mRelatorios_ = mb->addMenu(QStringLiteral("&Relatórios"));
    mRelatorios_->addAction(QStringLiteral("KEM-ST"), this, [this] {
        // declaracoes_ is a QPointer, so it reads as null once the list window has been destroyed.
        // The report then does nothing, and it also does nothing while the list exists but is
        // hidden.
        if (declaracoes_ && declaracoes_->isVisible())
            declaracoes_->visualizar();
    });
    mRelatorios_->addAction(QStringLiteral("&Lista de Declarantes"), this,
                            [this] { relatorioCadastro(TfrmBaseForm::Tipo::Declarantes, true); });
    mRelatorios_->addAction(QStringLiteral("Lista de Contribuintes"), this,
                            [this] { relatorioCadastro(TfrmBaseForm::Tipo::Contribuintes, true); });

    mFerramentas_ = mb->addMenu(QStringLiteral("&Ferramentas"));
    // A separate action from the tool bar's "calculadora", with only the icon copied from it.
    // Disabling the tool bar action leaves this menu item enabled.
    QAction *calc = mFerramentas_->addAction(QStringLiteral("&Calculadora"), this, &TfrmMain::comandoCalculadora);
    calc->setIcon(acao(QStringLiteral("calculadora"))->icon());
    mFerramentas_->addSeparator();
    mFerramentas_->addAction(acao(QStringLiteral("copiaSeguranca")));
    mFerramentas_->addAction(acao(QStringLiteral("restaurarCopia")));
    mFerramentas_->addAction(acao(QStringLiteral("corrigirBanco")));
    mFerramentas_->addSeparator();
    // A static member serves as the slot. The object name lets the item be found without a member
    // pointer to it.
    mFerramentas_->addAction(QStringLiteral("Centro de Controle do Firebird"), this, &TfrmMain::abrirCentroDeControleFirebird)
        ->setObjectName(QStringLiteral("mCentroControle"));
    mFerramentas_->addAction(acao(QStringLiteral("diagnostico")));
    mFerramentas_->addSeparator();
    mFerramentas_->addAction(acao(QStringLiteral("opcoes")));

    mAjuda_ = mb->addMenu(QStringLiteral("Aj&uda"));
    // the manual is the program's help: "Conteúdo" opens it too
    mAjuda_->addAction(QStringLiteral("&Conteúdo"), this, &TfrmMain::abrirManual)->setObjectName(QStringLiteral("mConteudo"));
    mAjuda_->addAction(QStringLiteral("&Manual KEM-ST"), this, &TfrmMain::abrirManual)->setObjectName(QStringLiteral("mManual"));
    // Connected through a pointer to the virtual member, so a subclass override, such as the
    // counting one in a test, is the one that runs.
    mAjuda_->addAction(QStringLiteral("&Verificar Atualizações"), this, &TfrmMain::iniciarAtualizador);
    mAjuda_->addSeparator();
    mAjuda_->addAction(QStringLiteral("&Sobre a KEM-ST"), this, &TfrmMain::comandoSobre);

    // The pop-up is owned by the window and holds the shared pop-up actions. Since all of them
    // start enabled, it is usable even before any list is active.
    popup_ = new QMenu(this);
    popup_->addAction(acao(QStringLiteral("popupNovo")));
    popup_->addAction(acao(QStringLiteral("popupAbrir")));
    popup_->addAction(acao(QStringLiteral("popupExcluir")));
    popup_->addSeparator();
    popup_->addAction(acao(QStringLiteral("popupVisualizar")));
    // Despite its text, this entry runs comandoVisualizar, the same as the preview entry above it.
    popup_->addAction(acao(QStringLiteral("popupImprimir")));
}

// Requires criarAcoes to have run first: every acao lookup here must return a live action.
void TfrmMain::criarBarras()
{
    barraSuperior_ = new QToolBar(QStringLiteral("Comandos"), this);
    barraSuperior_->setObjectName(QStringLiteral("barraSuperior"));
    barraSuperior_->setMovable(false);
    barraSuperior_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The three record commands come first and are grouped before the first separator.
    for (const char *n : {"novo", "abrir", "excluir"})
        barraSuperior_->addAction(acao(QString::fromLatin1(n)));
    barraSuperior_->addSeparator();
    barraSuperior_->addAction(acao(QStringLiteral("validar")));
    barraSuperior_->addSeparator();
    barraSuperior_->addAction(acao(QStringLiteral("visualizar")));
    barraSuperior_->addAction(acao(QStringLiteral("imprimir")));
    barraSuperior_->addSeparator();
    barraSuperior_->addAction(acao(QStringLiteral("calculadora")));
    addToolBar(Qt::TopToolBarArea, barraSuperior_);

    barraLateral_ = new QToolBar(QStringLiteral("Módulos"), this);
    barraLateral_->setObjectName(QStringLiteral("barraLateral"));
    barraLateral_->setMovable(false);
    // Side buttons use larger 32-pixel icons with the text underneath, unlike the top bar's text
    // beside the icon.
    barraLateral_->setIconSize(QSize(32, 32));
    barraLateral_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const char *n : {"declarantes", "contribuintes", "kemst"})
        barraLateral_->addAction(acao(QString::fromLatin1(n)));
    barraLateral_->addSeparator();
    // A separate, shorter-labelled action for the side bar that reuses the "gerar" icon. Clicking
    // it triggers the real "gerar" action, so the single handler in criarAcoes runs in both cases.
    auto *gerar = new QAction(acao(QStringLiteral("gerar"))->icon(), QStringLiteral("Gerar Arquivo"), this);
    gerar->setToolTip(QStringLiteral("Gerar Arquivo para Transmissão"));
    connect(gerar, &QAction::triggered, acao(QStringLiteral("gerar")), &QAction::trigger);
    // Keeps the side button's enabled state in step with "gerar" after creation. Both actions
    // start enabled, so no initial copy of the state is needed.
    connect(acao(QStringLiteral("gerar")), &QAction::enabledChanged, gerar, &QAction::setEnabled);
    barraLateral_->addAction(gerar);
    // The disabled "quinto" action is placed last, after the separator.
    barraLateral_->addAction(acao(QStringLiteral("quinto")));
    addToolBar(Qt::LeftToolBarArea, barraLateral_);
}

} // namespace kemst
