#include "inicio.h"

#include "atualizar_banco.h"
#include "auxiliares.h"
#include "configuracoes.h"
#include "dmkemst.h"
#include "instancia_unica.h"
#include "interacao_gui.h"
#include "janela_principal.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QSplashScreen>
#include <QThread>
#include <QTranslator>

namespace kemst {

namespace {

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
    // 1. single instance: a second start ends silently
    InstanciaUnica instancia(QStringLiteral("KEMST3Mutex"));
    if (!instancia.obter())
        return 0;
    // 2. title and Qt's own dialogs in Portuguese
    QApplication::setApplicationName(QStringLiteral("KEM-ST"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    auto *tradutor = new QTranslator(&app);
    if (tradutor->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(tradutor);

    InteracaoGui interacao;
    definirInteracaoPadrao(&interacao);

    // 3. splash
    QSplashScreen splash(figuraAbertura());
    splash.show();
    app.processEvents();
    if (qEnvironmentVariableIsEmpty("KEMST_SEM_ABERTURA"))
        QThread::msleep(1500);

    // 4. data layer
    std::unique_ptr<TDMKEMST> dm;
    try {
        dm = std::make_unique<TDMKEMST>(&interacao);
        definirDMKEMST(dm.get());
    } catch (...) {
        StatusBanco = ClienteAusente;
    }

    // 6. main window: upgrade, states, caption
    TfrmMain janela(dm.get());
    if (dm) {
        AtualizarBanco(*dm);
        try {
            carregarEstados(dm->estados());
        } catch (const std::exception &e) {
            interacao.erro(QStringLiteral("Erro"), QString::fromUtf8(e.what()));
        }
    }
    splash.finish(&janela);
    janela.showMaximized();
    const int r = app.exec();
    if (dm) {
        try {
            if (dm->conectado()) {
                dm->commit();
                dm->desconectar();
            }
        } catch (...) {
        }
    }
    definirInteracaoPadrao(nullptr);
    return r;
}

} // namespace kemst
