/*
 * Coordinates use of one database file between processes with an advisory lock on one lock file,
 * and between threads of this process with a mutex-guarded state. Shared holds are counted per
 * process: the first opens the file and takes the lock of the operating system, later ones only
 * add to the count, and the last release unlocks and closes it. UsoExclusivo converts that same
 * lock to exclusive and, on release, back to shared while this process still counts connections. A
 * shared request that finds the lock busy retries every 100 ms until its deadline, dropping the
 * mutex while it sleeps.
 */
#include "storage/uso_banco.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <mutex>

#ifdef Q_OS_WIN
#include <QDateTime>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kemst::banco {

namespace {

// This process's share of the lock file: one descriptor, the number of connections
// holding it shared, and whether a maintenance of this process holds it exclusively.
struct Estado {
    // Guards every field below; each public function holds it while it reads or changes them.
    std::mutex m;
#ifdef Q_OS_WIN
    HANDLE h = INVALID_HANDLE_VALUE;
#else
    // One descriptor per process, so a change of mode replaces the one lock instead of adding a
    // second one.
    int fd = -1;
#endif
    // Counted even while the exclusive hold is taken, so that releasing it knows whether to fall
    // back to shared.
    int compartilhados = 0;
    bool exclusivo = false;
};

Estado &estado()
{
    // A function-local static is built on first use, and its initialisation is thread-safe in
    // C++11.
    static Estado e;
    return e;
}

// Reads errno at the moment of the call, so it must come before any call that may change errno.
QString textoErrno() { return QString::fromLocal8Bit(std::strerror(errno)); }

enum class Modo { Livre, Compartilhado, Exclusivo };

// Opens the lock file once; false with *erro when it cannot be opened.
bool abrir(Estado &e, QString *erro)
{
    const QString arquivo = arquivoUsoBanco();
#ifdef Q_OS_WIN
    if (e.h != INVALID_HANDLE_VALUE)
        return true;
    e.h =
        CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(arquivo).utf16()), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (e.h == INVALID_HANDLE_VALUE) {
        if (erro)
            *erro = QStringLiteral("Não foi possível abrir o arquivo de uso do Banco de Dados %1 (erro %2).")
                        .arg(arquivo)
                        .arg(GetLastError());
        return false;
    }
    return true;
#else
    // An open descriptor means a hold is already in place; reusing it keeps one lock per process.
    if (e.fd >= 0)
        return true;
    // the lock only needs the file open: reading is enough, whoever created it
    e.fd = ::open(QFile::encodeName(arquivo).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0660);
    if (e.fd < 0) {
        if (erro)
            *erro = QStringLiteral("Não foi possível abrir o arquivo de uso do Banco de Dados %1: %2").arg(arquivo, textoErrno());
        return false;
    }
    return true;
#endif
}

void fechar(Estado &e)
{
#ifdef Q_OS_WIN
    if (e.h != INVALID_HANDLE_VALUE)
        CloseHandle(e.h);
    e.h = INVALID_HANDLE_VALUE;
#else
    if (e.fd >= 0)
        ::close(e.fd);
    e.fd = -1;
#endif
}

// One attempt, without waiting. true = the lock is held in that mode now.
bool travar(Estado &e, Modo modo)
{
#ifdef Q_OS_WIN
    // Windows locks do not convert in place, so the byte is unlocked first; the result is ignored
    // because nothing may be held yet.
    OVERLAPPED o{};
    UnlockFileEx(e.h, 0, 1, 0, &o);
    if (modo == Modo::Livre)
        return true;
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (modo == Modo::Exclusivo ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    // One byte at offset 0; with LOCKFILE_FAIL_IMMEDIATELY a busy lock answers false at once.
    return LockFileEx(e.h, flags, 0, 1, 0, &o);
#else
    // flock on an already locked descriptor replaces its mode; LOCK_NB makes a busy lock fail with
    // EWOULDBLOCK instead of waiting.
    const int op = modo == Modo::Livre ? LOCK_UN : modo == Modo::Exclusivo ? LOCK_EX | LOCK_NB : LOCK_SH | LOCK_NB;
    int r;
    // Retries only when a signal interrupted the call; any other error stays in errno for the
    // caller.
    do
        r = ::flock(e.fd, op);
    while (r != 0 && errno == EINTR);
    return r == 0;
#endif
}

} // namespace

QString arquivoUsoBanco()
{
    const QString pasta = qEnvironmentVariable("FIREBIRD_LOCK");
    // An unset or empty variable falls back to the system temporary folder.
    return QDir(pasta.isEmpty() ? QDir::tempPath() : pasta).filePath(QStringLiteral("kemst-uso.lock"));
}

std::chrono::milliseconds esperaUsoPadrao() { return std::chrono::seconds(30); }

QString obterUsoCompartilhado(std::chrono::milliseconds espera)
{
    Estado &e = estado();
    std::unique_lock trava(e.m);
    // The lock this process already holds, shared or exclusive, covers this connection too; only
    // the count grows.
    if (e.exclusivo || e.compartilhados > 0) {
        ++e.compartilhados;
        return {};
    }
    QString erro;
    if (!abrir(e, &erro))
        return erro;
    // steady_clock, so a change of the wall clock neither shortens nor stretches the wait.
    const auto limite = std::chrono::steady_clock::now() + espera;
    for (;;) {
        if (travar(e, Modo::Compartilhado)) {
            ++e.compartilhados;
            return {};
        }
#ifndef Q_OS_WIN
        // Only EWOULDBLOCK means another process holds the lock; any other error fails at once. On
        // Windows every failure is waited on.
        if (errno != EWOULDBLOCK) {
            erro = QStringLiteral("Não foi possível travar o arquivo de uso do Banco de Dados %1: %2")
                       .arg(arquivoUsoBanco(), textoErrno());
            fechar(e);
            return erro;
        }
#endif
        // Tested after an attempt, so a zero wait still tries once.
        if (std::chrono::steady_clock::now() >= limite)
            break;
        // The mutex is dropped while sleeping so other threads can take or release holds; the
        // default 30 s makes about 300 attempts.
        trava.unlock();
        QThread::msleep(100);
        trava.lock();
        if (e.exclusivo || e.compartilhados > 0) { // another thread of ours got it meanwhile
            ++e.compartilhados;
            return {};
        }
    }
    // No hold of this process uses the descriptor here, as checked on entry and after each sleep.
    fechar(e);
    return QStringLiteral("O Banco de Dados está em manutenção (restauração de Cópia de Segurança ou correção) em outro "
                          "programa.\rAguarde o fim da manutenção e tente novamente.");
}

void liberarUsoCompartilhado()
{
    Estado &e = estado();
    std::lock_guard trava(e.m);
    // Extra releases are ignored, so the count never goes below zero.
    if (e.compartilhados <= 0)
        return;
    // While the exclusive hold lasts the lock stays; UsoExclusivo::liberar unlocks and closes it.
    if (--e.compartilhados == 0 && !e.exclusivo) {
        travar(e, Modo::Livre);
        fechar(e);
    }
}

UsoExclusivo::~UsoExclusivo() { liberar(); }

bool UsoExclusivo::obter(QString *erro)
{
    // A second call on the same object takes no second hold.
    if (obtido_)
        return true;
    Estado &e = estado();
    std::lock_guard trava(e.m);
    if (e.exclusivo) { // a maintenance of this process already holds it
        if (erro)
            *erro = QStringLiteral("Outra operação de manutenção está em andamento neste Banco de Dados.");
        return false;
    }
    if (!abrir(e, erro))
        return false;
    // A conversion with flock is not atomic and the Windows path unlocks first, so a failure may
    // leave this process without its shared lock, which is why it is retaken.
    if (!travar(e, Modo::Exclusivo)) {
        if (erro)
            *erro = QStringLiteral("O Banco de Dados está sendo usado por outro programa.");
        // this process's own connections keep their shared hold
        if (e.compartilhados > 0)
            travar(e, Modo::Compartilhado);
        else
            fechar(e);
        return false;
    }
    e.exclusivo = true;
    obtido_ = true;
    return true;
}

void UsoExclusivo::liberar()
{
    if (!obtido_)
        return;
    // Cleared before taking the mutex, so a repeated call, including the destructor's, returns
    // early.
    obtido_ = false;
    Estado &e = estado();
    std::lock_guard trava(e.m);
    e.exclusivo = false;
    if (e.compartilhados > 0) {
        travar(e, Modo::Compartilhado); // from exclusive to shared never waits
    } else {
        travar(e, Modo::Livre);
        fechar(e);
    }
}

IdentidadeArquivo identidadeArquivo(const QString &caminho)
{
    IdentidadeArquivo r;
#ifdef Q_OS_WIN
    const QFileInfo i(caminho);
    r.existe = i.exists();
    if (r.existe) {
        r.tamanho = i.size();
        r.modificado = i.lastModified().toMSecsSinceEpoch() * 1000000;
        r.alterado = i.metadataChangeTime().toMSecsSinceEpoch() * 1000000;
    }
#else
    struct stat s {};
    // A failed stat leaves the default identity, so two missing files compare equal.
    if (::stat(QFile::encodeName(caminho).constData(), &s) != 0)
        return r;
    r.existe = true;
    r.dispositivo = std::uint64_t(s.st_dev);
    r.inode = std::uint64_t(s.st_ino);
    r.tamanho = std::int64_t(s.st_size);
    // Seconds and nanoseconds joined into nanoseconds: tv_sec 2 and tv_nsec 5 give 2000000005.
    r.modificado = std::int64_t(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
    r.alterado = std::int64_t(s.st_ctim.tv_sec) * 1000000000 + s.st_ctim.tv_nsec;
#endif
    return r;
}

} // namespace kemst::banco
