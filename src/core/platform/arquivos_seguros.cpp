#include "platform/arquivos_seguros.h"

#include "platform/processos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kemst {

bool substituirArquivo(const QString &origem, const QString &destino, QString *erro)
{
#ifdef Q_OS_WIN
    const bool ok = MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(origem).utf16()),
                                reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(destino).utf16()),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok && erro)
        *erro = QStringLiteral("Não foi possível substituir %1 (erro %2).").arg(destino).arg(GetLastError());
    return ok;
#else
    if (::rename(QFile::encodeName(origem).constData(), QFile::encodeName(destino).constData()) != 0) {
        if (erro)
            *erro = QStringLiteral("Não foi possível substituir %1: %2").arg(destino, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // the rename itself reaches the disk with the folder's entries
    sincronizarNoDisco(QFileInfo(destino).absolutePath());
    return true;
#endif
}

bool sincronizarNoDisco(const QString &caminho)
{
#ifdef Q_OS_WIN
    QFile f(caminho);
    if (QFileInfo(caminho).isDir() || !f.open(QIODevice::ReadWrite))
        return true;
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(f.handle())));
#else
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL; // some folders cannot be synced
    ::close(fd);
    return ok;
#endif
}

bool somenteDono(const QString &caminho)
{
    const QFileInfo i(caminho);
    if (!i.exists())
        return false;
    QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
    if (i.isDir())
        p |= QFile::ExeOwner;
    return QFile::setPermissions(caminho, p);
}

bool criarPastaPrivada(const QString &pasta)
{
    if (QFileInfo(pasta).isDir())
        return true;
    if (!QDir().mkpath(pasta))
        return false;
    somenteDono(pasta);
    return true;
}

// The owner too, where this process may give it away (root): a database file rebuilt or
// put back under another name keeps the access of every user that shares it.
void copiarModoEGrupo(const QString &de, const QString &para)
{
    if (!QFileInfo::exists(de)) {
        QFile::setPermissions(para, QFile::ReadOwner | QFile::WriteOwner);
        return;
    }
#ifdef Q_OS_WIN
    QFile::setPermissions(para, QFile::permissions(de));
#else
    struct stat s {};
    if (::stat(QFile::encodeName(de).constData(), &s) != 0)
        return;
    const QByteArray alvo = QFile::encodeName(para);
    // the owner too when this process may give it (root); else at least the group.
    // Owner and group first: changing them may clear bits the mode then sets again.
    if (::chown(alvo.constData(), s.st_uid, s.st_gid) != 0)
        (void)::chown(alvo.constData(), uid_t(-1), s.st_gid);
    (void)::chmod(alvo.constData(), s.st_mode & 07777);
#endif
}

QString nomeDeTrabalho(const QString &arquivo, const QString &marca)
{
    // the process is named, so that a later start can remove what a killed one left
    return arquivo + u'.' + marca + u'-' + marcaDoProcesso() + u'-'
           + QString::number(QRandomGenerator::global()->generate64(), 36);
}

bool copiarComSeguranca(const QString &origem, const QString &destino, QString *erro)
{
    const QString parcial = nomeDeTrabalho(destino, QStringLiteral("parcial"));
    auto falhar = [&](const QString &texto) {
        QFile::remove(parcial);
        if (erro)
            *erro = texto;
        return false;
    };
    QFile de(origem);
    if (!de.open(QIODevice::ReadOnly))
        return falhar(QStringLiteral("Não foi possível ler %1: %2").arg(origem, de.errorString()));
    QFile para(parcial);
    if (!para.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return falhar(QStringLiteral("Não foi possível gravar %1: %2").arg(parcial, para.errorString()));
    para.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QByteArray bloco(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = de.read(bloco.data(), bloco.size());
        if (n < 0)
            return falhar(QStringLiteral("Não foi possível ler %1: %2").arg(origem, de.errorString()));
        if (n == 0)
            break;
        if (para.write(bloco.constData(), n) != n)
            return falhar(QStringLiteral("Não foi possível gravar %1: %2").arg(destino, para.errorString()));
    }
    if (!para.flush())
        return falhar(QStringLiteral("Não foi possível gravar %1: %2").arg(destino, para.errorString()));
    para.close();
    if (!sincronizarNoDisco(parcial))
        return falhar(QStringLiteral("Não foi possível gravar %1 no disco.").arg(destino));
    QString e;
    if (!substituirArquivo(parcial, destino, &e))
        return falhar(e);
    return true;
}

} // namespace kemst
