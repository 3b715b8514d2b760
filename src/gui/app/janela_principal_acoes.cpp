// The main window's commands: its named actions, the menus and the two tool bars, and
// what each item runs (a routed command, a list, or a hook of another window).
#include "janela_principal.h"

#include "lista_contribuintes.h"
#include "lista_declarantes.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QUrl>

namespace kemst {

QAction *TfrmMain::novaAcao(const QString &nome, const QString &texto, const QIcon &icone)
{
    auto *a = new QAction(icone, texto, this);
    a->setObjectName(nome);
    acoes_.insert(nome, a);
    return a;
}

QAction *TfrmMain::acao(const QString &nome) const { return acoes_.value(nome); }

void TfrmMain::criarAcoes()
{
    QStyle *s = style();
    // top tool bar
    connect(novaAcao(QStringLiteral("novo"), QStringLiteral("Novo"), s->standardIcon(QStyle::SP_FileIcon)),
            &QAction::triggered, this, &TfrmMain::comandoNovo);
    connect(novaAcao(QStringLiteral("abrir"), QStringLiteral("Abrir"), s->standardIcon(QStyle::SP_DialogOpenButton)),
            &QAction::triggered, this, &TfrmMain::comandoAbrir);
    connect(novaAcao(QStringLiteral("excluir"), QStringLiteral("Excluir"), s->standardIcon(QStyle::SP_TrashIcon)),
            &QAction::triggered, this, &TfrmMain::comandoExcluir);
    connect(novaAcao(QStringLiteral("validar"), QStringLiteral("Validar"), s->standardIcon(QStyle::SP_DialogApplyButton)),
            &QAction::triggered, this, &TfrmMain::comandoValidar);
    connect(novaAcao(QStringLiteral("visualizar"), QStringLiteral("Visualizar"),
                     s->standardIcon(QStyle::SP_FileDialogContentsView)),
            &QAction::triggered, this, &TfrmMain::comandoVisualizar);
    connect(novaAcao(QStringLiteral("imprimir"), QStringLiteral("Imprimir"), s->standardIcon(QStyle::SP_DriveFDIcon)),
            &QAction::triggered, this, &TfrmMain::comandoImprimir);
    connect(novaAcao(QStringLiteral("calculadora"), QStringLiteral("Calculadora"),
                     s->standardIcon(QStyle::SP_ComputerIcon)),
            &QAction::triggered, this, &TfrmMain::comandoCalculadora);
    for (const char *n : {"novo", "abrir", "excluir", "validar", "visualizar", "imprimir"})
        acao(QString::fromLatin1(n))->setEnabled(false);

    // side tool bar
    connect(novaAcao(QStringLiteral("declarantes"), QStringLiteral("Declarantes"),
                     s->standardIcon(QStyle::SP_FileDialogDetailedView)),
            &QAction::triggered, this, [this] {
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
            &QAction::triggered, this, [this] { executarGancho(QStringLiteral("gerarArquivo")); });
    novaAcao(QStringLiteral("quinto"), QStringLiteral("Reservado"), s->standardIcon(QStyle::SP_MessageBoxQuestion))
        ->setEnabled(false);

    // pop-up of the lists
    connect(novaAcao(QStringLiteral("popupNovo"), QStringLiteral("&Novo")), &QAction::triggered, this,
            &TfrmMain::comandoNovo);
    connect(novaAcao(QStringLiteral("popupAbrir"), QStringLiteral("&Abrir")), &QAction::triggered, this,
            &TfrmMain::comandoAbrir);
    connect(novaAcao(QStringLiteral("popupExcluir"), QStringLiteral("&Excluir")), &QAction::triggered, this,
            &TfrmMain::comandoExcluir);
    connect(novaAcao(QStringLiteral("popupVisualizar"), QStringLiteral("&Visualizar Impressão")), &QAction::triggered,
            this, &TfrmMain::comandoVisualizar);
    connect(novaAcao(QStringLiteral("popupImprimir"), QStringLiteral("&Imprimir")), &QAction::triggered, this,
            &TfrmMain::comandoVisualizar); // both print items open the preview

    // menu items that lead to dialogs of their own
    auto gancho = [this](const QString &nome, const QString &texto, const QString &comando) {
        connect(novaAcao(nome, texto), &QAction::triggered, this, [this, comando] { executarGancho(comando); });
    };
    gancho(QStringLiteral("importarProprio"), QStringLiteral("Importar de Sistema &Próprio"), QStringLiteral("importarProprio"));
    gancho(QStringLiteral("importarV2"), QStringLiteral("Importar &Dados da KEM-ST v2"), QStringLiteral("importarV2"));
    gancho(QStringLiteral("exportarGuias"), QStringLiteral("&Exportar Guias"), QStringLiteral("exportarGuias"));
    gancho(QStringLiteral("copiaSeguranca"), QStringLiteral("&Fazer Cópia de Segurança"), QStringLiteral("copiaSeguranca"));
    gancho(QStringLiteral("restaurarCopia"), QStringLiteral("&Restaurar Cópia de Segurança"), QStringLiteral("restaurarCopia"));
    gancho(QStringLiteral("corrigirBanco"), QStringLiteral("Corrigir &Banco de Dados Corrompido"), QStringLiteral("corrigirBanco"));
    gancho(QStringLiteral("diagnostico"), QStringLiteral("&Diagnóstico do Sistema"), QStringLiteral("diagnostico"));
    connect(novaAcao(QStringLiteral("opcoes"), QStringLiteral("&Opções")), &QAction::triggered, this, [this] {
        mensagemStatus(textoAguarde());
        mensagemStatus(QString());
        executarGancho(QStringLiteral("opcoes"));
    });
}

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
    mk->addAction(QStringLiteral("&Novo"), this, &TfrmMain::novaDeclaracaoDoMenu);
    mk->addAction(QStringLiteral("&Abrir"), this,
                  [this] { cadastroAbrirOuExcluir(TfrmBaseForm::Tipo::Declaracoes, false); });
    mk->addAction(QStringLiteral("&Excluir"), this,
                  [this] { cadastroAbrirOuExcluir(TfrmBaseForm::Tipo::Declaracoes, true); });

    mRelatorios_ = mb->addMenu(QStringLiteral("&Relatórios"));
    mRelatorios_->addAction(QStringLiteral("KEM-ST"), this, [this] {
        if (declaracoes_ && declaracoes_->isVisible())
            declaracoes_->visualizar();
    });
    mRelatorios_->addAction(QStringLiteral("&Lista de Declarantes"), this,
                            [this] { relatorioCadastro(TfrmBaseForm::Tipo::Declarantes, true); });
    mRelatorios_->addAction(QStringLiteral("Lista de Contribuintes"), this,
                            [this] { relatorioCadastro(TfrmBaseForm::Tipo::Contribuintes, true); });

    mFerramentas_ = mb->addMenu(QStringLiteral("&Ferramentas"));
    QAction *calc = mFerramentas_->addAction(QStringLiteral("&Calculadora"), this, &TfrmMain::comandoCalculadora);
    calc->setIcon(acao(QStringLiteral("calculadora"))->icon());
    mFerramentas_->addSeparator();
    mFerramentas_->addAction(acao(QStringLiteral("copiaSeguranca")));
    mFerramentas_->addAction(acao(QStringLiteral("restaurarCopia")));
    mFerramentas_->addAction(acao(QStringLiteral("corrigirBanco")));
    mFerramentas_->addSeparator();
    mFerramentas_->addAction(QStringLiteral("Centro de Controle do Firebird"), this, [] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(arquivoPrograma(QStringLiteral("fbccapp"))));
    });
    mFerramentas_->addAction(acao(QStringLiteral("diagnostico")));
    mFerramentas_->addSeparator();
    mFerramentas_->addAction(acao(QStringLiteral("opcoes")));

    mAjuda_ = mb->addMenu(QStringLiteral("Aj&uda"));
    mAjuda_->addAction(QStringLiteral("&Conteúdo"));
    mAjuda_->addAction(QStringLiteral("&Manual KEM-ST"), this, &TfrmMain::abrirManual);
    mAjuda_->addAction(QStringLiteral("&Verificar Atualizações"), this, &TfrmMain::iniciarAtualizador);
    mAjuda_->addSeparator();
    mAjuda_->addAction(QStringLiteral("&Sobre a KEM-ST"), this, &TfrmMain::comandoSobre);

    popup_ = new QMenu(this);
    popup_->addAction(acao(QStringLiteral("popupNovo")));
    popup_->addAction(acao(QStringLiteral("popupAbrir")));
    popup_->addAction(acao(QStringLiteral("popupExcluir")));
    popup_->addSeparator();
    popup_->addAction(acao(QStringLiteral("popupVisualizar")));
    popup_->addAction(acao(QStringLiteral("popupImprimir")));
}

void TfrmMain::criarBarras()
{
    barraSuperior_ = new QToolBar(QStringLiteral("Comandos"), this);
    barraSuperior_->setObjectName(QStringLiteral("barraSuperior"));
    barraSuperior_->setMovable(false);
    barraSuperior_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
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
    barraLateral_->setIconSize(QSize(32, 32));
    barraLateral_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const char *n : {"declarantes", "contribuintes", "kemst"})
        barraLateral_->addAction(acao(QString::fromLatin1(n)));
    barraLateral_->addSeparator();
    auto *gerar = new QAction(acao(QStringLiteral("gerar"))->icon(), QStringLiteral("Gerar Arquivo"), this);
    gerar->setToolTip(QStringLiteral("Gerar Arquivo para Transmissão"));
    connect(gerar, &QAction::triggered, acao(QStringLiteral("gerar")), &QAction::trigger);
    connect(acao(QStringLiteral("gerar")), &QAction::enabledChanged, gerar, &QAction::setEnabled);
    barraLateral_->addAction(gerar);
    barraLateral_->addAction(acao(QStringLiteral("quinto")));
    addToolBar(Qt::LeftToolBarArea, barraLateral_);
}

} // namespace kemst
