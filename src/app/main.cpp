// ProjetoKemSt: the desktop program.
#include "inicio.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return kemst::executarPrograma(app);
}
