#include "apoio/ambiente_teste.h"

#include "storage/auxiliares.h"
#include "storage/configuracoes.h"
#include "storage/leitura_segundo_plano.h"
#include "storage/firebird.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

namespace kemst::teste {

QString pastaBin() { return QStringLiteral(KEMST_TEST_BIN); }
QString pastaFixtures() { return QStringLiteral(KEMST_FIXTURES); }

void prepararProcesso()
{
    static bool feito = false;
    if (feito)
        return;
    feito = true;
    qputenv("FIREBIRD", QFile::encodeName(pastaBin() + QStringLiteral("/firebird")));
    static QTemporaryDir lock(QDir::tempPath() + QStringLiteral("/kemst-lock-XXXXXX"));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lock.path()));
    qputenv("KEMST_PLUGINS", QFile::encodeName(pastaBin()));
    qputenv("KEMST_SEM_ABERTURA", "1");
    qputenv("KEMST_SEM_ATUALIZADOR", "1");
}

void AmbienteTeste::SetUp()
{
    prepararProcesso();
    dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kemst-teste-XXXXXX"));
    ASSERT_TRUE(dir_->isValid());
    qputenv("KEMST_HOME", QFile::encodeName(dir_->path()));
    qputenv("KEMST_WINDIR", QFile::encodeName(dir_->path() + QStringLiteral("/windows")));
    qputenv("KEMST_RUNTIME", QFile::encodeName(dir_->path() + QStringLiteral("/run")));
    QDir().mkpath(dir_->path() + QStringLiteral("/windows"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_->path() + QStringLiteral("/config"));
    definirInteracaoPadrao(&interacao);
    // lists show every row before the window is looked at (the tests of the reading
    // beside the window set their own wait)
    leitura::definirEsperaSincrona(-1);
    StatusBanco = SemProblema;
    CaminhoBanco.clear();
}

void AmbienteTeste::TearDown()
{
    fecharDm();
    definirInteracaoPadrao(nullptr);
    carregarEstados({});
}

void AmbienteTeste::usarBanco(const QString &nome)
{
    const QString destino = dir_->path() + QStringLiteral("/Dados/KEMST.fdb");
    QDir().mkpath(dir_->path() + QStringLiteral("/Dados"));
    QFile::remove(destino);
    ASSERT_TRUE(QFile::copy(pastaBin() + QStringLiteral("/banco/") + nome, destino)) << nome.toStdString();
    QFile(destino).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

TDMKEMST &AmbienteTeste::dm()
{
    if (!dm_) {
        dm_ = std::make_unique<TDMKEMST>(&interacao);
        definirDMKEMST(dm_.get());
        // a test whose database must open says so loudly when it does not; a test of a
        // failing start asks for dmSemCarga() instead
        try {
            carregarEstados(dm_->estados());
            dm_->commit();
        } catch (const banco::ErroBanco &e) {
            ADD_FAILURE() << "a tabela de estados não foi carregada: " << e.texto().toStdString();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "a tabela de estados não foi carregada: " << e.what();
        }
    }
    return *dm_;
}

TDMKEMST &AmbienteTeste::dmSemCarga()
{
    if (!dm_) {
        dm_ = std::make_unique<TDMKEMST>(&interacao);
        definirDMKEMST(dm_.get());
    }
    return *dm_;
}

void AmbienteTeste::fecharDm()
{
    if (dm_) {
        try {
            dm_->rollback();
            dm_->desconectar();
        } catch (...) {
        }
        dm_.reset();
    }
}

SaidaKemst AmbienteTeste::kemst(const QStringList &args, const QByteArray &entrada) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/config"));
    p.setProcessEnvironment(env);
    const QString programa = pastaBin() + QStringLiteral("/kemst");
    const std::string comando = (QStringLiteral("kemst ") + args.join(u' ')).toStdString();
    p.start(programa, args);
    if (!p.waitForStarted(30000)) {
        ADD_FAILURE() << comando << ": não iniciou (" << p.errorString().toStdString() << ")";
        return {-1, {}, {}};
    }
    if (!entrada.isEmpty())
        p.write(entrada);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        ADD_FAILURE() << comando << ": não terminou em 120 s";
        p.kill();
        p.waitForFinished(10000);
    } else if (p.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << comando << ": terminou por queda ou sinal, não por conta própria\n"
                      << p.readAllStandardError().toStdString();
        return {-1, QString::fromUtf8(p.readAllStandardOutput()), {}};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace kemst::teste
