#include "inicio.h"

#include "auxiliares.h"
#include "campos.h"
#include "configuracoes.h"
#include "regional.h"
#include "dmkemst.h"
#include "instancia_unica.h"
#include "instalar_declaracao.h"
#include "interacao_gui.h"
#include "janela_principal.h"

#include <QApplication>
#include <QIcon>
#include <QGuiApplication>
#include <QScreen>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QSplashScreen>
#include <QThread>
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

    instalarJanelasDeclaracao();
    InteracaoGui interacao;
    definirInteracaoPadrao(&interacao);

    // splash
    QSplashScreen splash(figuraAbertura());
    splash.show();
    splash.repaint();
    app.processEvents();
    if (qEnvironmentVariableIsEmpty("KEMST_SEM_ABERTURA"))
        QThread::msleep(1500);

    // data layer
    std::unique_ptr<TDMKEMST> dm;
    try {
        dm = std::make_unique<TDMKEMST>(&interacao);
        definirDMKEMST(dm.get());
    } catch (...) {
        StatusBanco = ClienteAusente;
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
            // without a window manager "maximised" is only a state: give it the screen too
            if (QScreen *tela = QGuiApplication::primaryScreen())
                janela->setGeometry(tela->availableGeometry());
            janela->showMaximized();
            r = app.exec();
        }
    }
    definirDMKEMST(nullptr);
    definirInteracaoPadrao(nullptr);
    return r;
}

} // namespace kemst
