#pragma once
// The desktop program's application object: the last net under every event handler. An
// exception that a handler let through is reported in Portuguese and the program keeps
// running; when even the report cannot be made the program ends with a non-zero status.
#include <QApplication>

namespace kemst {

class AplicacaoKemSt : public QApplication {
public:
    AplicacaoKemSt(int &argc, char **argv);
    bool notify(QObject *destino, QEvent *evento) override;

    // The text shown for an exception that reached the application.
    static QString textoErroInesperado(const QString &detalhe);
};

} // namespace kemst
