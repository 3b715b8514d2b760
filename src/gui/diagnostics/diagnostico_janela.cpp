/*
 * Runs a frameless four-page wizard for system diagnosis: start, diagnosis, report and conclusion,
 * chosen from a side list or with Previous and Next. SistemaJanelas supplies the machine and
 * window facts. "Executar" creates a diag::Diagnostico on that source and the data module, and
 * links its callbacks to icons and bold text for each exam. The run is synchronous; event
 * processing inside the callbacks keeps "Parar" and closing usable while it runs. When the run
 * ends, the report widgets are shown only if it completed, and the conclusion page is rebuilt from
 * the advice, grouped by exam. Closing deletes the report file, but during a run the close is put
 * off until the run ends. Dragging the title strip moves the window.
 */
#include "gui/diagnostics/diagnostico_janela.h"

#include "gui/comum/caixas.h"
#include "gui/comum/escolha_arquivos.h"
#include "storage/interacao.h"
#include "gui/diagnostics/janelas_x11.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace kemst {

namespace {

// Labels wrap by default; quebra false is for short pieces laid out side by side on one line.
QLabel *rotulo(const QString &texto, QWidget *pai, bool quebra = true)
{
    auto *l = new QLabel(texto, pai);
    l->setWordWrap(quebra);
    return l;
}

// Shared by page construction and by executar, which puts this text back after a cancelled run has
// replaced it. The link handler ignores the href and always goes to the report page.
QString textoLinkDiagnostico()
{
    return QStringLiteral("Clique em <a href=\"relatorio\">Relatório</a> para verificar os resultados do diagnóstico.");
}

} // namespace

// ------------------------------------------------------------------ machine answers

diag::InfoMaquina SistemaJanelas::maquina()
{
    // The base class values are kept; the screen fields are overwritten only when a primary screen
    // exists.
    diag::InfoMaquina m = SistemaDiagnostico::maquina();
    if (QScreen *tela = QGuiApplication::primaryScreen()) {
        m.largura = QString::number(tela->size().width());
        m.altura = QString::number(tela->size().height());
        m.bitsPorPixel = QString::number(tela->depth());
        m.frequenciaTela = QString::number(qRound(tela->refreshRate()));
        const QRect area = tela->availableGeometry();
        // The bottom and right edges are position plus size: an area at y 0 with height 1040 gives
        // a bottom of "1040".
        m.areaBaixo = QString::number(area.y() + area.height());
        m.areaEsquerda = QString::number(area.x());
        m.areaDireita = QString::number(area.x() + area.width());
        m.areaTopo = QString::number(area.y());
    }
    if (QInputMethod *im = QGuiApplication::inputMethod())
        m.layoutTeclado = im->locale().name();
    m.impressoras = QPrinterInfo::availablePrinterNames();
    return m;
}

QStringList SistemaJanelas::janelas() { return janelasVisiveis(); }

// ------------------------------------------------------------------ the wizard

TfrmDiag::TfrmDiag(TDMKEMST *dm, QWidget *pai, diag::SistemaDiagnostico *sistema)
    : QDialog(pai, Qt::Dialog | Qt::FramelessWindowHint), dm_(dm)
{
    // When no source is passed, the dialog creates and owns a SistemaJanelas. A source that is
    // passed in is only used, and it must outlive the dialog.
    if (!sistema) {
        sistemaProprio_ = std::make_unique<SistemaJanelas>();
        sistema = sistemaProprio_.get();
    }
    sistema_ = sistema;
    setWindowTitle(QStringLiteral("Diagnóstico do Sistema"));
    setObjectName(QStringLiteral("TfrmDiag"));
    resize(720, 500);

    auto *moldura = new QFrame(this);
    moldura->setFrameShape(QFrame::Box);
    auto *fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    fora->addWidget(moldura);
    auto *geral = new QVBoxLayout(moldura);
    geral->setContentsMargins(1, 1, 1, 8);

    // title strip: moves the window; its button closes it
    faixa_ = new QWidget(moldura);
    // Without auto-fill the palette's window colour would not be painted behind the strip.
    faixa_->setAutoFillBackground(true);
    QPalette pf = faixa_->palette();
    pf.setColor(QPalette::Window, QColor(0x1F, 0x4E, 0x79));
    pf.setColor(QPalette::WindowText, Qt::white);
    faixa_->setPalette(pf);
    auto *lf = new QHBoxLayout(faixa_);
    lf->setContentsMargins(10, 4, 4, 4);
    auto *titulo = new QLabel(QStringLiteral("Diagnóstico do Sistema"), faixa_);
    QFont ft = titulo->font();
    ft.setBold(true);
    titulo->setFont(ft);
    lf->addWidget(titulo, 1);
    fechar_ = new QToolButton(faixa_);
    fechar_->setText(QStringLiteral("✕"));
    fechar_->setToolTip(QStringLiteral("Fechar"));
    fechar_->setAutoRaise(true);
    lf->addWidget(fechar_);
    // Filtering both the strip and its title lets a drag on either move the window; the close
    // button is not filtered and keeps its clicks.
    faixa_->installEventFilter(this);
    titulo->installEventFilter(this);
    geral->addWidget(faixa_);

    auto *meio = new QHBoxLayout;
    meio->setContentsMargins(8, 8, 8, 0);
    passos_ = new QListWidget(moldura);
    // The list rows and the pages share indexes 0 to 3, matching Inicio to Conclusao, so these
    // names must stay in the same order as the addWidget calls below.
    passos_->addItems({QStringLiteral("Início"), QStringLiteral("Diagnóstico"), QStringLiteral("Relatório"),
                       QStringLiteral("Conclusão")});
    passos_->setFixedWidth(140);
    meio->addWidget(passos_);
    paginas_ = new QStackedWidget(moldura);
    paginas_->addWidget(criarInicio());
    paginas_->addWidget(criarDiagnostico());
    paginas_->addWidget(criarRelatorio());
    paginas_->addWidget(criarConclusao());
    meio->addWidget(paginas_, 1);
    geral->addLayout(meio, 1);

    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(8, 8, 8, 0);
    anterior_ = new QPushButton(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Anterior"), moldura);
    proximo_ = new QPushButton(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Próximo"), moldura);
    executar_ = new QPushButton(style()->standardIcon(QStyle::SP_MediaPlay), QStringLiteral("Executar"), moldura);
    parar_ = new QPushButton(style()->standardIcon(QStyle::SP_MediaStop), QStringLiteral("Parar"), moldura);
    // Parar is enabled only while a run is in progress.
    parar_->setEnabled(false);
    botoes->addWidget(anterior_);
    botoes->addWidget(proximo_);
    botoes->addStretch(1);
    botoes->addWidget(executar_);
    botoes->addWidget(parar_);
    geral->addLayout(botoes);

    connect(fechar_, &QToolButton::clicked, this, &TfrmDiag::close);
    connect(passos_, &QListWidget::currentRowChanged, this, [this](int r) {
        // A row of -1 arrives when the list has no current row; it is ignored.
        if (r >= 0)
            irPara(r);
    });
    connect(anterior_, &QPushButton::clicked, this, [this] { irPara(pagina() - 1); });
    connect(proximo_, &QPushButton::clicked, this, [this] { irPara(pagina() + 1); });
    connect(executar_, &QPushButton::clicked, this, [this] {
        try {
            executar();
        } catch (const std::exception &e) {
            // An exception from the run is shown as an error box instead of leaving the click
            // handler.
            interacaoJanelas().erro(QStringLiteral("Erro"), QString::fromUtf8(e.what()));
        }
    });
    connect(parar_, &QPushButton::clicked, this, [this] {
        if (diag_ && executando_)
            diag_->parar();
    });
    // Going to the first page also sets the enabled state of Previous and Next.
    irPara(Inicio);
}

TfrmDiag::~TfrmDiag() = default;

QWidget *TfrmDiag::criarInicio()
{
    auto *p = new QWidget;
    auto *l = new QVBoxLayout(p);
    auto *b = rotulo(QStringLiteral("Bem vindo ao módulo de Diagnóstico do Sistema"), p);
    QFont f = b->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    b->setFont(f);
    l->addWidget(b);
    l->addSpacing(12);
    l->addWidget(rotulo(QStringLiteral("Este módulo poderá auxiliar na resolução de problemas de acesso e utilização "
                                       "deste sistema, bem como gerar resultados que poderão ser analisados pelo suporte "
                                       "técnico da TESORIA, se necessário."),
                        p));
    l->addSpacing(12);
    auto *linha = new QHBoxLayout;
    linha->addWidget(rotulo(QStringLiteral("Para prosseguir com o diagnóstico, por favor, clique no botão \"Executar\" ("), p, false));
    auto *img = new QLabel(p);
    img->setPixmap(style()->standardIcon(QStyle::SP_MediaPlay).pixmap(16, 16));
    linha->addWidget(img);
    linha->addWidget(rotulo(QStringLiteral(") abaixo."), p, false));
    linha->addStretch(1);
    l->addLayout(linha);
    l->addStretch(1);
    return p;
}

QWidget *TfrmDiag::criarDiagnostico()
{
    auto *p = new QWidget;
    auto *l = new QVBoxLayout(p);
    // One line per exam. The icon stays hidden until that exam starts, but it keeps its space so
    // the texts stay aligned.
    for (int k = 0; k < diag::NumeroExames; ++k) {
        auto *linha = new QHBoxLayout;
        icones_[k] = new QLabel(p);
        icones_[k]->setFixedSize(20, 20);
        icones_[k]->setVisible(false);
        QSizePolicy sp = icones_[k]->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        icones_[k]->setSizePolicy(sp);
        linhas_[k] = new QLabel(diag::linhaExame(k), p);
        linha->addWidget(icones_[k]);
        linha->addWidget(linhas_[k], 1);
        l->addLayout(linha);
    }
    l->addSpacing(12);
    status_ = new QLabel(p);
    l->addWidget(status_);
    linkDiag_ = rotulo(textoLinkDiagnostico(), p);
    // The link appears only after a run ends, with a text that depends on how the run ended.
    linkDiag_->setVisible(false);
    connect(linkDiag_, &QLabel::linkActivated, this, [this](const QString &) { irPara(Relatorio); });
    l->addWidget(linkDiag_);
    l->addStretch(1);
    return p;
}

QWidget *TfrmDiag::criarRelatorio()
{
    auto *p = new QWidget;
    auto *l = new QVBoxLayout(p);
    linkRel_ = rotulo(QStringLiteral("Clique em <a href=\"conclusao\">Conclusão</a> para visualizar os possíveis problemas "
                                     "encontrados e sugestões para correção."),
                      p);
    connect(linkRel_, &QLabel::linkActivated, this, [this](const QString &) { irPara(Conclusao); });
    l->addWidget(linkRel_);
    l->addSpacing(12);
    tituloRel_ = new QLabel(QStringLiteral("Relatório do Diagnóstico"), p);
    QFont f = tituloRel_->font();
    f.setBold(true);
    tituloRel_->setFont(f);
    l->addWidget(tituloRel_);
    auto *b = new QHBoxLayout;
    abrir_ = new QPushButton(QStringLiteral("&Abrir no Bloco de Notas"), p);
    salvar_ = new QPushButton(QStringLiteral("&Salvar em Arquivo"), p);
    b->addWidget(abrir_);
    b->addWidget(salvar_);
    b->addStretch(1);
    l->addLayout(b);
    l->addStretch(1);
    // The report widgets stay hidden until a run completes.
    for (QWidget *w : {static_cast<QWidget *>(linkRel_), static_cast<QWidget *>(tituloRel_),
                       static_cast<QWidget *>(abrir_), static_cast<QWidget *>(salvar_)})
        w->setVisible(false);
    connect(abrir_, &QPushButton::clicked, this, &TfrmDiag::abrirNoEditor);
    connect(salvar_, &QPushButton::clicked, this, &TfrmDiag::salvarEmArquivo);
    return p;
}

QWidget *TfrmDiag::criarConclusao()
{
    auto *rolagem = new QScrollArea;
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto *p = new QWidget;
    auto *l = new QVBoxLayout(p);
    l->setSpacing(2);
    // Each exam index has a toggle button and a body, both hidden until construirConclusao gives
    // that group advice.
    for (int g = 0; g < diag::NumeroExames; ++g) {
        grupos_[g] = new QToolButton(p);
        grupos_[g]->setText(diag::tituloGrupo(g));
        grupos_[g]->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        grupos_[g]->setArrowType(Qt::RightArrow);
        grupos_[g]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        grupos_[g]->setVisible(false);
        corpos_[g] = new QWidget(p);
        layoutCorpos_[g] = new QVBoxLayout(corpos_[g]);
        layoutCorpos_[g]->setContentsMargins(24, 4, 4, 8);
        corpos_[g]->setVisible(false);
        l->addWidget(grupos_[g]);
        l->addWidget(corpos_[g]);
        connect(grupos_[g], &QToolButton::clicked, this, [this, g] { abrirGrupo(g); });
    }
    semErros_ = new QLabel(QStringLiteral("Não foram detectados erros no sistema."), p);
    semErros_->setVisible(false);
    l->addWidget(semErros_);
    l->addStretch(1);
    rolagem->setWidget(p);
    return rolagem;
}

int TfrmDiag::pagina() const { return paginas_->currentIndex(); }

void TfrmDiag::irPara(int p)
{
    // Out-of-range pages are ignored, so Previous on the first page and Next on the last do
    // nothing.
    if (p < Inicio || p > Conclusao)
        return;
    paginas_->setCurrentIndex(p);
    if (passos_->currentRow() != p) {
        // Blocking the list's signals keeps currentRowChanged from calling irPara again while the
        // row is being synced.
        QSignalBlocker b(passos_);
        passos_->setCurrentRow(p);
    }
    atualizarNavegacao();
}

void TfrmDiag::atualizarNavegacao()
{
    // Both buttons are disabled during a run, and each is also disabled at its end of the pages.
    anterior_->setEnabled(!executando_ && pagina() > Inicio);
    proximo_->setEnabled(!executando_ && pagina() < Conclusao);
}

// Reads the recorded state with a bounds check; an exam outside 0 to NumeroExames-1 gives an empty
// string.
QString TfrmDiag::iconeExame(int exame) const { return exame >= 0 && exame < diag::NumeroExames ? estados_[exame] : QString(); }

void TfrmDiag::definirIcone(int exame, const QString &estado)
{
    estados_[exame] = estado;
    // Any state other than "ok", "alerta" or "erro", including "andamento", gets the reload icon.
    QStyle::StandardPixmap sp = QStyle::SP_BrowserReload;
    if (estado == u"ok")
        sp = QStyle::SP_DialogApplyButton;
    else if (estado == u"alerta")
        sp = QStyle::SP_MessageBoxWarning;
    else if (estado == u"erro")
        sp = QStyle::SP_MessageBoxCritical;
    icones_[exame]->setPixmap(style()->standardIcon(sp).pixmap(18, 18));
    icones_[exame]->setToolTip(estado);
    icones_[exame]->setVisible(true);
}

void TfrmDiag::executar()
{
    // A second click reaching here through processEvents during a run returns at once.
    if (executando_)
        return;
    executando_ = true;
    executar_->setEnabled(false);
    parar_->setEnabled(true);
    passos_->setEnabled(false);
    linkDiag_->setVisible(false);
    status_->setText(QStringLiteral("Executando Diagnóstico..."));
    irPara(PaginaDiagnostico);

    // Each run creates a new Diagnostico, replacing the one from the previous run.
    diag_ = std::make_unique<diag::Diagnostico>(*sistema_, dm_);
    // Lets queued events, such as a click on Parar or a close, be handled while the synchronous
    // run is in progress.
    diag_->eventos = [] { QApplication::processEvents(); };
    // The external aoIniciarExame hook runs first, then the exam's line shows the "andamento" icon
    // in bold.
    diag_->aoIniciarExame = [this](int exame) {
        if (aoIniciarExame)
            aoIniciarExame(exame);
        definirIcone(exame, QStringLiteral("andamento"));
        QFont f = linhas_[exame]->font();
        f.setBold(true);
        linhas_[exame]->setFont(f);
        QApplication::processEvents();
    };
    diag_->aoTerminarExame = [this](int exame, diag::IconeExame icone) {
        switch (icone) {
        case diag::IconeExame::Ok: definirIcone(exame, QStringLiteral("ok")); break;
        case diag::IconeExame::Alerta: definirIcone(exame, QStringLiteral("alerta")); break;
        case diag::IconeExame::Erro: definirIcone(exame, QStringLiteral("erro")); break;
        // Any other icon value leaves the "andamento" icon in place, but the line still stops
        // being bold.
        default: break;
        }
        QFont f = linhas_[exame]->font();
        f.setBold(false);
        linhas_[exame]->setFont(f);
    };
    // Blocks until every exam has run or the run is stopped; false means it was stopped.
    const bool concluido = diag_->executar();
    executando_ = false;

    // A recording error is shown whether or not the run completed.
    if (!diag_->erroGravacao().isEmpty())
        interacaoJanelas().erro(QStringLiteral("Erro"), diag_->erroGravacao());
    const bool mostrar = concluido;
    // After a cancelled run the old advice is removed, so the conclusion page shows nothing.
    if (!concluido) {
        status_->setText(QStringLiteral("Diagnóstico Cancelado"));
        linkDiag_->setText(QStringLiteral("Não foi possível concluir o Diagnóstico.<br>O processo foi cancelado pelo usuário."));
        esconderConclusao();
    } else {
        status_->setText(QStringLiteral("Diagnóstico Concluído"));
        linkDiag_->setText(textoLinkDiagnostico());
        construirConclusao();
    }
    for (QWidget *w : {static_cast<QWidget *>(linkRel_), static_cast<QWidget *>(tituloRel_),
                       static_cast<QWidget *>(abrir_), static_cast<QWidget *>(salvar_)})
        w->setVisible(mostrar);
    linkDiag_->setVisible(true);
    executar_->setEnabled(true);
    parar_->setEnabled(false);
    passos_->setEnabled(true);
    atualizarNavegacao();
    // Finishes a close that closeEvent or reject put off during the run.
    if (fecharAoTerminar_)
        close();
}

void TfrmDiag::esconderConclusao()
{
    for (int g = 0; g < diag::NumeroExames; ++g) {
        grupos_[g]->setVisible(false);
        corpos_[g]->setVisible(false);
        // takeAt(0) is repeated until the layout is empty, deleting each advice label and its
        // layout item.
        while (QLayoutItem *i = layoutCorpos_[g]->takeAt(0)) {
            delete i->widget();
            delete i;
        }
    }
    semErros_->setVisible(false);
}

void TfrmDiag::construirConclusao()
{
    esconderConclusao();
    const auto conselhos = diag_->conselhos();
    for (const auto &c : conselhos) {
        // Several pieces of advice can share a group; they all go into that group's body, which
        // stays hidden until its button is clicked.
        auto *titulo = new QLabel(corpos_[c.grupo]);
        titulo->setPixmap(QPixmap());
        titulo->setText(c.titulo);
        // This object name is how conselhosDoGrupo tells title labels apart from text labels.
        titulo->setObjectName(QStringLiteral("tituloConselho"));
        QFont f = titulo->font();
        f.setBold(true);
        titulo->setFont(f);
        auto *texto = rotulo(c.texto, corpos_[c.grupo]);
        layoutCorpos_[c.grupo]->addWidget(titulo);
        layoutCorpos_[c.grupo]->addWidget(texto);
        grupos_[c.grupo]->setVisible(true);
    }
    // The "no errors" line appears only when there is no advice at all.
    semErros_->setVisible(conselhos.isEmpty());
}

QStringList TfrmDiag::conselhosDoGrupo(int g) const
{
    QStringList r;
    // findChildren searches the body recursively and returns the title labels in child order.
    const auto titulos = corpos_[g]->findChildren<QLabel *>(QStringLiteral("tituloConselho"));
    for (const QLabel *l : titulos)
        r << l->text();
    return r;
}

void TfrmDiag::abrirGrupo(int g)
{
    // Works as an accordion: every body is closed first, then the clicked one is opened, unless it
    // was already open, in which case all stay closed.
    const bool abrir = !corpos_[g]->isVisible();
    for (int k = 0; k < diag::NumeroExames; ++k) {
        corpos_[k]->setVisible(false);
        grupos_[k]->setArrowType(Qt::RightArrow);
    }
    corpos_[g]->setVisible(abrir);
    grupos_[g]->setArrowType(abrir ? Qt::DownArrow : Qt::RightArrow);
}

void TfrmDiag::abrirNoEditor()
{
    // Before any run, the default report path is used.
    const QString arquivo = diag_ ? diag_->arquivo : diag::arquivoRelatorio();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(arquivo)))
        interacaoJanelas().erro(QStringLiteral("Erro"),
                                QStringLiteral("Não foi possível abrir o relatório %1 no editor de textos.").arg(arquivo));
}

void TfrmDiag::salvarEmArquivo()
{
    // Saving needs the report of a run, so before any run the button does nothing.
    if (!diag_)
        return;
    PedidoArquivo pedido;
    pedido.tipo = PedidoArquivo::Salvar;
    pedido.titulo = QStringLiteral("Salvar em Arquivo");
    pedido.inicial = diag::pastaCopiaRelatorio() + u'/' + diag::nomeCopiaRelatorio() + QStringLiteral(".txt");
    pedido.filtro = QStringLiteral("Arquivo Texto (.txt) (*.txt);;Todos os Arquivos (*)");
    pedido.sufixo = QStringLiteral("txt");
    pedido.confirmarSobrescrita = true;
    const QString arquivo = escolherArquivo(this, pedido);
    // An empty name means the user cancelled the file dialog.
    if (arquivo.isEmpty())
        return;
    QString erro;
    if (!diag_->relatorio().salvar(arquivo, &erro))
        interacaoJanelas().erro(QStringLiteral("Erro"), erro);
}

void TfrmDiag::closeEvent(QCloseEvent *ev)
{
    if (executando_) {
        // the examination in progress finishes first
        fecharAoTerminar_ = true;
        if (diag_)
            diag_->parar();
        ev->ignore();
        return;
    }
    // Outside a run, every close deletes the report file before the dialog closes.
    diag::apagarRelatorio(diag_ ? diag_->arquivo : diag::arquivoRelatorio());
    QDialog::closeEvent(ev);
}

// Esc reaches here and not closeEvent, so it needs the same deferral during a run and the same
// deletion of the report file afterwards.
void TfrmDiag::reject()
{
    if (executando_) {
        fecharAoTerminar_ = true;
        if (diag_)
            diag_->parar();
        return;
    }
    diag::apagarRelatorio(diag_ ? diag_->arquivo : diag::arquivoRelatorio());
    QDialog::reject();
}

bool TfrmDiag::eventFilter(QObject *obj, QEvent *ev)
{
    if (ev->type() == QEvent::MouseButtonPress) {
        auto *m = static_cast<QMouseEvent *>(ev);
        if (m->button() == Qt::LeftButton) {
            // Stores the cursor's offset from the window's top-left corner. With the window at
            // (100,100) and a press at (130,110), the offset is (30,10), and a move to (200,150)
            // puts the window at (170,140).
            arrasto_ = m->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        }
    } else if (ev->type() == QEvent::MouseMove) {
        auto *m = static_cast<QMouseEvent *>(ev);
        if (m->buttons() & Qt::LeftButton) {
            move(m->globalPosition().toPoint() - arrasto_);
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

void abrirDiagnostico(TDMKEMST *dm, QWidget *principal)
{
    // The dialog opens over the current active window when one exists, and the active window is
    // restored after it closes.
    QWidget *anterior = JanelaAtiva();
    TfrmDiag d(dm, anterior ? anterior : principal);
    definirJanelaAtiva(&d);
    exibirModal(d);
    definirJanelaAtiva(anterior);
}

} // namespace kemst
