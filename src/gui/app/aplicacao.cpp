#include "gui/app/aplicacao.h"

#include "gui/comum/campos.h"
#include "gui/comum/caixas.h"
#include "storage/interacao.h"

#include <QTextStream>
#include <cstdio>
#include <cstdlib>

namespace kemst {

namespace {

void relatar(const QString &detalhe)
{
    static bool relatando = false;
    const QString texto = AplicacaoKemSt::textoErroInesperado(detalhe);
    std::fprintf(stderr, "%s\n", texto.toLocal8Bit().constData());
    if (relatando) {
        // the report itself failed: nothing sound is left to run on
        std::fprintf(stderr, "KEM-ST encerrado por um erro inesperado.\n");
        std::_Exit(3);
    }
    relatando = true;
    interacaoJanelas().erro(QStringLiteral("Erro"), texto);
    relatando = false;
}

} // namespace

AplicacaoKemSt::AplicacaoKemSt(int &argc, char **argv) : QApplication(argc, argv) {}

QString AplicacaoKemSt::textoErroInesperado(const QString &detalhe)
{
    return QStringLiteral("Ocorreu um erro inesperado e a operação foi interrompida.\rErro: ") + detalhe;
}

bool AplicacaoKemSt::notify(QObject *destino, QEvent *evento)
{
    try {
        return QApplication::notify(destino, evento);
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "KEM-ST encerrado: memória insuficiente.\n");
        std::_Exit(3);
    } catch (const std::exception &e) {
        relatar(textoDaExcecao(e));
    } catch (...) {
        relatar(QStringLiteral("erro desconhecido."));
    }
    return false;
}

} // namespace kemst
