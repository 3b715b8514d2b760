// A child process for the fault-injection tests: it runs one piece of work on the
// database of KEMST_HOME and is killed by its own hand at the step the test chose, the
// way a power cut or `kill -9` would stop the program there.
//
//   auxiliar_manutencao restaurar ARQUIVO.zip passo:NOME | linha:TEXTO | espera:NOME:SINAL
//                      (espera: at that step, creates SINAL.chegou and goes on only once
//                      SINAL.segue exists: a restore held at a chosen moment)
//   auxiliar_manutencao gravar PREFIXO N CPF  (N declarers from CPF on, one transaction each;
//                                             prints the lock folder it used)
//   auxiliar_manutencao gravar-e-morrer N     (N declarers in one transaction, then killed)
//   auxiliar_manutencao backup ARQUIVO.zip passo:NOME
//   auxiliar_manutencao lote-e-morrer N       (bulk writing on, N declarers committed, killed)
#include "storage/auxiliares.h"
#include "storage/configuracoes.h"
#include "maintenance/copia_seguranca.h"
#include "storage/dmkemst.h"
#include "import/gravacao_lote.h"
#include "storage/interacao.h"
#include "storage/protecao_manutencao.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <csignal>
#include <cstdio>

using namespace kemst;

namespace {

// Stops the process at a progress line, as a kill in the middle of the server's work.
class ProgressoQueMata : public Progresso {
public:
    explicit ProgressoQueMata(QString linha) : linha_(std::move(linha)) {}
    void linha(const QString &texto) override
    {
        if (!linha_.isEmpty() && texto == linha_)
            std::raise(SIGKILL);
    }
    void passo(qint64, qint64) override {}

private:
    QString linha_;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 3)
        return 64;
    InteracaoRoteirizada interacao(true);
    definirInteracaoPadrao(&interacao);
    TDMKEMST dm(&interacao);
    definirDMKEMST(&dm);

    if (a[1] == u"restaurar" && a.size() >= 4) {
        QString linha;
        if (a[3].startsWith(u"passo:")) {
            const QString alvo = a[3].mid(6);
            ganchoPassoManutencao() = [alvo](const QString &passo) {
                if (passo == alvo)
                    std::raise(SIGKILL);
                return true;
            };
        } else if (a[3].startsWith(u"espera:")) {
            const QString alvo = a[3].section(u':', 1, 1);
            const QString sinal = a[3].section(u':', 2);
            ganchoPassoManutencao() = [alvo, sinal](const QString &passo) {
                if (passo != alvo)
                    return true;
                QFile(sinal + QStringLiteral(".chegou")).open(QIODevice::WriteOnly);
                for (int k = 0; k < 1200 && !QFile::exists(sinal + QStringLiteral(".segue")); ++k)
                    QThread::msleep(50);
                return true;
            };
        } else if (a[3].startsWith(u"linha:")) {
            linha = a[3].mid(6);
        }
        ProgressoQueMata progresso(linha);
        const auto r = executarRestaurar(a[2], dm, interacao, progresso);
        return r == ResultadoManutencao::Concluido ? 0 : 1;
    }
    if (a[1] == u"backup" && a.size() >= 4 && a[3].startsWith(u"passo:")) {
        const QString alvo = a[3].mid(6);
        ganchoPassoManutencao() = [alvo](const QString &passo) {
            if (passo == alvo)
                std::raise(SIGKILL);
            return true;
        };
        ProgressoNulo progresso;
        const auto r = executarGerar(a[2], dm, interacao, progresso);
        return r == ResultadoManutencao::Concluido ? 0 : 1;
    }
    if (a[1] == u"lote-e-morrer" && a.size() >= 3) {
        // a take-over of version-2 data killed in the middle: its commits are made
        QString motivo;
        GravacaoEmLote lote(dm, &motivo);
        if (!lote.ativa()) {
            std::fprintf(stderr, "%s\n", motivo.toUtf8().constData());
            return 2;
        }
        for (int k = 0; k < a[2].toInt(); ++k) {
            dm.conexao().executar(
                QStringLiteral("INSERT INTO DECLARANTE (CPF, NOME, CARGO, DDDFONE) VALUES (?, ?, ?, 51)"),
                {qint64(700000 + k), QStringLiteral("LOTE %1").arg(k, 5, 10, QLatin1Char('0')), QStringLiteral("DIRETOR")});
            dm.commit();
        }
        std::raise(SIGKILL);
    }
    if (a[1] == u"gravar" && a.size() >= 5) {
        std::printf("%s\n", qgetenv("FIREBIRD_LOCK").constData());
        std::fflush(stdout);
        const int n = a[3].toInt();
        for (int k = 0; k < n; ++k) {
            dm.conexao().executar(QStringLiteral("INSERT INTO DECLARANTE (CPF, NOME, CARGO, DDDFONE) VALUES (?, ?, ?, 51)"),
                                  {a[4].toLongLong() + k,
                                   a[2] + QStringLiteral("%1").arg(k, 5, 10, QLatin1Char('0')), QStringLiteral("DIRETOR")});
            dm.commit();
            QThread::msleep(5);
        }
        dm.desconectar();
        return 0;
    }
    if (a[1] == u"gravar-e-morrer" && a.size() >= 3) {
        // one long transaction, never committed: the process dies in the middle of it
        const int n = a[2].toInt();
        for (int k = 0; k < n; ++k)
            dm.conexao().executar(QStringLiteral("INSERT INTO DECLARANTE (CPF, NOME, CARGO, DDDFONE) VALUES (?, ?, ?, 51)"),
                                  {qint64(500000 + k), QStringLiteral("MORTO %1").arg(k, 7, 10, QLatin1Char('0')),
                                   QStringLiteral("DIRETOR")});
        std::raise(SIGKILL);
    }
    return 64;
}
