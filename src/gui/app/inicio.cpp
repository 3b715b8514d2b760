#include "gui/app/inicio.h"

#include "storage/auxiliares.h"
#include "maintenance/copia_seguranca.h"
#include "gui/comum/campos.h"
#include "storage/configuracoes.h"
#include "gui/app/regional.h"
#include "storage/dmkemst.h"
#include "platform/instancia_unica.h"
#include "gui/update/servidor_fechamento.h"
#include "storage/pastas.h"
#include "gui/comum/interacao_gui.h"
#include "gui/app/janela_principal.h"
#include "storage/protecao_manutencao.h"
#include "platform/sinais.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QGuiApplication>
#include <QScreen>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QProgressDialog>
#include <QSocketNotifier>
#include <QSplashScreen>
#include <QThread>
#include <QTimer>
#include <QTranslator>

namespace kemst {

namespace {

// The program's icon: the initials on the colour of the splash.
QIcon iconePrograma()
{
    QPixmap p(64, 64);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(0x1F, 0x4E, 0x79));
    g.setPen(Qt::NoPen);
    g.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    g.setPen(Qt::white);
    QFont f = g.font();
    f.setPixelSize(26);
    f.setBold(true);
    g.setFont(f);
    g.drawText(QRect(0, 0, 64, 64), Qt::AlignCenter, QStringLiteral("KS"));
    return QIcon(p);
}

QPixmap figuraAbertura()
{
    QPixmap p(585, 349);
    p.fill(QColor(0x1F, 0x4E, 0x79));
    QPainter g(&p);
    g.setPen(Qt::white);
    QFont f = g.font();
    f.setPointSize(40);
    f.setBold(true);
    g.setFont(f);
    g.drawText(QRect(0, 80, 585, 90), Qt::AlignCenter, QStringLiteral("KEM-ST"));
    f.setPointSize(13);
    f.setBold(false);
    g.setFont(f);
    g.drawText(QRect(20, 180, 545, 60), Qt::AlignCenter | Qt::TextWordWrap,
               QStringLiteral("Declaração do ICMS Retido por Substituição Tributária"));
    f.setPointSize(10);
    g.setFont(f);
    g.drawText(QRect(0, 300, 565, 30), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Versão ") + textoVersao(VersaoPrograma(), 4));
    return p;
}

// The progress of a restore offered at start-up, before the main window exists; its
// window appears with the first line of the work, after the question was answered.
class ProgressoInicio : public Progresso {
public:
    void linha(const QString &texto) override
    {
        if (!texto.trimmed().isEmpty())
            dialogo().setLabelText(texto.trimmed());
    }
    void passo(qint64 atual, qint64 total) override
    {
        dialogo().setMaximum(int(total));
        dialogo().setValue(int(atual));
    }
    void eventos() override { QApplication::processEvents(); }

private:
    QProgressDialog &dialogo()
    {
        if (!dialogo_) {
            dialogo_ = std::make_unique<QProgressDialog>(QStringLiteral("Restaurando a Cópia de Segurança, aguarde..."),
                                                         QString(), 0, 100);
            dialogo_->setWindowTitle(QStringLiteral("KEM-ST"));
            dialogo_->setCancelButton(nullptr);
            dialogo_->setMinimumWidth(520);
            dialogo_->setMinimumDuration(0);
        }
        return *dialogo_;
    }
    std::unique_ptr<QProgressDialog> dialogo_;
};

// What an interrupted maintenance left beside the database, and a database file that is
// gone: both are told before anything opens the database.
void verificarBancoAntesDeAbrir(TDMKEMST &dm, Interacao &interacao)
{
    try {
        tratarRestosManutencao(interacao);
        if (!primeiroInicioDaInstalacao()) {
            ProgressoInicio progresso;
            oferecerCopiaParaBancoAusente(dm, interacao, progresso);
        }
    } catch (const std::exception &e) {
        interacao.erro(QStringLiteral("Erro"), QString::fromUtf8(e.what()));
    }
}

} // namespace

int executarPrograma(QApplication &app)
{
    // a second start ends silently
    InstanciaUnica instancia(QStringLiteral("KEMST3Mutex"));
    if (!instancia.obter())
        return 0;
    QApplication::setApplicationName(QStringLiteral("KEM-ST"));
    QApplication::setWindowIcon(iconePrograma());
    // Qt's own dialogs in Portuguese; the formats the user accepted before
    auto *tradutor = new QTranslator(&app);
    if (tradutor->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(tradutor);
    aplicarRegionalGravado();

    InteracaoGui interacao;
    definirInteracaoPadrao(&interacao);

    // splash
    QSplashScreen splash(figuraAbertura());
    splash.show();
    splash.repaint();
    app.processEvents();
    if (qEnvironmentVariableIsEmpty("KEMST_SEM_ABERTURA"))
        QThread::msleep(1500);

    // A logout, `kill` or Ctrl+C closes the program the orderly way (copy on exit,
    // commit, disconnect), from the event loop.
    sinais::instalar();
    QSocketNotifier avisoSinal(sinais::descritor(), QSocketNotifier::Read);
    // Every window is closed, again while new ones appear (a question open at that moment
    // is answered by its close, which is always the answer that changes nothing), until
    // the main window has run its closing path.
    QTimer fechando;
    fechando.setInterval(100);
    QObject::connect(&fechando, &QTimer::timeout, &app, [&fechando] {
        bool aberta = false;
        for (QWidget *w : QApplication::topLevelWidgets())
            aberta = aberta || w->isVisible();
        if (aberta) {
            QApplication::closeAllWindows();
            return;
        }
        // every window ran its closing path; a loop of a dialog that was open when the
        // signal came must not keep the program alive
        fechando.stop();
        QCoreApplication::exit(0);
    });
    QObject::connect(&avisoSinal, &QSocketNotifier::activated, &app, [&fechando] {
        sinais::consumir();
        QApplication::closeAllWindows();
        fechando.start();
    });

    // data layer
    std::unique_ptr<TDMKEMST> dm;
    try {
        dm = std::make_unique<TDMKEMST>(&interacao);
        definirDMKEMST(dm.get());
    } catch (...) {
        StatusBanco = ClienteAusente;
    }
    if (dm && (!restosManutencao().isEmpty() || !primeiroInicioDaInstalacao())) {
        // the splash stays on top: it steps aside while something is told or asked
        const bool avisar = !restosManutencao().isEmpty()
                            || (!CaminhoBanco.isEmpty() && !CaminhoBanco.contains(u':') && !QFileInfo::exists(CaminhoBanco));
        if (avisar) {
            splash.hide();
            verificarBancoAntesDeAbrir(*dm, interacao);
            splash.show();
        }
    }
    // a logout or kill while something was asked: the program ends here
    if (sinais::recebido()) {
        definirDMKEMST(nullptr);
        definirInteracaoPadrao(nullptr);
        return 0;
    }

    // main window (schema upgrade, states, caption); its first showing does the rest
    int r = 0;
    {
        std::unique_ptr<TfrmMain> janela;
        try {
            janela = std::make_unique<TfrmMain>(dm.get());
        } catch (const std::exception &e) {
            splash.close();
            interacao.erro(QStringLiteral("Erro"), QStringLiteral("Não foi possível abrir a janela principal do KEM-ST.\rErro: ")
                                                       + textoDaExcecao(e));
            definirDMKEMST(nullptr);
            definirInteracaoPadrao(nullptr);
            return 1;
        }
        splash.finish(janela.get());
        splash.close();
        if (janela) {
            interacao.definirPai(janela.get());
            // the updater asks here for the program to close
            const auto servidorFechamento = instalarServidorFechamento(janela.get());
            // without a window manager "maximised" is only a state: give it the screen too
            if (QScreen *tela = QGuiApplication::primaryScreen())
                janela->setGeometry(tela->availableGeometry());
            janela->showMaximized();
            // a signal taken while the window was being made: the orderly closing path
            if (sinais::recebido())
                QTimer::singleShot(0, janela.get(), [w = janela.get()] { w->close(); });
            r = app.exec();
        }
    }
    definirDMKEMST(nullptr);
    definirInteracaoPadrao(nullptr);
    return r;
}

} // namespace kemst
