#include "storage/pasta_travas.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kemst::banco {

namespace {

QString g_erro;
bool g_definida = false;

QString nomePastaTravas() { return QStringLiteral(".travas-firebird"); }

QString textoErrno() { return QString::fromLocal8Bit(std::strerror(errno)); }

#ifndef Q_OS_WIN
// mode and ownership the folder gets when we create it
struct Modo {
    mode_t modo = 0700;
    gid_t grupo = gid_t(-1);
};

Modo modoParaBanco(const QString &caminhoBanco)
{
    Modo m;
    struct stat sb {};
    if (::stat(QFile::encodeName(caminhoBanco).constData(), &sb) == 0 && (sb.st_mode & S_IWGRP)) {
        m.modo = 02770;   // several users of the file's group: they all need the locks
        m.grupo = sb.st_gid;
    }
    return m;
}

bool criar(const QString &pasta, const Modo &m, QString *erro)
{
    const QByteArray p = QFile::encodeName(pasta);
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) {
        *erro =
            errno == ENOSPC || errno == EDQUOT
                ? QStringLiteral("O disco está cheio: não foi possível criar a pasta de travas do banco de dados %1.").arg(pasta)
                : QStringLiteral("Não foi possível criar a pasta de travas do banco de dados %1: %2").arg(pasta, textoErrno());
        return false;
    }
    if (m.grupo != gid_t(-1))
        (void)::chown(p.constData(), uid_t(-1), m.grupo);
    ::chmod(p.constData(), m.modo);
    return true;
}
#endif

} // namespace

QString problemaPastaTravas(const QString &pasta, const QString &caminhoBanco)
{
#ifdef Q_OS_WIN
    Q_UNUSED(caminhoBanco);
    return QFileInfo(pasta).isDir() ? QString() : QStringLiteral("não é uma pasta");
#else
    struct stat sp {};
    if (::lstat(QFile::encodeName(pasta).constData(), &sp) != 0)
        return QStringLiteral("não existe");
    if (S_ISLNK(sp.st_mode))
        return QStringLiteral("é um atalho (link simbólico)");
    if (!S_ISDIR(sp.st_mode))
        return QStringLiteral("não é uma pasta");
    struct stat sb {};
    const bool temBanco = !caminhoBanco.isEmpty() && ::stat(QFile::encodeName(caminhoBanco).constData(), &sb) == 0;
    const uid_t eu = ::geteuid();
    if (sp.st_uid != eu && sp.st_uid != 0 && !(temBanco && sp.st_uid == sb.st_uid))
        return QStringLiteral("pertence a outro usuário (uid %1)").arg(sp.st_uid);
    if (sp.st_mode & S_IWOTH)
        return QStringLiteral("qualquer usuário pode gravar nela");
    if ((sp.st_mode & S_IWGRP) && !(temBanco && (sb.st_mode & S_IWGRP) && sb.st_gid == sp.st_gid))
        return QStringLiteral("o grupo %1 pode gravar nela, mas não no banco de dados").arg(sp.st_gid);
    if (::access(QFile::encodeName(pasta).constData(), R_OK | W_OK | X_OK) != 0)
        return QStringLiteral("este usuário não pode gravar nela");
    return {};
#endif
}

PastaTravas pastaTravasDoBanco(const QString &caminhoBanco)
{
    PastaTravas r;
    const QFileInfo banco(caminhoBanco);
    // the same folder whatever path led to the file
    const QString dados = banco.exists() ? QFileInfo(banco.canonicalFilePath()).absolutePath() : banco.absolutePath();
    if (!QFileInfo(dados).isDir()) {
        r.erro = QStringLiteral("A pasta do banco de dados não existe: %1").arg(dados);
        return r;
    }
    const QString pasta = dados + u'/' + nomePastaTravas();
#ifdef Q_OS_WIN
    QDir().mkpath(pasta);
    r.pasta = pasta;
    return r;
#else
    const Modo modo = modoParaBanco(banco.exists() ? banco.canonicalFilePath() : caminhoBanco);
    QString problema = problemaPastaTravas(pasta, caminhoBanco);
    if (problema == u"não existe") {
        if (!criar(pasta, modo, &r.erro))
            return r;
        problema = problemaPastaTravas(pasta, caminhoBanco);
    } else if (!problema.isEmpty()) {
        // put aside (never deleted: it may hold what its owner wants to see) and made anew
        const QString aparte = pasta + QStringLiteral(".recusada-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        if (::rename(QFile::encodeName(pasta).constData(), QFile::encodeName(aparte).constData()) != 0) {
            r.erro = QStringLiteral("A pasta de travas do banco de dados %1 não pode ser usada (%2) e não pôde ser posta de lado: %3")
                         .arg(pasta, problema, textoErrno());
            return r;
        }
        r.aviso = QStringLiteral("A pasta de travas %1 não podia ser usada (%2); foi renomeada para %3.").arg(pasta, problema, aparte);
        if (!criar(pasta, modo, &r.erro))
            return r;
        problema = problemaPastaTravas(pasta, caminhoBanco);
    }
    if (!problema.isEmpty()) {
        r.erro = QStringLiteral("A pasta de travas do banco de dados %1 não pode ser usada: %2.").arg(pasta, problema);
        return r;
    }
    r.pasta = pasta;
    return r;
#endif
}

PastaTravas pastaTravasPrivada()
{
    PastaTravas r;
#ifdef Q_OS_WIN
    r.pasta = QDir::tempPath() + QStringLiteral("/kemst-firebird");
    QDir().mkpath(r.pasta);
#else
    const QString pasta = QDir::tempPath() + QStringLiteral("/kemst-firebird-%1").arg(::geteuid());
    QString problema = problemaPastaTravas(pasta, {});
    if (problema == u"não existe") {
        Modo m;
        if (!criar(pasta, m, &r.erro))
            return r;
        problema = problemaPastaTravas(pasta, {});
    }
    struct stat sp {};
    if (problema.isEmpty() && ::lstat(QFile::encodeName(pasta).constData(), &sp) == 0 && sp.st_uid != ::geteuid())
        problema = QStringLiteral("pertence a outro usuário");
    if (!problema.isEmpty()) {
        // someone else's name in the shared temporary folder: a folder of our own instead
        QByteArray modelo = QFile::encodeName(pasta + QStringLiteral("-XXXXXX"));
        if (!::mkdtemp(modelo.data())) {
            r.erro = QStringLiteral("Não foi possível criar a pasta de travas do banco de dados: %1").arg(textoErrno());
            return r;
        }
        r.pasta = QFile::decodeName(modelo);
        return r;
    }
    r.pasta = pasta;
#endif
    return r;
}

QString definirPastaTravas(const QString &caminhoBanco)
{
    // the engine reads the folder once: what was set stays for the life of the process
    if (g_definida)
        return g_erro;
    g_definida = true;
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return g_erro = QString();   // set on purpose by whoever started us
    // A local file gets the folder beside it, also when that folder is still missing:
    // then no attachment works (the reason is said) rather than locks elsewhere, which the
    // other processes of the same file would not see. The data module creates the data
    // folder before it comes here.
    const bool local = !caminhoBanco.isEmpty() && !(caminhoBanco.indexOf(u':') >= 2 && !caminhoBanco.startsWith(u'/'));
    const PastaTravas p = local ? pastaTravasDoBanco(caminhoBanco) : pastaTravasPrivada();
    g_erro = p.erro;
    // without a folder of ours no attachment may work: a folder of the engine's own
    // choice would not be the one the other processes use
    qputenv("FIREBIRD_LOCK", QFile::encodeName(p.pasta.isEmpty() ? QStringLiteral("/nonexistent/kemst-sem-travas") : p.pasta));
    return g_erro;
}

QString erroPastaTravas() { return g_erro; }

} // namespace kemst::banco
