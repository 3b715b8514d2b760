// Ctrl+C and `kill` end any kemst job with the shell's status for the signal (130, 143),
// even one blocked outside the database (a check reading a pipe that never ends).
#include "ambiente_teste.h"

#include <QDir>
#include <QFile>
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

TEST_F(Interrupcao, VerificarLendoUmPipeTerminaComOSinal)
{
    const struct {
        int sinal;
        int codigo;
    } casos[] = {{SIGINT, 130}, {SIGTERM, 143}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.sinal);
        const QString fifo = home() + QStringLiteral("/entrada-%1.txt").arg(c.sinal);
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/config"));
        p.setProcessEnvironment(env);
        p.start(kemst::teste::pastaBin() + QStringLiteral("/kemst"), {QStringLiteral("verificar"), fifo});
        ASSERT_TRUE(p.waitForStarted(10000));
        // the pipe opens for writing once kemst holds it for reading: the job is running
        int escrita = -1;
        for (int k = 0; k < 3000 && escrita < 0 && p.state() == QProcess::Running; ++k) {
            escrita = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (escrita < 0)
                p.waitForFinished(10);
        }
        ASSERT_GE(escrita, 0) << p.readAllStandardError().toStdString();
        [[maybe_unused]] const auto n = ::write(escrita, "A0", 2); // a line that never ends
        ::kill(pid_t(p.processId()), c.sinal);
        ASSERT_TRUE(p.waitForFinished(30000));
        ::close(escrita);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.codigo) << p.readAllStandardError().toStdString();
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("Interrompido")));
    }
}
