#pragma once
// What the fuzz targets share: a broken rule stops the process with its text (libFuzzer
// keeps the input, the corpus driver's run fails), and the files that a reader takes
// by path are written in one temporary folder made once per process.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace kemst::fuzz {

[[noreturn]] inline void regraViolada(const char *regra, const char *arquivo, int linha, const QString &detalhe = {})
{
    std::fprintf(stderr, "%s:%d: regra violada: %s\n", arquivo, linha, regra);
    if (!detalhe.isEmpty())
        std::fprintf(stderr, "  %s\n", detalhe.toLocal8Bit().constData());
    std::fflush(stderr);
    std::abort();
}

// The process's folder. The settings are kept in it as well: a run never reads nor
// writes the user's own.
inline QString pasta()
{
    static QTemporaryDir d(QDir::tempPath() + QStringLiteral("/kemst-fuzz-XXXXXX"));
    static const bool preparada = [] {
        if (!d.isValid())
            regraViolada("pasta temporária criada", __FILE__, __LINE__, d.errorString());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, d.path() + QStringLiteral("/config"));
        return true;
    }();
    (void)preparada;
    return d.path();
}

// Writes the bytes into the file of that name in the process's folder (replacing it).
inline QString escrever(const QString &nome, const QByteArray &bytes)
{
    const QString caminho = pasta() + u'/' + nome;
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        regraViolada("entrada gravada na pasta temporária", __FILE__, __LINE__, f.errorString());
    return caminho;
}

inline QByteArray bytes(const unsigned char *dados, std::size_t tamanho)
{
    return QByteArray(reinterpret_cast<const char *>(dados), qsizetype(tamanho));
}

} // namespace kemst::fuzz

// FUZZ_EXIGIR(condição) or FUZZ_EXIGIR(condição, detalhe QString)
#define FUZZ_EXIGIR(c, ...) ((c) ? void(0) : ::kemst::fuzz::regraViolada(#c, __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__))
