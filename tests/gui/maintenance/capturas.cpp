// Pictures of the copy-on-exit window (while copying, and with each of its messages) for
// a visual check: capturas_copia_saida <folder>. Run under a real or virtual display.
#include "gui/maintenance/copia_saida_janela.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace kemst;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString pasta = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(pasta);
    QMainWindow fundo;
    fundo.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    fundo.show();
    auto tela = [&](const QString &nome) {
        QTest::qWait(300);
        QGuiApplication::primaryScreen()->grabWindow(0).save(pasta + u'/' + nome + QStringLiteral(".png"));
    };
    {
        TfrmCopiaSaida j(&fundo);
        j.move(fundo.geometry().center() - j.rect().center());
        j.show();
        j.passo(27, 50);
        tela(QStringLiteral("copia_saida"));
    }
    const char16_t *mensagens[] = {
        u"Não foi possível executar a cópia.\rUtilize o utilitário de Diagnóstico do Sistema\rpara detectar o problema.",
        u"Não foi possível fechar o banco de dados.\rA cópia preventiva não pode ser realizada.\rPossíveis causas para "
        u"este problema:\r - Outras máquinas podem estar acessando os dados via rede;\r - Um programa externo (como um "
        u"gerenciador de dados) pode\r   estar acessando a base de dados da KEM-ST;\r - Um programa externo pode estar "
        u"acessando fisicamente o\r   arquivo de dados (copiando o arquivo por exemplo)."};
    int n = 0;
    for (const char16_t *m : mensagens) {
        TfrmCopiaSaida j(&fundo);
        j.show();
        const QString nome = QStringLiteral("copia_saida_erro%1").arg(++n);
        // the message waits for "&Fechar": the picture is taken, then the button pressed
        QTimer::singleShot(0, &j, [&] {
            tela(nome);
            j.botaoFechar()->click();
        });
        j.mensagem(QString(), QString::fromUtf16(m), Icone::Erro);
    }
    return 0;
}
