// ProjetoKemSt: the desktop program.
#include "gui/app/aplicacao.h"
#include "storage/auxiliares.h"
#include "storage/fim_processo.h"
#include "platform/memoria_processo.h"
#include "gui/app/inicio.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    // answered without a display (the version check of the programs' files asks it)
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", qPrintable(kemst::textoVersao(kemst::VersaoPrograma(), 4)));
        return 0;
    }
    kemst::reterMemoriaLiberada(); // generation and reports run over many files, one after the other
    int codigo = 0;
    {
        kemst::AplicacaoKemSt app(argc, argv);
        codigo = kemst::executarPrograma(app);
    }
    kemst::terminarProcesso(codigo);
}
