// Ctrl+C and `kill` end any kemst job with the shell's status for the signal (130, 143),
// even one busy outside the database (a check reading a long file).
#include "apoio/ambiente_teste.h"

#include "storage/dmkemst.h"
#include "storage/firebird.h"
#include "storage/texto1252.h"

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

    // Starts kemst and holds it (SIGSTOP) once it has the file open, so that a signal
    // always lands in the middle of the job; false when it never opened it.
    bool iniciarAteAbrir(QProcess &p, const QStringList &args, const QString &arquivo)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/config"));
        p.setProcessEnvironment(env);
        p.start(kemst::teste::pastaBin() + QStringLiteral("/kemst"), args);
        if (!p.waitForStarted(10000))
            return false;
        const QByteArray alvo = QFile::encodeName(QFileInfo(arquivo).canonicalFilePath());
        const pid_t pid = pid_t(p.processId());
        for (int k = 0; k < 200000 && p.state() == QProcess::Running; ++k) {
            ::kill(pid, SIGSTOP);
            QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
            for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
                if (QFile::encodeName(fd.symLinkTarget()) == alvo)
                    return true;
            ::kill(pid, SIGCONT);
            ::usleep(100);
        }
        return false;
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

// `kemst importar` stopped by a signal while it reads its file: it ends its unit of work,
// takes the file back and says so, with the signal's status; the database is as before.
TEST_F(Interrupcao, ImportarInterrompidoDizQueNadaFoiImportado)
{
    // one declaration in 720 periods, then lines of no record type that every pass skips:
    // the file stays open long enough for the signal to land while it is read
    QFile modelo(kemst::teste::pastaFixtures() + QStringLiteral("/import/sistema_proprio.txt"));
    ASSERT_TRUE(modelo.open(QIODevice::ReadOnly));
    const QList<QByteArray> linhas = modelo.readAll().split('\n');
    const QByteArray sp = linhas.value(7).trimmed(); // the SP declaration, without annex lines
    ASSERT_TRUE(sp.startsWith("A0KST03122015"));
    QByteArray conteudo;
    for (int ano = 2000; ano < 2060; ++ano)
        for (int mes = 1; mes <= 12; ++mes) {
            QByteArray l = sp;
            l.replace(7, 6, QByteArray::number(mes).rightJustified(2, '0') + QByteArray::number(ano));
            conteudo += l + "\r\n";
        }
    const QByteArray outra = QByteArray("ZZ") + QByteArray(60, '9') + "\r\n";
    QByteArray bloco;
    for (int k = 0; k < 16384; ++k)
        bloco += outra;
    for (int k = 0; k < 48; ++k)
        conteudo += bloco;
    const QString arquivo = home() + QStringLiteral("/muitas.txt");
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(conteudo), conteudo.size());
    }
    QProcess p;
    ASSERT_TRUE(iniciarAteAbrir(p, {QStringLiteral("importar"), arquivo}, arquivo)) << p.readAllStandardError().toStdString();
    ::kill(pid_t(p.processId()), SIGTERM);
    ::kill(pid_t(p.processId()), SIGCONT);
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString erro = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 143) << erro.toStdString();
    EXPECT_TRUE(erro.contains(QStringLiteral("Parada pedida"))) << erro.toStdString();
    EXPECT_TRUE(erro.contains(QStringLiteral("Interrompido: a importação foi desfeita; nenhuma KEM-ST do arquivo foi "
                                             "importada e o Banco de Dados ficou como antes.")))
        << erro.toStdString();
    EXPECT_FALSE(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("importada(s)")));
    const auto n = dm().conexao().consultarUm(QStringLiteral("SELECT COUNT(*) FROM KEMST"));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->inteiro(0), 0);
}

// `kemst importar-v2` stopped by a signal while it reads the declarations' table: it
// ends its unit of work, turns forced writes back on, and what it says it stored is
// what the database holds.
TEST_F(Interrupcao, ImportarV2InterrompidoDizOQueFicouGravado)
{
    const QString origem = kemst::teste::pastaFixtures() + QStringLiteral("/v2/base");
    const QString pasta = home() + QStringLiteral("/v2");
    QDir().mkpath(pasta);
    for (const QString &f : QDir(origem).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(origem + u'/' + f, pasta + u'/' + f));
    QString kemstDbf;
    for (const QString &f : QDir(pasta).entryList(QDir::Files))
        if (f.compare(QStringLiteral("Kemst.dbf"), Qt::CaseInsensitive) == 0)
            kemstDbf = pasta + u'/' + f;
    QProcess p;
    ASSERT_TRUE(iniciarAteAbrir(p, {QStringLiteral("importar-v2"), pasta}, kemstDbf)) << p.readAllStandardError().toStdString();
    ::kill(pid_t(p.processId()), SIGINT);
    ::kill(pid_t(p.processId()), SIGCONT);
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString erro = QString::fromUtf8(p.readAllStandardError());
    const QString saida = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 130) << erro.toStdString();
    EXPECT_TRUE(erro.contains(QStringLiteral("Interrompido: "))) << erro.toStdString();
    EXPECT_FALSE(erro.contains(QStringLiteral("o trabalho em andamento foi desfeito"))) << erro.toStdString();
    auto contar = [&](const char *tabela) {
        const auto n = dm().conexao().consultarUm(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(tabela));
        return n ? n->inteiro(0) : -1;
    };
    // "KEM-ST: N incluída(s)" (the database started empty)
    const qsizetype k = saida.indexOf(QStringLiteral("KEM-ST: "));
    ASSERT_GE(k, 0) << saida.toStdString();
    EXPECT_EQ(saida.mid(k + 8).section(u' ', 0, 0).toLongLong(), contar("KEMST")) << saida.toStdString();
    const qsizetype d = saida.indexOf(QStringLiteral("Declarantes: "));
    ASSERT_GE(d, 0) << saida.toStdString();
    const qsizetype v = saida.indexOf(QStringLiteral("Vencimentos: "));
    ASSERT_GE(v, 0) << saida.toStdString();
    EXPECT_EQ(saida.mid(v + 13).section(u';', 0, 0).toLongLong(), contar("VENCIMENTOS")) << saida.toStdString();
    EXPECT_FALSE(QFile::exists(kemst::CaminhoBanco + QStringLiteral(".old"))) << "bulk writing ended";
    const auto f = dm().conexao().consultarUm(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->inteiro(0), 1) << "forced writes are back on";
}
