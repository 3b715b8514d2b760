#include "storage/abertura_banco.h"

#include "storage/configuracoes.h"
#include "storage/pastas.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <cstring>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kemst {

namespace {

// A file or folder of this user (only those are ours to remove).
bool doUsuario(const QString &caminho)
{
#ifdef Q_OS_WIN
    Q_UNUSED(caminho);
    return true;
#else
    struct stat s {};
    return ::lstat(QFile::encodeName(caminho).constData(), &s) == 0 && s.st_uid == ::geteuid();
#endif
}

bool removerCaminho(const QString &caminho)
{
    const QFileInfo f(caminho);
    if (f.isDir() && !f.isSymLink())
        return QDir(caminho).removeRecursively();
    return QFile::remove(caminho);
}

const QString MarcaGeracao = QStringLiteral(".gerando-");

} // namespace

namespace {
bool g_emLote = false;
} // namespace

void definirRespostasEmLote(bool emLote) { g_emLote = emLote; }
bool respostasEmLote() { return g_emLote; }

QString prepararPastaDoBanco(const QString &caminhoBanco)
{
    if (caminhoBanco.isEmpty())
        return {};
    const qsizetype i = caminhoBanco.indexOf(u':');
    if (i >= 2 && !caminhoBanco.startsWith(u'/') && !caminhoBanco.startsWith(u'.'))
        return {}; // "server:path": the server keeps its own locks
    const QString pasta = QFileInfo(caminhoBanco).absolutePath();
    if (QFileInfo(pasta).isDir())
        return {};
    if (!QDir().mkpath(pasta))
        return QStringLiteral("Não foi possível criar a pasta do Banco de Dados %1.").arg(pasta);
    return {};
}

QString faltaDeEspaco(const QString &pasta, qint64 bytes)
{
#ifdef Q_OS_WIN
    Q_UNUSED(pasta);
    Q_UNUSED(bytes);
    return {};
#else
    if (pasta.isEmpty() || !QFileInfo(pasta).isDir())
        return {};
    const QByteArray nome = QFile::encodeName(pasta + QStringLiteral("/.reserva-") + marcaDoProcesso());
    const int fd = ::open(nome.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    int erro = 0;
    if (fd < 0) {
        erro = errno;
    } else {
        erro = ::posix_fallocate(fd, 0, off_t(bytes));
        ::close(fd);
        ::unlink(nome.constData());
    }
    if (erro != ENOSPC && erro != EDQUOT)
        return {}; // anything else is the engine's to report
    return QStringLiteral("O disco está cheio: não há espaço livre na pasta %1, de que o Banco de Dados precisa para "
                          "ser aberto.\rLibere espaço nesse disco e tente novamente.")
        .arg(pasta);
#endif
}

QString faltaDeEspacoNasTravas()
{
    const QString travas = qEnvironmentVariable("FIREBIRD_LOCK");
    return travas.isEmpty() ? QString() : faltaDeEspaco(travas);
}

void marcarPastaDeGeracao(const QString &pasta)
{
    QFile f(pasta + u'/' + MarcaGeracao + marcaDoProcesso());
    if (f.open(QIODevice::WriteOnly))
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

QStringList removerRestosDeProcessosMortos(const QString &caminhoBanco)
{
    QStringList removidos;
    auto remover = [&](const QString &caminho) {
        if (doUsuario(caminho) && removerCaminho(caminho))
            removidos << caminho;
    };

    // working folders of backups and restores
    for (const QFileInfo &f :
         QDir(QDir::tempPath())
             .entryInfoList({QStringLiteral("kemst-trabalho-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (processoMortoNoNome(f.fileName()))
            remover(f.absoluteFilePath());
    }

    // half-written copies beside the database and among the copies on exit
    QStringList pastas;
    const qsizetype i = caminhoBanco.indexOf(u':');
    const bool local = !caminhoBanco.isEmpty() && !(i >= 2 && !caminhoBanco.startsWith(u'/') && !caminhoBanco.startsWith(u'.'));
    if (local)
        pastas << QFileInfo(caminhoBanco).absolutePath();
    QString copias = LerConfig(QStringLiteral("Backup"), QStringLiteral("CaminhoCP"), QString());
    if (copias.isEmpty())
        copias = pastaPrograma() + QStringLiteral("/Backup");
    pastas << QDir::fromNativeSeparators(copias);
    for (const QString &pasta : pastas) {
        for (const QFileInfo &f : QDir(pasta).entryInfoList({QStringLiteral("*.parcial-*")}, QDir::Files | QDir::Hidden)) {
            const QString resto = f.fileName().mid(f.fileName().lastIndexOf(QStringLiteral(".parcial-")) + 8);
            if (processoMortoNoNome(resto))
                remover(f.absoluteFilePath());
        }
    }

    // a room reservation of a process killed in the middle of it
    const QString travas = qEnvironmentVariable("FIREBIRD_LOCK");
    if (!travas.isEmpty())
        for (const QFileInfo &f : QDir(travas).entryInfoList({QStringLiteral(".reserva-*")}, QDir::Files | QDir::Hidden))
            if (processoMortoNoNome(f.fileName().mid(8)))
                remover(f.absoluteFilePath());

    // the work folder of a file generation that did not reach its end: plain texts of
    // declarations that nobody else should keep
    const QString temp = pastaPrograma() + QStringLiteral("/Arquivos/Temp");
    const QFileInfo infoTemp(temp);
    if (infoTemp.isDir() && !infoTemp.isSymLink()) {
        bool viva = false;
        bool marcada = false;
        for (const QFileInfo &m : QDir(temp).entryInfoList({MarcaGeracao + u'*'}, QDir::Files | QDir::Hidden)) {
            marcada = true;
            const QString resto = m.fileName().mid(MarcaGeracao.size() - 1);
            if (!processoMortoNoNome(resto))
                viva = true;
        }
        // a folder without a mark comes from a run of an earlier version; one just made
        // by a run that is about to mark it is left for a minute
        const bool velha = infoTemp.lastModified().secsTo(QDateTime::currentDateTime()) > 60;
        if (!viva && (marcada || velha))
            remover(temp);
    }
    return removidos;
}

} // namespace kemst
