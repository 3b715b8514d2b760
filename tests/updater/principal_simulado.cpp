// Stands in for the running main program in the updater's tests: a window with the
// given title that listens on the closing socket exactly as ProjetoKemSt does.
//   principal_simulado TITULO MARCADOR [recusar|adiar]
// The marker gets "fechado" when the window closes ("recusou" when it refuses, with
// "recusar") and "saiu" when the event loop ends. With "adiar" a dialog stands open over
// the window, so the close request asks; the question (noted "perguntou") is answered No.
#include "gui/update/servidor_fechamento.h"

#include "storage/configuracoes.h"
#include "storage/interacao.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QWidget>
#include <cstdio>

namespace {

void anotar(const QString &marcador, const char *texto)
{
    QFile f(marcador);
    if (f.open(QIODevice::Append))
        f.write(QByteArray(texto) + '\n');
}

class JanelaSimulada : public QWidget {
public:
    JanelaSimulada(QString marcador, bool recusar) : marcador_(std::move(marcador)), recusar_(recusar) {}

protected:
    void closeEvent(QCloseEvent *ev) override
    {
        if (recusar_) {
            anotar(marcador_, "recusou");
            ev->ignore();
            return;
        }
        anotar(marcador_, "fechado");
        ev->accept();
    }

private:
    QString marcador_;
    bool recusar_;
};

class InteracaoNotada : public kemst::InteracaoRoteirizada {
public:
    explicit InteracaoNotada(QString marcador) : marcador_(std::move(marcador)) {}
    bool pergunta(const QString &titulo, const QString &texto, kemst::Icone icone) override
    {
        anotar(marcador_, "perguntou");
        return kemst::InteracaoRoteirizada::pergunta(titulo, texto, icone);
    }

private:
    QString marcador_;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = QApplication::arguments();
    if (a.size() < 3)
        return 2;
    QApplication::setApplicationName(a[1]);
    JanelaSimulada janela(a[2], a.value(3) == u"recusar");
    janela.setWindowTitle(a[1]);
    janela.show();
    InteracaoNotada interacao(a[2]);
    QDialog aberto(&janela);
    if (a.value(3) == u"adiar") {
        kemst::definirInteracaoPadrao(&interacao);
        aberto.show();
    }
    const auto servidor = kemst::instalarServidorFechamento(&janela);
    std::printf("PRONTO\n");
    std::fflush(stdout);
    const int r = QApplication::exec();
    anotar(a[2], "saiu");
    return r;
}
