#include "janela_principal.h"

#include "auxiliares.h"
#include "dmkemst.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>

namespace kemst {

QString TfrmMain::tituloDescritivo()
{
    return QStringLiteral("KEM-ST - Declaração do ICMS Retido por Substituição Tributária");
}

TfrmMain::TfrmMain(TDMKEMST *dm, QWidget *parent) : QMainWindow(parent), dm_(dm)
{
    setMinimumSize(600, 410);
    auto *area = new QMdiArea(this);
    area->setBackground(QColor(0x80, 0x80, 0x80));
    setCentralWidget(area);
    const QString v = textoVersao(VersaoPrograma(), 3);
    setWindowTitle(tituloDescritivo() + QStringLiteral(" - Versão ") + v);
    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationName(QStringLiteral("KEM-ST  ") + v);
    statusBar()->addWidget(new QLabel(QString(), this), 1);
}

} // namespace kemst
