// pRenovo: the updater.
#include "auxiliares.h"
#include "janela_atualizacoes.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList argumentos = QApplication::arguments().mid(1);
    if (argumentos == QStringList{QStringLiteral("--version")}) {
        std::printf("%s\n", qPrintable(kemst::textoVersao(kemst::VersaoPrograma(), 4)));
        return 0;
    }
    return kemst::executarAtualizador(argumentos);
}
