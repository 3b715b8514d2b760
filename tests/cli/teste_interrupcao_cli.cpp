// Ctrl+C and `kill` end any kemst job with the shell's status for the signal (130, 143),
// even one busy outside the database (a check reading a long file).
#include "ambiente_teste.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Interrupcao : public kemst::teste::AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        usarBanco();
    }
};

} // namespace

TEST_F(Interrupcao, VerificarInterrompidoTerminaComOSinal)
{
    // a file long enough that the check is still reading it when the signal comes; the
    // process is held (SIGSTOP) once it has the file open, so the signal always lands
    // in the middle of the job
    const QString arquivo = home() + QStringLiteral("/entrada.txt");
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray linha = QByteArray("A1") + QByteArray(60, '9') + "\r\n";
        QByteArray bloco;
        for (int k = 0; k < 16384; ++k)
            bloco += linha;
        for (int k = 0; k < 48; ++k)
            ASSERT_EQ(f.write(bloco), bloco.size());
    }
    const QByteArray alvo = QFile::encodeName(QFileInfo(arquivo).canonicalFilePath());
    const struct {
        int sinal;
        int codigo;
    } casos[] = {{SIGINT, 130}, {SIGTERM, 143}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.sinal);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/config"));
        p.setProcessEnvironment(env);
        p.start(kemst::teste::pastaBin() + QStringLiteral("/kemst"), {QStringLiteral("verificar"), arquivo});
        ASSERT_TRUE(p.waitForStarted(10000));
        const pid_t pid = pid_t(p.processId());
        bool aberto = false;
        for (int k = 0; k < 20000 && !aberto && p.state() == QProcess::Running; ++k) {
            ::kill(pid, SIGSTOP);
            QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
            for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
                if (QFile::encodeName(fd.symLinkTarget()) == alvo)
                    aberto = true;
            if (!aberto) {
                ::kill(pid, SIGCONT);
                ::usleep(200);
            }
        }
        ASSERT_TRUE(aberto) << p.readAllStandardError().toStdString();
        ::kill(pid, c.sinal);
        ::kill(pid, SIGCONT);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.codigo) << p.readAllStandardError().toStdString();
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("Interrompido")));
    }
}
