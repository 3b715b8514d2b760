// pRenovo: the updater.
#include "storage/auxiliares.h"
#include "gui/update/janela_atualizacoes.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    // answered without a display (the release script and the diagnostics ask it)
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", qPrintable(kemst::textoVersao(kemst::VersaoPrograma(), 4)));
        return 0;
    }
    QApplication app(argc, argv);
    return kemst::executarAtualizador(QApplication::arguments().mid(1));
}
