// ProjetoKemSt: the desktop program.
#include "aplicacao.h"
#include "inicio.h"

#include <QApplication>

int main(int argc, char **argv)
{
    kemst::AplicacaoKemSt app(argc, argv);
    return kemst::executarPrograma(app);
}
