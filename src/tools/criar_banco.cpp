// Build tool: creates the delivered database (and the "old" one used by the upgrade
// tests) from the SQL files in resources/sql.
//   kemst_criar_banco <pasta-sql> <arquivo.fdb> atual|antigo
#include "storage/atualizar_banco.h"
#include "storage/firebird.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

using namespace kemst;

namespace {

QString ler(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error((QStringLiteral("não foi possível ler ") + arquivo).toStdString());
    return QString::fromUtf8(f.readAll());
}

// Blocks end with a line holding only ";".
QStringList blocos(const QString &texto)
{
    QStringList r;
    QString atual;
    for (const QString &linha : texto.split(u'\n')) {
        if (linha.trimmed() == u";") {
            if (!atual.trimmed().isEmpty())
                r << atual.trimmed();
            atual.clear();
        } else if (!linha.trimmed().startsWith(QStringLiteral("--"))) {
            atual += linha + u'\n';
        }
    }
    return r;
}

// One statement a line, ending in ";".
QStringList linhas(const QString &texto)
{
    QStringList r;
    for (QString l : texto.split(u'\n')) {
        l = l.trimmed();
        if (l.isEmpty() || l.startsWith(QStringLiteral("--")))
            continue;
        if (l.endsWith(u';'))
            l.chop(1);
        r << l;
    }
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 4 || (a[3] != u"atual" && a[3] != u"antigo")) {
        std::fprintf(stderr, "uso: kemst_criar_banco <pasta-sql> <arquivo.fdb> atual|antigo\n");
        return 2;
    }
    const QString sql = a[1], destino = QFileInfo(a[2]).absoluteFilePath(), tipo = a[3];
    banco::prepararAmbienteFirebird();
    const QString tmp = destino + QStringLiteral(".tmp");
    QFile::remove(tmp);
    QDir().mkpath(QFileInfo(destino).absolutePath());
    try {
        banco::Conexao c;
        banco::ParametrosConexao p;
        p.banco = tmp;
        c.criar(p);
        for (const QString &b : blocos(ler(sql + QStringLiteral("/schema_base.sql"))))
            c.executarDireto(b);
        c.commit();
        for (const QString &s : linhas(ler(sql + QStringLiteral("/estados.sql"))))
            c.executarDireto(s);
        for (const QString &s : linhas(ler(sql + QStringLiteral("/msgerros_base.sql"))))
            c.executarDireto(s);
        c.commit();
        if (tipo == u"atual")
            AtualizarBanco(c);
        c.desconectar();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kemst_criar_banco: %s\n", e.what());
        QFile::remove(tmp);
        return 1;
    }
    QFile::remove(destino);
    if (!QFile::rename(tmp, destino)) {
        std::fprintf(stderr, "kemst_criar_banco: não foi possível gravar %s\n", qPrintable(destino));
        return 1;
    }
    return 0;
}
