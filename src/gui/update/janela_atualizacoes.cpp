/*
 * Implements the updater window. On first show it queries the site for the latest version on a
 * worker thread. If a newer version is offered and the program folder is writable, it downloads
 * the installer, verifies its signature and its signed product and version, closes the running
 * program and runs the installer silently. The query thread reports back through a queued call to
 * mostrarResultado, while parar_ tells it to stop; the destructor and closeEvent both wait for it.
 * The download and installation run on the GUI thread with nested event loops, and baixando_ and
 * atualizando_ turn a close into a cancel or a refusal.
 */
#include "gui/update/janela_atualizacoes.h"

#include "update/aplicativos.h"
#include "update/assinatura.h"
#include "update/fechamento.h"
#include "storage/pastas.h"
#include "platform/instancia_unica.h"
#include "gui/comum/interacao_gui.h"
#include "storage/configuracoes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QThread>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace kemst {

namespace {

const QString ErroSite = QStringLiteral("Erro ao tentar acessar o site da TESORIA.");

// True when a file can be made in the folder (tried, not guessed from the permissions).
bool pastaGravavel(const QString &pasta)
{
    // The XXXXXX pattern makes QTemporaryFile pick a unique name. The file is removed when t goes
    // out of scope, so the probe leaves nothing behind.
    QTemporaryFile t(pasta + QStringLiteral("/.kemst-escrita-XXXXXX"));
    return t.open();
}

// The last lines the installer wrote on its error output.
QString finalDaSaida(const QByteArray &saida)
{
    // Keeps the trimmed non-empty lines, joins the last three with spaces and cuts the result to
    // 400 characters. With only two lines, qMax gives a start of 0 and both are kept.
    QStringList linhas;
    for (const QString &l : QString::fromLocal8Bit(saida).split(u'\n'))
        if (!l.trimmed().isEmpty())
            linhas << l.trimmed();
    return linhas.mid(qMax(0, int(linhas.size()) - 3)).join(u' ').left(400);
}

} // namespace

const QString TextoInstalacaoDoSistema =
    QStringLiteral("O KEM-ST foi instalado para todos os usuários deste computador, numa pasta que este usuário não pode "
                   "alterar: o administrador instala as atualizações pelo gerenciador de pacotes do sistema.");

// Arguments by position: 0 is the application key, 1 the version in use, 2 the running program's
// window title, and 3 is "1" to close once the query ends. value turns missing arguments into
// empty strings, so fecharAoTerminar_ is then false.
TfrmAtualizacoes::TfrmAtualizacoes(const QStringList &argumentos, Interacao &interacao, QWidget *pai)
    : QWidget(pai), interacao_(interacao)
{
    aplicativo_ = argumentos.value(0);
    versao_ = argumentos.value(1);
    titulo_ = argumentos.value(2);
    fecharAoTerminar_ = argumentos.value(3) == u"1";

    setWindowTitle(QStringLiteral("Atualizações"));
    auto *quadro = new QGroupBox(QStringLiteral(" Consultar Atualizações Disponíveis "), this);
    auto *g = new QGridLayout(quadro);
    g->addWidget(new QLabel(QStringLiteral("Versão sendo utilizada:"), quadro), 0, 0);
    lblVersaoAtual_ = new QLabel(versao_, quadro);
    QFont negrito = lblVersaoAtual_->font();
    negrito.setBold(true);
    lblVersaoAtual_->setFont(negrito);
    lblVersaoAtual_->setStyleSheet(QStringLiteral("color: green;"));
    g->addWidget(lblVersaoAtual_, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Versão disponível no site:"), quadro), 1, 0);
    lblVersaoSite_ = new QLabel(quadro);
    lblVersaoSite_->setFont(negrito);
    lblVersaoSite_->setVisible(false);
    g->addWidget(lblVersaoSite_, 1, 1);
    lblMensagem_ = new QLabel(QStringLiteral("Consultando TESORIA..."), quadro);
    g->addWidget(lblMensagem_, 2, 0, 1, 2);
    lblProgresso_ = new QLabel(quadro);
    lblProgresso_->setVisible(false);
    g->addWidget(lblProgresso_, 3, 0, 1, 2);
    barra_ = new QProgressBar(quadro);
    barra_->setVisible(false);
    barra_->setTextVisible(false);
    g->addWidget(barra_, 4, 0, 1, 2);
    lblMotivo_ = new QLabel(quadro);
    lblMotivo_->setWordWrap(true);
    lblMotivo_->setVisible(false);
    g->addWidget(lblMotivo_, 5, 0, 1, 2);
    g->setColumnStretch(1, 1);

    btnAtualizar_ = new QPushButton(QStringLiteral("Atualizar Automaticamente"), this);
    btnAtualizar_->setEnabled(false);
    btnAtualizar_->setVisible(false); // the window grows to show it when an update exists
    btnFechar_ = new QPushButton(QStringLiteral("&Fechar"), this);
    btnFechar_->setEnabled(false);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(btnAtualizar_);
    botoes->addStretch();
    botoes->addWidget(btnFechar_);
    auto *l = new QVBoxLayout(this);
    l->addWidget(quadro);
    l->addLayout(botoes);
    // SetFixedSize makes the window follow its contents, so each adjustSize below grows or shrinks
    // it as labels and the button appear.
    l->setSizeConstraint(QLayout::SetFixedSize);
    quadro->setMinimumWidth(400);

    // during the download "&Fechar" cancels it (the window closes once it has stopped)
    connect(btnFechar_, &QPushButton::clicked, this, [this] {
        if (baixando_)
            cancelarDownload_ = true;
        else
            close();
    });
    connect(btnAtualizar_, &QPushButton::clicked, this, &TfrmAtualizacoes::atualizarAutomaticamente);
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape acts only while Fechar is enabled, so it cannot close the window while that button is
    // disabled.
    connect(esc, &QShortcut::activated, btnFechar_, [this] {
        if (btnFechar_->isEnabled())
            btnFechar_->click();
    });
    // The network settings are read once; both the query and the download use this copy.
    rede_ = ConfiguracaoRede::lerConfig();
}

TfrmAtualizacoes::~TfrmAtualizacoes()
{
    // A query still running is told to stop and awaited before its thread object is deleted,
    // because the thread's function refers to this window.
    if (trabalhador_) {
        parar_ = true;
        trabalhador_->wait();
        delete trabalhador_;
    }
}

void TfrmAtualizacoes::showEvent(QShowEvent *ev)
{
    QWidget::showEvent(ev);
    // Only the first show starts the work. The zero-delay timer lets the window appear and paint
    // before the query begins.
    if (exibida_)
        return;
    exibida_ = true;
    QTimer::singleShot(0, this, [this] {
        raise();
        activateWindow();
        repaint();
        // The file that arquivoExecutavel gives for "TempFile" is removed before the query starts.
        QFile::remove(arquivoExecutavel(QStringLiteral("TempFile")));
        iniciarConsulta();
    });
}

void TfrmAtualizacoes::iniciarConsulta()
{
    // A query already in progress is not started a second time.
    if (trabalhador_)
        return;
    parar_ = false;
    // The application key and network settings are copied into the thread's function. The thread
    // reaches the window only through parar_ and the queued call.
    const QString aplicativo = aplicativo_;
    const ConfiguracaoRede rede = rede_;
    trabalhador_ = QThread::create([this, aplicativo, rede] {
        QThread::msleep(10);
        OpcoesRequisicao op;
        op.interromper = [this] { return parar_.load(); };
        // The version answer is limited to 4096 bytes.
        op.limiteCorpo = 4096;
        const ResultadoConsulta r = ConsultarSite(aplicativo, true, rede, op);
        // Once stopping, no result is posted; otherwise mostrarResultado runs later on the
        // window's thread.
        if (!parar_)
            QMetaObject::invokeMethod(this, [this, r] { mostrarResultado(r); }, Qt::QueuedConnection);
    });
    trabalhador_->start();
}

void TfrmAtualizacoes::mostrarResultado(const ResultadoConsulta &r)
{
    if (parar_)
        return; // the window is closing
    // By now the thread has posted its result and is ending, so wait returns quickly. The slot is
    // cleared so another query could start.
    if (trabalhador_) {
        trabalhador_->wait();
        delete trabalhador_;
        trabalhador_ = nullptr;
    }
    if (!r.mensagem.isEmpty())
        interacao_.aviso(QStringLiteral("Atenção"), r.mensagem);
    const QString resposta = r.texto.trimmed();
    // An empty answer or "0" shows the query's reason below the messages.
    if (resposta == u"0" || resposta.isEmpty())
        mostrarMotivo(r.motivo);
    bool respondida = true;
    // Empty or "?" counts as invalid and "0" as a site error. Text that versaoMaisNova can compare
    // is either newer or not. Anything else leaves the labels untouched and records no date.
    if (resposta.isEmpty() || resposta == u"?") {
        lblVersaoSite_->setText(QStringLiteral("?"));
        lblVersaoSite_->setVisible(true);
        lblMensagem_->setText(QStringLiteral("A consulta retornou um valor inválido. Tente novamente mais tarde."));
    } else if (resposta == u"0") {
        lblVersaoSite_->setText(QStringLiteral("?"));
        lblVersaoSite_->setVisible(true);
        lblMensagem_->setText(ErroSite);
    } else if (const auto nova = versaoMaisNova(resposta, versao_)) {
        lblVersaoSite_->setText(resposta);
        lblVersaoSite_->setVisible(true);
        // The program folder is probed for writing only when the site version is newer.
        if (*nova && !pastaGravavel(pastaExecutavel())) {
            // an installation for every user: only the administrator updates it
            lblMensagem_->setText(QStringLiteral("Existe uma atualização disponível para download."));
            mostrarMotivo(TextoInstalacaoDoSistema);
        } else if (*nova) {
            // verificarInstalador later requires the signed installer to carry exactly this
            // version.
            versaoAnunciada_ = resposta;
            lblMensagem_->setText(QStringLiteral("Existe uma atualização disponível para download."));
            btnAtualizar_->setVisible(true);
            btnAtualizar_->setEnabled(true);
            adjustSize();
        } else {
            lblMensagem_->setText(QStringLiteral("Você está utilizando a versão mais recente."));
        }
    } else {
        // an answer that is not a version: the query ends without a word
        respondida = false;
    }
    btnFechar_->setEnabled(true);
    // Every answer except an unrecognised one stores today's date, formatted ddMMyyyy, as
    // UltimaAtualizacao in the update section. That includes the invalid and error answers.
    if (respondida)
        gravarConfigAplicativo(aplicativo_, QString::fromUtf16(SecaoAtualiza), QStringLiteral("UltimaAtualizacao"),
                               QDate::currentDate().toString(QStringLiteral("ddMMyyyy")), interacao_);
    // With fecharAoTerminar_ set, the window closes right after showing the result; otherwise it
    // is only repainted.
    if (fecharAoTerminar_)
        close();
    else
        update();
}

void TfrmAtualizacoes::paintEvent(QPaintEvent *ev)
{
    QWidget::paintEvent(ev);
    // an available update starts by itself as soon as its button can be pressed
    if (btnAtualizar_->isVisible() && btnAtualizar_->isEnabled() && !atualizando_ && !pressionarPendente_) {
        // pressionarPendente_ keeps repeated paints from queueing more than one click. The state
        // is checked again when the timer fires, because it may have changed in between.
        pressionarPendente_ = true;
        QTimer::singleShot(0, this, [this] {
            pressionarPendente_ = false;
            if (btnAtualizar_->isVisible() && btnAtualizar_->isEnabled() && !atualizando_)
                btnAtualizar_->click();
        });
    }
}

void TfrmAtualizacoes::esperar(int ms)
{
    // Pauses for ms milliseconds while still handling events, so the window keeps repainting. The
    // timer belongs to the loop object and quits it.
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec();
}

void TfrmAtualizacoes::mostrarMotivo(const QString &motivo)
{
    lblMotivo_->setText(motivo);
    // An empty motivo hides the label; adjustSize refits the fixed-size window either way.
    lblMotivo_->setVisible(!motivo.isEmpty());
    adjustSize();
}

void TfrmAtualizacoes::falhaDownload(const QString &motivo)
{
    // Leaves only Fechar usable: atualizando_ is cleared, and the update button stays disabled
    // from the start of the attempt, so paintEvent does not click it again.
    lblProgresso_->setText(ErroSite);
    mostrarMotivo(motivo);
    atualizando_ = false;
    btnFechar_->setEnabled(true);
}

bool TfrmAtualizacoes::verificarInstalador(const QString &instalador, QString *motivo)
{
    // The signature is fetched from the direct-download address with SufixoAssinatura appended,
    // limited to 64 KiB and 60 seconds. The checks then run in order, and the first failure fills
    // motivo and returns false.
    OpcoesRequisicao opAssinatura;
    opAssinatura.limiteCorpo = 64 * 1024;
    opAssinatura.tempoTotalMs = 60000;
    const RespostaSite assinatura = requisitarSite(
        QUrl(DadosAplicativo(aplicativo_, QStringLiteral("cDirectDonwload")) + QString::fromUtf16(SufixoAssinatura)), rede_,
        opAssinatura);
    if (assinatura.situacao != RespostaSite::Situacao::Sucesso) {
        *motivo = QStringLiteral("A assinatura do instalador não foi obtida do site. ") + assinatura.motivo;
        return false;
    }
    QByteArray comentario;
    const ResultadoAssinatura r = verificarAssinatura(instalador, assinatura.corpo, chavePublicaEditor(), &comentario);
    if (r != ResultadoAssinatura::Valida) {
        *motivo = motivoAssinatura(r);
        return false;
    }
    // the signed description names the product and the version: an older installer,
    // genuinely signed, offered again behind a newer answer is refused
    QString produto, versao;
    if (!lerComentarioConfiavel(comentario, &produto, &versao) || produto != produtoAssinado(aplicativo_)) {
        *motivo = QStringLiteral("O instalador assinado não se identifica como %1 (descrição assinada: \"%2\").")
                      .arg(produtoAssinado(aplicativo_), QString::fromUtf8(comentario));
        return false;
    }
    if (versao != versaoAnunciada_) {
        *motivo =
            QStringLiteral("O instalador assinado é da versão %1, não da versão anunciada %2.").arg(versao, versaoAnunciada_);
        return false;
    }
    // versaoMaisNova yields an optional, and only a definite true passes, so an incomparable
    // version is refused as well.
    if (versaoMaisNova(versao, versao_) != true) {
        *motivo = QStringLiteral("O instalador assinado é da versão %1, que não é mais nova que a versão em uso %2.")
                      .arg(versao, versao_);
        return false;
    }
    return true;
}

bool TfrmAtualizacoes::executarInstalador(const QString &instalador, QString *motivo)
{
    // The installer is made owner-executable and run with /VERYSILENT from its own folder. Its
    // standard output is discarded and its standard error is kept for the failure message.
    QFile::setPermissions(instalador, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess p;
    p.setProgram(instalador);
    p.setArguments({QStringLiteral("/VERYSILENT")});
    p.setWorkingDirectory(QFileInfo(instalador).absolutePath());
    p.setStandardOutputFile(QProcess::nullDevice());
    QEventLoop laco;
    // The loop below runs only while the process is still running after it has started; its
    // finished signal ends the loop.
    connect(&p, &QProcess::finished, &laco, &QEventLoop::quit);
    p.start();
    if (!p.waitForStarted(30000)) {
        *motivo = QStringLiteral("O instalador não pôde ser iniciado (%1).").arg(p.errorString());
        return false;
    }
    // the window keeps painting while the installer works
    if (p.state() != QProcess::NotRunning)
        laco.exec();
    const QString saida = finalDaSaida(p.readAllStandardError());
    // Success needs a normal exit with code 0. A crash, or a non-zero code (reported with the last
    // error lines when there are any), fills motivo instead.
    if (p.exitStatus() != QProcess::NormalExit) {
        *motivo = QStringLiteral("O instalador terminou de forma anormal.");
    } else if (p.exitCode() != 0) {
        *motivo = QStringLiteral("O instalador terminou com o código %1").arg(p.exitCode())
                  + (saida.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + saida);
    } else {
        return true;
    }
    return false;
}

void TfrmAtualizacoes::atualizarAutomaticamente()
{
    // Runs the whole update on the GUI thread: download, verification, closing the program,
    // installation and restart. Each failure path clears atualizando_ and enables Fechar, and some
    // of them also close the window.
    if (atualizando_)
        return;
    atualizando_ = true;
    btnAtualizar_->setEnabled(false);
    mostrarMotivo(QString());

    // download; "&Fechar" cancels it
    lblProgresso_->setText(QStringLiteral("Download em andamento, aguarde..."));
    lblProgresso_->setVisible(true);
    // A range of 0..0 shows the bar as busy until the first report with a known total.
    barra_->setRange(0, 0);
    barra_->setValue(0);
    barra_->setVisible(true);
    adjustSize();
    OpcoesRequisicao op;
    op.progresso = [this](qint64 recebidos, qint64 total) {
        // Sizes are clamped to INT_MAX because the bar holds int values; the range is reset only
        // when the total changes.
        if (total > 0 && barra_->maximum() != int(qMin<qint64>(total, INT_MAX)))
            barra_->setRange(0, int(qMin<qint64>(total, INT_MAX)));
        if (total > 0)
            barra_->setValue(int(qMin<qint64>(recebidos, INT_MAX)));
    };
    cancelarDownload_ = false;
    // cancelarDownload_ is set by Fechar or by a close during the download, and is polled through
    // interromper.
    op.interromper = [this] { return cancelarDownload_.load(); };
    op.limiteCorpo = limiteDownload_;
    op.tempoTotalMs = tempoDownloadMs_;
    baixando_ = true;
    // Fechar stays usable during the download so it can cancel it, and is disabled again once
    // ConsultarSite returns.
    btnFechar_->setEnabled(true);
    // Blocks until the download finishes or is interrupted. On this call r.texto carries the
    // installer's path, as used below.
    const ResultadoConsulta r = ConsultarSite(aplicativo_, false, rede_, op);
    baixando_ = false;
    btnFechar_->setEnabled(false);
    if (r.interrompida) {
        // the partial file is gone; the window closes as asked
        lblProgresso_->setText(QStringLiteral("Download cancelado."));
        atualizando_ = false;
        btnFechar_->setEnabled(true);
        close();
        return;
    }
    lblProgresso_->setText(QStringLiteral("Download concluído. Preparando atualização..."));
    if (!r.mensagem.isEmpty())
        interacao_.aviso(QStringLiteral("Atenção"), r.mensagem);
    // Empty text or "0" means no installer was obtained; r.motivo says why.
    if (r.texto.isEmpty() || r.texto == u"0") {
        falhaDownload(r.motivo);
        return;
    }
    const QString instalador = r.texto;

    // only an installer signed by the publisher, of the announced version, is run
    QString motivo;
    if (!verificarInstalador(instalador, &motivo)) {
        // A file that fails verification is deleted before anything can run it.
        QFile::remove(instalador);
        falhaDownload(motivo);
        return;
    }

    // the running program closes through its user's own closing path
    const ResultadoFechamento fechamento = FecharAplicativo(titulo_);
    // Adiado means the program stayed open, so nothing is installed. Fechado records that the
    // program had been running, so it can be restarted if installation fails.
    if (fechamento == ResultadoFechamento::Adiado) {
        QFile::remove(instalador);
        const QString texto = QStringLiteral("A atualização foi adiada: o %1 continua aberto.")
                                  .arg(DadosAplicativo(aplicativo_, QStringLiteral("cProgName")));
        lblProgresso_->setText(texto);
        interacao_.informacao(QStringLiteral("Informação"),
                              texto + QStringLiteral("\rEla será oferecida de novo quando o programa for iniciado outra vez."));
        atualizando_ = false;
        btnFechar_->setEnabled(true);
        close();
        return;
    }
    const bool estavaAberto = fechamento == ResultadoFechamento::Fechado;
    // With no known total the bar was still busy; a 0..100 range lets the halfway mark show.
    if (barra_->maximum() <= 0)
        barra_->setRange(0, 100);
    barra_->setValue(50);
    // the installer is awaited: only its success counts as an update
    if (!executarInstalador(instalador, &motivo)) {
        QFile::remove(instalador);
        const QString texto = QStringLiteral("A atualização não foi instalada.");
        lblProgresso_->setText(texto);
        mostrarMotivo(motivo);
        interacao_.aviso(QStringLiteral("Atenção"), texto + QStringLiteral("\r\rMotivo: ") + motivo);
        // A program that was closed for the update is started again from cAppPath, even though
        // installation failed.
        if (estavaAberto) {
            const QString programa = DadosAplicativo(aplicativo_, QStringLiteral("cAppPath"));
            QProcess::startDetached(programa, {}, QFileInfo(programa).absolutePath());
        }
        atualizando_ = false;
        btnFechar_->setEnabled(true);
        close();
        return;
    }
    // Two half-second pauses let the bar visibly reach full before the completion notice.
    esperar(500);
    barra_->setValue(barra_->maximum());
    esperar(500);
    // On success, Atualizou is written as "0" in the update section. The installer is then removed
    // and the program started from cAppPath, whether or not it had been running.
    gravarConfigAplicativo(aplicativo_, QString::fromUtf16(SecaoAtualiza), QStringLiteral("Atualizou"),
                           QStringLiteral("0"), interacao_);
    raise();
    activateWindow();
    lblProgresso_->setText(QStringLiteral("Atualização concluída"));
    interacao_.informacao(QStringLiteral("Informação"), QStringLiteral("Atualização concluída.      "));
    QFile::remove(instalador);
    const QString programa = DadosAplicativo(aplicativo_, QStringLiteral("cAppPath"));
    QProcess::startDetached(programa, {}, QFileInfo(programa).absolutePath());
    atualizando_ = false;
    close();
}

void TfrmAtualizacoes::closeEvent(QCloseEvent *ev)
{
    if (baixando_) {
        // the download stops and the window closes when it has
        cancelarDownload_ = true;
        ev->ignore();
        return;
    }
    // During verification or installation, a close is refused outright.
    if (atualizando_) {
        ev->ignore();
        return;
    }
    // the query is asked to stop and awaited
    if (QThread *t = std::exchange(trabalhador_, nullptr)) {
        parar_ = true;
        while (!t->wait(100))
            QApplication::processEvents();
        delete t;
    }
    ev->accept();
}

int executarAtualizador(const QStringList &argumentos)
{
    // one updater at a time: a second one ends silently
    InstanciaUnica instancia(QStringLiteral("RenovoMutex"));
    if (!instancia.obter())
        return 0;
    QApplication::setApplicationName(QStringLiteral("Atualizações"));
    InteracaoGui interacao;
    // The window interaction becomes the default for the updater's lifetime and is reset before
    // returning, while the object is still alive.
    definirInteracaoPadrao(&interacao);
    int r = 0;
    // Without arguments, an error is shown and 0 is returned without entering the event loop.
    if (argumentos.isEmpty()) {
        interacao.erro(QStringLiteral("ERRO"),
                       QStringLiteral("Este aplicativo deve ser executado a partir dos programas da TESORIA.    "));
    } else {
        TfrmAtualizacoes janela(argumentos, interacao);
        // Dialogs raised through the interaction are parented to this window.
        interacao.definirPai(&janela);
        janela.show();
        // The event loop's return value becomes the result; closing the last window ends the loop.
        r = QApplication::exec();
    }
    definirInteracaoPadrao(nullptr);
    return r;
}

} // namespace kemst
