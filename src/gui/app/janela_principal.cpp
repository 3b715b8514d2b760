#include "gui/app/janela_principal.h"

#include "gui/comum/campos.h"

#include "storage/atualizar_banco.h"
#include "storage/auxiliares.h"
#include "gui/comum/caixas.h"
#include "storage/configuracoes.h"
#include "gui/app/dialogos_principal.h"
#include "storage/dmkemst.h"
#include "storage/interacao.h"
#include "gui/registers/lista_contribuintes.h"
#include "gui/registers/lista_declarantes.h"
#include "gui/comum/modelo_lista.h"
#include "storage/pastas.h"
#include "gui/app/regional.h"
#include "gui/comum/textos_status.h"
#include "gui/reports/visualizador_relatorio.h"
#include "gui/comum/ferramentas.h"
#include "gui/declaration/lista_declaracoes_janela.h"
#include "gui/declaration/nova_declaracao_janela.h"
#include "gui/diagnostics/problema_banco_janela.h"
#include "gui/maintenance/copia_saida_janela.h"
#include "gui/reports/impressao_relatorios.h"
#include "update/iniciar_atualizador.h"
#include "validation/inconsistencias.h"
#include "storage/mensagens_banco.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <utility>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

namespace kemst {

namespace {

// The state of a lock key as the keyboard's lights show it (empty when unknown).
// The keyboard lights' brightness files, found once: the 200 ms timer only reads them.
const QStringList &arquivosLuz(const QString &nome)
{
    static QHash<QString, QStringList> cache;
    auto it = cache.find(nome);
    if (it == cache.end()) {
        const QDir leds(QStringLiteral("/sys/class/leds"));
        QStringList arquivos;
        for (const QString &d : leds.entryList({QStringLiteral("*::") + nome}, QDir::Dirs | QDir::NoDotAndDotDot))
            arquivos << leds.filePath(d) + QStringLiteral("/brightness");
        it = cache.insert(nome, arquivos);
    }
    return *it;
}

bool luzTeclado(const QString &nome)
{
    for (const QString &arquivo : arquivosLuz(nome)) {
        QFile f(arquivo);
        if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed() != "0")
            return true;
    }
    return false;
}

} // namespace

QString TfrmMain::textoAguarde() { return QStringLiteral(" Aguarde..."); }

QString TfrmMain::arquivoPrograma(const QString &base)
{
    // the programs' folder, not the data folder
#ifdef Q_OS_WIN
    return pastaExecutavel() + u'/' + base + QStringLiteral(".exe");
#else
    return pastaExecutavel() + u'/' + base;
#endif
}

QString TfrmMain::tituloDescritivo()
{
    return QStringLiteral("KEM-ST - Declaração do ICMS Retido por Substituição Tributária");
}

TfrmMain::TfrmMain(TDMKEMST *dm, QWidget *parent) : JanelaPrincipalBase(parent), dm_(dm)
{
    setMinimumSize(600, 410);
    setWindowTitle(tituloDescritivo());
    area_ = new QMdiArea(this);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(area_);
    connect(area_, &QMdiArea::subWindowActivated, this, [this] { atualizarHabilitacao(); });

    criarAcoes();
    criarMenus();
    criarBarras();
    criarStatus();

    kemst::definirMensagemStatus([this](const QString &t) { mensagemStatus(t); });
    if (dm_)
        dm_->aoAlterarListas = [this](int bits) { AtualizarListas(bits); };
    definirAoFecharModais([this] {
        const int bits = std::exchange(listasPendentes_, 0);
        if (bits)
            AtualizarListas(bits);
    });
    qApp->installEventFilter(this);

    relogio_ = new QTimer(this);
    relogio_->setInterval(200);
    connect(relogio_, &QTimer::timeout, this, [this] {
        verificarTeclas();
        atualizarHabilitacao();
        // what was only read is not held open on the server while the program waits
        if (dm_)
            dm_->encerrarLeituras();
    });
    relogio_->start();

    inicializar();
}

TfrmMain::~TfrmMain()
{
    // the lists go before the frame's own parts: nothing of theirs may call back here
    relogio_->stop();
    area_->disconnect(this);
    for (QMdiSubWindow *sw : area_->subWindowList()) {
        sw->disconnect(this);
        delete sw;
    }
    qApp->removeEventFilter(this);
    kemst::definirMensagemStatus({});
    definirAoFecharModais({});
    if (dm_)
        dm_->aoAlterarListas = {};
}

void TfrmMain::inicializar()
{
    // left-overs of the report preview
    const QDir tmp = QDir::temp();
    for (const QString &f : tmp.entryList({QStringLiteral("QRP*.TMP")}, QDir::Files))
        QFile::remove(tmp.filePath(f));
    const Versao v = VersaoPrograma();
    if (dm_) {
        try {
            AtualizarBanco(*dm_);
        } catch (const std::exception &e) {
            interacaoJanelas().erro(QStringLiteral("Erro"),
                                    QStringLiteral("Não foi possível atualizar a estrutura do banco de dados.\rErro: ")
                                        + textoDaExcecao(e));
        }
    }
    // without a data layer the connection check of the first showing says what is missing
    if (!dm_)
        return;
    try {
        carregarEstados(dm_->estados());
        estadosCarregados_ = true;
    } catch (const std::exception &e) {
        interacaoJanelas().erro(QStringLiteral("Erro"),
                                QStringLiteral("Não foi possível ler a tabela de estados.\rErro: ") + textoDaExcecao(e));
        return;
    }
    const QString tres = textoVersao(v, 3);
    setWindowTitle(tituloDescritivo() + QStringLiteral(" - ") + QStringLiteral("Versão ") + tres);
    QApplication::setApplicationName(QStringLiteral("KEM-ST  ") + tres);
}

void TfrmMain::criarStatus()
{
    for (int k = 0; k < 5; ++k) {
        paineis_[k] = new QLabel(this);
        paineis_[k]->setObjectName(QStringLiteral("painel%1").arg(k));
        paineis_[k]->setFrameShape(QFrame::Panel);
        paineis_[k]->setFrameShadow(QFrame::Sunken);
        paineis_[k]->setMinimumWidth(k == 4 ? 130 : 50);
        paineis_[k]->setAlignment(k == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    }
    statusBar()->addWidget(paineis_[0], 1);
    for (int k = 1; k < 5; ++k)
        statusBar()->addPermanentWidget(paineis_[k]);
}

QLabel *TfrmMain::painel(int k) const { return k >= 0 && k < 5 ? paineis_[k] : nullptr; }

void TfrmMain::mensagemStatus(const QString &texto)
{
    paineis_[0]->setText(texto);
    paineis_[0]->repaint();
}

void TfrmMain::resizeEvent(QResizeEvent *ev)
{
    QMainWindow::resizeEvent(ev);
    paineis_[0]->setMinimumWidth(std::max(50, width() - 310));
}

void TfrmMain::paintEvent(QPaintEvent *ev)
{
    QMainWindow::paintEvent(ev);
    if (QWidget *j = JanelaAtiva(); j && j->isVisible())
        j->raise();
}

bool TfrmMain::eventFilter(QObject *obj, QEvent *ev)
{
    if (ev->type() == QEvent::KeyPress && obj->isWidgetType()) {
        auto *k = static_cast<QKeyEvent *>(ev);
        if (k->key() == Qt::Key_Insert && !k->isAutoRepeat() && static_cast<QWidget *>(obj)->isWindow())
            insercao_ = !insercao_;
    }
    return QMainWindow::eventFilter(obj, ev);
}

void TfrmMain::verificarTeclas()
{
    paineis_[1]->setText(luzTeclado(QStringLiteral("capslock")) ? QStringLiteral("CAPS") : QString());
    paineis_[2]->setText(insercao_ ? QStringLiteral("INS") : QString());
    paineis_[3]->setText(luzTeclado(QStringLiteral("numlock")) ? QStringLiteral("NUM") : QString());
}

// ------------------------------------------------------------------ first showing

void TfrmMain::showEvent(QShowEvent *ev)
{
    QMainWindow::showEvent(ev);
    if (!exibida_)
        QTimer::singleShot(0, this, &TfrmMain::primeiraExibicao);
}

void TfrmMain::primeiraExibicao()
{
    if (exibida_)
        return;
    exibida_ = true;
    Interacao &i = interacaoJanelas();

    // regional formats
    const QString regional = mensagemRegional(QLocale());
    if (!regional.isEmpty()) {
        if (!i.pergunta(QStringLiteral("Atenção"), regional)) {
            i.aviso(QStringLiteral("Atenção"),
                    QStringLiteral("Acesse o Painel Controle do Windows e corrija a formatação antes de usar o sistema.    "));
            semCopiaAoSair_ = true;
            close();
            return;
        }
        corrigirRegional();
    }

    // updater, or the notice that it installed a new version
    if (LerConfigVazio(QStringLiteral("Atualiza"), QStringLiteral("Atualizou")) != u"0")
        iniciarAtualizador();
    if (LerConfigVazio(QStringLiteral("Atualiza"), QStringLiteral("Atualizou")) == u"0") {
        TfrmAtualizado aviso(this);
        exibirModal(aviso);
        CriarConfig(QStringLiteral("Atualiza"), QStringLiteral("Atualizou"), QStringLiteral("-1"));
        QFile::remove(arquivoPrograma(QStringLiteral("TempFile")));
    }

    // connection mode
    const QString modo = LerConfigVazio(QStringLiteral("Rede"), QStringLiteral("Conexao"));
    if (modo == u"Remota")
        paineis_[4]->setText(QStringLiteral("Conexão Remota "));
    else if (modo == u"Local")
        paineis_[4]->setText(QStringLiteral("Conexão Local "));
    else if (modo == u"Terminal")
        paineis_[4]->setText(QStringLiteral("Terminal Services "));
    else
        paineis_[4]->clear();

    // connection
    try {
        if (!dm_)
            throw banco::ErroBanco(QStringLiteral("A camada de dados não foi criada."));
        if (!dm_->conectado())
            dm_->conectar();
    } catch (const std::exception &e) {
        const auto *eb = dynamic_cast<const banco::ErroBanco *>(&e);
        const QString texto = eb ? eb->texto() : QString::fromUtf8(e.what());
        if (texto.startsWith(u"Unable to complete network request"))
            StatusBanco = ServidorNaoEncontrado;
        else if (StatusBanco == SemProblema)
            StatusBanco = FalhaConexao;
        reduzirComandos();
        inicioCompleto_ = false;
        mostrarProblemaBanco(*this, StatusBanco, dm_);
        // a correction that connected the database and asked to start the application
        if (inicioCompleto_ && dm_ && dm_->conectado()) {
            inicioCompleto_ = false;
            StatusBanco = SemProblema;
            restaurarComandos();
            concluirInicio();
            return;
        }
        semCopiaAoSair_ = true;
        return;
    }
    concluirInicio();
}

void TfrmMain::concluirInicio()
{
    // installer left-overs and a freshly delivered updater
    QFile::remove(arquivoPrograma(QStringLiteral("TempFile")));
    const QString novo = arquivoPrograma(QStringLiteral("pRenovoNew"));
    if (QFile::exists(novo)) {
        const QString atual = arquivoPrograma(QStringLiteral("pRenovo"));
        QFile::remove(atual);
        QFile::rename(novo, atual);
    }
    QThread::msleep(50);

    // the declaration list
    mensagemStatus(textoAguarde());
    raise();
    mostrarLista(TfrmBaseForm::Tipo::Declaracoes);
    mensagemStatus(QString());

    // the inconsistency store
    inconsistencias_ = criarCtrlInconsistencias();
}

void TfrmMain::reduzirComandos()
{
    reduzidos_ = true;
    for (const char *n : {"copiaSeguranca", "restaurarCopia", "corrigirBanco", "declarantes", "contribuintes", "kemst",
                          "novo", "abrir", "excluir", "validar", "visualizar", "imprimir", "calculadora"})
        acao(QString::fromLatin1(n))->setEnabled(false);
    barraSuperior_->setEnabled(false);
    mArquivo_->menuAction()->setEnabled(false);
    mCadastros_->menuAction()->setEnabled(false);
    mRelatorios_->menuAction()->setEnabled(false);
}

void TfrmMain::restaurarComandos()
{
    reduzidos_ = false;
    semCopiaAoSair_ = false;
    for (const char *n :
         {"copiaSeguranca", "restaurarCopia", "corrigirBanco", "declarantes", "contribuintes", "kemst", "calculadora"})
        acao(QString::fromLatin1(n))->setEnabled(true);
    barraSuperior_->setEnabled(true);
    mArquivo_->menuAction()->setEnabled(true);
    mCadastros_->menuAction()->setEnabled(true);
    mRelatorios_->menuAction()->setEnabled(true);
    // the list commands follow the list in front
    atualizarHabilitacao();
}

void TfrmMain::closeEvent(QCloseEvent *ev)
{
    if (!semCopiaAoSair_) {
        if (dm_)
            executarCopiaDeSaida(*dm_, this);
    }
    if (dm_) {
        try {
            if (dm_->conectado()) {
                dm_->commit();
                dm_->desconectar();
            }
        } catch (const std::exception &e) {
            interacaoJanelas().erro(QStringLiteral("Erro"),
                                    QStringLiteral("Não foi possível gravar e fechar a conexão com o banco de dados.\rErro: ")
                                        + textoDaExcecao(e));
        }
        QThread::msleep(100);
    }
    inconsistencias_.reset();
    relogio_->stop();
    ev->accept();
}

// ------------------------------------------------------------------ services

void TfrmMain::AtualizarListas(int bits)
{
    // While a dialog is open the lists behind it cannot be seen: the requests of its
    // saves are merged and the lists reload once, when it closes.
    if (modaisAbertos() > 0) {
        listasPendentes_ |= bits;
        return;
    }
    if ((bits & ListaDeclarantes) && declarantes_)
        declarantes_->recarregar();
    if ((bits & ListaDeclaracoes) && declaracoes_)
        declaracoes_->recarregar();
    if ((bits & ListaContribuintes) && contribuintes_)
        contribuintes_->recarregar();
}

void TfrmMain::HabilitarBotoes(bool ativo)
{
    if (reduzidos_)
        ativo = false;
    for (const char *n : {"novo", "abrir", "excluir", "imprimir", "visualizar"})
        acao(QString::fromLatin1(n))->setEnabled(ativo);
}

void TfrmMain::HabilitarComandos(bool ativo)
{
    HabilitarBotoes(ativo);
    for (const char *n : {"popupAbrir", "popupExcluir", "popupVisualizar", "popupImprimir", "gerar"})
        acao(QString::fromLatin1(n))->setEnabled(ativo);
}

void TfrmMain::atualizarHabilitacao()
{
    if (reduzidos_)
        return;
    const bool algumaLista = declaracoes_ || contribuintes_ || declarantes_;
    if (ehJanelaDeEdicao(JanelaAtiva()))
        HabilitarBotoes(false);
    else if (algumaLista)
        HabilitarBotoes(true);
    if (!algumaLista) {
        HabilitarBotoes(false);
        acao(QStringLiteral("gerar"))->setEnabled(true);
    }
    // "Validar" acts on declarations: only while their list is the one in front
    const TfrmBaseForm *ativa = listaAtiva();
    acao(QStringLiteral("validar"))
        ->setEnabled(!reduzidos_ && !ehJanelaDeEdicao(JanelaAtiva()) && ativa && ativa->tipo() == TfrmBaseForm::Tipo::Declaracoes);
}

void TfrmMain::PosicionarLista(QMdiSubWindow *janela)
{
    const int n = int(area_->subWindowList().size());
    const int altura = std::max(200, area_->viewport()->height() - 94);
    const int largura = std::min(area_->viewport()->width() - 10 * n - 10, 980);
    janela->setGeometry(10 * n, 10 * n, std::max(400, largura), altura);
}

// ------------------------------------------------------------------ lists

TfrmBaseForm *TfrmMain::listaAtiva() const
{
    QMdiSubWindow *sw = area_->currentSubWindow();
    return sw ? qobject_cast<TfrmBaseForm *>(sw->widget()) : nullptr;
}

TfrmBaseForm *TfrmMain::criarLista(TfrmBaseForm::Tipo tipo)
{
    TfrmBaseForm *l = nullptr;
    switch (tipo) {
    case TfrmBaseForm::Tipo::Declarantes: l = new TfrmKemDeclI1(*dm_); break;
    case TfrmBaseForm::Tipo::Contribuintes: l = new TfrmKemConI1(*dm_); break;
    case TfrmBaseForm::Tipo::Declaracoes: l = new TfrmKemKemI1(*dm_); break;
    case TfrmBaseForm::Tipo::Outra: return nullptr;
    }
    ligarLista(l);
    QMdiSubWindow *sw = area_->addSubWindow(l);
    sw->setAttribute(Qt::WA_DeleteOnClose);
    PosicionarLista(sw);
    connect(sw, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, &TfrmMain::atualizarHabilitacao); });
    switch (tipo) {
    case TfrmBaseForm::Tipo::Declarantes: declarantes_ = l; break;
    case TfrmBaseForm::Tipo::Contribuintes: contribuintes_ = l; break;
    case TfrmBaseForm::Tipo::Declaracoes: declaracoes_ = l; break;
    case TfrmBaseForm::Tipo::Outra: break;
    }
    return l;
}

void TfrmMain::ligarLista(TfrmBaseForm *l)
{
    l->definirMenuContexto(popup_);
    connect(l, &TfrmBaseForm::pedirNovo, this, &TfrmMain::comandoNovo);
    connect(l, &TfrmBaseForm::pedirAbrir, this, &TfrmMain::comandoAbrir);
    connect(l, &TfrmBaseForm::pedirExcluir, this, &TfrmMain::comandoExcluir);
    connect(l, &TfrmBaseForm::pedirVisualizar, this, &TfrmMain::comandoVisualizar);
    connect(l, &TfrmBaseForm::pedirImprimir, this, &TfrmMain::comandoVisualizar);
}

TfrmBaseForm *TfrmMain::mostrarLista(TfrmBaseForm::Tipo tipo)
{
    if (!dm_)
        return nullptr;
    QPointer<TfrmBaseForm> *p = tipo == TfrmBaseForm::Tipo::Declarantes     ? &declarantes_
                                : tipo == TfrmBaseForm::Tipo::Contribuintes ? &contribuintes_
                                                                            : &declaracoes_;
    TfrmBaseForm *l = *p;
    if (!l) {
        mensagemStatus(textoAguarde());
        l = criarLista(tipo);
        mensagemStatus(QString());
    }
    if (auto *sw = qobject_cast<QMdiSubWindow *>(l->parentWidget())) {
        sw->show();
        area_->setActiveSubWindow(sw);
    }
    l->show();
    l->grade()->setFocus();
    atualizarHabilitacao();
    return l;
}

// ------------------------------------------------------------------ commands

void TfrmMain::comandoNovo()
{
    TfrmBaseForm *l = listaAtiva();
    if (!l || !dm_)
        return;
    switch (l->tipo()) {
    case TfrmBaseForm::Tipo::Declaracoes: NovaDeclaracao(*dm_, this); break;
    case TfrmBaseForm::Tipo::Contribuintes: TfrmKemConI1::novoContribuinte(*dm_, this); break;
    case TfrmBaseForm::Tipo::Declarantes: TfrmKemDeclI1::novoDeclarante(*dm_, this); break;
    case TfrmBaseForm::Tipo::Outra: break;
    }
}

void TfrmMain::comandoAbrir()
{
    if (TfrmBaseForm *l = listaAtiva())
        l->abrir();
}

void TfrmMain::comandoExcluir()
{
    if (TfrmBaseForm *l = listaAtiva())
        l->excluir();
}

void TfrmMain::comandoVisualizar()
{
    TfrmBaseForm *l = listaAtiva();
    if (!l)
        return;
    if (l->tipo() == TfrmBaseForm::Tipo::Declaracoes)
        l->visualizar();
    else
        relatorioCadastro(l->tipo(), true);
}

void TfrmMain::comandoImprimir()
{
    TfrmBaseForm *l = listaAtiva();
    if (!l)
        return;
    if (l->tipo() == TfrmBaseForm::Tipo::Declaracoes)
        l->imprimir();
    else
        relatorioCadastro(l->tipo(), false);
}

void TfrmMain::comandoValidar()
{
    if (!declaracoes_ || !declaracoes_->primeiraSelecionadaEhGuia()) {
        interacaoJanelas().informacao(QStringLiteral("Atenção"),
                                      QStringLiteral("Nenhuma Guia selecionada. Não é possível continuar.   "));
        return;
    }
    declaracoes_->validarGuia();
}

void TfrmMain::relatorioCadastro(TfrmBaseForm::Tipo tipo, bool previa)
{
    // no printer check here: without one the report goes to the preview or to a PDF file
    if (dm_)
        relatorioListaCadastro(*dm_, tipo == TfrmBaseForm::Tipo::Contribuintes, previa, interacaoJanelas());
}

void TfrmMain::cadastroAbrirOuExcluir(TfrmBaseForm::Tipo tipo, bool excluir)
{
    const bool existia = tipo == TfrmBaseForm::Tipo::Declarantes     ? !declarantes_.isNull()
                         : tipo == TfrmBaseForm::Tipo::Contribuintes ? !contribuintes_.isNull()
                                                                     : !declaracoes_.isNull();
    mostrarLista(tipo);
    if (!existia)
        return;
    if (excluir)
        comandoExcluir();
    else
        comandoAbrir();
}

bool TfrmMain::preRequisitosDeclaracao(bool deMenu)
{
    if (!dm_)
        return false;
    std::optional<FaltaPreRequisito> falta;
    QIcon figura;
    try {
        if (!dm_->existeAlgumDeclarante()) {
            falta = FaltaPreRequisito::Declarante;
            figura = acao(QStringLiteral("declarantes"))->icon();
        } else if (!dm_->existeAlgumContribuinte()) {
            falta = deMenu ? FaltaPreRequisito::ContribuinteMenu : FaltaPreRequisito::ContribuinteBarra;
            figura = acao(QStringLiteral("contribuintes"))->icon();
        }
    } catch (const banco::ErroBanco &e) {
        interacaoJanelas().erro(QStringLiteral("Erro"), textoErroBanco(e, CaminhoBanco));
        return false;
    }
    if (!falta)
        return true;
    TfrmAviso aviso(figura, linhasPreRequisito(*falta), this);
    exibirModal(aviso);
    return false;
}

void TfrmMain::novaDeclaracaoDoMenu()
{
    if (!preRequisitosDeclaracao(true))
        return;
    HabilitarBotoes(false);
    NovaDeclaracao(*dm_, this);
}

void TfrmMain::botaoKemst()
{
    if (!preRequisitosDeclaracao(false))
        return;
    mostrarLista(TfrmBaseForm::Tipo::Declaracoes);
    acao(QStringLiteral("validar"))->setEnabled(true);
}

void TfrmMain::comandoCalculadora() { abrirCalculadora(); }

void TfrmMain::comandoSobre()
{
    if (sobreAberto_)
        return;
    sobreAberto_ = true;
    TfrmSobre sobre(this);
    exibirModal(sobre);
    sobreAberto_ = false;
}

void TfrmMain::iniciarAtualizador() { IniciarAtualizador(); }

void TfrmMain::abrirManual() { abrirManualKemst(); }

void TfrmMain::abrirCentroDeControleFirebird()
{
    const QString exe = arquivoPrograma(QStringLiteral("fbccapp"));
    if (QFileInfo(exe).isExecutable() && QProcess::startDetached(exe, {}))
        return;
    const bool remota = LerConfigVazio(QStringLiteral("Rede"), QStringLiteral("Conexao")) == u"Remota";
    interacaoJanelas().informacao(
        QStringLiteral("Informação"),
        QStringLiteral("O Centro de Controle do Firebird não está disponível neste sistema.\r\r")
            + (remota ? QStringLiteral("O servidor Firebird da conexão remota é controlado na máquina em que está instalado.")
                      : QStringLiteral("O KEM-ST usa o Firebird embutido no próprio programa: não há um servidor a "
                                       "controlar."))
            + QStringLiteral("\r\rPara examinar o Banco de Dados use \"Diagnóstico do Sistema\" ou \"Corrigir Banco de "
                             "Dados Corrompido\" no menu Ferramentas."));
}

} // namespace kemst
