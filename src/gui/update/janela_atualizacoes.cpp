#include "janela_atualizacoes.h"

#include "aplicativos.h"
#include "assinatura.h"
#include "fechamento.h"
#include "instancia_unica.h"
#include "interacao_gui.h"
#include "configuracoes.h"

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
#include <QTimer>
#include <QVBoxLayout>

namespace kemst {

namespace {

const QString ErroSite = QStringLiteral("Erro ao tentar acessar o site da TESORIA.");

} // namespace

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
    l->setSizeConstraint(QLayout::SetFixedSize);
    quadro->setMinimumWidth(400);

    connect(btnFechar_, &QPushButton::clicked, this, &QWidget::close);
    connect(btnAtualizar_, &QPushButton::clicked, this, &TfrmAtualizacoes::atualizarAutomaticamente);
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, btnFechar_, [this] {
        if (btnFechar_->isEnabled())
            btnFechar_->click();
    });
    rede_ = ConfiguracaoRede::lerConfig();
}

TfrmAtualizacoes::~TfrmAtualizacoes()
{
    if (trabalhador_) {
        parar_ = true;
        trabalhador_->wait();
        delete trabalhador_;
    }
}

void TfrmAtualizacoes::showEvent(QShowEvent *ev)
{
    QWidget::showEvent(ev);
    if (exibida_)
        return;
    exibida_ = true;
    QTimer::singleShot(0, this, [this] {
        raise();
        activateWindow();
        repaint();
        QFile::remove(arquivoExecutavel(QStringLiteral("TempFile")));
        iniciarConsulta();
    });
}

void TfrmAtualizacoes::iniciarConsulta()
{
    if (trabalhador_)
        return;
    parar_ = false;
    const QString aplicativo = aplicativo_;
    const ConfiguracaoRede rede = rede_;
    trabalhador_ = QThread::create([this, aplicativo, rede] {
        QThread::msleep(10);
        OpcoesRequisicao op;
        op.interromper = [this] { return parar_.load(); };
        op.limiteCorpo = 4096;
        const ResultadoConsulta r = ConsultarSite(aplicativo, true, rede, op);
        if (!parar_)
            QMetaObject::invokeMethod(this, [this, r] { mostrarResultado(r); }, Qt::QueuedConnection);
    });
    trabalhador_->start();
}

void TfrmAtualizacoes::mostrarResultado(const ResultadoConsulta &r)
{
    if (parar_)
        return; // the window is closing
    if (trabalhador_) {
        trabalhador_->wait();
        delete trabalhador_;
        trabalhador_ = nullptr;
    }
    if (!r.mensagem.isEmpty())
        interacao_.aviso(QStringLiteral("Atenção"), r.mensagem);
    const QString resposta = r.texto.trimmed();
    bool respondida = true;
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
        if (*nova) {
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
    if (respondida)
        gravarConfigAplicativo(aplicativo_, QString::fromUtf16(SecaoAtualiza), QStringLiteral("UltimaAtualizacao"),
                               QDate::currentDate().toString(QStringLiteral("ddMMyyyy")), interacao_);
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
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec();
}

void TfrmAtualizacoes::falhaDownload()
{
    lblProgresso_->setText(ErroSite);
    atualizando_ = false;
    btnFechar_->setEnabled(true);
}

void TfrmAtualizacoes::atualizarAutomaticamente()
{
    if (atualizando_)
        return;
    atualizando_ = true;
    btnAtualizar_->setEnabled(false);
    btnFechar_->setEnabled(false);

    // download
    lblProgresso_->setText(QStringLiteral("Download em andamento, aguarde..."));
    lblProgresso_->setVisible(true);
    barra_->setRange(0, 0);
    barra_->setValue(0);
    barra_->setVisible(true);
    adjustSize();
    OpcoesRequisicao op;
    op.progresso = [this](qint64 recebidos, qint64 total) {
        if (total > 0 && barra_->maximum() != int(qMin<qint64>(total, INT_MAX)))
            barra_->setRange(0, int(qMin<qint64>(total, INT_MAX)));
        if (total > 0)
            barra_->setValue(int(qMin<qint64>(recebidos, INT_MAX)));
    };
    const ResultadoConsulta r = ConsultarSite(aplicativo_, false, rede_, op);
    lblProgresso_->setText(QStringLiteral("Download concluído. Preparando atualização..."));
    if (!r.mensagem.isEmpty())
        interacao_.aviso(QStringLiteral("Atenção"), r.mensagem);
    if (r.texto.isEmpty() || r.texto == u"0") {
        falhaDownload();
        return;
    }
    const QString instalador = r.texto;

    // only an installer signed by the publisher is run
    OpcoesRequisicao opAssinatura;
    opAssinatura.limiteCorpo = 64 * 1024;
    const RespostaSite assinatura = requisitarSite(
        QUrl(DadosAplicativo(aplicativo_, QStringLiteral("cDirectDonwload")) + QString::fromUtf16(SufixoAssinatura)),
        rede_, opAssinatura);
    if (assinatura.situacao != RespostaSite::Situacao::Sucesso ||
        verificarAssinatura(instalador, assinatura.corpo, chavePublicaEditor()) != ResultadoAssinatura::Valida) {
        QFile::remove(instalador);
        falhaDownload();
        return;
    }

    // the running program closes, the installer runs
    const bool estavaAberto = FecharAplicativo(titulo_);
    QFile::setPermissions(instalador, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!QProcess::startDetached(instalador, {QStringLiteral("/VERYSILENT")}, QFileInfo(instalador).absolutePath())) {
        QFile::remove(instalador);
        lblProgresso_->setText(QStringLiteral("Não foi possível executar o instalador da atualização."));
        interacao_.aviso(QStringLiteral("Atenção"), QStringLiteral("Não foi possível executar o instalador da atualização."));
        if (estavaAberto)
            QProcess::startDetached(DadosAplicativo(aplicativo_, QStringLiteral("cAppPath")), {});
        atualizando_ = false;
        close();
        return;
    }
    if (barra_->maximum() <= 0)
        barra_->setRange(0, 100);
    barra_->setValue(50);
    esperar(500);
    barra_->setValue(barra_->maximum());
    esperar(500);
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
    definirInteracaoPadrao(&interacao);
    int r = 0;
    if (argumentos.isEmpty()) {
        interacao.erro(QStringLiteral("ERRO"),
                       QStringLiteral("Este aplicativo deve ser executado a partir dos programas da TESORIA.    "));
    } else {
        TfrmAtualizacoes janela(argumentos, interacao);
        interacao.definirPai(&janela);
        janela.show();
        r = QApplication::exec();
    }
    definirInteracaoPadrao(nullptr);
    return r;
}

} // namespace kemst
