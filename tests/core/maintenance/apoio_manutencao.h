#pragma once
// What the maintenance tests share: rows that can be recognised in the file, the
// archive's raw comment read without our own zip code, and Firebird's own tools.
#include "apoio/ambiente_teste.h"
#include "storage/dmkemst.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

namespace kemst::teste {

// n declarers whose names are prefixo + a five-digit number, committed.
inline void inserirDeclarantes(TDMKEMST &dm, int n, const QString &prefixo, qint64 primeiroCpf = 1000)
{
    auto &c = dm.conexao();
    for (int k = 0; k < n; ++k)
        c.executar(QStringLiteral("INSERT INTO DECLARANTE (CPF, NOME, CARGO, DDDFONE) VALUES (?, ?, ?, 51)"),
                   {primeiroCpf + k, prefixo + QStringLiteral("%1").arg(k, 5, 10, QLatin1Char('0')), QStringLiteral("DIRETOR")});
    dm.commit();
}

inline qint64 contarDeclarantes(TDMKEMST &dm, const QString &prefixo = {})
{
    const auto l = dm.conexao().consultarUm(QStringLiteral("SELECT COUNT(*) FROM DECLARANTE WHERE NOME STARTING WITH ?"), {prefixo});
    dm.commit();
    return l ? l->inteiro(0) : -1;
}

// The comment of a zip archive, read from its end-of-central-directory record.
inline QByteArray comentarioZip(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray d = f.readAll();
    const qsizetype i = d.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    if (i < 0 || i + 22 > d.size())
        return {};
    const int n = quint8(d[i + 20]) | (quint8(d[i + 21]) << 8);
    return d.mid(i + 22, n);
}

struct Saida {
    int codigo = -1;
    QString texto;
};

// Runs a program with the test's Firebird root and lock folder.
inline Saida rodar(const QString &programa, const QStringList &args, const QProcessEnvironment &extra = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &k : extra.keys())
        env.insert(k, extra.value(k));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, args);
    if (!p.waitForFinished(120000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// Files of the temporary folder whose names start with one of the given names.
inline QStringList restosTemporarios(const QStringList &nomes)
{
    QStringList r;
    for (const QString &n : nomes)
        if (QFile::exists(QDir(QDir::tempPath()).filePath(n)))
            r << n;
    return r;
}

// Writes over a data page of the file that holds the given text: the damage a disk or a
// crash leaves. Answers false when the text was not found.
inline bool danificarPaginaCom(const QString &arquivo, const QByteArray &texto)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const QByteArray d = f.readAll();
    const int pagina = quint8(d[16]) | (quint8(d[17]) << 8);
    const qsizetype onde = d.indexOf(texto);
    if (onde <= 0 || pagina < 1024)
        return false;
    const qint64 inicio = onde / pagina * pagina;
    return f.seek(inicio + pagina / 3) && f.write(QByteArray(300, '\xFF')) == 300;
}

} // namespace kemst::teste
